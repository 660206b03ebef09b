#include "app/view.h"

#include <algorithm>
#include <cstring>

#include "app/compose.h"
#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/zoom.h"
#include "formats/image.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "support/memory.h"

int16_t zoom = 1;
int16_t fitmode = 0;
int16_t panx = 0;
int16_t pany = 0;
int16_t bgindex = 0;
int16_t bgcolour[3] = {0, 0, 0};

const int16_t backgrounds[backgroundrows][3] = {
    {0, 0, 0},       // black, where every run starts
    {170, 170, 170}, // grey
    {255, 0, 0},     // red
    {0, 255, 0},     // green
    {0, 0, 255},     // blue
    {-1, 0, 0},      // end
};

namespace {

uint8_t bgchannel(int32_t c) {
    return (uint8_t)std::clamp(bgcolour[c], (int16_t)0, (int16_t)255);
}

// Composes the visible part of the scaled picture, one row at a time, from scaled column skipx
// and row skipy; only that part is ever built, however large the whole would be.
void copyvisible(int32_t x, int32_t y, int32_t width, int32_t height, int32_t skipx,
                 int32_t skipy) {
    Composer* composer = (Composer*)getmem((int32_t)sizeof(Composer));
    startcompose(composer, decoded, viewbackdrop());
    uint8_t* row = (uint8_t*)getmem(width * 3);
    int32_t filled = -1;
    for (int32_t k = 0; k < height; ++k) {
        int32_t source = sourceof(zoom, skipy + k);
        if (source != filled) {
            composeregion(*composer, {zoom, skipx, skipy + k, width, 1}, row, (size_t)width * 3,
                          orderbgr);
            filled = source;
        }
        putpixels((int16_t)x, (int16_t)(y + k), (int16_t)width, 1, row);
    }
    freemem(row);
    freemem(composer);
}

void drawscaled() {
    int32_t sw = scaledsize(zoom, decoded.imgwidth);
    int32_t sh = scaledsize(zoom, decoded.imgheight);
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

Backdrop viewbackdrop() {
    return {bgindex, {bgchannel(0), bgchannel(1), bgchannel(2)}};
}

void stepbackground() {
    ++bgindex;
    if (bgindex <= 0 || bgindex >= backgroundrows || backgrounds[bgindex][0] == -1) bgindex = 0;
    memcpy(bgcolour, backgrounds[bgindex], sizeof bgcolour);
}

Backdrop backdropof(int16_t index) {
    const int16_t* row = backgrounds[index >= 0 && index < backgroundrows - 1 ? index : 0];
    return {index, {(uint8_t)row[0], (uint8_t)row[1], (uint8_t)row[2]}};
}

int16_t viewwidth() {
    return (int16_t)std::max(0, framebuffer.screenwidth - framebuffer.xorigin - viewx);
}

int16_t showimage(Entry* entry, int16_t redraw) {
    if (!decodeimage(entry)) {
        fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, uiblack, -2);
        return 0;
    }
    choosepalette(0);
    composeview(redraw);
    return 1;
}

void composeview(int16_t redraw) {
    if (!decoded.display) return;
    // The transparent index ends a pass at full alpha, whatever it was before, and the
    // exports write the palette as it is then.
    int32_t transparent = transparentindex(decoded);
    if (transparent >= 0) decoded.palette[transparent].alpha = 255;
    if (redraw) drawview(viewkeep);
    drawpalline();
}

void drawview(int16_t mode) {
    if (!decoded.display) return;
    if (mode == viewclear) {
        fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, uiblack, -2);
        freeblock(decoded.display);
        decoded.display = nullptr;
        return;
    }
    // The keys never produce these; a caller that set one gets the unscaled picture.
    if (zoom == 0 || zoom == -1) zoom = 1;
    if (fitmode) {
        zoom = fitzoom(decoded.imgwidth, decoded.imgheight, viewwidth(), framebuffer.screenheight);
        panx = pany = 0;
    }
    startfullredraw();
    drawscaled();
    endfullredraw(-1);
}
