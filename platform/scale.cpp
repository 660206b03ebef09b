/*
 * Turns rows of source pixels into client-area words and enlarges them by whole numbers. The
 * presenter picks the scale with largestscale, converts a row with bgrtowords or surfacetowords
 * according to its source, and above scale 1 widens it with repeatwords. No state is kept here:
 * the caller supplies buffers large enough for the result.
 */
#include "platform/scale.h"

#include <cstring>

#include "platform/pixelcopy.h"

void bgrtowords(const uint8_t* source, uint32_t* target, int32_t count) {
    // Shifts 16, 8 and 0 choose convertrow's order-keeping path, which also zeroes each top byte.
    convertrow(source, (uint8_t*)target, count, 4, 16, 8, 0);
}

void surfacetowords(const uint8_t* source, int32_t bytes, const uint32_t masks[3], uint32_t* target,
                    int32_t count) {
    const int32_t rs = maskshift(masks[0]), gs = maskshift(masks[1]), bs = maskshift(masks[2]);
    // Words already in the usual layout lose only their top byte, a loop the compiler makes
    // vector operations of.
    if (bytes == 4 && rs == 16 && gs == 8 && bs == 0) {
        for (int32_t i = 0; i < count; i++) {
            uint32_t v;
            // Copying bytes lets the source row have any alignment.
            memcpy(&v, source + (size_t)i * 4, 4);
            target[i] = v & 0xFFFFFF;
        }
        return;
    }
    for (int32_t i = 0; i < count; i++, source += bytes) {
        uint32_t v = (uint32_t)source[0] | (uint32_t)source[1] << 8 | (uint32_t)source[2] << 16;
        if (bytes == 4) v |= (uint32_t)source[3] << 24;
        // With red in the lowest byte (shifts 0, 8, 16), bytes 10 20 30 hex read as 0x302010 and
        // become 0x102030.
        target[i] = ((v >> rs) & 0xFF) << 16 | ((v >> gs) & 0xFF) << 8 | ((v >> bs) & 0xFF);
    }
}

namespace {

// A fixed count lets the compiler unroll the inner stores into wide ones.
template <int32_t n> void repeatfixed(const uint32_t* source, uint32_t* target, int32_t count) {
    for (int32_t i = 0; i < count; i++, target += n)
        for (int32_t k = 0; k < n; k++)
            target[k] = source[i];
}

} // namespace

void repeatwords(const uint32_t* source, uint32_t* target, int32_t count, int32_t n) {
    switch (n) {
    case 1:
        memcpy(target, source, (size_t)count * 4);
        return;
    case 2:
        return repeatfixed<2>(source, target, count);
    case 3:
        return repeatfixed<3>(source, target, count);
    case 4:
        return repeatfixed<4>(source, target, count);
    default:
        for (int32_t i = 0; i < count; i++, target += n)
            for (int32_t k = 0; k < n; k++)
                target[k] = source[i];
    }
}

int32_t largestscale(int32_t areawidth, int32_t areaheight, int32_t width, int32_t height) {
    // An empty source also gives 1, so the presenter can divide by the scale.
    if (width <= 0 || height <= 0) return 1;
    // The tighter side decides: 320 x 200 in 1000 x 500 gives 3 and 2, so 2.
    int32_t n = areawidth / width < areaheight / height ? areawidth / width : areaheight / height;
    return n < 1 ? 1 : n > maxscale ? maxscale : n;
}
