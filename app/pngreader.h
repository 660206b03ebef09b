// Reading a PNG file into memory, for putting changed pictures back into their records.
// Public names: PngImage, largestpngside, largestpngpixels, readpngfile, readpngbytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/palette.h"

// Image records hold 16-bit signed sides; and a picture is held whole in memory.
constexpr int32_t largestpngside = 32767;
constexpr int64_t largestpngpixels = 4096 * 4096;

struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    bool indexed = false;              // a palette file: pixels are its indices
    std::vector<PaletteEntry> palette; // indexed: the PLTE colours, alpha from tRNS (else 255)
    std::vector<uint8_t> pixels;       // indexed: one index a pixel; else red, green, blue, alpha
    // One line per ancillary chunk that was damaged and ignored, naming the file and the chunk.
    std::vector<std::string> warnings;
};

// 1 on success; 0 with error set (naming the file) when the file cannot be read, is no PNG, is
// damaged, or its size is 0 or beyond the limits above. The samples are taken as stored: chunks
// that describe colour (gAMA, sRGB, cHRM, iCCP) change nothing, and a damaged ancillary chunk
// is left out with a warning.
int16_t readpngfile(const char* path, PngImage* out, std::string* error);
// The same for a PNG file's bytes held in memory; name stands for the file in messages.
int16_t readpngbytes(const uint8_t* bytes, size_t size, const char* name, PngImage* out,
                     std::string* error);
