/*
 * Draws the key card over the image view, blocks until a key, a button press or a wheel turn, then
 * puts the covered pixels back. The text is a null-ended table that the drawing loop walks line by
 * line. The order matters: the pixels are read before the box covers them, and the screen is
 * updated before the wait, since the waiting loop draws nothing itself. The saved pixels belong to
 * showhelp, which frees them once they are back.
 */
#include "app/help.h"

#include "app/layout.h"
#include "app/view.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "support/memory.h"

const char* const helplines[] = {
    "Keys",
    "Up, Down          previous, next entry (with Shift: 4)",
    "PgUp, PgDn        a page up, down",
    "Home, End         first, last entry",
    "Enter, Right      enter the folder or container",
    "Backspace, Left   back out; at the top: the parent folder",
    "Esc               leave the level; at the top: quit",
    "+  -              zoom in, out",
    "z                 fit every image to the view, and back",
    "Ctrl+arrows       move the picture (with Shift: 4 times)",
    "p                 next palette",
    "t                 next background colour",
    "g                 thumbnail grid",
    "/                 find by typing; n, N: next, previous match",
    "s  S              export the image, the whole container",
    "f  F              save the bytes, of the whole container",
    "F1  ?             this card",
    "F11, Alt+Enter    full screen and back",
    "Ctrl+Plus, Minus  the scale up, down (also Ctrl+wheel)",
    "",
    "Mouse",
    "Click             select the entry",
    "Double click      enter it",
    "Wheel             move the selection; over the picture: zoom there",
    "Drag              move the picture",
    "Right button      back out",
    "Drop a folder or a data file on the window to browse it",
    "",
    "Grid",
    "Arrows            move by one, by a row of cells",
    "PgUp, PgDn        a page of cells",
    "Enter             open in the grid; on an image: the view",
    "Esc, Backspace    back out; at the top Esc leaves the grid",
    "Click, Wheel      select a cell; move by a row",
    "/  n  N           find, as in the list",
    "",
    "Any key or click closes this card",
    nullptr,
};

namespace {

constexpr int16_t margin = 6;

// The next key, character or button press; moves, releases and drops are passed over.
void waitkeyorclick() {
    for (;;) {
        uint8_t ch = 0;
        // A result of 0 or more is a key or character and ends the wait; a negative one stands for
        // an event, whose kind is then read from input.
        if (waitkey(&ch) >= 0) return;
        const uint16_t e = input.event;
        if (e == msgleftdown || e == msgleftdouble || e == msgrightdown || e == msgwheel) return;
    }
}

} // namespace

void showhelp() {
    const int16_t x = viewx, width = viewwidth(), height = framebuffer.screenheight;
    // With a margin of 6, a view of 12 pixels or less either way has no room inside, so the call
    // returns at once, without waiting for a key.
    if (width <= 2 * margin || height <= 2 * margin) return;
    auto* saved = (uint8_t*)getmem((int32_t)width * height * 3);
    getpixels(x, 0, width, height, saved);
    startfullredraw();
    raisedbox(x, 0, (int16_t)(x + width - 1), (int16_t)(height - 1), uinavy);
    int16_t y = margin;
    // Each line is tested against the bottom edge before it is drawn, so a low view shows just the
    // first lines of the card.
    for (const char* const* line = helplines; *line && y + charheight < height; ++line) {
        drawtext((int16_t)(x + margin), y, *line, uitext);
        y = (int16_t)(y + lineheight);
    }
    endfullredraw(-1);
    markdirty(x + framebuffer.xorigin, 0, width, height);
    updatescreen();
    waitkeyorclick();
    putpixels(x, 0, width, height, saved);
    freemem(saved);
}
