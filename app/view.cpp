#include "app/view.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/layout.h"
#include "app/palettefiles.h"
#include "formats/image.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/present.h"
#include "support/memory.h"

int16_t zoom = 1;
int16_t panx = 0;
int16_t pany = 0;
int16_t bgindex = 0;
int16_t bgcolour[3] = {0, 0, 0};

namespace {

// Palette codes of the 6- and 8-bit RGB palette records, whose images use index 0 or 255 as
// their transparent colour.
constexpr uint8_t transparentcodes[] = {0x22, 0xC0, 0x40, 0x24};

uint8_t bgchannel(int32_t c) {
    return (uint8_t)std::clamp(bgcolour[c], (int16_t)0, (int16_t)255);
}

// Mixes a channel with the background by alpha; the shift by 8 rounds down. With every value
// at most 255 the sum is at most 255 * 255, so the result never exceeds 254 and needs no limit.
inline uint8_t blend(uint32_t value, uint32_t alpha, uint32_t background) {
    return (uint8_t)((value * alpha + background * (255 - alpha)) >> 8);
}

int32_t pixelcount() {
    if (decoded.imgwidth <= 0 || decoded.imgheight <= 0) return 0;
    return (int32_t)decoded.imgwidth * decoded.imgheight;
}

bool transparentcode(uint8_t code) {
    return std::find(std::begin(transparentcodes), std::end(transparentcodes), code) !=
           std::end(transparentcodes);
}

// The 256 colours an index can show, worked out once instead of once a pixel.
void composeindexed(int32_t count) {
    PaletteEntry* palette = decoded.palette;
    int32_t transparent = -1;
    uint8_t first = decoded.pixels[0];
    if (transparentcode(decoded.palettecode) && (first == 0 || first == 255)) {
        transparent = first;
        palette[transparent].alpha = 0;
    }
    uint8_t colours[256][3];
    for (int32_t i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette[i];
        uint8_t rgb[3] = {e.red, e.green, e.blue};
        for (int32_t c = 0; c < 3; ++c)
            colours[i][c] =
                (e.alpha < 255 && bgindex != 0) ? blend(rgb[c], e.alpha, bgchannel(c)) : rgb[c];
    }
    if (transparent >= 0) palette[transparent].alpha = 255;
    const uint8_t* in = decoded.pixels;
    uint8_t* out = decoded.display;
    for (int32_t i = 0; i < count; ++i, out += 3)
        memcpy(out, colours[in[i]], 3);
}

// The background's share of a blended channel depends only on alpha, so it is worked out once
// per alpha value instead of once a channel.
void composergba(int32_t count) {
    uint16_t backshare[256][3];
    for (uint32_t a = 0; a < 256; ++a)
        for (int32_t c = 0; c < 3; ++c)
            backshare[a][c] = (uint16_t)(bgchannel(c) * (255 - a));
    const uint8_t* in = decoded.pixels;
    const uint8_t* alpha = decoded.alpha;
    uint8_t* out = decoded.display;
    for (int32_t i = 0; i < count; ++i, in += 3, out += 3) {
        const uint32_t a = alpha[i];
        const uint16_t* back = backshare[a];
        out[0] = (uint8_t)((in[0] * a + back[0]) >> 8);
        out[1] = (uint8_t)((in[1] * a + back[1]) >> 8);
        out[2] = (uint8_t)((in[2] * a + back[2]) >> 8);
    }
}

// Source column or row of scaled position s.
int32_t sourceof(int32_t s) {
    return zoom > 0 ? s / zoom : s * -zoom;
}

int32_t scaledsize(int32_t size) {
    return zoom > 0 ? size * zoom : size / -zoom;
}

// Copies the visible part of the scaled picture, one row at a time, from scaled column skipx
// and row skipy; only that part is ever built, however large the whole would be.
void copyvisible(int32_t x, int32_t y, int32_t width, int32_t height, int32_t skipx,
                 int32_t skipy) {
    int32_t* columns = (int32_t*)getmem(width * (int32_t)sizeof(int32_t));
    for (int32_t i = 0; i < width; ++i)
        columns[i] = sourceof(skipx + i) * 3;
    uint8_t* row = (uint8_t*)getmem(width * 3);
    int32_t filled = -1;
    for (int32_t k = 0; k < height; ++k) {
        int32_t source = sourceof(skipy + k);
        if (source != filled) {
            const uint8_t* line = decoded.display + (size_t)source * decoded.imgwidth * 3;
            for (int32_t i = 0; i < width; ++i) {
                const uint8_t* p = line + columns[i];
                row[3 * i] = p[2];
                row[3 * i + 1] = p[1];
                row[3 * i + 2] = p[0];
            }
            filled = source;
        }
        putpixels((int16_t)x, (int16_t)(y + k), (int16_t)width, 1, row);
    }
    freemem(row);
    freemem(columns);
}

void drawscaled() {
    int32_t sw = scaledsize(decoded.imgwidth);
    int32_t sh = scaledsize(decoded.imgheight);
    int32_t colour = -((int32_t)bgchannel(0) << 16 | (int32_t)bgchannel(1) << 8 | bgchannel(2));
    fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, colour, -2);
    int32_t cx = (framebuffer.screenwidth - viewx - sw) / 2;
    int32_t cy = (framebuffer.screenheight - sh) / 2;
    if (cx >= 0) panx = 0;
    if (cy >= 0) pany = 0;
    cx += panx;
    cy += pany;
    int32_t skipx = cx < 0 ? -cx : 0;
    int32_t skipy = cy < 0 ? -cy : 0;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    int32_t width = std::min(sw - skipx, viewwidth() - cx);
    int32_t height = std::min(sh - skipy, framebuffer.screenheight - cy);
    if (width > 0 && height > 0) copyvisible(viewx + cx, cy, width, height, skipx, skipy);
    // The background around the picture changed too (a pan or a smaller picture leaves old
    // pixels there), so the whole view area is presented, not only the copied rows.
    markdirty(viewx + framebuffer.xorigin, 0, viewwidth(), framebuffer.screenheight);
}

} // namespace

int16_t viewwidth() {
    return (int16_t)std::max(0, framebuffer.screenwidth - framebuffer.xorigin - viewx);
}

int16_t showimage(Entry* entry, int16_t redraw) {
    if (!decodeimage(entry)) {
        fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, 0, -2);
        return 0;
    }
    choosepalette(0);
    composeview(redraw);
    return 1;
}

void composeview(int16_t redraw) {
    if (!decoded.display) return;
    int32_t count = decoded.pixels ? pixelcount() : 0;
    if (count > 0) {
        if (decoded.depth == 1)
            composeindexed(count);
        else if (decoded.depth == 3 && decoded.alpha)
            composergba(count);
        else if (decoded.depth == 3)
            memcpy(decoded.display, decoded.pixels, (size_t)count * 3);
    }
    if (redraw) drawview(viewkeep);
    drawpalline();
}

void drawview(int16_t mode) {
    if (!decoded.display) return;
    if (mode == viewclear) {
        fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, 0, -2);
        freeblock(decoded.display);
        decoded.display = nullptr;
        return;
    }
    // The keys never produce these; a caller that set one gets the unscaled picture.
    if (zoom == 0 || zoom == -1) zoom = 1;
    startfullredraw();
    drawscaled();
    endfullredraw(-1);
}
