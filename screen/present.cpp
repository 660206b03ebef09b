#include "screen/present.h"

#include <cstring>

#include "platform/picture.h"
#include "platform/pixelcopy.h"
#include "platform/window.h"
#include "screen/displaystate.h"
#include "screen/framebuffer.h"
#include "screen/rowtrack.h"
#include "support/console.h"

namespace {

constexpr int16_t maxbatchdepth = 5;

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative edge.
int16_t toshort(int32_t v) {
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

int16_t smaller(int16_t a, int32_t b) {
    return b < a ? toshort(b) : a;
}
int16_t larger(int16_t a, int32_t b) {
    return b > a ? toshort(b) : a;
}

// Full screen: every pixel of the rectangle converted into the locked surface's layout.
void blitfullscreen(int32_t left, int32_t top, int32_t width, int32_t height) {
    SurfaceDesc surface;
    surface_lock(&surface, lockwriteonly);
    const int32_t bytes = display.surfacebytes;
    for (int32_t row = 0; row < height; row++)
        convertrow(pixeladdress(framebuffer.screenpixels, left, top + row),
                   surface.address + (size_t)(top + row) * (size_t)surface.pitch +
                       (size_t)left * (size_t)bytes,
                   width, bytes, display.redshift, display.greenshift, display.blueshift);
    // The surface address is used only under the lock, so the unlock waits for the last row and
    // presenting follows it.
    surface_unlock();
    platformsurfacepresent(display.surface, left, top, width, height);
}

} // namespace

// The rectangle only grows: marking columns 10 to 20 and then 100 to 110 leaves 10 to 110, the gap
// included.
void markdirty(int32_t x, int32_t y, int32_t width, int32_t height) {
    DirtyRect& d = framebuffer.dirty;
    d.left = smaller(d.left, x);
    d.top = smaller(d.top, y);
    d.right = larger(d.right, x + width);
    d.bottom = larger(d.bottom, y + height);
}

void cleardirty() {
    // Inside out, with left at the screen width and right at 0, so the first mark within the
    // screen replaces all four edges without a special case.
    framebuffer.dirty = {framebuffer.screenwidth, framebuffer.screenheight, 0, 0};
}

void updatescreen() {
    if (!framebuffer.displayready || framebuffer.boxdepth > 0 || framebuffer.bufferedraw > 0)
        return;
    // Full screen at run time the pointer is drawn once it has moved there.
    const bool pointer = framebuffer.fullscreen || (platformfullscreen() && display.pointerdrawn);
    if (pointer) hidepointer();
    blitdirty();
    if (pointer) showpointer();
    // Everything this presentation composed reaches the display in one upload.
    platformflush();
}

void blitdirty() {
    DirtyRect& d = framebuffer.dirty;
    if (d.left < 0) d.left = 0;
    if (d.top < 0) d.top = 0;
    if (d.right > framebuffer.screenwidth) d.right = framebuffer.screenwidth;
    if (d.bottom > framebuffer.screenheight) d.bottom = framebuffer.screenheight;
    if (d.right < d.left || d.bottom < d.top) return;
    int32_t width = d.right - d.left, height = d.bottom - d.top;
    if (width > 0 && height > 0 && framebuffer.screenpixels) {
        // The full-screen surface is converted whole, as a lost and restored surface keeps
        // nothing; the window copies only the pixels it may not show yet.
        int16_t shown = 1;
        if (framebuffer.fullscreen)
            blitfullscreen(d.left, d.top, width, height);
        else
            shown = platformpresentrows(display.canvas, display.memory, d.left, d.top, width,
                                        height, unshownrows());
        if (shown) presentedrows(d.left, d.top, d.right, d.bottom);
    }
    cleardirty();
}

void startfullredraw() {
    framebuffer.bufferedraw++;
    if (framebuffer.bufferedraw > maxbatchdepth)
        fatalerror("bufferedraw counter %ld", (long)framebuffer.bufferedraw);
}

void endfullredraw(int16_t mode) {
    framebuffer.bufferedraw--;
    if (framebuffer.bufferedraw < 0)
        fatalerror("endfullredraw() without matching startfullredraw()");
    if (framebuffer.bufferedraw > 0) return;
    if (mode > 0) markdirty(0, 0, framebuffer.screenwidth, framebuffer.screenheight);
    // The whole back buffer over the screen buffer: where they may differ is all there is to
    // copy.
    copybackrows();
    updatescreen();
}

void surface_lock(SurfaceDesc* descriptor, int16_t flags) {
    descriptor->size = (int32_t)sizeof(SurfaceDesc);
    // Returns only with the lock held: a busy surface is tried again at once, a lost one is
    // restored first, and any other result goes to checkresult.
    for (;;) {
        int32_t result =
            platformsurfacelock(display.surface, flags, &descriptor->address, &descriptor->pitch);
        if (result == 0) return;
        if (result == surfacebusy) continue;
        if (result == surfacelost) {
            platformsurfacerestore(display.surface);
            continue;
        }
        checkresult(result, "surface_lock");
    }
}

void surface_unlock() {
    platformsurfaceunlock(display.surface);
}
