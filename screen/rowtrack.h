// What presentation knows of each framebuffer row, so that a frame copies and converts only
// what changed in it: where the back buffer may differ from the screen buffer, where the
// screen buffer may differ from what the display shows, and a run of the back buffer known to
// hold one colour, so that filling it with that colour again writes nothing. Every write to a
// buffer reports here; a report may name more columns than changed, never fewer. New buffers,
// or a screen of another size than the rows describe, mean that nothing is known.
//
// Public names: trackedrows, RowTrack, forgetrows, forgetshown, backchanged, screenchanged,
// filledback, solidpart, copybackrows, unshownrows, presentedrows.
#pragma once
#include <cstdint>

#include "platform/picture.h"

constexpr int32_t trackedrows = 8192; // the rows of the largest screen

struct RowTrack {
    int16_t width; // the screen the rows describe
    int16_t height;
    RowSpan backonly[trackedrows]; // the back buffer may differ from the screen buffer here
    RowSpan unshown[trackedrows];  // the display may not show these screen-buffer pixels yet
    RowSpan solid[trackedrows];    // back-buffer pixels that all hold solidpixel
    uint8_t solidpixel[trackedrows][3];
};

// Nothing known: the buffers may differ anywhere, and from the display.
void forgetrows();
// The display is to show every pixel again.
void forgetshown();
// Columns left..right (right excluded) of row y of the back buffer were written;
// matchesscreen when the screen buffer holds the same pixels there now.
void backchanged(int32_t y, int32_t left, int32_t right, bool matchesscreen);
// The same for the screen buffer.
void screenchanged(int32_t y, int32_t left, int32_t right, bool matchesback);
// Columns left..right of row y of the back buffer all hold pixel now.
void filledback(int32_t y, int32_t left, int32_t right, const uint8_t pixel[3]);
// The part of columns left..right of row y of the back buffer known to hold pixel (empty when
// none is).
RowSpan solidpart(int32_t y, int32_t left, int32_t right, const uint8_t pixel[3]);
// The copy of the back buffer over the screen buffer, of the columns where they may differ.
void copybackrows();
// One span a row: the screen-buffer pixels the display may not show yet.
const RowSpan* unshownrows();
// The rectangle left..right, top..bottom of the screen buffer is on the display now.
void presentedrows(int32_t left, int32_t top, int32_t right, int32_t bottom);
