// The built-in 6 x 9 bitmap font and text drawing.
//
// Public names: smallfont, charwidth, charheight, lineheight, setfontmetrics, rendertext,
// drawtext.
#pragma once
#include <cstdint>

// 128 glyphs of 8 row bytes; bits 6 to 1 of a row are drawn left to right.
extern const uint8_t smallfont[128 * 8];

extern int16_t charwidth;  // 6
extern int16_t charheight; // 9
extern int16_t lineheight; // 11

// The compact layout's metrics, set by the display start-up.
void setfontmetrics();

// Sets the glyph pixels only; marks and presents nothing.
void rendertext(int16_t x, int16_t y, const char* text, int32_t colour);
// Renders, then (outside a batch) marks the text's cells and presents them.
void drawtext(int16_t x, int16_t y, const char* text, int32_t colour);
