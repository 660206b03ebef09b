// The copy that windowed presentation makes on every back-end: rows of 3-byte pixels (blue,
// green, red) into a 32-bit picture whose channel masks place 8-bit values.
//
// Public names: maskshift, copybgrto32.
#pragma once
#include <cstdint>

// Position of the lowest set bit of a mask; 0 for a mask of 0.
int32_t maskshift(uint32_t mask);

void copybgrto32(const uint8_t* source, int32_t sourcepitch, uint8_t* target, int32_t targetpitch,
                 int32_t width, int32_t height, const uint32_t masks[3]);
