// Tests of the image record decoder: every pixel coding, the header forms, the palette taken
// from an attached record or the container, and records whose sizes lie.
#include "formats/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/source.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::ByteWriter;
using fixture::MemoryItem;
using fixture::MemoryList;
using fixture::paletterecord;
using fixture::qpprecord;
using fixture::shprecord;

// Kinds as the container parsers set them.
constexpr uint8_t shpitem = 1, shprunlength = 3, qppitem = 6, shortplain = 4;

// Pixels are counted as width x height x depth, so an indexed image gives one byte a pixel and a
// colour image three. When the decoder left no pixel buffer the result is empty, which lets a
// failed decode be compared like a successful one.
Bytes pixelsof() {
    const int32_t n = decoded.imgwidth * decoded.imgheight * decoded.depth;
    return decoded.pixels ? Bytes(decoded.pixels, decoded.pixels + n) : Bytes();
}

// Decodes the item named "img" of a memory list holding the given items.
int16_t decodeitem(const std::vector<MemoryItem>& items) {
    // The list lives only until the return, while the tests read decoded afterwards. What they
    // check there therefore has to outlast the record's own bytes.
    MemoryList list(items);
    return decodeimage(list.item("img"));
}

// Fills the whole palette with values that neither the grey ramp nor a converted palette gives. An
// entry whose alpha is still 4 was not written since, as the ramp and the converted palettes in
// these tests set 255.
void markpalette() {
    for (int32_t i = 0; i < paletteentries; ++i)
        decoded.palette[i] = {1, 2, 3, 4};
}

// One record and what it must decode to. The kind is as important as the record: the same 0x7B
// code is read as plain indices under shpitem and as runs under shprunlength.
struct PixelCase {
    const char* what;
    uint8_t kind;
    Bytes record;
    int16_t width, height, depth;
    Bytes pixels;
};

// In run-length data a positive control byte repeats the next byte and a negative one copies that
// many bytes. {3, 9, 0xFE, 1, 2} is three 9s, then 0xFE = -2 copies 1 and 2, giving {9, 9, 9, 1,
// 2}. Data that stops early leaves zeros: in {2, 7, 0xFD, 1} the control -3 finds one byte, giving
// {7, 7, 1, 0, 0}. In 0x78 pairs the second byte is the index. Short headers store a quarter of
// the width, hence the widths of 4 x 0x7D and 4 x 0xFB.
TEST(DecodeImage, PixelCodings) {
    const Bytes plain = {1, 2, 3, 4};
    const PixelCase cases[] = {
        {"0x7B indices", shpitem, shprecord(0x7B, 2, 2, plain), 2, 2, 1, plain},
        {"0x41 indices", shpitem, shprecord(0x41, 2, 2, plain), 2, 2, 1, plain},
        {"0xFB plain indices", shpitem, shprecord(0xFB, 2, 2, plain), 2, 2, 1, plain},
        {"0xFB packed indices", shpitem, shprecord(0xFB, 2, 2, fixture::pack10fb(plain)), 2, 2, 1,
         plain},
        {"0x7B data starting like a stream is not unpacked",
         shpitem,
         shprecord(0x7B, 2, 2, {0x10, 0xFB, 0, 0}),
         2,
         2,
         1,
         {0x10, 0xFB, 0, 0}},
        {"0x78 pairs", shpitem, shprecord(0x78, 2, 1, {0xAA, 5, 0xBB, 7}), 2, 1, 1, {5, 7}},
        {"run-length",
         shprunlength,
         shprecord(0x7B, 5, 1, {3, 9, 0xFE, 1, 2}),
         5,
         1,
         1,
         {9, 9, 9, 1, 2}},
        {"run-length cut at the pixel count",
         shprunlength,
         shprecord(0x7B, 2, 1, {3, 9, 0xFE, 1, 2}),
         2,
         1,
         1,
         {9, 9}},
        {"run-length literal cut at the pixel count",
         shprunlength,
         shprecord(0x7B, 3, 1, {0xFC, 1, 2, 3, 4}),
         3,
         1,
         1,
         {1, 2, 3}},
        {"run-length control 0 copies nothing, -128 copies 128", shprunlength,
         ByteWriter().raw(shprecord(0x7B, 129, 1, {0, 1, 7, 0x80})).fill(128, 5).bytes, 129, 1, 1,
         ByteWriter().u8(7).fill(128, 5).bytes},
        {"run-length of packed 0xFB data",
         shprunlength,
         shprecord(0xFB, 4, 1, fixture::pack10fb({4, 6})),
         4,
         1,
         1,
         {6, 6, 6, 6}},
        {"run-length 0x7D data is still one index a pixel",
         shprunlength,
         shprecord(0x7D, 3, 1, {2, 4, 0xFF, 8}),
         3,
         1,
         1,
         {4, 4, 8}},
        {"run-length ending early leaves zeros",
         shprunlength,
         shprecord(0x7B, 5, 1, {2, 7, 0xFD, 1}),
         5,
         1,
         1,
         {7, 7, 1, 0, 0}},
        {"run-length ending inside a run",
         shprunlength,
         shprecord(0x7B, 3, 1, {2}),
         3,
         1,
         1,
         {0, 0, 0}},
        {"plain data ending early leaves zeros",
         shpitem,
         shprecord(0x7B, 2, 2, {1, 2, 3}),
         2,
         2,
         1,
         {1, 2, 3, 0}},
        {"pairs ending early", shpitem, shprecord(0x78, 2, 1, {0xAA, 5, 0xBB}), 2, 1, 1, {5, 0}},
        {"short header, run-length",
         qppitem,
         qpprecord(8, 1, {8, 3}),
         8,
         1,
         1,
         {3, 3, 3, 3, 3, 3, 3, 3}},
        {"short header, plain",
         shortplain,
         qpprecord(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}),
         4,
         2,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        // Stored widths whose low byte is an image code: still 8-bit, still not unpacked.
        {"short header whose first byte is 0x7D", shortplain,
         ByteWriter().raw(qpprecord(4 * 0x7D, 1)).fill(4 * 0x7D, 9).bytes, 4 * 0x7D, 1, 1,
         Bytes(4 * 0x7D, 9)},
        {"short header whose first byte is 0xFB", shortplain,
         ByteWriter().raw(qpprecord(4 * 0xFB, 1)).raw(fixture::pack10fb({1})).bytes, 4 * 0xFB, 1, 1,
         ByteWriter()
             .raw(fixture::pack10fb({1}))
             .fill(4 * 0xFB - fixture::pack10fb({1}).size(), 0)
             .bytes},
        {"32-bit colour",
         shpitem,
         shprecord(0x7D, 2, 1, {200, 100, 50, 128, 1, 2, 3, 4}),
         2,
         1,
         3,
         {200, 100, 50, 1, 2, 3}},
        {"32-bit colour cut inside a pixel",
         shpitem,
         shprecord(0x7D, 2, 1, {200, 100, 50, 128, 1, 2}),
         2,
         1,
         3,
         {200, 100, 50, 1, 2, 0}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed decode leaves null buffers, so this has to stop the test before the lines below
        // index into them.
        ASSERT_EQ(decodeitem({{"img", c.record, c.kind}}), 1);
        EXPECT_EQ(decoded.imgwidth, c.width);
        EXPECT_EQ(decoded.imgheight, c.height);
        EXPECT_EQ(decoded.depth, c.depth);
        EXPECT_EQ(pixelsof(), c.pixels);
        ASSERT_NE(decoded.display, nullptr);
        // The display buffer has three bytes a pixel even for an indexed image. Its last byte is
        // still 0 after the decode, although many of these cases end in a pixel that is not 0.
        EXPECT_EQ(decoded.display[c.width * c.height * 3 - 1], 0);
        // Only 32-bit colour records carry alpha, so the pointer must be null for indexed images
        // and not left over from an earlier case.
        EXPECT_EQ(decoded.alpha != nullptr, c.depth == 3);
    }
}

// Each four-byte pixel is split: three bytes go to the pixels and the fourth to alpha, here 128
// and 4. A usable palette lies beside the record, so a search would find it and replace the 0x55
// put in palettecode beforehand.
TEST(DecodeImage, ColourRecordKeepsAlphaAndLooksForNoPalette) {
    const Bytes record = shprecord(0x7D, 2, 1, {200, 100, 50, 128, 1, 2, 3, 4});
    decoded.palettecode = 0x55;
    ASSERT_EQ(decodeitem({{"!pal", paletterecord(0x24, 1, {9, 9, 9}), 0}, {"img", record}}), 1);
    ASSERT_NE(decoded.alpha, nullptr);
    EXPECT_EQ(decoded.alpha[0], 128);
    EXPECT_EQ(decoded.alpha[1], 4);
    EXPECT_STREQ(decoded.palettelabel, "32b RGBA");
    EXPECT_EQ(decoded.palettecode, 0x55); // no palette record was converted
}

// What a decode left in decoded: its result, sizes, pixels and alpha.
struct Picture {
    int16_t ok, width, height;
    Bytes pixels, alpha;
    // The defaulted comparison covers each member, so two pictures are equal only if result,
    // sizes, pixels and alpha all agree.
    bool operator==(const Picture&) const = default;
};

// Takes the decode's result as its argument, so in picture(decodeimage(item)) the decode has
// finished before the body reads decoded. The bytes are copied, because the next decode replaces
// what decoded holds.
Picture picture(int16_t ok) {
    const size_t n = (size_t)decoded.imgwidth * decoded.imgheight;
    return {ok, decoded.imgwidth, decoded.imgheight, pixelsof(),
            decoded.alpha ? Bytes(decoded.alpha, decoded.alpha + n) : Bytes()};
}

TEST(DecodeImage, ColourRecordsReadFromAFileDecodeAsFromMemory) {
    // Larger than one piece of the file path, a whole number of pixels or not.
    Bytes many(4 * 600 * 500 + 2);
    // i * 31 alone repeats every 256 bytes, which would make all blocks of 4096 bytes alike.
    // Adding i / 4096 shifts each block by one from the last, so a block read twice or in the
    // wrong place shows up.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = (uint8_t)(i * 31 + i / 4096);
    struct Case {
        const char* what;
        Bytes record;
    };
    // The first record drops the two spare bytes and is exactly 300,000 pixels. The second claims
    // 300,600 pixels but holds 300,000 and two bytes of the next, so its data ends inside a pixel.
    const Case cases[] = {
        {"600 x 500 complete", shprecord(0x7D, 600, 500, Bytes(many.begin(), many.end() - 2))},
        {"600 x 501 cut two bytes into a pixel", shprecord(0x7D, 600, 501, many)},
        {"3 x 1 with no pixel bytes", shprecord(0x7D, 3, 1, {})},
        {"colour 32767 x 32767 from 8 bytes", shprecord(0x7D, 32767, 32767, Bytes(8, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy must be taken before the file is decoded, since both decodes write to the same
        // decoded.
        const Picture inmemory = picture(decodeitem({{"img", c.record}}));
        fixture::ContainerFile file("pics.shp", fixture::shp("GIMX", {{"img", c.record}}));
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr);
        Entry* item = fixture::findentry(list, "img");
        uint8_t first[16];
        // Makes sure the case really takes the file path. Without this, both decodes could run
        // from memory and agree without testing anything.
        ASSERT_GE(filebackedsize(item, first), 0) << "the item is read from the file";
        EXPECT_EQ(picture(decodeimage(item)), inmemory);
        EXPECT_EQ(item->source, nullptr) << "the item was never opened whole";
    }
}

// Needs no expected values, as every case must end in the same state: result 0, no buffers, and
// the palettes untouched.
struct FailCase {
    const char* what;
    uint8_t kind;
    Bytes record;
};

TEST(DecodeImage, EveryShufflePathSplitsColourPixelsAsThePlainLoop) {
    // Lengths around the vector loops' steps and a long run, from an unaligned start; a byte
    // past each output shows a loop that writes too far.
    std::vector<uint8_t> in(4 * 1100 + 1);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (uint8_t)(i * 37 + i / 5);
    // The counts 0 to 70 cover an empty input and every short tail. 1031 leaves 7 pixels over
    // after steps of 8, 16, 32 or 64. 1100 uses the input up to its very last byte, as 1 + 4 x
    // 1100 is the size of in.
    std::vector<size_t> counts = {1031, 1100};
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    // Paths are tried from 0 up to the one widestshuffle reports and no further, so the paths
    // covered depend on that value.
    for (int path = 0; path <= (int)widestshuffle(); ++path)
        for (size_t n : counts) {
            SCOPED_TRACE("path " + std::to_string(path) + " pixels " + std::to_string(n));
            std::vector<uint8_t> rgb(3 * n + 1, 0xA5), alpha(n + 1, 0xA5);
            splitcolouron((ShufflePath)path, &in[1], rgb.data(), alpha.data(), n);
            // The input starts at in[1], so pixel i has its colour at 1 + 4i to 3 + 4i and its
            // alpha at 4 + 4i. For pixel 1 that is in[5] to in[7] and in[8].
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(Bytes(rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3),
                          Bytes(in.begin() + 1 + 4 * i, in.begin() + 4 + 4 * i))
                    << "pixel " << i;
                ASSERT_EQ(alpha[i], in[4 + 4 * i]) << "pixel " << i;
            }
            ASSERT_EQ(rgb.back(), 0xA5);
            ASSERT_EQ(alpha.back(), 0xA5);
        }
}

// Sizes are signed 16-bit numbers: 0xFFFE is -2 and 0x8000 is -32768, and both are refused like 0.
// The lying sizes are refused by what the data could yield: two runs of 127 make 254 pixels,
// against more than a billion claimed.
TEST(DecodeImage, RecordsThatYieldNoImage) {
    const FailCase cases[] = {
        {"record code 0x30", shpitem, shprecord(0x30, 2, 2, {1, 2, 3, 4})},
        {"width 0", shpitem, shprecord(0x7B, 0, 2, {1, 2})},
        {"height 0", shpitem, shprecord(0x7B, 2, 0, {1, 2})},
        {"negative width", shpitem, shprecord(0x7B, 0xFFFE, 2, {1, 2, 3, 4})},
        {"negative height", shpitem, shprecord(0x7B, 2, 0x8000, {1, 2, 3, 4})},
        {"record shorter than its header", shpitem, {0x7B, 0, 0}},
        {"empty record", shpitem, {}},
        {"short header with width 0", qppitem, qpprecord(0, 2, {1, 1})},
        // 4 x 0x2000 no longer fits a 16-bit width.
        {"short header too wide", shortplain, ByteWriter().le16(0x2000).le16(1).fill(12, 0).bytes},
        // Lying sizes: buffers of gigabytes that the record's bytes could never fill.
        {"plain 30000 x 30000 from 10 bytes", shpitem, shprecord(0x7B, 30000, 30000, Bytes(10, 1))},
        {"colour 32767 x 32767 from 8 bytes", shpitem, shprecord(0x7D, 32767, 32767, Bytes(8, 1))},
        {"run-length 32767 x 32767 from 4 bytes", shprunlength,
         shprecord(0x7B, 32767, 32767, {127, 1, 127, 1})},
        {"packed 1000 x 1000 whose stream holds 4 bytes", shpitem,
         shprecord(0xFB, 1000, 1000, fixture::pack10fb({1, 2, 3, 4}))},
        {"short header 32764 x 32767 from 2 bytes", qppitem, qpprecord(32764, 32767, {127, 1})},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A good decode first gives decoded buffers and a label, so the null pointers and "----"
        // below prove that the failing decode cleared them.
        ASSERT_EQ(decodeitem({{"img", shprecord(0x7B, 1, 1, {1})}}), 1); // something to replace
        // The marks must come after the good decode, which writes the palette itself. They are
        // copied to ownpalette so that both tables can be seen to survive the failure.
        markpalette();
        memcpy(decoded.ownpalette, decoded.palette, sizeof decoded.palette);
        EXPECT_EQ(decodeitem({{"img", c.record, c.kind}}), 0);
        EXPECT_EQ(decoded.pixels, nullptr);
        EXPECT_EQ(decoded.alpha, nullptr);
        EXPECT_EQ(decoded.display, nullptr);
        EXPECT_STREQ(decoded.palettelabel, "----");
        EXPECT_EQ(decoded.palette[0].alpha, 4);
        EXPECT_EQ(decoded.ownpalette[255].red, 1);
    }
}

// The record is one that decodes under its usual entry, so the wholefile flag alone causes the
// refusal.
TEST(DecodeImage, WholeFileEntryNeverDecodes) {
    MemoryList list({{"img", shprecord(0x7B, 2, 2, {1, 2, 3, 4})}});
    Entry* e = list.item("img");
    e->wholefile = 1;
    EXPECT_EQ(decodeimage(e), 0);
    EXPECT_EQ(decoded.pixels, nullptr);
}

TEST(DecodeImage, CutRecordOfPlausibleSizeShowsWhatIsThere) {
    // 300 x 300 pixels claimed, 50,000 present: the top part is shown, the rest stays 0.
    Bytes pixels(50000);
    // The values run from 1 to 251 and are never 0, so a 0 in the result can only be a pixel the
    // record did not reach. The last one present, 49999, is 49999 % 251 + 1 = 51.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i % 251 + 1);
    ASSERT_EQ(decodeitem({{"img", shprecord(0x7B, 300, 300, pixels)}}), 1);
    ASSERT_EQ(decoded.imgwidth, 300);
    EXPECT_EQ(decoded.pixels[49999], pixels[49999]);
    EXPECT_EQ(decoded.pixels[50000], 0);
    EXPECT_EQ(decoded.pixels[300 * 300 - 1], 0);
}

TEST(DecodeImage, GreyRampWithoutAnyPaletteAndOwnPaletteCopied) {
    markpalette();
    // The sibling "abc" is no palette record, so the search finds nothing and the ramp stays:
    // entry i gets the value i and alpha 255.
    ASSERT_EQ(decodeitem({{"abc", Bytes(10, 0), 0}, {"img", shprecord(0x7B, 1, 1, {5})}}), 1);
    for (int32_t i : {0, 1, 128, 255}) {
        EXPECT_EQ(decoded.palette[i].red, i);
        EXPECT_EQ(decoded.palette[i].blue, i);
        EXPECT_EQ(decoded.palette[i].alpha, 255);
    }
    EXPECT_EQ(decoded.palette[256].alpha, 4); // beyond the ramp: left as it was
    // Compares the full tables, so the entries beyond the ramp must be copied to ownpalette too.
    EXPECT_EQ(memcmp(decoded.palette, decoded.ownpalette, sizeof decoded.palette), 0);
}

// A sibling palette distinct from every attached one, so the test sees whether a search ran.
const MemoryItem siblingpal = {"!pal", paletterecord(0x24, 1, {11, 22, 33}), 0};

// The label tells which palette won: "RGB6 22" is the attached record, "RGB8 24" the sibling found
// by a search.
struct AttachedCase {
    const char* what;
    Bytes record;
    const char* label;
    PaletteEntry first;
};

// Six-bit colours are scaled by 4: 0x3F becomes 252 and 0x20 becomes 128. In the switched-off case
// the offset 0x800014 is 0x14 with the top bit of its 24 set, so the palette that follows the
// pixels is ignored.
TEST(DecodeImage, AttachedPaletteRecord) {
    const Bytes rgb6 = paletterecord(0x22, 2, {0x3F, 0, 0x20, 1, 2, 3});
    const Bytes pixels = {0, 1, 1, 0};
    Bytes pastend = shprecord(0x7B, 2, 2, pixels, 5000);
    const AttachedCase cases[] = {
        {"RGB6 attached: no search",
         fixture::imagewithattached(0x7B, 2, 2, pixels, rgb6),
         "RGB6 22",
         {252, 0, 128, 255}},
        {"attachment switched off by the top bit",
         ByteWriter().raw(shprecord(0x7B, 2, 2, pixels, 0x800014)).raw(rgb6).bytes,
         "RGB8 24",
         {11, 22, 33, 255}},
        {"image record attached: search",
         fixture::imagewithattached(0x7B, 2, 2, pixels, shprecord(0x7C, 1, 1, {1})),
         "RGB8 24",
         {11, 22, 33, 255}},
        {"unknown code attached: search",
         fixture::imagewithattached(0x7B, 2, 2, pixels, paletterecord(0x30, 1, {1, 2, 3})),
         "RGB8 24",
         {11, 22, 33, 255}},
        {"attachment past the record's end: search", pastend, "RGB8 24", {11, 22, 33, 255}},
        {"0x78 record with attached palette",
         fixture::imagewithattached(0x78, 2, 1, {9, 0, 9, 1}, rgb6),
         "RGB6 22",
         {252, 0, 128, 255}},
    };
    for (const AttachedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The sibling is present in every case, including those whose attached palette must win
        // over it.
        ASSERT_EQ(decodeitem({siblingpal, {"img", c.record}}), 1);
        EXPECT_STREQ(decoded.palettelabel, c.label);
        EXPECT_EQ(decoded.palette[0].red, c.first.red);
        EXPECT_EQ(decoded.palette[0].green, c.first.green);
        EXPECT_EQ(decoded.palette[0].blue, c.first.blue);
        EXPECT_EQ(decoded.ownpalette[0].red, c.first.red);
    }
}

TEST(DecodeImage, AttachedPaletteWithLyingCountConvertsOnlyWhatIsThere) {
    // Count 30,000, two entries present: the rest of the palette keeps the grey ramp.
    const Bytes record =
        fixture::imagewithattached(0x7B, 1, 1, {0}, paletterecord(0x24, 30000, {7, 7, 7, 8, 8, 8}));
    ASSERT_EQ(decodeitem({{"img", record}}), 1);
    EXPECT_STREQ(decoded.palettelabel, "RGB8 24");
    // The ramp is laid down first and the converted entries go over it: entry 1 is the second one
    // present, while entry 2 is still the ramp's 2.
    EXPECT_EQ(decoded.palette[1].red, 8);
    EXPECT_EQ(decoded.palette[2].red, 2);
    EXPECT_EQ(decoded.palette[255].red, 255);
}

TEST(DecodeImage, AttachedPaletteCutInsideAnEntryReadsNothingBeyondTheRecord) {
    // The attached record ends one byte into its second entry; that entry's missing bytes are 0.
    const Bytes record =
        fixture::imagewithattached(0x7B, 1, 1, {0}, paletterecord(0x24, 2, {7, 7, 7, 9}));
    ASSERT_EQ(decodeitem({{"img", record}}), 1);
    // The entry is converted from its one byte and not skipped: the ramp would have left 1 in
    // blue, where 0 is expected.
    EXPECT_EQ(decoded.palette[1].red, 9);
    EXPECT_EQ(decoded.palette[1].green, 0);
    EXPECT_EQ(decoded.palette[1].blue, 0);
}

// A short-header record gets its colours from the sibling palette, found by the same search that
// records without a usable attachment go through.
TEST(DecodeImage, ShortHeaderRecordsUseTheContainersPalette) {
    ASSERT_EQ(decodeitem({siblingpal, {"img", qpprecord(4, 1, {4, 0}), qppitem}}), 1);
    EXPECT_STREQ(decoded.palettelabel, "RGB8 24");
    EXPECT_EQ(decoded.palette[0].red, 11);
}

} // namespace
