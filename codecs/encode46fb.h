// Encoder of the 46 FB compressed stream, for tests, sample data and repacking.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Packs `size` bytes into a complete 46 FB stream (header included). The header holds the
// size in 24 bits, so data above 16,777,215 bytes cannot be packed: the result is then empty.
std::vector<uint8_t> encode46fb(const uint8_t* data, size_t size);

// The same packing with the pair counts of every round made afresh, never adjusted: the tests
// compare the two.
std::vector<uint8_t> encode46fbrecounting(const uint8_t* data, size_t size);
