// The dirty rectangle, the request for presentation, batched redraws and the full-screen
// surface lock.
//
// Public names: SurfaceDesc, markdirty, cleardirty, updatescreen, blitdirty, startfullredraw,
// endfullredraw, surface_lock, surface_unlock.
#pragma once
#include <cstdint>

// What a surface lock hands back.
struct SurfaceDesc {
    int32_t size;     // set by surface_lock
    uint8_t* address; // top-left pixel of the surface
    int32_t pitch;    // bytes from one row to the next
};

// x is a buffer column (xorigin already added).
void markdirty(int32_t x, int32_t y, int32_t width, int32_t height);
// The empty state: nothing to present.
void cleardirty();
void updatescreen();
void blitdirty();
void startfullredraw();
void endfullredraw(int16_t mode);

// flags: lockwriteonly or lockreadwrite of platform/window.h.
void surface_lock(SurfaceDesc* descriptor, int16_t flags);
void surface_unlock();
