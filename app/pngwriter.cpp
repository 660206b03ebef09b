#include "app/pngwriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "support/files.h"
#include "support/memory.h"

namespace {

constexpr int32_t pngpalette = 256;

struct Transparency {
    png_byte alphas[pngpalette];
    bool any; // some entry is not fully opaque
};

Transparency palettealphas(const PaletteEntry* palette) {
    Transparency t;
    t.any = false;
    for (int32_t i = 0; i < pngpalette; ++i) {
        t.alphas[i] = palette[i].alpha;
        t.any = t.any || palette[i].alpha != 255;
    }
    return t;
}

// An alpha buffer of only zeros carries no information: such an image is written as RGB.
bool usesalpha(const uint8_t* alpha, int64_t count) {
    if (!alpha) return false;
    for (int64_t i = 0; i < count; ++i)
        if (alpha[i] != 0) return true;
    return false;
}

// The samples are the game's display colours: an sRGB chunk says so to colour-managed readers,
// with the gAMA of 1 / 2.2 that goes with it for readers that know only gAMA.
constexpr png_fixed_point srgbgamma = 45455;

void setcolourspace(png_structp png, png_infop info) {
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_gAMA_fixed(png, info, srgbgamma);
}

void setsignificantbits(png_structp png, png_infop info, bool withalpha) {
    png_color_8 bits = {};
    bits.red = bits.green = bits.blue = 8;
    bits.alpha = withalpha ? 8 : 0;
    png_set_sBIT(png, info, &bits);
}

// The palette block comes from libpng's allocator and is handed back to it by the caller.
png_colorp setpaletteheader(png_structp png, png_infop info, int16_t width, int16_t height,
                            const PaletteEntry* palette, const Transparency& t) {
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_colorp colours = (png_colorp)png_malloc(png, pngpalette * sizeof(png_color));
    for (int32_t i = 0; i < pngpalette; ++i)
        colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
    png_set_PLTE(png, info, colours, pngpalette);
    if (t.any) png_set_tRNS(png, info, t.alphas, pngpalette, nullptr);
    setsignificantbits(png, info, false);
    setcolourspace(png, info);
    if (!t.any) {
        png_color_16 background = {};
        background.index = 255;
        png_set_bKGD(png, info, &background);
    }
    return colours;
}

void setcolourheader(png_structp png, png_infop info, int16_t width, int16_t height,
                     bool withalpha) {
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 withalpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    setsignificantbits(png, info, withalpha);
    setcolourspace(png, info);
}

// Rows go out one at a time; with an alpha channel each is first interleaved in rowbuffer.
void writerows(png_structp png, const uint8_t* pixels, int16_t width, int16_t height, int16_t depth,
               const uint8_t* alpha, uint8_t* rowbuffer) {
    const size_t rowbytes = (size_t)width * (size_t)depth;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + (size_t)y * rowbytes;
        png_bytep out = (png_bytep)row;
        if (alpha) {
            const uint8_t* rowalpha = alpha + (size_t)y * (size_t)width;
            for (int32_t x = 0; x < width; ++x) {
                rowbuffer[4 * x] = row[3 * x];
                rowbuffer[4 * x + 1] = row[3 * x + 1];
                rowbuffer[4 * x + 2] = row[3 * x + 2];
                rowbuffer[4 * x + 3] = rowalpha[x];
            }
            out = rowbuffer;
        }
        png_write_rows(png, &out, 1);
    }
}

// libpng hands its output over in pieces of a few bytes (chunk lengths, names, checksums), a
// write call each; they are gathered here and go to the file in writes of up to 64 KB, which
// also bounds what is held, however large the picture.
constexpr size_t sinksize = 64 * 1024;
struct PngSink {
    FileHandle* file;
    size_t used;
    bool failed;
    int error; // the system's reason for the failed write, caught when it failed
    uint8_t bytes[sinksize];
};

PngSink* startsink(FileHandle* file) {
    PngSink* sink = (PngSink*)getmem((int32_t)sizeof(PngSink));
    sink->file = file;
    return sink;
}

// Writes bytes to the file; false (with the reason kept) when the write failed.
bool sinkwrite(PngSink* sink, const void* bytes, size_t length) {
    errno = 0;
    sink->failed = filewrite(sink->file, bytes, (uint32_t)length) != length;
    if (sink->failed) sink->error = errno;
    return !sink->failed;
}

// Writes out what is gathered; false when a write failed, now or before.
bool flushsink(PngSink* sink) {
    if (sink->used > 0 && !sink->failed) sinkwrite(sink, sink->bytes, sink->used);
    sink->used = 0;
    return !sink->failed;
}

// What a write through the sink came to.
WriteResult sinkresult(const PngSink* sink, bool complete) {
    if (complete) return writedone;
    return writefailed(sink->failed ? sink->error : 0);
}

// A failed write ends the encoding by libpng's error jump.
void writetofile(png_structp png, png_bytep data, png_size_t length) {
    PngSink* sink = (PngSink*)png_get_io_ptr(png);
    if (sink->used + length > sinksize && !flushsink(sink)) png_error(png, "write failed");
    if (length >= sinksize) {
        if (!sinkwrite(sink, data, length)) png_error(png, "write failed");
        return;
    }
    memcpy(sink->bytes + sink->used, data, length);
    sink->used += length;
}

void writetomemory(png_structp png, png_bytep data, png_size_t length) {
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

void flushnothing(png_structp) {}

// A failure is the writer's result, not a line on standard error: libpng's own handler would
// print one before jumping back.
void jumponerror(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignorewarning(png_structp, png_const_charp) {}

struct PngImage {
    const uint8_t* pixels;
    int16_t width;
    int16_t height;
    int16_t depth;
    const PaletteEntry* palette;
    const uint8_t* alpha; // null unless the image is written with an alpha channel
};

// What libpng's calls allocate on the way, released by the caller whether or not they failed.
struct PngBlocks {
    png_colorp colours;
    uint8_t* rowbuffer;
};

// Compression of indexed pictures, chosen by measurement on the export benchmark's 500
// pictures of 128 x 128 indices: zlib level 1 over rows that each subtract the pixel on the
// left ("sub") came out 13 % smaller than libpng's default (level 6, rows unfiltered) in under
// half its time, and 8 % smaller than level 1 over rows less the row above ("up") in the same
// time. Level 1 unfiltered was 5 % larger than the default, the run-length strategy 12 %
// larger; level 2 was 2 % smaller than level 1 and a smaller hash (memory level 4 to 6)
// slightly larger, neither measurably faster. Colour pictures keep libpng's default: level 1
// made a smooth 4096 x 4096 picture four times larger.
// The contact sheet's rows (cells of such pictures over a flat background, in RGB) take the
// same: a sheet of 100 cells was written in about a fifth of the time of the default.
constexpr int fastzliblevel = 1;

void setfastcompression(png_structp png) {
    png_set_compression_level(png, fastzliblevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
}

void setcompression(png_structp png, int16_t depth) {
    if (depth == 1) setfastcompression(png);
}

void writeimage(png_structp png, png_infop info, const PngImage& image, PngBlocks* blocks) {
    setcompression(png, image.depth);
    if (image.depth == 1)
        blocks->colours = setpaletteheader(png, info, image.width, image.height, image.palette,
                                           palettealphas(image.palette));
    else
        setcolourheader(png, info, image.width, image.height, image.alpha != nullptr);
    png_write_info(png, info);
    blocks->rowbuffer = (uint8_t*)getmem((int32_t)image.width * 4);
    writerows(png, image.pixels, image.width, image.height, image.depth, image.alpha,
              blocks->rowbuffer);
    png_write_end(png, info);
}

// libpng reports its errors by a jump back here; nothing this frame holds changes after the
// jump point, so nothing can be lost by the jump.
bool encodeimage(png_structp png, png_infop info, void* output, png_rw_ptr write,
                 const PngImage& image, PngBlocks* blocks) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, write, flushnothing);
    writeimage(png, info, image, blocks);
    return true;
}

// The picture encoded through write, which takes libpng's output to wherever output says.
bool encodepng(void* output, png_rw_ptr write, const uint8_t* pixels, int16_t width, int16_t height,
               int16_t depth, const PaletteEntry* palette, const uint8_t* alpha) {
    if (!pixels || width <= 0 || height <= 0 || (depth != 1 && depth != 3)) return 0;
    if (depth == 1 && !palette) return 0;
    const bool withalpha = depth == 3 && usesalpha(alpha, (int64_t)width * height);
    const PngImage image = {pixels, width, height, depth, palette, withalpha ? alpha : nullptr};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumponerror, ignorewarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngBlocks blocks = {nullptr, nullptr};
    const bool encoded = info && encodeimage(png, info, output, write, image, &blocks);
    freemem(blocks.rowbuffer);
    if (png) png_free(png, blocks.colours);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

} // namespace

WriteResult writepngto(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
                       int16_t depth, const PaletteEntry* palette, const uint8_t* alpha) {
    PngSink* sink = startsink(file);
    const bool encoded =
        encodepng(sink, writetofile, pixels, width, height, depth, palette, alpha) &&
        flushsink(sink);
    const WriteResult result = sinkresult(sink, encoded);
    freemem(sink);
    return result;
}

WriteResult writepngbytes(std::vector<uint8_t>* out, const uint8_t* pixels, int16_t width,
                          int16_t height, int16_t depth, const PaletteEntry* palette,
                          const uint8_t* alpha) {
    out->clear();
    const bool encoded =
        encodepng(out, writetomemory, pixels, width, height, depth, palette, alpha);
    return encoded ? writedone : writefailed(0);
}

int16_t writepng(const char* filename, const uint8_t* pixels, int16_t width, int16_t height,
                 int16_t depth, const PaletteEntry* palette, const uint8_t* alpha) {
    FileHandle* file = fileopen(filename, 1);
    if (!file) return 0;
    if (writepngto(file, pixels, width, height, depth, palette, alpha).failure !=
        WriteFailure::none) {
        filediscard(file);
        return 0;
    }
    return fileclose(file);
}

struct PngRowWriter {
    png_structp png;
    png_infop info;
    int32_t width;
    int32_t height;
    int32_t written; // rows so far
    bool failed;
    PngSink* sink;
};

namespace {

// Each call into libpng has its own jump point, as its errors jump back to the latest one.
bool beginrows(PngRowWriter* w) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_set_write_fn(w->png, w->sink, writetofile, flushnothing);
    setfastcompression(w->png);
    setcolourheader(w->png, w->info, (int16_t)w->width, (int16_t)w->height, false);
    png_write_info(w->png, w->info);
    return true;
}

bool putrows(PngRowWriter* w, const uint8_t* rows, int32_t count) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    for (int32_t y = 0; y < count; ++y)
        png_write_row(w->png, (png_const_bytep)(rows + (size_t)y * (size_t)w->width * 3));
    return true;
}

bool finishrows(PngRowWriter* w) {
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_write_end(w->png, w->info);
    return true;
}

} // namespace

PngRowWriter* startpngrows(FileHandle* file, int16_t width, int16_t height) {
    if (!file || width <= 0 || height <= 0) return nullptr;
    PngRowWriter* w = (PngRowWriter*)getmem((int32_t)sizeof(PngRowWriter));
    w->width = width;
    w->height = height;
    w->sink = startsink(file);
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumponerror, ignorewarning);
    w->info = w->png ? png_create_info_struct(w->png) : nullptr;
    if (!w->info || !beginrows(w)) {
        w->failed = true;
        endpngrows(w);
        return nullptr;
    }
    return w;
}

WriteResult writepngrows(PngRowWriter* w, const uint8_t* rows, int32_t count) {
    if (!w) return writefailed(0);
    if (w->failed || count < 0 || count > w->height - w->written || !putrows(w, rows, count)) {
        w->failed = true;
        return sinkresult(w->sink, false);
    }
    w->written += count;
    return writedone;
}

WriteResult endpngrows(PngRowWriter* w) {
    if (!w) return writefailed(0);
    const bool complete =
        !w->failed && w->written == w->height && finishrows(w) && flushsink(w->sink);
    const WriteResult result = sinkresult(w->sink, complete);
    png_destroy_write_struct(&w->png, &w->info);
    freemem(w->sink);
    freemem(w);
    return result;
}
