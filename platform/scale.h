// Whole-number scaling of the picture onto the client area: rows of source pixels turned into
// 32-bit words 0x00RRGGBB and each word repeated n times, nearest neighbour, nothing smoothed.
//
// Public names: maxscale, bgrtowords, surfacetowords, repeatwords, largestscale, floordiv.
#pragma once
#include <cstdint>

constexpr int32_t maxscale = 8;

// count framebuffer pixels (blue, green, red bytes) into words.
void bgrtowords(const uint8_t* source, uint32_t* target, int32_t count);
// count pixels of bytes (3 or 4) bytes, lowest first, whose channels the masks place.
void surfacetowords(const uint8_t* source, int32_t bytes, const uint32_t masks[3], uint32_t* target,
                    int32_t count);
// Each of count words n times in a row: count * n words.
void repeatwords(const uint32_t* source, uint32_t* target, int32_t count, int32_t n);

// The largest n from 1 to maxscale whose picture of width * n x height * n fits the area; 1 when
// none does.
int32_t largestscale(int32_t areawidth, int32_t areaheight, int32_t width, int32_t height);

// Division that rounds towards minus infinity, for positions left of or above the picture.
inline int32_t floordiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
