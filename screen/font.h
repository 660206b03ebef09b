// The built-in 6 x 9 bitmap font and text drawing.
//
// Public names: smallfont, charwidth, charheight, lineheight, setfontmetrics, rendertext,
// drawtext, TextTarget, rendertextinto.
#pragma once
#include <cstddef>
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

// A buffer of 3-byte pixels that text can be rendered into instead of the framebuffer.
struct TextTarget {
    uint8_t* pixels;
    size_t stride; // bytes from one row to the next
    int32_t width;
    int32_t height;
};

// Renders at most count characters of text at (x, y) of target as rendertext does on the
// screen, each set glyph pixel taking the 3 bytes of pixel; whatever falls outside is cut.
void rendertextinto(const TextTarget& target, int32_t x, int32_t y, const char* text, size_t count,
                    const uint8_t pixel[3]);
