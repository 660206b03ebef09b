// The pixel conversion that presentation makes on every back-end: rows of 3-byte pixels
// (blue, green, red) into a 24- or 32-bit layout whose channel masks place 8-bit values.
//
// Public names: maskshift, convertrow.
#pragma once
#include <cstdint>

// Position of the lowest set bit of a mask; 0 for a mask of 0.
int32_t maskshift(uint32_t mask);

// count pixels: v = red << rs | green << gs | blue << bs, stored as its bytes (3 or 4) lowest
// first.
void convertrow(const uint8_t* source, uint8_t* target, int32_t count, int32_t bytes, int32_t rs,
                int32_t gs, int32_t bs);
