// Encoder of the 10 FB compressed stream, for tests, sample data and repacking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Packs `size` bytes into a complete 10 FB stream (header included). The header holds the
// size in 24 bits, so data above 16,777,215 bytes cannot be packed: the result is then empty.
std::vector<uint8_t> encode10fb(const uint8_t* data, size_t size);
