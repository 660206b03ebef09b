// The compressed-stream header shared by the stream kinds: two kind bytes, then the unpacked
// size in 24 bits, big-endian.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t streamheadersize = 5;

// The unpacked size from the header, or 0 when the stream is too short to hold one.
inline int32_t unpackedsize(const uint8_t* stream, size_t size) {
    if (size < streamheadersize) return 0;
    return stream[2] << 16 | stream[3] << 8 | stream[4];
}
