#include "platform/pixelcopy.h"

#include <cstring>

int32_t maskshift(uint32_t mask) {
    return mask ? __builtin_ctz(mask) : 0;
}

void copybgrto32(const uint8_t* source, int32_t sourcepitch, uint8_t* target, int32_t targetpitch,
                 int32_t width, int32_t height, const uint32_t masks[3]) {
    const int32_t rs = maskshift(masks[0]), gs = maskshift(masks[1]), bs = maskshift(masks[2]);
    for (int32_t y = 0; y < height; y++) {
        const uint8_t* s = source + (size_t)y * (size_t)sourcepitch;
        uint8_t* t = target + (size_t)y * (size_t)targetpitch;
        for (int32_t x = 0; x < width; x++, s += 3, t += 4) {
            uint32_t v = (uint32_t)s[2] << rs | (uint32_t)s[1] << gs | (uint32_t)s[0] << bs;
            memcpy(t, &v, 4); // native order: the target is a 32-bit word per pixel
        }
    }
}
