#include "app/pngwriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "app/adler.h"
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

// The gathering buffer is only read where it was written, so it is not zero-filled: a PNG is
// mostly a few KB, and filling 64 KB for each file of an export of thousands cost more than
// writing them.
PngSink* startsink(FileHandle* file) {
    PngSink* sink = (PngSink*)allocraw((int32_t)sizeof(PngSink));
    sink->file = file;
    sink->used = 0;
    sink->failed = false;
    sink->error = 0;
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

bool puttosink(void* out, const uint8_t* data, size_t length) {
    PngSink* sink = (PngSink*)out;
    if (sink->used + length > sinksize && !flushsink(sink)) return false;
    if (length >= sinksize) return sinkwrite(sink, data, length);
    memcpy(sink->bytes + sink->used, data, length);
    sink->used += length;
    return true;
}

bool puttomemory(void* out, const uint8_t* data, size_t length) {
    std::vector<uint8_t>* bytes = (std::vector<uint8_t>*)out;
    bytes->insert(bytes->end(), data, data + length);
    return true;
}

// A failed write ends the encoding by libpng's error jump.
void writetofile(png_structp png, png_bytep data, png_size_t length) {
    if (!puttosink(png_get_io_ptr(png), data, length)) png_error(png, "write failed");
}

void writetomemory(png_structp png, png_bytep data, png_size_t length) {
    puttomemory(png_get_io_ptr(png), data, length);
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

// Colour pictures through libpng (indexed ones are written directly, below).
void writeimage(png_structp png, png_infop info, const PngImage& image, PngBlocks* blocks) {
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

// Indexed pictures, the export's and unpack's thousands of small files, are written here
// without libpng: libpng hands zlib one row at a time and checksums and copies each row on the
// way, which took a fifth of the time the compression itself took. The bytes are the ones libpng
// writes with the settings above (the chunks in its order, zlib's parameters as it chooses them,
// IDAT chunks of its 8 KB buffer), so every file stays as it was.
namespace direct {

// Where the bytes go: put writes length bytes to out, false when that failed.
struct Output {
    bool (*put)(void* out, const uint8_t* bytes, size_t length);
    void* out;
};

// The IDAT chunks' size: libpng's compression buffer, a chunk each time it fills.
constexpr size_t idatsize = 8192;
// The filtered rows handed to zlib at a time (at least one row).
constexpr size_t bandbytes = 64 * 1024;

void putbe32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

bool putchunk(const Output& o, const char* type, const uint8_t* data, size_t length) {
    uint8_t head[8];
    putbe32(head, (uint32_t)length);
    memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (length > 0) crc = crc32(crc, data, (uInt)length);
    uint8_t tail[4];
    putbe32(tail, (uint32_t)crc);
    return o.put(o.out, head, sizeof head) && (length == 0 || o.put(o.out, data, length)) &&
           o.put(o.out, tail, sizeof tail);
}

// The unfiltered image size libpng works its zlib window out from; above 16 KB it keeps 32 KB.
uint32_t imagesize(int16_t width, int16_t height) {
    return (uint32_t)(width + 1) * (uint32_t)height;
}

// libpng's smallest window that still holds the whole image.
int windowbits(uint32_t size) {
    int bits = 15;
    if (size <= 16384) {
        uint32_t half = 1u << (bits - 1);
        while (size + 262 <= half) {
            half >>= 1;
            --bits;
        }
    }
    return bits == 8 ? 9 : bits;
}

// libpng states the smallest window in the zlib header of a small image, and mends the header's
// check bits to match.
void narrowheader(uint8_t* data, uint32_t size) {
    if (size > 16384) return;
    uint32_t cmf = data[0];
    if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
    uint32_t info = cmf >> 4;
    uint32_t half = 1u << (info + 7);
    if (size > half) return;
    do {
        half >>= 1;
        --info;
    } while (info > 0 && size <= half);
    cmf = (cmf & 0x0f) | (info << 4);
    data[0] = (uint8_t)cmf;
    uint32_t flags = data[1] & 0xe0;
    flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
    data[1] = (uint8_t)flags;
}

// Rows less the pixel on their left, each after its filter byte (1, "sub"); rows of one pixel
// have no left to subtract and go unfiltered (0), as libpng writes them.
void subfilter(const uint8_t* pixels, int16_t width, int32_t first, int32_t rows, uint8_t* out) {
    for (int32_t y = first; y < first + rows; ++y) {
        const uint8_t* row = pixels + (size_t)y * (size_t)width;
        *out++ = width > 1 ? 1 : 0;
        out[0] = row[0];
        for (int32_t x = 1; x < width; ++x)
            out[x] = (uint8_t)(row[x] - row[x - 1]);
        out += width;
    }
}

// The zlib stream of the rows, cut into IDAT chunks of idatsize bytes as it is made: zlib makes
// the raw deflate data straight into the chunk buffer, and the stream's two header bytes before
// it and its checksum after it are put in here (zlib's own checksum loop takes a byte at a time).
struct Deflater {
    z_stream z = {};
    bool started = false;
    uint8_t* band = nullptr;
    uint8_t* chunk = nullptr;
    uint32_t adler = 1; // of the rows so far
};

void enddeflater(Deflater& d) {
    if (d.started) deflateEnd(&d.z);
    freeblock(d.band);
    freeblock(d.chunk);
}

// Writes what the chunk buffer holds as an IDAT chunk (none when it is empty) and empties it.
bool emitchunk(Deflater& d, const Output& o) {
    const size_t length = idatsize - d.z.avail_out;
    d.z.next_out = d.chunk;
    d.z.avail_out = (uInt)idatsize;
    return length == 0 || putchunk(o, "IDAT", d.chunk, length);
}

// The stream's own bytes (header, checksum) after what zlib made.
bool putstream(Deflater& d, const Output& o, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        *d.z.next_out++ = bytes[i];
        if (--d.z.avail_out == 0 && !emitchunk(d, o)) return false;
    }
    return true;
}

// The zlib header as zlib writes it for level 1 and the window of bits, then narrowed as libpng
// narrows it.
bool putstreamheader(Deflater& d, const Output& o, int bits, uint32_t size) {
    uint32_t header = (uint32_t)(Z_DEFLATED + ((bits - 8) << 4)) << 8;
    header += 31 - header % 31;
    uint8_t bytes[2] = {(uint8_t)(header >> 8), (uint8_t)header};
    narrowheader(bytes, size);
    return putstream(d, o, bytes, sizeof bytes);
}

// Runs zlib over what is in its input, an IDAT chunk each time the chunk buffer fills; with
// finish, to the end of the deflate data.
bool deflatebuffered(Deflater& d, const Output& o, bool finish) {
    for (;;) {
        const int ret = deflate(&d.z, finish ? Z_FINISH : Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) return false;
        const bool full = d.z.avail_out == 0;
        if (full && !emitchunk(d, o)) return false;
        if (ret == Z_STREAM_END) return true;
        if (!finish && d.z.avail_in == 0 && !full) return true;
    }
}

bool putpixels(Deflater& d, const Output& o, const uint8_t* pixels, int16_t width, int16_t height) {
    const uint32_t size = imagesize(width, height);
    const int bits = windowbits(size);
    // Negative bits: raw deflate, no zlib header or checksum of zlib's making.
    if (deflateInit2(&d.z, fastzliblevel, Z_DEFLATED, -bits, 8, Z_FILTERED) != Z_OK) return false;
    d.started = true;
    const size_t rowbytes = (size_t)width + 1;
    const int32_t bandrows = (int32_t)std::clamp<size_t>(bandbytes / rowbytes, 1, (size_t)height);
    // Both are written before they are read: no zero fill.
    d.band = (uint8_t*)allocraw((int32_t)(rowbytes * (size_t)bandrows));
    d.chunk = (uint8_t*)allocraw((int32_t)idatsize);
    d.z.next_out = d.chunk;
    d.z.avail_out = (uInt)idatsize;
    if (!putstreamheader(d, o, bits, size)) return false;
    for (int32_t y = 0; y < height; y += bandrows) {
        const int32_t rows = std::min<int32_t>(bandrows, height - y);
        subfilter(pixels, width, y, rows, d.band);
        const size_t length = rowbytes * (size_t)rows;
        d.adler = adler32of(d.adler, d.band, length);
        d.z.next_in = d.band;
        d.z.avail_in = (uInt)length;
        if (!deflatebuffered(d, o, false)) return false;
    }
    uint8_t checksum[4];
    putbe32(checksum, d.adler);
    return deflatebuffered(d, o, true) && putstream(d, o, checksum, sizeof checksum) &&
           emitchunk(d, o);
}

bool putheader(const Output& o, int16_t width, int16_t height) {
    uint8_t ihdr[13] = {};
    putbe32(ihdr, (uint32_t)width);
    putbe32(ihdr + 4, (uint32_t)height);
    ihdr[8] = 8; // bits per index
    ihdr[9] = PNG_COLOR_TYPE_PALETTE;
    uint8_t gama[4];
    putbe32(gama, srgbgamma);
    const uint8_t srgb = PNG_sRGB_INTENT_PERCEPTUAL;
    const uint8_t sbit[3] = {8, 8, 8};
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    return o.put(o.out, signature, sizeof signature) && putchunk(o, "IHDR", ihdr, sizeof ihdr) &&
           putchunk(o, "gAMA", gama, sizeof gama) && putchunk(o, "sRGB", &srgb, 1) &&
           putchunk(o, "sBIT", sbit, sizeof sbit);
}

// The palette, then its alphas when any entry is not opaque, else the background entry 255.
bool putpalette(const Output& o, const PaletteEntry* palette) {
    uint8_t colours[3 * pngpalette];
    for (int32_t i = 0; i < pngpalette; ++i) {
        colours[3 * i] = palette[i].red;
        colours[3 * i + 1] = palette[i].green;
        colours[3 * i + 2] = palette[i].blue;
    }
    const Transparency t = palettealphas(palette);
    const uint8_t background = 255;
    return putchunk(o, "PLTE", colours, sizeof colours) &&
           (t.any ? putchunk(o, "tRNS", t.alphas, sizeof t.alphas)
                  : putchunk(o, "bKGD", &background, 1));
}

bool encodeindexed(const Output& o, const uint8_t* pixels, int16_t width, int16_t height,
                   const PaletteEntry* palette) {
    if (!putheader(o, width, height) || !putpalette(o, palette)) return false;
    Deflater d;
    const bool written = putpixels(d, o, pixels, width, height);
    enddeflater(d);
    return written && putchunk(o, "IEND", nullptr, 0);
}

} // namespace direct

// The picture encoded to output: put takes the direct writer's bytes there, write libpng's.
bool encodepng(void* output, direct::Output put, png_rw_ptr write, const uint8_t* pixels,
               int16_t width, int16_t height, int16_t depth, const PaletteEntry* palette,
               const uint8_t* alpha) {
    if (!pixels || width <= 0 || height <= 0 || (depth != 1 && depth != 3)) return 0;
    if (depth == 1 && !palette) return 0;
    if (depth == 1) return direct::encodeindexed(put, pixels, width, height, palette);
    const bool withalpha = depth == 3 && usesalpha(alpha, (int64_t)width * height);
    const PngImage image = {pixels, width, height, depth, palette, withalpha ? alpha : nullptr};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumponerror, ignorewarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngBlocks blocks = {nullptr};
    const bool encoded = info && encodeimage(png, info, output, write, image, &blocks);
    freemem(blocks.rowbuffer);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

} // namespace

WriteResult writepngto(FileHandle* file, const uint8_t* pixels, int16_t width, int16_t height,
                       int16_t depth, const PaletteEntry* palette, const uint8_t* alpha) {
    PngSink* sink = startsink(file);
    const bool encoded = encodepng(sink, {puttosink, sink}, writetofile, pixels, width, height,
                                   depth, palette, alpha) &&
                         flushsink(sink);
    const WriteResult result = sinkresult(sink, encoded);
    freeblock(sink);
    return result;
}

WriteResult writepngbytes(std::vector<uint8_t>* out, const uint8_t* pixels, int16_t width,
                          int16_t height, int16_t depth, const PaletteEntry* palette,
                          const uint8_t* alpha) {
    out->clear();
    const bool encoded = encodepng(out, {puttomemory, out}, writetomemory, pixels, width, height,
                                   depth, palette, alpha);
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
    freeblock(w->sink);
    freemem(w);
    return result;
}
