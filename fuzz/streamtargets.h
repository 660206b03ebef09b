// The bodies of the stream codec fuzz targets, shared by the codecs of every stream kind.
// Blocks are vectors of exactly their size, so the sanitizer sees any write past them, and
// streams are copies of exactly the input, so it sees any read past them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace streamtarget {

using Decoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);
using Encoder = std::vector<uint8_t> (*)(const uint8_t*, size_t);

// Large enough for long runs and expansions, small enough to keep the runs fast.
constexpr size_t capacitycap = 1 << 18;

inline void decodeinto(Decoder decoder, const std::vector<uint8_t>& stream, size_t capacity) {
    std::vector<uint8_t> block(capacity);
    const int32_t n = decoder(stream.data(), stream.size(), block.data(), block.size());
    if (stream.size() >= 5 && n != (stream[2] << 16 | stream[3] << 8 | stream[4])) abort();
}

// Arbitrary bytes as a stream: into a block sized from the header as the data source sizes
// it (n + 32, capped), then into a small block whose size the input's last byte gives.
inline void decodeanything(Decoder decoder, const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    size_t n = size >= 5 ? (size_t)data[2] << 16 | (size_t)data[3] << 8 | data[4] : 0;
    decodeinto(decoder, stream, n + 32 < capacitycap ? n + 32 : capacitycap);
    decodeinto(decoder, stream, size > 0 ? data[size - 1] % 64 : 0);
}

// Past its output a decoder may set this many bytes to zero (where its wide copies ran on; 10
// FB's fast path writes three chunks past a command's end): the data source's block is
// zero-filled, so there they stay as they were.
constexpr size_t clearedpast = 48;

// Arbitrary bytes packed and unpacked into a block of exactly n + 32 bytes. Aborts when the
// header is wrong, the bytes differ or the decoder writes into the spare bytes anything but
// those zeros.
inline void roundtrip(Encoder encoder, Decoder decoder, uint8_t kind, const uint8_t* data,
                      size_t size) {
    const std::vector<uint8_t> packed = encoder(data, size);
    if (packed.size() < 6 || packed[0] != kind || packed[1] != 0xFB) abort();
    std::vector<uint8_t> block(size + 32, 0xA5);
    if (decoder(packed.data(), packed.size(), block.data(), block.size()) != (int32_t)size) abort();
    if (size > 0 && memcmp(block.data(), data, size) != 0) abort();
    for (size_t i = size; i < block.size(); ++i) {
        if (block[i] != 0xA5 && !(block[i] == 0 && i - size < clearedpast)) abort();
    }
}

} // namespace streamtarget
