#include "widgets/messagebox.h"

#include <cstring>

#include "screen/draw.h"
#include "screen/font.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "widgets/buttons.h"

namespace {

// The lines live in one working buffer, each with its own terminator; a text that does not
// fit is cut where the buffer ends.
constexpr int32_t workingsize = 1000;
constexpr int16_t mostbuttons = 16;

struct Lines {
    char text[workingsize];
    int16_t start[workingsize]; // every line takes at least its terminator's byte
    int16_t width[workingsize];
    int16_t count;
    int16_t widest;
};

void splitlines(const char* text, Lines* lines) {
    int32_t pos = 0;
    lines->count = 0;
    lines->widest = 0;
    const char* p = text;
    while (pos < workingsize) {
        const char* end = p;
        while (*end && *end != '\n')
            ++end;
        int32_t length = (int32_t)(end - p);
        const int32_t room = workingsize - 1 - pos;
        const bool cut = length > room;
        if (cut) length = room;
        memcpy(lines->text + pos, p, (size_t)length);
        lines->text[pos + length] = 0;
        // A line ended by a line feed is measured one character wider.
        const bool linefeed = !cut && *end == '\n';
        const int16_t n = lines->count++;
        lines->start[n] = (int16_t)pos;
        lines->width[n] =
            (int16_t)(textwidth(lines->text + pos, -1) + (linefeed ? widgetmetrics.charwidth : 0));
        if (lines->width[n] > lines->widest) lines->widest = lines->width[n];
        pos += length + 1;
        // A line feed right before the terminator starts no further line.
        if (!linefeed || !end[1]) break;
        p = end + 1;
    }
}

// The sunken bevel of the text panel, drawn as lines over the box face.
void drawpanel(int16_t ix, int16_t iy, int16_t inner, int16_t panel) {
    drawline(ix, (int16_t)(iy + 1), (int16_t)(ix + inner), (int16_t)(iy + 1), uidarkgrey);
    drawline(ix, (int16_t)(iy + 1), ix, (int16_t)(iy + panel), uidarkgrey);
    drawline((int16_t)(ix + inner), iy, (int16_t)(ix + inner), (int16_t)(iy + panel), uiwhite);
    drawline(ix, (int16_t)(iy + panel), (int16_t)(ix + inner), (int16_t)(iy + panel), uiwhite);
}

void drawlines(const Lines& lines, int16_t ix, int16_t iy, int16_t inner) {
    const int16_t line = (int16_t)(widgetmetrics.charheight + 2);
    for (int16_t j = 0; j < lines.count; ++j) {
        const int16_t top = (int16_t)(iy + 1 + j * line);
        drawtext((int16_t)(ix + (inner - lines.width[j]) / 2),
                 (int16_t)(top + (line - widgetmetrics.charheight) / 2),
                 lines.text + lines.start[j], uiwhite);
    }
}

// Runs the box until a button is chosen; returns the chosen index, or -1 for Esc.
int16_t runbox(ButtonGroup* group) {
    for (;;) {
        const int16_t key = dialogkey();
        const int16_t code = key < 0 ? pollbuttons(group) : keybuttons(group, key);
        updatescreen();
        if (code >= 0 && code < 10000) return code;
        if (key == keyesc) return -1;
    }
}

} // namespace

int16_t messagebox(const char* text, const char* labels) {
    widgetsetup();
    waitbuttonsup();
    Lines lines;
    splitlines(text, &lines);
    const ButtonRow row = measurerow(labels, mostbuttons);
    const int32_t line = widgetmetrics.charheight + 2;
    const int32_t boxw = row.rowwidth > lines.widest + 10 ? row.rowwidth : lines.widest + 10;
    const int32_t boxh = lines.count * line + line + 14;
    const int32_t panel = lines.count * line + 2;
    int16_t x = 0, y = 0;
    if (!placedialog(boxw, boxh, row, panel, &x, &y)) return 0;

    openframe(x, y, (int16_t)boxw, (int16_t)boxh);
    const int16_t ix = (int16_t)(x + 4), iy = (int16_t)(y + 4), inner = (int16_t)(boxw - 9);
    drawpanel(ix, iy, inner, (int16_t)panel);
    drawlines(lines, ix, iy, inner);
    ButtonGroup* group = newbuttons(mostbuttons);
    addbuttonrow(group, labels, row, x, (int16_t)boxw, (int16_t)(iy + 1 + lines.count * line + 5));
    drawbuttons(group);
    keybuttons(group, 0); // keyboard mode from the start, the first button highlighted
    updatescreen();

    const int16_t chosen = runbox(group);
    closeframe(group);
    if (chosen < 0) return messageboxesc;
    return chosen == row.count - 1 ? 0 : (int16_t)(chosen + 1);
}
