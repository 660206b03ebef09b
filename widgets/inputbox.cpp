#include "widgets/inputbox.h"

#include <cstring>

#include "screen/draw.h"
#include "screen/font.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "widgets/buttons.h"

namespace {

constexpr const char cancelok[] = "Cancel\0Ok\0";
constexpr int16_t running = -2;
constexpr int16_t fieldchars = 20; // the field is never narrower than this many characters

struct Field {
    char text[inputtextsize]; // the working text
    int16_t length;
    int16_t caret;
    int16_t maxlength;
    int16_t result;
    char* callertext;
    // where the field is drawn
    int16_t ix;    // left bevel column
    int16_t ty;    // top of the text row
    int16_t inner; // from the left to the right bevel column
};

void writeback(Field* f) {
    memcpy(f->callertext, f->text, (size_t)f->length + 1);
}

void removeat(Field* f, int16_t at) {
    memmove(f->text + at, f->text + at + 1, (size_t)(f->length - at));
    --f->length;
}

void caretleft(Field* f) {
    if (f->caret > 0) --f->caret;
}
void caretright(Field* f) {
    if (f->caret < f->length) ++f->caret;
}
void carethome(Field* f) {
    f->caret = 0;
}
void caretend(Field* f) {
    f->caret = f->length;
}
void deletekey(Field* f) {
    if (f->length > 0 && f->caret < f->length) removeat(f, f->caret);
}
void backspacekey(Field* f) {
    if (f->caret > 0) removeat(f, --f->caret);
}
void enterkey(Field* f) {
    writeback(f);
    f->result = f->length == 0 ? 0 : -1;
}
void esckey(Field* f) {
    f->result = 0;
}

struct EditRule {
    int16_t key;
    void (*apply)(Field* f);
};

// Printable characters are the one rule that is not a single key; see editfield.
const EditRule editrules[] = {
    {keyleft, caretleft},   {keyright, caretright},       {keyhome, carethome}, {keyend, caretend},
    {keydelete, deletekey}, {keybackspace, backspacekey}, {keyenter, enterkey}, {keyesc, esckey},
};

void insertchar(Field* f, char c) {
    if (f->length >= f->maxlength) return;
    memmove(f->text + f->caret + 1, f->text + f->caret, (size_t)(f->length - f->caret) + 1);
    f->text[f->caret++] = c;
    ++f->length;
}

void editfield(Field* f, int16_t key) {
    for (const EditRule& rule : editrules)
        if (rule.key == key) return rule.apply(f);
    const int16_t low = (int16_t)(key & 0xFF);
    if (low >= 32 && low <= 126) insertchar(f, (char)low);
}

// The text centred in the field with the caret bar over the left part of the character after
// it. A first text longer than the field shows only the part around the caret, so nothing is
// drawn outside the box.
void drawfield(const Field& f) {
    const int16_t cw = widgetmetrics.charwidth, h = widgetmetrics.charheight;
    fillrect((int16_t)(f.ix + 1), f.ty, (int16_t)(f.inner - 1), (int16_t)(h + 2), uigrey, -2);
    const int16_t fit = (int16_t)((f.inner - 1) / (cw > 0 ? cw : 1));
    int16_t first = 0, shown = f.length;
    if (f.length > fit) {
        shown = fit;
        first = (int16_t)(f.caret - fit / 2);
        if (first > f.length - fit) first = (int16_t)(f.length - fit);
        if (first < 0) first = 0;
    }
    char visible[inputtextsize];
    memcpy(visible, f.text + first, (size_t)shown);
    visible[shown] = 0;
    const int16_t tx = (int16_t)(f.ix + (f.inner - textwidth(visible, -1)) / 2);
    drawtext(tx, f.ty, visible, uiwhite);
    const int16_t cx = (int16_t)(tx + textwidth(visible, (int16_t)(f.caret - first)));
    fillrect(cx, f.ty, 3, (int16_t)(h + 2), uiblack, -2);
}

// The field's face and its sunken bevel, drawn as lines.
void drawwell(int16_t ix, int16_t fy, int16_t inner, int16_t height) {
    fillrect((int16_t)(ix + 1), (int16_t)(fy + 2), (int16_t)(inner - 1), (int16_t)(height - 2),
             uigrey, -2);
    drawline(ix, fy, (int16_t)(ix + inner), fy, uidarkgrey);
    drawline(ix, fy, ix, (int16_t)(fy + height), uidarkgrey);
    drawline((int16_t)(ix + inner), fy, (int16_t)(ix + inner), (int16_t)(fy + height), uiwhite);
    drawline((int16_t)(ix + 1), (int16_t)(fy + height), (int16_t)(ix + inner),
             (int16_t)(fy + height), uiwhite);
}

void runfield(Field* f, ButtonGroup* group) {
    while (f->result == running) {
        const int16_t key = dialogkey();
        if (key < 0) {
            const int16_t code = pollbuttons(group);
            // Either button takes the text, "Cancel" too; only Esc leaves the caller's text.
            if (code >= 0 && code <= 10000) {
                writeback(f);
                f->result = code;
            }
        } else {
            editfield(f, key);
            drawfield(*f);
        }
        updatescreen();
    }
}

int16_t clampmaxlength(int16_t maxlength) {
    if (maxlength < 0) return 0;
    return maxlength < inputtextsize - 1 ? maxlength : (int16_t)(inputtextsize - 1);
}

} // namespace

int16_t inputbox(const char* title, char* text, int16_t maxlength) {
    widgetsetup();
    waitbuttonsup();
    Field f;
    f.length = (int16_t)strnlen(text, inputtextsize - 1);
    memcpy(f.text, text, (size_t)f.length);
    f.text[f.length] = 0;
    f.maxlength = clampmaxlength(maxlength);
    f.result = running;
    f.callertext = text;

    const int32_t cw = widgetmetrics.charwidth, line = widgetmetrics.charheight + 2;
    const int32_t field = (f.maxlength > fieldchars ? f.maxlength : fieldchars) * cw + 10;
    const ButtonRow row = measurerow(cancelok, 2);
    int32_t boxw = row.rowwidth > field ? row.rowwidth : field;
    const int32_t titlew = textwidth(title, -1);
    if (titlew > boxw - 10) boxw = titlew + 10;
    const int32_t boxh = 3 * line + 14, fieldh = line + 2;
    int16_t x = 0, y = 0;
    if (!placedialog(boxw, boxh, row, fieldh, &x, &y)) return 0;

    openframe(x, y, (int16_t)boxw, (int16_t)boxh);
    drawtext((int16_t)(x + (boxw - titlew) / 2),
             (int16_t)(y + (line - widgetmetrics.charheight) / 2 + 1), title, uiwhite);
    f.ix = (int16_t)(x + 4);
    f.inner = (int16_t)(boxw - 9);
    const int16_t fy = (int16_t)(y + line + 4);
    drawwell(f.ix, fy, f.inner, (int16_t)fieldh);
    f.ty = (int16_t)(fy + 1 + (line - widgetmetrics.charheight) / 2);
    // Never in keyboard mode: no button is highlighted until the pointer moves onto one.
    ButtonGroup* group = newbuttons(4);
    addbuttonrow(group, cancelok, row, x, (int16_t)boxw, (int16_t)(fy + 1 + line + 5));
    drawbuttons(group);
    f.caret = f.length;
    drawfield(f);
    updatescreen();

    runfield(&f, group);
    closeframe(group);
    return f.result;
}
