// The PNG writer of the export.
// Public names: writepng, writepngto, writepngbytes, PngRowWriter, startpngrows, writepngrows,
// endpngrows.
#pragma once
#include <cstdint>
#include <vector>

#include "app/writeresult.h"
#include "formats/palette.h"
#include "support/files.h"

// Writes an 8-bit (depth 1, palette indices) or 24-bit (depth 3, red, green, blue) image.
// palette holds at least 256 entries; alpha is width * height bytes or null, and gives the
// 24-bit image an alpha channel when any of its bytes is not 0. 1 when the whole file was
// written; 0 when it could not be created or written, and then nothing changed on disk.
// The same image written to a file opened for writing, which the caller closes (commits) or
// discards; a write error when the arguments are not an image (no reason) or a write failed.
WriteResult writepngto(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
                       int16_t depth, const PaletteEntry* palette, const uint8_t* alpha);
int16_t writepng(const char* filename, const uint8_t* pixels, int16_t width, int16_t height,
                 int16_t depth, const PaletteEntry* palette, const uint8_t* alpha);
// The same file's bytes into out, for a caller that needs them as well as the file.
WriteResult writepngbytes(std::vector<uint8_t>* out, const uint8_t* pixels, int16_t width,
                          int16_t height, int16_t depth, const PaletteEntry* palette,
                          const uint8_t* alpha);

// A 24-bit PNG (red, green, blue) written a band of rows at a time, for pictures too large to
// hold whole. Null when the arguments are no picture or the header could not be written.
struct PngRowWriter;
PngRowWriter* startpngrows(FileHandle* file, int16_t width, int16_t height);
// Writes count rows of width * 3 bytes each. A write error when a write failed or the rows would
// run past the picture's height; every later call then fails too.
WriteResult writepngrows(PngRowWriter* writer, const uint8_t* rows, int32_t count);
// Finishes the file and frees the writer (null is accepted). Written only when every row was
// written and the file is complete; the caller then closes (commits) the file, else discards it.
WriteResult endpngrows(PngRowWriter* writer);
