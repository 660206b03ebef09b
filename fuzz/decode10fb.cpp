// Fuzz target: 10 FB decoding of arbitrary bytes. The input is the whole stream, header
// included, in a block of exactly its size; it is decoded twice: into a block of n + 32 bytes
// as the data source allocates it, and into a block cut short by the input's last byte, so
// that the output bound is hit in every part of the decoder. The sanitizer sees any access
// outside either block. The short block is also decoded by the decoder without the
// byte-shuffle copies, which must leave the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/decode10fb.h"

namespace {

using Decoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

// Decodes into a block of `capacity` bytes filled with `fill`.
std::vector<uint8_t> decodefilled(const std::vector<uint8_t>& stream, size_t capacity, uint8_t fill,
                                  Decoder decode = decode10fb) {
    std::vector<uint8_t> block(capacity, fill);
    decode(stream.data(), stream.size(), block.data(), block.size());
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    const size_t n = size >= 5 ? (size_t)data[2] << 16 | (size_t)data[3] << 8 | data[4] : 0;
    // n + 32 is at most 2^24 + 31: a block the header itself justifies. Left uninitialised,
    // since zero-filling 16 MB for every input would cost most of the run.
    uint8_t* block = static_cast<uint8_t*>(malloc(n + 32));
    if (decode10fb(stream.data(), stream.size(), block, n + 32) != (size >= 5 ? (int32_t)n : 0))
        abort();
    // The short block: 0 to 4080 bytes, decoded over two different fills, so that the bytes
    // the decoder wrote are those where the two agree. Decoding stops before any command that
    // would pass the end, so the decoded bytes must be a prefix of the block, equal to the
    // full decode; after them the decoder may only have cleared up to 48 bytes to zero, where
    // its wide copies ran on (three chunks), and everything further must still hold the fill.
    size_t capacity = size > 0 ? (size_t)data[size - 1] * 16 : 0;
    if (capacity > n + 32) capacity = n + 32;
    const std::vector<uint8_t> a = decodefilled(stream, capacity, 0xA5),
                               b = decodefilled(stream, capacity, 0x5A);
    size_t written = 0;
    while (written < capacity && a[written] == b[written])
        ++written;
    size_t decoded = 0;
    while (decoded < written && a[decoded] == block[decoded])
        ++decoded;
    if (written - decoded > 48) abort();
    for (size_t i = decoded; i < written; ++i)
        if (a[i] != 0) abort();
    for (size_t i = written; i < capacity; ++i)
        if (a[i] != 0xA5 || b[i] != 0x5A) abort();
    // The decoder without the byte-shuffle copies leaves the very same block.
    if (decodefilled(stream, capacity, 0xA5, decode10fbgeneral) != a) abort();
    free(block);
    return 0;
}
