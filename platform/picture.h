// The two pictures the window layer shows, as plain records: the off-screen bitmap behind the
// window and the full-screen surface in the pixel layout of its mode. The window layer owns
// them; the presenter reads them.
#pragma once
#include <cstdint>

struct PlatformBitmap {
    int32_t width;
    int32_t height;
    uint8_t* pixels; // width * 3 bytes a row, blue first
    void* native;
};

// An in-memory picture of the display mode in the mode's pixel layout; the back-end shows it
// after each unlock.
struct PlatformSurface {
    int32_t width;
    int32_t height;
    int32_t bytes; // 3 or 4
    int32_t pitch;
    uint8_t* pixels;
    uint32_t masks[3]; // red, green, blue
    void* native;
};

// Columns left to right (right excluded) of one picture row; left >= right: none.
struct RowSpan {
    int16_t left;
    int16_t right;
};
