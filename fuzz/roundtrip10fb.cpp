// Fuzz target: the 10 FB encoder on arbitrary bytes. Every input must pack into a stream whose
// header gives its size and which decodes, into a zero-filled block of n + 32 bytes as the data
// source allocates it, to the same bytes, with the 32 spare bytes left zero.
//
// Each input is also spread into picture noise (two of its bits on each pixel of 8-pixel
// steps), four times as long, behind a block of fixed noise: the parse of weak blocks, which
// only such data reaches and only from the second block on, is fuzzed as well. And each input
// byte (of the first 256) repaints a span of a 48-pixel row that is then added, behind a block
// of such rows from fixed bytes: sprite rows, whose short repeats take the picture parse from
// the second block on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/decode10fb.h"
#include "codecs/encode10fb.h"

namespace {

void roundtrip(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream = encode10fb(data, size);
    if (stream.size() < 6 || stream[0] != 0x10 || stream[1] != 0xFB) abort();
    if (((size_t)stream[2] << 16 | (size_t)stream[3] << 8 | stream[4]) != size) abort();
    std::vector<uint8_t> block(size + 32, 0);
    if (decode10fb(stream.data(), stream.size(), block.data(), block.size()) != (int32_t)size)
        abort();
    if (size > 0 && memcmp(block.data(), data, size) != 0) abort();
    for (size_t i = size; i < block.size(); ++i)
        if (block[i] != 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    roundtrip(data, size);
    constexpr size_t lead = 4096;
    std::vector<uint8_t> noise(lead + size * 4);
    uint32_t state = 1;
    for (size_t i = 0; i < noise.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t bits = i < lead ? state >> 30 : data[(i - lead) / 4] >> (i % 4 * 2) & 3;
        noise[i] = (uint8_t)(i % 256 / 8 + bits);
    }
    roundtrip(noise.data(), noise.size());
    // Rows from the first 256 bytes of the input at most (four blocks of rows), so that the
    // target keeps its speed.
    constexpr size_t width = 48, leadrows = lead / width + 1;
    const size_t inputrows = size < 256 ? size : 256;
    uint8_t row[width] = {};
    std::vector<uint8_t> rows;
    rows.reserve((leadrows + inputrows) * width);
    for (size_t i = 0; i < leadrows + inputrows; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint8_t b = i < leadrows ? (uint8_t)(state >> 24) : data[i - leadrows];
        for (size_t x = b * 7u % width, n = (b >> 5) + 1u; n > 0 && x < width; --n)
            row[x++] = (uint8_t)(0x80 | (b & 7) << 3);
        rows.insert(rows.end(), row, row + width);
    }
    roundtrip(rows.data(), rows.size());
    return 0;
}
