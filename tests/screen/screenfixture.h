// Opens the display on the headless back-end for the screen tests and reads pixels back from
// the buffers and from what the display shows.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "tests/screen/headlessdisplay.h"

// 0xRRGGBB of a colour index.
inline int32_t rgbof(int32_t index) {
    return uipalette[index][0] << 16 | uipalette[index][1] << 8 | uipalette[index][2];
}

// 0xRRGGBB of a buffer pixel at buffer coordinates.
inline int32_t bufferat(const uint8_t* buffer, int32_t x, int32_t y) {
    const uint8_t* p = buffer + ((size_t)y * (size_t)framebuffer.pitch + (size_t)x) * 3;
    return p[2] << 16 | p[1] << 8 | p[0];
}
inline int32_t backat(int32_t x, int32_t y) {
    return bufferat(framebuffer.backpixels, x, y);
}
inline int32_t screenat(int32_t x, int32_t y) {
    return bufferat(framebuffer.screenpixels, x, y);
}

inline size_t buffersize() {
    return (size_t)framebuffer.pitch * (size_t)framebuffer.screenheight * 3;
}

inline std::vector<uint8_t> copyof(const uint8_t* buffer) {
    return std::vector<uint8_t>(buffer, buffer + buffersize());
}

// The buffer pixels (x, y) that differ from a copy taken earlier.
struct Point {
    int32_t x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator<(const Point& o) const { return y != o.y ? y < o.y : x < o.x; }
};

inline std::vector<Point> changedpixels(const std::vector<uint8_t>& before, const uint8_t* now) {
    std::vector<Point> changed;
    for (int32_t y = 0; y < framebuffer.screenheight; y++)
        for (int32_t x = 0; x < framebuffer.pitch; x++) {
            size_t at = ((size_t)y * (size_t)framebuffer.pitch + (size_t)x) * 3;
            if (memcmp(&before[at], now + at, 3) != 0) changed.push_back({x, y});
        }
    return changed;
}

// The rectangle the last windowed presentation copied.
struct Rect {
    int32_t x, y, width, height;
    bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

inline Rect presented() {
    const HeadlessCounts* c = headlesscounts();
    return {c->presentx, c->presenty, c->presentwidth, c->presentheight};
}

// Every test starts on a fresh windowed display of a 1024 x 768 desktop.
class WindowedScreen : public ::testing::Test {
  protected:
    void SetUp() override { opentestdisplay(0); }
    void TearDown() override { closetestdisplay(); }
};

class FullScreen : public ::testing::Test {
  protected:
    void SetUp() override { opentestdisplay(displayfullscreen); }
    void TearDown() override { closetestdisplay(); }
};
