#include "platform/pixelcopy.h"

#include <cstddef>
#include <cstring>

// 32-bit pixels stored lowest byte first are the host's own words only on little-endian hosts.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are stored little-endian");

int32_t maskshift(uint32_t mask) {
    return mask ? __builtin_ctz(mask) : 0;
}

void convertrow(const uint8_t* source, uint8_t* target, int32_t count, int32_t bytes, int32_t rs,
                int32_t gs, int32_t bs) {
    // The usual layout (red in bits 16-23, blue in bits 0-7) keeps the byte order, so the
    // pixels move without shifting.
    if (rs == 16 && gs == 8 && bs == 0) {
        if (bytes == 4) {
            int32_t i = 0;
            // Four pixels are three words in and four out.
            for (; i + 4 <= count; i += 4, source += 12, target += 16) {
                uint32_t w[3], out[4];
                memcpy(w, source, 12);
                out[0] = w[0] & 0xFFFFFF;
                out[1] = w[0] >> 24 | (w[1] & 0xFFFF) << 8;
                out[2] = w[1] >> 16 | (w[2] & 0xFF) << 16;
                out[3] = w[2] >> 8;
                memcpy(target, out, 16);
            }
            for (; i < count; i++, source += 3, target += 4) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
                target[3] = 0;
            }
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
