// Decoding a compressed stream of any of the three kinds, with the decoder its first byte
// names. Public name: decodestream.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the whole stream (header included) into output, a block of capacity bytes: its
// unpacked size plus streamslack (codecs/streamheader.h), zero-filled. Returns the decoder's
// result; 0, with nothing written, when the stream is of no known kind.
int32_t decodestream(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);
