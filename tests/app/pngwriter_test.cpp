// Tests of the PNG writer: the chunks each kind of image gets, the samples read back through
// libpng without any transformation, validity by pngcheck, and files that cannot be written.
#include "app/pngwriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

// PNG stores its integers with the most significant byte first. Each byte is widened to uint32_t
// before the shift, since a byte of 128 or more moved up 24 bits would not fit a signed int. Reads
// exactly four bytes: 0, 0, 177, 143 gives 177 * 256 + 143 = 45455.
uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Red equals the index, so no two entries share a colour and a wrong index shows up as a wrong
// colour. Blue wraps at 256: entry 200 is (200, 55, 120), as 200 * 7 = 1400 leaves 120.
std::vector<PaletteEntry> opaquepalette() {
    std::vector<PaletteEntry> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7), 255};
    return p;
}

// The same size and seed give the same bytes on every run, so a failure can be repeated. The cast
// keeps bits 13 to 20 of the sum. With the small seeds used here byte 0 is 0; with seed 5 byte 1
// is 187.
Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)((i * 2654435761u + seed) >> 13);
    return b;
}

struct PngCase {
    const char* what;
    int16_t width, height, depth;
    int transparententry; // palette entry given alpha 0; -1: none
    int alpha;            // -1: no alpha buffer; else the value of every alpha byte but the last
    // In PNG's numbering 2 is RGB, 3 is indexed and 6 is RGB with alpha. This field and those
    // after it are what the written file must show; the ones before it are the input.
    int colourtype;
    bool trns, bkgd;
    // One byte per channel, so four with alpha and three otherwise. Indexed pictures have three
    // too, for the palette's colours.
    Bytes sbit;
};

// Writes each case to a file, then checks the header, the ancillary chunks and the samples against
// the table. An alpha buffer holding nothing but zeros is expected to count as no alpha at all:
// that case must come out as colour type 2 with the RGB samples untouched.
TEST(WritePng, ChunksAndPixelsForEachKindOfImage) {
    const PngCase cases[] = {
        {"opaque palette", 5, 3, 1, -1, -1, 3, false, true, {8, 8, 8}},
        {"palette with one transparent entry", 5, 3, 1, 200, -1, 3, true, false, {8, 8, 8}},
        {"RGB", 4, 2, 3, -1, -1, 2, false, false, {8, 8, 8}},
        {"RGB with alpha of zeros", 4, 2, 3, -1, 0, 2, false, false, {8, 8, 8}},
        {"RGB with alpha", 4, 2, 3, -1, 77, 6, false, false, {8, 8, 8, 8}},
        {"one pixel", 1, 1, 1, -1, -1, 3, false, true, {8, 8, 8}},
        {"wider than a classic row buffer", 9000, 2, 3, -1, 1, 6, false, false, {8, 8, 8, 8}},
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a file left by the previous one can't stand in for one
        // that was not written.
        TempDir dir;
        const std::string path = dir.path + "/out.png";
        const size_t count = (size_t)c.width * (size_t)c.height;
        const Bytes pixels = pattern(count * (size_t)c.depth, 5);
        std::vector<PaletteEntry> palette = opaquepalette();
        if (c.transparententry >= 0) palette[(size_t)c.transparententry].alpha = 0;
        Bytes alpha;
        if (c.alpha >= 0) {
            alpha.assign(count, (uint8_t)c.alpha);
            // A last byte that differs keeps the buffer from being uniform: "RGB with alpha" gets
            // seven bytes of 77 and one 0. In the case of zeros it changes nothing, and the buffer
            // stays all zero.
            alpha.back() = 0;
        }
        ASSERT_EQ(writepng(path.c_str(), pixels.data(), c.width, c.height, c.depth, palette.data(),
                           c.alpha >= 0 ? alpha.data() : nullptr),
                  1);
        std::string report;
        EXPECT_TRUE(fixture::passespngcheck(path, &report)) << report;
        const fixture::PngFile png = fixture::readpng(path);
        ASSERT_TRUE(png.ok);
        ASSERT_FALSE(png.chunks.empty());
        // IHDR must be the first chunk of a PNG. Its 13 bytes are width (0 to 3), height (4 to 7),
        // bit depth (8), colour type (9), compression (10), filter (11) and interlace (12).
        const fixture::PngChunk& ihdr = png.chunks[0];
        ASSERT_EQ(ihdr.type, "IHDR");
        EXPECT_EQ(be32(&ihdr.data[0]), (uint32_t)c.width);
        EXPECT_EQ(ihdr.data[8], 8); // bit depth
        EXPECT_EQ(ihdr.data[9], c.colourtype);
        EXPECT_EQ(ihdr.data[12], 0); // not interlaced
        const fixture::PngChunk* gama = png.chunk("gAMA");
        ASSERT_NE(gama, nullptr);
        // gAMA holds the gamma times 100000, and 1/2.2 gives 45455. It is the value that goes with
        // sRGB, for readers that know only gAMA.
        EXPECT_EQ(be32(gama->data.data()), 45455u);
        const fixture::PngChunk* srgb = png.chunk("sRGB");
        ASSERT_NE(srgb, nullptr);
        EXPECT_EQ(srgb->data, Bytes{0}); // perceptual
        const fixture::PngChunk* sbit = png.chunk("sBIT");
        ASSERT_NE(sbit, nullptr);
        EXPECT_EQ(sbit->data, c.sbit);
        const fixture::PngChunk* plte = png.chunk("PLTE");
        // A palette is expected for one byte per pixel and must be absent otherwise, so the checks
        // inside the if are skipped only when there is nothing to look at.
        EXPECT_EQ(plte != nullptr, c.depth == 1);
        if (plte) {
            ASSERT_EQ(plte->data.size(), 768u);
            // Entries are three bytes each, so byte 601 is the green of entry 200, which is 55.
            EXPECT_EQ(plte->data[3 * 200 + 1], palette[200].green);
        }
        const fixture::PngChunk* trns = png.chunk("tRNS");
        EXPECT_EQ(trns != nullptr, c.trns);
        if (trns) {
            // One alpha per palette entry, all 256 present. Entry 200 is the transparent one, and
            // its neighbour 199 shows that the zero did not land one place off.
            ASSERT_EQ(trns->data.size(), 256u);
            EXPECT_EQ(trns->data[200], 0);
            EXPECT_EQ(trns->data[199], 255);
        }
        const fixture::PngChunk* bkgd = png.chunk("bKGD");
        EXPECT_EQ(bkgd != nullptr, c.bkgd);
        if (bkgd) {
            // In an indexed picture the background is a single palette index, not a colour.
            EXPECT_EQ(bkgd->data, Bytes{255});
        }

        EXPECT_EQ(png.height, (uint32_t)c.height);
        // Colour type 6 interleaves the two input buffers, so pixel i becomes its three colour
        // bytes followed by alpha[i]. For the other types the samples must equal the input bytes,
        // palette indexes included.
        Bytes expected = pixels;
        if (c.colourtype == 6) {
            expected.clear();
            for (size_t i = 0; i < count; ++i) {
                expected.insert(expected.end(), pixels.begin() + (long)(3 * i),
                                pixels.begin() + (long)(3 * i + 3));
                expected.push_back(alpha[i]);
            }
        }
        EXPECT_EQ(png.samples, expected);
    }
}

// The pictures of each colour type that readers outside this program meet.
struct ReaderCase {
    // Also the file's base name, which the HTML page uses to refer to the picture.
    const char* name;
    int16_t depth;
    int alpha;        // -1: no alpha buffer (or an opaque palette); else alpha varies per pixel
    bool palettetrns; // palette entries with alpha 0 and in between
};
// The page puts the pictures 32 pixels apart, so this must not exceed 32 or they would overlap.
constexpr int16_t readerside = 16;
constexpr ReaderCase readercases[] = {
    {"indexed", 1, -1, false},
    {"indexedtrns", 1, -1, true},
    {"rgb", 3, -1, false},
    {"rgba", 3, 1, false},
};

// Writes one picture into dir and returns its path. A failed write is recorded without stopping,
// so the path comes back either way and the caller has to check that the file can be read.
std::string writereaderpicture(const TempDir& dir, const ReaderCase& c) {
    const size_t count = (size_t)readerside * readerside;
    Bytes pixels = pattern(count * (size_t)c.depth, 11);
    // The colour a gamma of 1.0 turns into (168, 122, 0), first in every picture.
    if (c.depth == 3) pixels[0] = 100, pixels[1] = 50, pixels[2] = 0;
    std::vector<PaletteEntry> palette = opaquepalette();
    // The first pixel of an indexed picture gets the known colour through its palette entry. Other
    // pixels with the same index change with it.
    if (c.depth == 1) palette[pixels[0]] = {100, 50, 0, 255};
    // Multiples of 3 stay opaque, other odd entries become fully transparent and other even ones
    // take their index as alpha: 1 gets 0, 2 gets 2, 3 keeps 255, 4 gets 4. The first pixel's
    // entry is skipped so that its known colour stays opaque.
    if (c.palettetrns)
        for (int i = 0; i < 256; ++i)
            if (i != pixels[0] && i % 3 != 0) palette[(size_t)i].alpha = (uint8_t)(i % 2 ? 0 : i);
    // Multiplying by the odd number 37 modulo 256 gives the 256 pixels different values (pixel 1
    // has 37, pixel 7 has 3), so the blend is tried at nearly every alpha. Pixel 0 is set apart as
    // opaque. The buffer is handed over only when the case asks for alpha.
    Bytes alpha(count);
    for (size_t i = 0; i < count; ++i)
        alpha[i] = i == 0 ? 255 : (uint8_t)(i * 37);
    const std::string path = dir.path + "/" + c.name + ".png";
    EXPECT_EQ(writepng(path.c_str(), pixels.data(), readerside, readerside, c.depth, palette.data(),
                       c.alpha >= 0 ? alpha.data() : nullptr),
              1);
    return path;
}

// Shows the files to two independent readers. ImageMagick must return the stored colours, and
// Chromium must show them on a page, blended over its background where they are not opaque. A
// reader that applied a gamma correction to the samples would fail both comparisons.
TEST(WritePng, ColourManagedReadersShowTheStoredColours) {
    TempDir dir;
    // Must be the same colour as the background in the HTML below, since the expected blend is
    // worked out from it.
    const uint8_t page[3] = {40, 200, 120};
    std::string html = "<html><body style='margin:0;background:rgb(40,200,120)'>";
    std::vector<Bytes> expected; // stored red, green, blue, alpha of each picture
    for (size_t k = 0; k < std::size(readercases); ++k) {
        const ReaderCase& c = readercases[k];
        const std::string path = writereaderpicture(dir, c);
        const fixture::PngFile png = fixture::readpng(path);
        ASSERT_TRUE(png.ok);
        expected.push_back(fixture::pngrgba(png));
        // The name is relative, so page.html has to be in the same folder as the pictures. Picture
        // k starts at column 32 * k, which the pixel comparison relies on.
        html += "<img src='" + std::string(c.name) +
                ".png' style='position:absolute;left:" + std::to_string(k * 32) + "px;top:0'>";

        // ImageMagick's conversion to plain samples gives the samples as stored.
        const fixture::CommandResult magick = fixture::runcommand("convert '" + path + "' rgb:-");
        ASSERT_EQ(magick.status, 0) << magick.err;
        // The raw output has three bytes per pixel, so every fourth byte, the alpha, is dropped
        // from the expected samples before comparing.
        std::string rgb;
        for (size_t i = 0; i < expected.back().size(); i += 4)
            rgb.append((const char*)&expected.back()[i], 3);
        EXPECT_TRUE(magick.out == rgb) << c.name << ": ImageMagick changed the samples";
    }
    html += "</body></html>";
    const std::string page_path = dir.file("page.html", Bytes(html.begin(), html.end()));
    const std::string shot = dir.path + "/shot.png";
    // The headless window's frame takes about 90 of its rows, so the page gets 300 x ~210.
    const fixture::CommandResult chromium = fixture::runcommand(
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--force-color-profile=srgb --force-device-scale-factor=1 --window-size=300,300 "
        "--user-data-dir='" +
        dir.path + "/profile' --screenshot='" + shot + "' 'file://" + page_path + "'");
    ASSERT_EQ(chromium.status, 0) << chromium.err;
    const fixture::PngFile screen = fixture::readpng(shot);
    ASSERT_TRUE(screen.ok);
    // Keeps the column index below within its row: four pictures need 128 columns, the last one
    // covering 96 to 111.
    ASSERT_GE(screen.width, 32u * std::size(readercases));
    const Bytes shown = fixture::pngrgba(screen);
    for (size_t k = 0; k < std::size(readercases); ++k) {
        SCOPED_TRACE(readercases[k].name);
        int wrong = 0;
        for (int y = 0; y < readerside; ++y)
            for (int x = 0; x < readerside; ++x) {
                const uint8_t* want = &expected[k][4 * (size_t)(y * readerside + x)];
                const uint8_t* got = &shown[4 * ((size_t)y * screen.width + k * 32 + (size_t)x)];
                for (int ch = 0; ch < 3; ++ch) {
                    const int a = want[3];
                    // Adding 127 rounds the division to the nearest value. A stored 100 with alpha
                    // 37 over a page value of 40 gives (3700 + 8720 + 127) / 255 = 49.
                    const int blend = (want[ch] * a + page[ch] * (255 - a) + 127) / 255;
                    // Opaque pixels must match exactly. Blended ones may be off by one, as the
                    // browser may round differently.
                    const int slack = a == 255 ? 0 : 1;
                    // wrong goes up on every mismatch, but only the first three of a picture are
                    // printed; the total is checked after the loops.
                    if (std::abs(got[ch] - blend) > slack && wrong++ < 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << ch
                                      << " shows " << (int)got[ch] << ", expected " << blend
                                      << " (stored " << (int)want[ch] << ", alpha " << a << ")";
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// libpng writing an indexed picture as the writer's files always were: zlib level 1 over rows
// less the pixel on the left, gAMA, sRGB and sBIT, the palette, then its alphas when one entry
// is not opaque and else the background entry 255.
void libpngwrite(png_structp png, png_bytep data, png_size_t length) {
    Bytes* out = (Bytes*)png_get_io_ptr(png);
    out->insert(out->end(), data, data + length);
}

Bytes libpngindexed(const Bytes& pixels, int16_t width, int16_t height,
                    const std::vector<PaletteEntry>& palette) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error inside libpng jumps back to here, and the empty result then cannot equal a written
    // file. out is declared before the setjmp, so the jump does not skip over its construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, libpngwrite, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    png_byte alphas[256];
    // Decides between the two chunks below: one alpha other than 255 brings in tRNS, and only a
    // fully opaque palette gets bKGD.
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        colours[i] = {palette[(size_t)i].red, palette[(size_t)i].green, palette[(size_t)i].blue};
        alphas[i] = palette[(size_t)i].alpha;
        any = any || alphas[i] != 255;
    }
    png_set_PLTE(png, info, colours, 256);
    if (any) png_set_tRNS(png, info, alphas, 256, nullptr);
    png_color_8 bits = {};
    bits.red = bits.green = bits.blue = 8;
    // The set calls only store values in info. png_write_info puts the chunks out in libpng's own
    // order, so the order of these calls is not the order in the file.
    png_set_sBIT(png, info, &bits);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_gAMA_fixed(png, info, 45455);
    png_color_16 background = {};
    background.index = 255;
    if (!any) png_set_bKGD(png, info, &background);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + (size_t)y * (size_t)width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Indexed pictures are written without libpng, to the byte as libpng writes them: the zlib
// window it narrows for small pictures (and the header that states it), IDAT chunks of 8 KB
// where the compressed rows run longer, rows handed over in bands.
TEST(WritePng, IndexedPicturesAreTheBytesLibpngWrites) {
    struct Case {
        const char* what;
        int16_t width, height;
        int content; // 0: flat, 1: pattern (compresses poorly), 2: stripes
        int transparententry;
    };
    // With a filter byte in front of each row, 128 x 128 comes to 128 * 129 = 16512 bytes and 127
    // x 128 to exactly 16384, so the pair sits on both sides of a window size step. 300 x 300 of
    // poorly compressing bytes fills several IDAT chunks.
    const Case cases[] = {
        {"one pixel", 1, 1, 0, -1},
        {"one pixel wide", 1, 40, 1, -1},
        {"a few pixels, the smallest window", 3, 2, 1, -1},
        {"16 x 16", 16, 16, 1, 7},
        {"just past 16 KB of rows", 128, 128, 2, -1},
        {"just under 16 KB of rows", 127, 128, 1, 0},
        {"many IDAT chunks", 300, 300, 1, -1},
        {"one long row", 20000, 1, 1, -1},
        {"more rows than a band", 1000, 200, 2, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t count = (size_t)c.width * (size_t)c.height;
        Bytes pixels = pattern(count, 3);
        // Content 1 keeps the pattern. Stripes are five columns wide and go up by 3, the same in
        // each row: columns 0 to 4 hold 0, 5 to 9 hold 3, and column 430 holds 258 - 256 = 2.
        for (size_t i = 0; i < count; ++i)
            if (c.content == 0)
                pixels[i] = 9;
            else if (c.content == 2)
                pixels[i] = (uint8_t)((i % (size_t)c.width) / 5 * 3);
        std::vector<PaletteEntry> palette = opaquepalette();
        if (c.transparententry >= 0) palette[(size_t)c.transparententry].alpha = 0;
        Bytes written;
        ASSERT_EQ(
            writepngbytes(&written, pixels.data(), c.width, c.height, 1, palette.data(), nullptr)
                .failure,
            WriteFailure::none);
        EXPECT_EQ(written, libpngindexed(pixels, c.width, c.height, palette));
    }
}

// Each call has one thing wrong with it and must return 0. First come paths that can't be opened
// or written, then bad arguments with a path that could be written.
TEST(WritePng, FailuresAreReportedWithoutCrashing) {
    TempDir dir;
    // Enough for 4 x 4 at any depth used here (32 bytes at depth 2), so the buffer's size plays no
    // part in the failures.
    const Bytes pixels(64, 1);
    const std::vector<PaletteEntry> palette = opaquepalette();
    const std::string missing = dir.path + "/no/such/folder/x.png";
    EXPECT_EQ(writepng(missing.c_str(), pixels.data(), 4, 4, 1, palette.data(), nullptr), 0);
    // The path is the folder itself, which can't be opened for writing.
    EXPECT_EQ(writepng(dir.path.c_str(), pixels.data(), 4, 4, 1, palette.data(), nullptr), 0);
    // A full disk: the bytes cannot reach the device.
    EXPECT_EQ(writepng("/dev/full", pixels.data(), 4, 4, 1, palette.data(), nullptr), 0);
    const std::string path = dir.path + "/x.png";
    EXPECT_EQ(writepng(path.c_str(), pixels.data(), 0, 4, 1, palette.data(), nullptr), 0);
    EXPECT_EQ(writepng(path.c_str(), pixels.data(), 4, -1, 1, palette.data(), nullptr), 0);
    EXPECT_EQ(writepng(path.c_str(), pixels.data(), 4, 4, 2, palette.data(), nullptr), 0);
    EXPECT_EQ(writepng(path.c_str(), nullptr, 4, 4, 1, palette.data(), nullptr), 0);
    EXPECT_EQ(writepng(path.c_str(), pixels.data(), 4, 4, 1, nullptr, nullptr), 0);
}

// The writers that take an open file say what failed: a full disk with its reason, arguments
// that are no image without one. Written means the whole file went out.
TEST(WritePng, ResultsSayWhatFailed) {
    TempDir dir;
    // Sized for the row writer, which takes three bytes per pixel. The indexed call reads the same
    // buffer as 64 x 64 single bytes and needs only the first 4096.
    const Bytes pixels(64 * 64 * 3, 1);
    const std::vector<PaletteEntry> palette = opaquepalette();
    // The third value is the number of bytes the disk accepts, -1 for no limit. The signature and
    // IHDR take 8 + 25 = 33 bytes, so a limit of 40 cuts the file inside the chunk after them.
    const fixture::WriteCase cases[] = {
        {"written", -1, pixels.data(), WriteFailure::none, 0},
        {"full disk at once", 0, pixels.data(), WriteFailure::writeerror, ENOSPC},
        {"full disk part way", 40, pixels.data(), WriteFailure::writeerror, ENOSPC},
        {"no pixels", -1, nullptr, WriteFailure::writeerror, 0},
    };
    const std::string path = dir.path + "/x.png";
    for (const fixture::WriteCase& c : cases) {
        const WriteResult whole =
            fixture::writeonfulldisk(path, c.allowedbytes, [&](FileHandle* file) {
                return writepngto(file, c.pixels, 64, 64, 1, palette.data(), nullptr);
            });
        EXPECT_EQ(whole.failure, c.failure) << c.what;
        EXPECT_EQ(whole.error, c.error) << c.what;

        // The same picture a band of rows at a time.
        const WriteResult end =
            fixture::writeonfulldisk(path, c.allowedbytes, [&](FileHandle* file) {
                PngRowWriter* rows = startpngrows(file, 64, 64);
                if (!rows) {
                    ADD_FAILURE() << c.what << ": no row writer";
                    return writefailed(-1);
                }
                WriteResult band = writedone;
                // Four bands, at rows 0, 16, 32 and 48, each 16 * 192 = 3072 bytes after the one
                // before. The loop stops at the first failure.
                for (int y = 0; y < 64 && band.failure == WriteFailure::none; y += 16)
                    band = writepngrows(
                        rows, c.pixels ? c.pixels + (size_t)y * 64 * 3 : pixels.data(), 16);
                // Called even after a failed band, and its result is the one compared, so an
                // earlier failure and its reason must still be reported here.
                return endpngrows(rows);
            });
        // Without pixels the row writer was given the valid buffer instead of null, so its result
        // says nothing about that case and is not compared.
        if (c.pixels) {
            EXPECT_EQ(end.failure, c.failure) << c.what;
            EXPECT_EQ(end.error, c.error) << c.what;
        }
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(writepngbytes(&bytes, pixels.data(), 4, 4, 1, palette.data(), nullptr).failure,
              WriteFailure::none);
    EXPECT_FALSE(bytes.empty());
    // Two bytes per pixel is no supported depth. No system call failed, so error stays 0 while
    // failure is set.
    const WriteResult none = writepngbytes(&bytes, pixels.data(), 4, 4, 2, palette.data(), nullptr);
    EXPECT_EQ(none.failure, WriteFailure::writeerror);
    EXPECT_EQ(none.error, 0);
    // What startpngrows returns on failure can be passed on: a null writer gives an error result.
    EXPECT_EQ(writepngrows(nullptr, pixels.data(), 1).failure, WriteFailure::writeerror);
}

} // namespace
