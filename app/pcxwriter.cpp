#include "app/pcxwriter.h"

#include <algorithm>
#include <cerrno>

#include "support/files.h"
#include "support/memory.h"

namespace {

constexpr int32_t headersize = 128;
// A count byte is 0xC0 plus the run length, so runs hold at most 63 bytes, and every literal
// of 0xC0 or more needs a count byte of its own (a run of one).
constexpr uint8_t countflag = 0xC0;
constexpr int32_t longestrun = 63;
constexpr int32_t shortestrun = 3;
constexpr uint8_t palettemarker = 12;
constexpr int32_t palettebytes = 1 + 256 * 3;
// The classic working buffer; wider rows get one of twice their width, the worst case of
// escaped literals.
constexpr int32_t workingbuffer = 16384;

void put16(uint8_t* p, int32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void fillheader(uint8_t* h, int16_t width, int16_t height) {
    h[0] = 10; // manufacturer
    h[1] = 5;  // version
    h[2] = 1;  // run-length encoding
    h[3] = 8;  // bits per pixel
    put16(h + 4, 0);
    put16(h + 6, 0);
    put16(h + 8, width - 1);
    put16(h + 10, height - 1);
    put16(h + 12, width);
    put16(h + 14, height);
    h[65] = 1;            // colour planes
    put16(h + 66, width); // bytes per line, not rounded up to an even count
    put16(h + 68, 2);     // palette information
}

// Codes one row into out; returns the number of bytes written. Runs never leave the row.
int32_t encoderow(const uint8_t* row, int32_t width, uint8_t* out) {
    int32_t n = 0;
    for (int32_t x = 0; x < width;) {
        const uint8_t v = row[x];
        if (x <= width - shortestrun && row[x + 1] == v && row[x + 2] == v) {
            int32_t run = 1;
            while (run < longestrun && x + run < width && row[x + run] == v)
                ++run;
            out[n++] = (uint8_t)(countflag + run);
            out[n++] = v;
            x += run;
        } else {
            if (v >= countflag) out[n++] = countflag + 1;
            out[n++] = v;
            ++x;
        }
    }
    return n;
}

// Writes the bytes; false (with the system's reason in *error) when the write failed.
bool put(FileHandle* file, const void* bytes, uint32_t count, int* error) {
    errno = 0;
    if (filewrite(file, bytes, count) == count) return true;
    *error = errno;
    return false;
}

bool writepalette(FileHandle* file, const PaletteEntry* palette, int* error) {
    uint8_t block[palettebytes];
    block[0] = palettemarker;
    for (int32_t i = 0; i < 256; ++i) {
        block[1 + 3 * i] = palette[i].red;
        block[2 + 3 * i] = palette[i].green;
        block[3 + 3 * i] = palette[i].blue;
    }
    return put(file, block, palettebytes, error);
}

bool writebody(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
               const PaletteEntry* palette, int* error) {
    uint8_t header[headersize] = {0};
    fillheader(header, width, height);
    bool ok = put(file, header, headersize, error);
    uint8_t* buffer = (uint8_t*)getmem(std::max(workingbuffer, 2 * (int32_t)width));
    for (int32_t y = 0; ok && y < height; ++y) {
        const int32_t n = encoderow(pixels + (size_t)y * (size_t)width, width, buffer);
        ok = put(file, buffer, (uint32_t)n, error);
    }
    freemem(buffer);
    return ok && writepalette(file, palette, error);
}

} // namespace

WriteResult writepcxto(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
                       const PaletteEntry* palette) {
    if (!pixels || !palette || width <= 0 || height <= 0) return writefailed(0);
    int error = 0;
    return writebody(file, pixels, width, height, palette, &error) ? writedone : writefailed(error);
}

int16_t writepcx(const char* filename, const uint8_t* pixels, int16_t width, int16_t height,
                 const PaletteEntry* palette) {
    FileHandle* file = fileopen(filename, 1);
    if (!file) return 0;
    if (writepcxto(file, pixels, width, height, palette).failure != WriteFailure::none) {
        filediscard(file);
        return 0;
    }
    return fileclose(file);
}
