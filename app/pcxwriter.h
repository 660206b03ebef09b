// The PCX writer of the export: 8-bit images only.
// Public names: writepcx, writepcxto.
#pragma once
#include <cstdint>

#include "app/writeresult.h"
#include "formats/palette.h"
#include "support/files.h"

// Writes width * height palette indices with the first 256 palette entries. 1 when the whole
// file was written; 0 when it could not be created or a write failed (a full disk), and then
// nothing changed on disk.
// The same image written to a file opened for writing, which the caller closes or discards; a
// write error when the arguments are not an image (no reason) or a write failed.
WriteResult writepcxto(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
                       const PaletteEntry* palette);
int16_t writepcx(const char* filename, const uint8_t* pixels, int16_t width, int16_t height,
                 const PaletteEntry* palette);
