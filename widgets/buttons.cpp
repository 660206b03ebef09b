/*
 * Keeps a row of push buttons in step with pointer and keys, and provides the frame, placement and
 * screen save for the dialogs around it. A dialog runs widgetsetup first, since the measuring and
 * layout code reads widgetmetrics. It then measures its labels, places the box, opens the frame
 * and adds the buttons. Its loop passes each dialogkey result to pollbuttons or keybuttons, which
 * share the group's hot, pressed and armed pointers. Drawing here reaches the display through
 * updatescreen, which only closeframe calls itself, so dialogs call it after their own drawing.
 */
#include "widgets/buttons.h"

#include <cstring>

#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "support/memory.h"

WidgetMetrics widgetmetrics;
ScreenSave screensave;

namespace {

int16_t indexof(const ButtonGroup* group, const Button* button) {
    return (int16_t)(button - group->buttons);
}

// The next pointer sits on the end marker, so its index equals the number of buttons.
int16_t buttoncount(const ButtonGroup* group) {
    return indexof(group, group->next);
}

bool isempty(const ButtonGroup* group) {
    return !group || group->buttons[0].left < 0;
}

// The interior without the bevel: only the face colour is swapped, label and edges stay.
void highlight(Button* button, bool on) {
    if (!button) return;
    // Swaps one face colour for the other, so it must run after normallook or pressedlook, which
    // repaint the face grey.
    recolour((int16_t)(button->left + 1), (int16_t)(button->top + 1),
             (int16_t)(button->right - button->left - 1),
             (int16_t)(button->bottom - button->top - 1), on ? uigrey : uiviolet,
             on ? uiviolet : uigrey);
}

void normallook(Button* button) {
    raisedbox(button->left, button->top, button->right, button->bottom, uigrey);
    drawtext(button->labelx, button->labely, button->label, uiwhite);
}

void pressedlook(Button* button) {
    sunkenbox(button->left, button->top, button->right, button->bottom, uigrey);
    drawtext(button->labelx, button->labely, button->label, uiwhite);
}

// Gives a pressed button its normal look again and forgets the press and the arming.
void release(ButtonGroup* group) {
    if (group->pressed) normallook(group->pressed);
    group->pressed = nullptr;
    group->armed = nullptr;
}

Button* buttonat(ButtonGroup* group, int16_t x, int16_t y) {
    for (Button* b = group->buttons; b->left >= 0; ++b)
        if (b->left <= x && x <= b->right && b->top <= y && y <= b->bottom) return b;
    return nullptr;
}

// The next or previous button of the row, wrapping at both ends.
Button* stepfrom(ButtonGroup* group, Button* from, int16_t key) {
    // With three buttons, stepping forward from index 2 gives 0 and stepping back from 0 gives 2.
    // Any other key returns from itself, which keybuttons takes as no move.
    const int16_t n = buttoncount(group), i = indexof(group, from);
    if (key == keytab || key == keyright || key == keydown)
        return &group->buttons[i + 1 < n ? i + 1 : 0];
    if (key == keyup || key == keyleft) return &group->buttons[i > 0 ? i - 1 : n - 1];
    return from;
}

} // namespace

void widgetsetup() {
    widgetmetrics.screenwidth = framebuffer.screenwidth;
    widgetmetrics.screenheight = framebuffer.screenheight;
    widgetmetrics.charwidth = charwidth;
    widgetmetrics.charheight = charheight;
}

int16_t textwidth(const char* text, int16_t n) {
    int32_t count = 0;
    while (text[count] && (n < 0 || count < n))
        ++count;
    // Computed in 32 bits and capped, so a very long text gives 32767 rather than a negative
    // width.
    const int32_t width = count * widgetmetrics.charwidth;
    return (int16_t)(width < INT16_MAX ? width : INT16_MAX);
}

ButtonGroup* newbuttons(int16_t capacity) {
    if (capacity < 0) capacity = 0;
    ButtonGroup* group = (ButtonGroup*)getmem((int32_t)sizeof(ButtonGroup));
    // The extra slot leaves room for the end marker when the group is full.
    group->buttons = (Button*)getmem((int32_t)sizeof(Button) * (capacity + 1));
    group->capacity = capacity;
    group->buttons[0].left = -1;
    group->next = group->buttons;
    return group;
}

int16_t addbutton(ButtonGroup* group, const char* label, int16_t x, int16_t y, int16_t w,
                  int16_t h) {
    if (buttoncount(group) >= group->capacity) return -1;
    Button* b = group->next;
    b->left = x;
    b->top = y;
    // Bounds are inclusive: x 10 and w 40 give right 49.
    b->right = (int16_t)(x + w - 1);
    b->bottom = (int16_t)(y + h - 1);
    strncpy(b->label, label, buttonlabelsize - 1);
    b->label[buttonlabelsize - 1] = 0;
    b->labelx = (int16_t)(x + (w - textwidth(b->label, -1)) / 2);
    b->labely = (int16_t)(y + (h - widgetmetrics.charheight + 2) / 2);
    // The marker moves on with every button added, because the loops over the group stop only at a
    // negative left.
    group->next = b + 1;
    group->next->left = -1;
    return indexof(group, b);
}

void drawbuttons(ButtonGroup* group) {
    for (Button* b = group->buttons; b->left >= 0; ++b)
        normallook(b);
}

int16_t pollbuttons(ButtonGroup* group) {
    if (isempty(group)) return -1;
    const bool held = input.leftbutton > 0;
    Button* b = buttonat(group, input.pointerx, input.pointery);
    if (!b) {
        // In keyboard mode the focus stays where it is when the pointer leaves the row.
        if (!group->keyboard) {
            highlight(group->hot, false);
            group->hot = nullptr;
        }
        // Leaving the row disarms the button, so letting go outside and coming back does not count
        // as a click.
        release(group);
        return -2;
    }
    highlight(group->hot, false);
    group->hot = b;
    if (held) {
        // Dragging from one button to another with the mouse button held moves the press along, so
        // the click belongs to the button where it is let go.
        if (group->pressed && group->pressed != b) normallook(group->pressed);
        pressedlook(b);
        group->pressed = b;
        group->armed = b;
    } else {
        if (group->pressed) normallook(group->pressed);
        group->pressed = nullptr;
    }
    highlight(b, true);
    // A click is the press on this button followed by a poll over it with the button up.
    if (!group->pressed && group->armed == b) {
        group->armed = nullptr;
        return indexof(group, b);
    }
    // Button 2 gives 2 + 16384 = 16386, far above the limit of 10000 below which the dialogs
    // accept a code as a choice.
    return (int16_t)(indexof(group, b) + clickcode);
}

int16_t keybuttons(ButtonGroup* group, int16_t key) {
    if (isempty(group)) return -1;
    if (!group->keyboard) {
        group->keyboard = 1;
        // From here on hot stays non-null, as pollbuttons clears it only outside keyboard mode;
        // Enter and stepfrom depend on that.
        if (!group->hot) group->hot = group->buttons;
        release(group);
        highlight(group->hot, true);
        return -1;
    }
    if (key == keyenter) return indexof(group, group->hot);
    Button* next = stepfrom(group, group->hot, key);
    if (next != group->hot) {
        highlight(group->hot, false);
        // Comes before the new highlight because it may repaint a pressed button in its normal
        // look.
        release(group);
        group->hot = next;
        highlight(next, true);
    }
    return (int16_t)(indexof(group, group->hot) + clickcode);
}

void freebuttons(ButtonGroup* group) {
    if (!group) return;
    freemem(group->buttons);
    freemem(group);
}

void saveunder(int16_t x, int16_t y, int16_t w, int16_t h) {
    freemem(screensave.block);
    screensave = {x, y, w, h, nullptr};
    // An empty area leaves block null, which makes restoreunder do nothing.
    if (w <= 0 || h <= 0) return;
    screensave.block = (uint8_t*)getmem((int32_t)w * h * framebuffer.pixelbytes);
    getpixels(x, y, w, h, screensave.block);
}

void restoreunder() {
    if (!screensave.block) return;
    putpixels(screensave.x, screensave.y, screensave.width, screensave.height, screensave.block);
    freemem(screensave.block);
    screensave.block = nullptr;
}

int16_t dialogkey() {
    uint8_t ch = 0;
    const int16_t got = waitkey(&ch);
    if (got < 0 || ch == 0) return -1;
    // A character is returned as it is, while a scan code moves to the high byte to match
    // constants such as keyhome: code 3 becomes 768.
    return got == 0 ? (int16_t)ch : (int16_t)(ch << 8);
}

// Keys arriving meanwhile are dropped. Without this wait at opening, a mouse button still held
// would count as a press on the dialog's button under the pointer.
void waitbuttonsup() {
    while (input.leftbutton > 0 || input.rightbutton > 0)
        dialogkey();
}

ButtonRow measurerow(const char* labels, int16_t most) {
    ButtonRow row = {0, 0, 0};
    int16_t widest = 0;
    for (const char* label = labels; *label && row.count < most; label += strlen(label) + 1) {
        // Measures no more characters than addbutton keeps of a label.
        const int16_t w = textwidth(label, buttonlabelsize - 1);
        if (w > widest) widest = w;
        ++row.count;
    }
    // With 8-pixel characters, "Cancel" and "Ok" give a widest label of 48, a width of 58 and a
    // rowwidth of 2 * 60 + 6 = 126.
    row.width = (int16_t)(widest + 10);
    row.rowwidth = (int16_t)(row.count * (row.width + 2) + 6);
    return row;
}

int16_t placedialog(int32_t boxw, int32_t boxh, const ButtonRow& row, int32_t panel, int16_t* x,
                    int16_t* y) {
    const int32_t line = widgetmetrics.charheight + 2;
    // For that row in a box 210 wide the offset is 42 + 58 + 29 = 129, so pointer x 400 puts the
    // box at 271 and its last button at 377 to 434. The sums stay in 32 bits because a box may be
    // wider than int16_t holds.
    int32_t bx =
        input.pointerx - ((boxw - row.rowwidth) / 2 + (row.count - 1) * row.width + row.width / 2);
    int32_t by = input.pointery - panel - 4 - line / 2;
    if (bx < 0) bx = 0;
    if (by < 0) by = 0;
    if (by + boxh >= widgetmetrics.screenheight) by = widgetmetrics.screenheight - boxh;
    // Full screen every x gets xorigin added, so the box must end that much further left.
    const int32_t right = widgetmetrics.screenwidth - framebuffer.xorigin;
    if (bx + boxw >= right) bx = right - boxw;
    // The left and top were already raised to 0, so a negative value now means the box is larger
    // than the room; x and y are then left untouched.
    if (bx < 0 || by < 0) return 0;
    *x = (int16_t)bx;
    *y = (int16_t)by;
    return 1;
}

void addbuttonrow(ButtonGroup* group, const char* labels, const ButtonRow& row, int16_t boxx,
                  int16_t boxw, int16_t y) {
    // The 4 is the left part of the 6 spare pixels in rowwidth; the buttons follow with gaps of 2
    // pixels.
    const int16_t start = (int16_t)(boxx + 4 + (boxw - row.rowwidth) / 2);
    const int16_t line = (int16_t)(widgetmetrics.charheight + 2);
    const char* label = labels;
    for (int16_t k = 0; k < row.count; ++k, label += strlen(label) + 1)
        addbutton(group, label, (int16_t)(start + k * (row.width + 2)), y, row.width, line);
}

void openframe(int16_t x, int16_t y, int16_t w, int16_t h) {
    // Must precede the drawing, or the box itself would be saved and put back on closing.
    saveunder(x, y, w, h);
    raisedbox(x, y, (int16_t)(x + w - 1), (int16_t)(y + h - 1), uigrey);
}

void closeframe(ButtonGroup* group) {
    restoreunder();
    // Shown before the wait, so the box disappears even while a mouse button is still down.
    updatescreen();
    waitbuttonsup();
    freebuttons(group);
}
