#include "app/pngreader.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "support/files.h"
#include "support/nametext.h"

namespace {

// A PNG larger than this is not a picture of an image record.
constexpr uint32_t largestpngfile = 1u << 28;
// What an ancillary chunk may take once inflated (a colour profile), beyond the file's size.
constexpr size_t largestchunkbuffer = 1u << 20;

struct Reader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    char message[200];
    const char* path;
    std::vector<std::string>* warnings;
};

[[noreturn]] void onerror(png_structp png, png_const_charp text) {
    Reader* r = (Reader*)png_get_io_ptr(png);
    // Copied before the jump, cut to 199 characters; a non-empty message later shows that libpng
    // raised the failure.
    snprintf(r->message, sizeof r->message, "%s", text);
    png_longjmp(png, 1);
}

// libpng names the chunk in front of a warning about one ("sRGB: invalid"). Warnings about an
// ancillary chunk (its name starts with a small letter) get one line a chunk; others, such as
// the notes before an error, say nothing the result does not.
void onwarning(png_structp png, png_const_charp text) {
    Reader* r = (Reader*)png_get_io_ptr(png);
    const bool ancillary = strlen(text) > 6 && text[0] >= 'a' && text[0] <= 'z' && text[4] == ':';
    if (!ancillary) return;
    const std::string chunk = std::string(r->path) + ": " + std::string(text, 5);
    for (const std::string& w : *r->warnings)
        if (w.compare(0, chunk.size(), chunk) == 0) return;
    r->warnings->push_back(std::string(r->path) + ": " + text + "; the chunk is ignored");
}

void readbytes(png_structp png, png_bytep out, png_size_t count) {
    Reader* r = (Reader*)png_get_io_ptr(png);
    // at never passes size, so this subtraction cannot wrap, while at + count could. png_error
    // does not return, so the copy below is skipped.
    if (count > r->size - r->at) png_error(png, "the file ends early");
    memcpy(out, r->bytes + r->at, count);
    r->at += count;
}

bool readfilebytes(const char* path, std::vector<uint8_t>& out, std::string* error) {
    FileHandle* file = fileopen(path, 0);
    if (!file) {
        *error = std::string(path) + ": " + (errno ? strerror(errno) : "not a regular file");
        return false;
    }
    const uint32_t size = filesize(file);
    if (size > largestpngfile) {
        fileclose(file);
        *error = std::string(path) + ": too large for a picture";
        return false;
    }
    out.resize(size);
    const uint32_t got = fileread(file, out.data(), size);
    fileclose(file);
    // A short read shrinks the buffer to what arrived, so a missing tail shows up as a decoding
    // error.
    out.resize(got);
    return true;
}

// libpng sizes a chunk's buffer by its length field before it reads the chunk's bytes, so a
// length past the end of the file would have it allocate what the file cannot hold: every
// chunk up to IEND must lie inside the file.
bool chunksfit(const uint8_t* bytes, size_t size, const char* path, std::string* error) {
    for (size_t at = 8; at + 8 <= size;) {
        const uint32_t length = (uint32_t)bytes[at] << 24 | (uint32_t)bytes[at + 1] << 16 |
                                (uint32_t)bytes[at + 2] << 8 | bytes[at + 3];
        const std::string type((const char*)bytes + at + 4, 4);
        if (length > size - at - 8 || size - at - 8 - length < 4) {
            *error = std::string(path) + ": the " + escapename(type.data(), 4) +
                     " chunk runs past the end of the file";
            return false;
        }
        if (type == "IEND") break;
        at += 12 + (size_t)length;
    }
    return true;
}

// Transformations to one index a pixel (palette files) or 8-bit red, green, blue, alpha.
void settransforms(png_structp png, png_infop info, PngImage* out) {
    const int colourtype = png_get_color_type(png, info);
    out->indexed = colourtype == PNG_COLOR_TYPE_PALETTE;
    if (out->indexed) {
        // Indices of 1, 2 or 4 bits are spread to one byte each.
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // Adds opaque alpha only where no alpha channel exists; one that png_set_expand made from
        // tRNS is kept.
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Must follow the transformations: the row size read later reflects them only after this
    // update.
    png_read_update_info(png, info);
}

// tRNS may be shorter than PLTE: with 4 colours and 1 alpha, entries 1 to 3 get 255.
void takepalette(png_structp png, png_infop info, PngImage* out) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alphas = nullptr;
    int alphacount = 0;
    png_get_tRNS(png, info, &alphas, &alphacount, nullptr);
    out->palette.resize((size_t)count);
    for (int i = 0; i < count; ++i)
        out->palette[(size_t)i] = {colours[i].red, colours[i].green, colours[i].blue,
                                   (uint8_t)(alphas && i < alphacount ? alphas[i] : 255)};
}

bool readimage(png_structp png, png_infop info, PngImage* out, std::vector<png_bytep>& rows,
               const char* path, std::string* error) {
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Both sides can fit and the area still fail: 32767 x 512 passes, 32767 x 513 exceeds 16777216
    // pixels.
    if (width == 0 || height == 0 || width > (png_uint_32)largestpngside ||
        height > (png_uint_32)largestpngside || (int64_t)width * height > largestpngpixels) {
        *error = std::string(path) + ": a picture of " + std::to_string(width) + "x" +
                 std::to_string(height) + " pixels does not fit an image record";
        return false;
    }
    settransforms(png, info, out);
    if (out->indexed) {
        takepalette(png, info, out);
        if (out->palette.empty() || out->palette.size() > 256) {
            *error = std::string(path) + ": a palette of " + std::to_string(out->palette.size()) +
                     " entries (an 8-bit image has at most 256)";
            return false;
        }
    }
    const size_t rowbytes = png_get_rowbytes(png, info);
    const size_t pixelbytes = out->indexed ? 1 : 4;
    // The buffer and row pointers rely on this size: a 100 pixel wide colour row must take 400
    // bytes.
    if (rowbytes != width * pixelbytes) {
        *error = std::string(path) + ": an unexpected row layout";
        return false;
    }
    out->width = (int32_t)width;
    out->height = (int32_t)height;
    out->pixels.resize(rowbytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out->pixels.data() + (size_t)y * rowbytes;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so damage after the pixels also fails the read, with out already
    // filled.
    png_read_end(png, nullptr);
    return true;
}

// A libpng error jumps back here. Every block that a jump could skip belongs to the caller
// (out, rows) or to libpng, so nothing is lost on the way.
bool guardedread(png_structp png, png_infop info, PngImage* out, std::vector<png_bytep>& rows,
                 const char* path, std::string* error) {
    if (setjmp(png_jmpbuf(png))) return false;
    return readimage(png, info, out, rows, path, error);
}

} // namespace

int16_t readpngfile(const char* path, PngImage* out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!readfilebytes(path, bytes, error)) return 0;
    return readpngbytes(bytes.data(), bytes.size(), path, out, error);
}

int16_t readpngbytes(const uint8_t* bytes, size_t size, const char* path, PngImage* out,
                     std::string* error) {
    if (size > largestpngfile) {
        *error = std::string(path) + ": too large for a picture";
        return 0;
    }
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        *error = std::string(path) + ": not a PNG file";
        return 0;
    }
    if (!chunksfit(bytes, size, path, error)) return 0;
    Reader reader = {bytes, size, 0, "", path, &out->warnings};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onerror, onwarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = std::string(path) + ": out of memory";
        return 0;
    }
    png_set_read_fn(png, &reader, readbytes);
    // A damaged ancillary chunk (a bad length, a profile that does not inflate, a tRNS longer
    // than the palette, a wrong checksum) is a warning and the chunk is dropped; the samples
    // never depend on such a chunk.
    png_set_benign_errors(png, 1);
    png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_WARN_DISCARD);
    png_set_user_limits(png, (png_uint_32)largestpngside, (png_uint_32)largestpngside);
    // A colour profile or text that inflates past this is left out with a warning, as any
    // damaged ancillary chunk.
    png_set_chunk_malloc_max(png, std::max<size_t>(size, largestchunkbuffer));
    std::vector<png_bytep> rows;
    const bool ok = guardedread(png, info, out, rows, path, error);
    if (!ok) out->warnings.clear(); // the error is the one line about the file
    if (!ok && reader.message[0]) *error = std::string(path) + ": " + reader.message;
    png_destroy_read_struct(&png, &info, nullptr);
    return ok ? 1 : 0;
}
