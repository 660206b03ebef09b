/*
 * Holds the framebuffer and the UI palette, turns colour values into pixel bytes and writes points
 * with bounds checks. Until setuipalette has run, indexed colours come out black, because the
 * palette starts zeroed. drawpoint goes through drawpoints, which chooses the buffers by
 * bufferedraw and reports a row's changed columns through backchanged and screenchanged.
 */
#include "screen/framebuffer.h"

#include <cstdint>
#include <cstring>

#include "screen/uicolours.h"
Framebuffer framebuffer;
uint8_t uipalette[256][3];

namespace {

struct UiColour {
    uint8_t index, red, green, blue;
};

constexpr UiColour uicolours[] = {
    {uiblack, 0, 0, 0},       {uiwhite, 255, 255, 255}, {uigrey, 136, 136, 136},
    {uidarkgrey, 85, 85, 85}, {uiviolet, 119, 0, 255},  {uinavy, 0, 0, 102},
    {uidarkred, 187, 0, 0},   {uitext, 255, 255, 255},  {uigreen, 0, 255, 0},
    {uibrown, 100, 50, 0},    {uired, 255, 0, 0},       {uicharcoal, 68, 68, 68},
    {uiblue, 0, 0, 255},      {uisecondred, 255, 0, 0}, {uisecondblue, 0, 0, 255},
    {uimidnight, 0, 0, 51},
};

} // namespace

void setuipalette() {
    memset(uipalette, 0, sizeof uipalette);
    for (const UiColour& c : uicolours) {
        uipalette[c.index][0] = c.red;
        uipalette[c.index][1] = c.green;
        uipalette[c.index][2] = c.blue;
    }
}

void colourtopixel(int32_t colour, uint8_t pixel[3]) {
    if (colour >= 0) {
        // Indices above 255 wrap, so 300 reads entry 44.
        const uint8_t* rgb = uipalette[colour & 255];
        pixel[0] = rgb[2];
        pixel[1] = rgb[1];
        pixel[2] = rgb[0];
        return;
    }
    // Negated in unsigned arithmetic: the most negative value has no positive counterpart.
    uint32_t direct = 0u - (uint32_t)colour;
    // For -16744448, direct is 0xFF8000 and the bytes are 0, 128, 255.
    pixel[0] = (uint8_t)direct;
    pixel[1] = (uint8_t)(direct >> 8);
    pixel[2] = (uint8_t)(direct >> 16);
}

int16_t insidescreen(int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < framebuffer.screenwidth && y < framebuffer.screenheight;
}

void putpixel(uint8_t* buffer, int16_t x, int16_t y, int32_t colour) {
    // Any buffer laid out with the framebuffer's pitch will do; one that is neither the screen nor
    // the back buffer is written without a report.
    if (!buffer || !insidescreen(x, y)) return;
    colourtopixel(colour, pixeladdress(buffer, x, y));
    if (buffer == framebuffer.backpixels) backchanged(y, x, x + 1, false);
    if (buffer == framebuffer.screenpixels) screenchanged(y, x, x + 1, false);
}

void drawpoint(int32_t x, int32_t y, const uint8_t pixel[3]) {
    drawpoints(x, y, 1, 1, pixel);
}

void drawpoints(int32_t x, int32_t y, uint32_t bits, int32_t count, const uint8_t pixel[3]) {
    if (!framebuffer.backpixels || y < 0 || y >= framebuffer.screenheight) return;
    const bool both = framebuffer.bufferedraw == 0 && framebuffer.screenpixels;
    // The columns written in each buffer, reported once for the row. A point that is there
    // already is not written, so a text drawn again over itself leaves nothing to present.
    int32_t backleft = INT32_MAX, backright = -1, screenleft = INT32_MAX, screenright = -1;
    for (int32_t k = 0; k < count && k < 32; k++) {
        const int32_t px = x + k;
        // The highest of the count bits is the leftmost point: bits 101 with count 3 draw columns
        // x and x + 2.
        if (!((bits >> (count - 1 - k)) & 1) || px < 0 || px >= framebuffer.screenwidth) continue;
        uint8_t* back = pixeladdress(framebuffer.backpixels, px, y);
        if (memcmp(back, pixel, 3) != 0) {
            memcpy(back, pixel, 3);
            if (px < backleft) backleft = px;
            // px only grows, so the last column written is the rightmost and needs no comparison.
            backright = px;
        }
        if (!both) continue;
        uint8_t* screen = pixeladdress(framebuffer.screenpixels, px, y);
        if (memcmp(screen, pixel, 3) != 0) {
            memcpy(screen, pixel, 3);
            if (px < screenleft) screenleft = px;
            screenright = px;
        }
    }
    // The span runs from the first to the last written column, unchanged ones between included; +
    // 1 makes its right end exclusive. A right end of -1 means nothing was written.
    if (backright >= 0) backchanged(y, backleft, backright + 1, both);
    if (screenright >= 0) screenchanged(y, screenleft, screenright + 1, true);
}
