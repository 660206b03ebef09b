#include "platform/pixelcopy.h"

#include <cstddef>
#include <cstring>

// 32-bit pixels stored lowest byte first are the host's own words only on little-endian hosts.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are stored little-endian");

namespace {

// Pixels in the usual layout, as words with a zero top byte. Eight bytes read at a pixel pair
// hold both of its pixels: the second moves up one byte into the upper word. Four pairs at a
// time are independent lanes, which the compiler turns into vector operations; the last
// eight-byte read of a round reaches two bytes past its pairs, so a round runs only while one
// more pixel follows them.
void widenrow(const uint8_t* source, uint8_t* target, int32_t count) {
    constexpr int32_t pairs = 4;
    int32_t i = 0;
    for (; i + 2 * pairs + 1 <= count; i += 2 * pairs, source += 6 * pairs, target += 8 * pairs) {
        uint64_t w[pairs];
        for (int32_t k = 0; k < pairs; k++)
            memcpy(&w[k], source + 6 * k, 8);
        for (int32_t k = 0; k < pairs; k++)
            w[k] = (w[k] & 0xFFFFFFu) | ((w[k] << 8) & 0xFFFFFF00000000u);
        memcpy(target, w, sizeof w);
    }
    for (; i < count; i++, source += 3, target += 4) {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
        target[3] = 0;
    }
}

} // namespace

int32_t maskshift(uint32_t mask) {
    return mask ? __builtin_ctz(mask) : 0;
}

void convertrow(const uint8_t* source, uint8_t* target, int32_t count, int32_t bytes, int32_t rs,
                int32_t gs, int32_t bs) {
    // The usual layout (red in bits 16-23, blue in bits 0-7) keeps the byte order, so the
    // pixels move without shifting.
    if (rs == 16 && gs == 8 && bs == 0) {
        if (bytes == 4) {
            widenrow(source, target, count);
            return;
        }
        memcpy(target, source, (size_t)count * 3);
        return;
    }
    for (int32_t i = 0; i < count; i++, source += 3, target += bytes) {
        uint32_t v =
            (uint32_t)source[2] << rs | (uint32_t)source[1] << gs | (uint32_t)source[0] << bs;
        target[0] = (uint8_t)v;
        target[1] = (uint8_t)(v >> 8);
        target[2] = (uint8_t)(v >> 16);
        if (bytes == 4) target[3] = (uint8_t)(v >> 24);
    }
}
