// A container file nested the way modders meet them: a packed archive holding a packed image
// container, a list and a plain file, for the round-trip tests of the writers and of pixtool.
#pragma once
#include <cstdint>

#include "tests/support/builders.h"

namespace fixture {

// 10 FB stream of a BIGF archive with the items "car.shp" (a 10 FB stream of a GIMX SHP
// container with the 8-bit image "img1" (4 x 2, code 0x7B, palette entries 0 to 7 distinct,
// entry 8 repeating entry 3), the 32-bit image "img2" (2 x 2) and the RGB8 palette "!pal"),
// "img3" (2 x 1, code 0x7B, with an attached RGB6 palette of 4 entries), "img4" (2 x 2, code
// 0x7B, in "!pal" like img1), "list.c0" (a C0 FB list of
// one text item "t.txt") and "readme" (plain text).
Bytes moddedtree();
// The pixels of img1 and the palette of car.shp's "!pal" (red, green, blue per entry).
Bytes moddedimage1();
Bytes moddedpalette();

// A PNG file built chunk by chunk, rows unfiltered: colour type 3 (samples are indices,
// palette red, green, blue triples, alphas the tRNS entries) or 6 (red, green, blue, alpha).
// No IDAT chunk when samples is empty, for headers that must be refused before any pixel.
Bytes pngfile(uint32_t width, uint32_t height, int colourtype, const Bytes& samples,
              const Bytes& palette = {}, const Bytes& alphas = {});
// The PNG with one more chunk right after IHDR (where the colour chunks go); a crc of 0 is
// computed, any other value is written as it is.
Bytes withchunk(const Bytes& png, const char* type, const Bytes& data, uint32_t crc = 0);

} // namespace fixture
