// Decoder of the 10 FB compressed stream.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the whole stream (header included) of `size` packed bytes into `output`, a block of
// `capacity` bytes (the data source hands over the unpacked size n plus 32 spare bytes,
// zero-filled). Returns n from the header. Malformed input stops decoding early; it never
// reads outside the packed bytes or writes outside the block. Past the decoded bytes it
// writes nothing but zeros, and those only into the 48 bytes right after them, so a
// zero-filled block stays zero there.
int32_t decode10fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);

// The same decoding without the byte-shuffle copies that decode10fb takes on processors that
// have them: the tests compare the two.
int32_t decode10fbgeneral(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);
