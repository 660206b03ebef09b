// The one program-wide framebuffer: geometry, the screen and back pixel buffers (3 bytes a
// pixel, blue first), the horizontal origin, the presentation state, the UI palette and the
// rule that turns a colour value into pixel bytes.
//
// Public names: DirtyRect, Framebuffer, framebuffer, uipalette, setuipalette, colourtopixel,
// putpixel, insidescreen, drawpoint, drawpoints, pixeladdress.
#pragma once
#include <cstddef>
#include <cstdint>

#include "screen/rowtrack.h"

// left/top are the first column and row inside, right/bottom the first outside.
struct DirtyRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct Framebuffer {
    int16_t screenwidth;
    int16_t screenheight;
    int16_t pitch;      // pixels in one buffer row
    int16_t pixelbytes; // always 3
    uint8_t* screenpixels;
    uint8_t* backpixels;
    int16_t xorigin; // added to every x a drawing primitive receives
    int16_t fullscreen;
    int16_t displayready;
    DirtyRect dirty;
    int16_t bufferedraw; // open batched redraws
    int16_t boxdepth;    // box primitives in progress
    RowTrack track;      // what changed in each row since it was copied and presented
};

extern Framebuffer framebuffer;

// 256 entries of red, green, blue.
extern uint8_t uipalette[256][3];

// Sets the fixed UI colours; every other entry black.
void setuipalette();

// The pixel bytes (blue, green, red) of a colour value: an index 0..255 takes its uipalette
// colour, a negative value c is the direct colour -c = red << 16 | green << 8 | blue.
void colourtopixel(int32_t colour, uint8_t pixel[3]);

// 1 when buffer coordinates (x, y) lie on the screen.
int16_t insidescreen(int32_t x, int32_t y);

// Writes one pixel at buffer coordinates: an index 0..255 takes its uipalette colour, a
// negative value c is the direct colour -c = red << 16 | green << 8 | blue. A pixel outside
// the buffer is not written. A write into the screen or back buffer is noted for presentation.
void putpixel(uint8_t* buffer, int16_t x, int16_t y, int32_t colour);

// One point of a primitive at buffer coordinates: the back buffer, and the screen buffer too
// when no batch is open. Off the screen nothing is written.
void drawpoint(int32_t x, int32_t y, const uint8_t pixel[3]);
// The points of row y at columns x + k (k from 0 to count - 1, at most 32) whose bit count - 1 - k
// of bits is set, drawn as drawpoint draws each.
void drawpoints(int32_t x, int32_t y, uint32_t bits, int32_t count, const uint8_t pixel[3]);

// Byte address of pixel (x, y) of a buffer; the caller keeps (x, y) inside it.
inline uint8_t* pixeladdress(uint8_t* buffer, int32_t x, int32_t y) {
    return buffer + ((size_t)y * (size_t)framebuffer.pitch + (size_t)x) * 3;
}
