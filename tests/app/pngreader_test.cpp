// Tests of the PNG reader: samples are taken as stored whatever colour chunks a file carries,
// damaged ancillary chunks are ignored with one warning each, and damaged pictures are refused
// with one message naming the file.
#include "app/pngreader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_tree.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

// The six samples of a 3 x 2 picture, one byte each, and the three colours they choose from. The
// expectations below compare against these same values, so a change here must keep the indices
// under 3 and the picture's size in step.
const Bytes indices = {0, 1, 2, 1, 0, 2};
const Bytes plte = {100, 50, 0, 10, 20, 30, 250, 240, 230};

// Colour type 3 is a palette picture in PNG.
Bytes indexedpng() {
    return fixture::pngfile(3, 2, 3, indices, plte);
}

// Colour type 6 is RGBA, four bytes per pixel. The second pixel is half transparent, so colours
// multiplied by alpha would be noticed.
Bytes rgbapng() {
    return fixture::pngfile(2, 1, 6, {100, 50, 0, 255, 1, 2, 3, 128});
}

// PNG stores its integers with the high byte first: 100000 becomes 0, 1, 0x86, 0xA0.
Bytes be32(uint32_t v) {
    return {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
}

// cHRM of the sRGB primaries and white point, in units of 1/100000.
Bytes srgbchrm() {
    Bytes out;
    // The chunk's order is white point, red, green, blue, x before y: 31270 stands for 0.3127.
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
        const Bytes b = be32(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// An iCCP chunk: a profile name, its terminator, compression method 0, then data.
Bytes iccp(const Bytes& data) {
    Bytes out = {'p', 'r', 'o', 'f', 0, 0};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// What one read gave: the image counts when ok is true, the error when it is false. Warnings
// travel inside the image.
struct Read {
    bool ok;
    PngImage image;
    std::string error;
};

// The picture goes through a real file, whose folder is removed on return, so the result keeps
// only its own copies. Both the error and the warnings have the path shortened to pic.png, which
// lets tests compare texts although the folder differs from run to run.
Read readbytes(const Bytes& png) {
    TempDir dir;
    const std::string path = dir.file("pic.png", png);
    Read r;
    r.ok = readpngfile(path.c_str(), &r.image, &r.error) == 1;
    // Messages name the file; the tests compare them without the folder.
    for (std::string* text : {&r.error}) {
        const size_t at = text->find(path);
        // The path is missing when there was no error, and replace throws for a position of npos.
        if (at != std::string::npos) text->replace(at, path.size(), "pic.png");
    }
    for (std::string& w : r.image.warnings) {
        const size_t at = w.find(path);
        if (at != std::string::npos) w.replace(at, path.size(), "pic.png");
    }
    return r;
}

// gAMA counts in units of 1/100000, so 45455 is about 1 / 2.2 and 100000 is 1.0. A reader that
// corrected for any of these values would change the palette or the RGBA bytes, so both must come
// back as they were stored.
TEST(ReadPng, ColourChunksNeverChangeTheSamples) {
    struct Case {
        const char* what;
        Bytes png;
    } cases[] = {
        {"gAMA 1.0 of older exports", fixture::withchunk(indexedpng(), "gAMA", be32(100000))},
        {"sRGB with its gAMA",
         fixture::withchunk(fixture::withchunk(indexedpng(), "gAMA", be32(45455)), "sRGB", {0})},
        {"gAMA 1.0 and cHRM",
         fixture::withchunk(fixture::withchunk(indexedpng(), "cHRM", srgbchrm()), "gAMA",
                            be32(100000))},
        {"gAMA of 2.2 on RGBA", fixture::withchunk(rgbapng(), "gAMA", be32(220000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readbytes(c.png);
        ASSERT_TRUE(r.ok) << r.error;
        // The streamed text is evaluated only when the expectation fails, so the first warning is
        // not touched while the list is empty.
        EXPECT_TRUE(r.image.warnings.empty()) << r.image.warnings[0];
        if (r.image.indexed) {
            EXPECT_EQ(r.image.pixels, indices);
            ASSERT_EQ(r.image.palette.size(), 3u);
            EXPECT_EQ(r.image.palette[0].red, 100);
            EXPECT_EQ(r.image.palette[0].green, 50);
            EXPECT_EQ(r.image.palette[2].blue, 230);
        } else {
            EXPECT_EQ(r.image.pixels, Bytes({100, 50, 0, 255, 1, 2, 3, 128}));
        }
    }
}

TEST(ReadPng, ADamagedAncillaryChunkIsIgnoredWithOneWarning) {
    // Going in, size is the room in the buffer; compress sets it to the length it wrote. Halving
    // that length leaves a stream with a proper start and no end, unlike the case of plain 9s,
    // which fails from the first bytes.
    uLongf size = 64;
    Bytes profile(size);
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8};
    compress(profile.data(), &size, junk.data(), junk.size());
    profile.resize(size / 2); // cut: it does not inflate
    struct Case {
        const char* what;
        Bytes png;
        const char* chunk;
        uint8_t alpha0; // the alpha palette entry 0 ends with
    } cases[] = {
        {"sRGB of two bytes", fixture::withchunk(indexedpng(), "sRGB", {0, 0}), "sRGB", 255},
        {"iCCP that does not inflate", fixture::withchunk(indexedpng(), "iCCP", iccp(profile)),
         "iCCP", 255},
        {"iCCP of bytes that are no zlib stream",
         fixture::withchunk(indexedpng(), "iCCP", iccp({9, 9, 9, 9})), "iCCP", 255},
        {"tRNS longer than the palette", fixture::pngfile(3, 2, 3, indices, plte, {0, 0, 0, 0}),
         "tRNS", 255},
        {"gAMA of zero", fixture::withchunk(indexedpng(), "gAMA", be32(0)), "gAMA", 255},
        {"gAMA with a wrong checksum",
         fixture::withchunk(indexedpng(), "gAMA", be32(45455), 0x12345678), "gAMA", 255},
        {"two sRGB chunks",
         fixture::withchunk(fixture::withchunk(indexedpng(), "sRGB", {0}), "sRGB", {0}), "sRGB",
         255},
    };
    // The picture must survive in full, with only the bad chunk dropped. For tRNS that means the
    // whole chunk: its first value is 0, yet entry 0 ends with alpha 255. Of two sRGB chunks only
    // the repeated one is reported, so the count stays at one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readbytes(c.png);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.image.pixels, indices);
        ASSERT_EQ(r.image.palette.size(), 3u);
        EXPECT_EQ(r.image.palette[1].green, 20);
        EXPECT_EQ(r.image.palette[0].alpha, c.alpha0);
        // This has to stop the test, since the lines below index the first warning.
        ASSERT_EQ(r.image.warnings.size(), 1u);
        // Searching backwards from position 0 can match only there, so a result of 0 means that
        // the text starts with the file and chunk names.
        EXPECT_EQ(r.image.warnings[0].rfind(std::string("pic.png: ") + c.chunk + ": ", 0), 0u)
            << r.image.warnings[0];
        EXPECT_NE(r.image.warnings[0].find("ignored"), std::string::npos);
    }
}

TEST(ReadPng, DamagedPicturesAreOneMessageNamingTheFile) {
    const Bytes full = indexedpng();
    // The IDAT chunk cut in its middle, the file ending there.
    Bytes cut(full.begin(), full.end() - 12 - 8);
    // One entry more than the 256 that an 8-bit index can reach.
    Bytes bigpalette(257 * 3, 7);
    // Its length field claims 0x6E673A20 bytes; reading it must not allocate them.
    Bytes longtext = fixture::withchunk(full, "tEXt", {'a', 0, 'b'});
    // The signature takes 8 bytes and IHDR 25 (length, name, 13 of data, checksum), so the
    // inserted chunk's length field is at 33 to 36. Its true value, 3, is overwritten with the
    // high byte first.
    longtext[33] = 0x6E, longtext[34] = 0x67, longtext[35] = 0x3A, longtext[36] = 0x20;
    struct Case {
        const char* what;
        Bytes png;
    } cases[] = {
        {"no palette entries", fixture::pngfile(3, 2, 3, indices, {})},
        {"257 palette entries", fixture::pngfile(3, 2, 3, indices, bigpalette)},
        {"0 x 0 pixels", fixture::pngfile(0, 0, 3, {}, plte)},
        {"IDAT cut short", cut},
        {"no IDAT at all", fixture::pngfile(3, 2, 3, {}, plte)},
        {"a tEXt chunk whose length runs 1.8 GB past the end", longtext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readbytes(c.png);
        EXPECT_FALSE(r.ok);
        // The message must start with the file's name and, by the next check, stay on one line.
        EXPECT_EQ(r.error.rfind("pic.png: ", 0), 0u) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
    // This case has its wording fixed as well, so the refusal must come from the chunk's length
    // and not from a later failure.
    EXPECT_EQ(readbytes(longtext).error, "pic.png: the tEXt chunk runs past the end of the file");
}

} // namespace
