// Drawing primitives in UI coordinates (xorigin is added to every x). Outside a batch each
// primitive draws both buffers and presents its area at once; inside a batch it draws the back
// buffer only. Everything is clipped to the framebuffer.
//
// Public names: plot, drawline, fillrect, raisedbox, sunkenbox, patternbox, recolour,
// putpixels, getpixels.
#pragma once
#include <cstdint>

void plot(int16_t x, int16_t y, int32_t colour);
void drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour);
// mode -1 outside a batch leaves the back buffer black there; any other mode fills both.
void fillrect(int16_t x, int16_t y, int16_t width, int16_t height, int32_t colour, int16_t mode);
// Corners (x1, y1) and (x2, y2) both included.
void raisedbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face);
void sunkenbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face);
void patternbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face);
// Pixels whose back-buffer colour is uipalette[from] become uipalette[to].
void recolour(int16_t x, int16_t y, int16_t width, int16_t height, int32_t from, int32_t to);
// pixels: height rows of width pixels of 3 bytes (blue first), packed. Writes both buffers and
// presents, batch or not.
void putpixels(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* pixels);
// Copies a rectangle of the screen buffer out, same layout; parts off the screen read black.
void getpixels(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* out);
