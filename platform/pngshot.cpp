/*
 * Encodes packed RGB rows into a file through libpng and removes the file again when encoding or
 * closing it fails.
 */
#include "platform/pngshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives across the setjmp.
int16_t writerows(FILE* file, const uint8_t* rgb, int32_t width, int32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    // A libpng error in the calls below comes back here with a nonzero value, so this must stand
    // before them. The file is left open for writergbpng to close.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++)
        png_write_row(png, (png_const_bytep)(rgb + (size_t)y * (size_t)width * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

} // namespace

int16_t writergbpng(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
    if (!path || !rgb || width <= 0 || height <= 0) return 0;
    FILE* file = fopen(path, "wb");
    if (!file) return 0;
    int16_t written = writerows(file, rgb, width, height);
    // Buffered bytes may reach the disk only at the close, so a failure there, as on a full disk,
    // makes the picture count as not written.
    if (fclose(file) != 0) written = 0;
    if (!written) remove(path);
    return written;
}
