// The Adler-32 checksum that ends a zlib stream, for the PNG writer, which hands zlib raw
// deflate and adds the stream's header and checksum itself: zlib's own loop takes a byte at a
// time and was a twentieth of an export's time.
// Public name: adler32of.
#pragma once
#include <cstddef>
#include <cstdint>

// The checksum adler (1 for a stream's start) carried on over size bytes at bytes, as zlib's
// adler32 gives it.
uint32_t adler32of(uint32_t adler, const uint8_t* bytes, size_t size);
