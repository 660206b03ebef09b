// A fresh display on the headless back-end, for the screen tests, benchmarks and fuzz targets
// alike: every program-wide record of the screen is set back to its start state first, so
// that one run's display leaves nothing behind for the next.
#pragma once
#include <cstdint>

#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/input.h"

inline void closetestdisplay() {
    if (framebuffer.backpixels) closedisplay();
}

// Every program-wide record of the screen back to its start state, on the headless back-end.
inline void resetscreen(const HeadlessSetup* setup = nullptr) {
    closetestdisplay();
    platformselect(platformheadless);
    headlessreset(setup);
    framebuffer = Framebuffer{};
    display = DisplayState{};
    input = InputState{};
    input.lastscan = -1;
}

// A fresh display in the compact layout.
inline void opentestdisplay(int16_t flags, const HeadlessSetup* setup = nullptr) {
    resetscreen(setup);
    registerwindowclass();
    opendisplay(1, (int16_t)(displaycompact | flags));
}

// A desktop of the given size with 8-bit red, green and blue masks.
inline HeadlessSetup desktopof(int32_t width, int32_t height) {
    HeadlessSetup setup = {width, height, 0, 1, {0xFF0000, 0xFF00, 0xFF}};
    return setup;
}
