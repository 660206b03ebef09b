// The PCX writer of the export: 8-bit images only.
// Public names: writepcx.
#pragma once
#include <cstdint>

#include "formats/palette.h"

// Writes width * height palette indices with the first 256 palette entries. 1 when the whole
// file was written; 0 when it could not be created or a write failed (a full disk), and then
// nothing changed on disk.
int16_t writepcx(const char* filename, const uint8_t* pixels, int16_t width, int16_t height,
                 const PaletteEntry* palette);
