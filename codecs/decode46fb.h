// Decoder of the 46 FB compressed stream.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the whole stream (header included) of `size` packed bytes into `output`, a block of
// `capacity` bytes (the data source hands over the unpacked size n plus 32 spare bytes).
// Returns n from the header. Malformed input stops decoding early; it never reads outside
// the packed bytes or writes outside the block, and what was not decoded stays as it was.
int32_t decode46fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);

// The same decoding without the vector path that decode46fb takes on processors that have it:
// the tests compare the two.
int32_t decode46fbgeneral(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);
