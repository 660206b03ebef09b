// Decoder of the 10 FB compressed stream: literal runs and back-references into the output.
#include "codecs/decode10fb.h"

namespace {

// Header: two kind bytes, then the unpacked size in 24 bits, big-endian.
constexpr size_t headersize = 5;

uint32_t readbe24(const uint8_t* p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }

} // namespace

int32_t decode10fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    if (size < headersize) return 0;
    const int32_t n = (int32_t)readbe24(stream + 2);
    size_t in = headersize, out = 0;
    while (in < size) {
        const uint8_t b0 = stream[in];
        size_t cmdbytes, literals, length = 0, distance = 0;
        if (b0 < 0x80) {
            if (size - in < 2) break;
            const uint8_t b1 = stream[in + 1];
            cmdbytes = 2;
            literals = b0 & 3;
            length = ((b0 >> 2) & 7) + 3;
            distance = ((size_t)(b0 & 0x60) << 3 | b1) + 1;
        } else if (b0 < 0xC0) {
            if (size - in < 3) break;
            const uint8_t b1 = stream[in + 1], b2 = stream[in + 2];
            cmdbytes = 3;
            literals = b1 >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((size_t)(b1 & 0x3F) << 8 | b2) + 1;
        } else if (b0 < 0xE0) {
            if (size - in < 4) break;
            const uint8_t b1 = stream[in + 1], b2 = stream[in + 2], b3 = stream[in + 3];
            cmdbytes = 4;
            literals = b0 & 3;
            length = ((size_t)(b0 & 0x0C) << 6 | b3) + 5;
            distance = ((size_t)(b0 & 0x10) << 12 | (size_t)b1 << 8 | b2) + 1;
        } else if (b0 < 0xFC) {
            cmdbytes = 1;
            literals = ((size_t)(b0 & 0x1F) + 1) * 4;
        } else {
            cmdbytes = 1;
            literals = b0 & 3;
        }
        in += cmdbytes;
        if (literals > size - in || literals > capacity - out) break;
        for (size_t i = 0; i < literals; ++i) output[out + i] = stream[in + i];
        in += literals;
        out += literals;
        if (b0 >= 0xFC) break;
        if (distance > out || length > capacity - out) break;
        for (size_t i = 0; i < length; ++i) output[out + i] = output[out + i - distance];
        out += length;
    }
    return n;
}
