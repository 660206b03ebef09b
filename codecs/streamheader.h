// The compressed-stream header shared by the stream kinds: two kind bytes (0x10, 0x30 or 0x46,
// then 0xFB), then the unpacked size in 24 bits, big-endian. Every reader of the header goes
// through these names. Public names: streamheadersize, streamlargest, streamslack, isstream,
// unpackedsize.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t streamheadersize = 5;
// The largest unpacked size the header's 24-bit field holds.
constexpr size_t streamlargest = 0xFFFFFF;
// Spare bytes after the unpacked size in every block a stream is unpacked into: the decoders
// may copy into them in wide chunks.
constexpr size_t streamslack = 32;

// True when the size bytes at stream start with the header of one of the three kinds.
inline bool isstream(const uint8_t* stream, size_t size) {
    return size >= streamheadersize && stream[1] == 0xFB &&
           (stream[0] == 0x10 || stream[0] == 0x30 || stream[0] == 0x46);
}

// The unpacked size from the header, or 0 when the stream is too short to hold one.
inline int32_t unpackedsize(const uint8_t* stream, size_t size) {
    if (size < streamheadersize) return 0;
    return stream[2] << 16 | stream[3] << 8 | stream[4];
}
