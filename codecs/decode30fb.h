// Decoder of the 30 FB compressed stream, into one block or piece by piece.
// Public names: decode30fb, Stream30fb, open30fb, read30fb, close30fb.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the whole stream (header included) of `size` packed bytes into `output`, a block of
// `capacity` bytes (the data source hands over the unpacked size n plus 32 spare bytes).
// Returns n from the header. Malformed input stops decoding early; it never reads outside
// the packed bytes or writes outside the block, and what was not decoded stays as it was.
int32_t decode30fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity);

// The same decoding in pieces: the bytes decode30fb would write into a block of `capacity`
// bytes, handed out into pieces of output one after another, so that a caller that only
// passes them on needs no block of the whole size. The stream must stay in place until
// close30fb. Only the previous byte is history, so the pieces may be small; each read30fb
// fills its piece (room of at least one byte) unless the output ends in it, and returns how
// many bytes it wrote: 0 once there are no more.
struct Stream30fb;
// Null when the decoder's state (about 230 KB) cannot be allocated.
Stream30fb* open30fb(const uint8_t* stream, size_t size, size_t capacity);
size_t read30fb(Stream30fb* decoding, uint8_t* piece, size_t room);
void close30fb(Stream30fb* decoding);
