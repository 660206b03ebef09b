// Image and palette record writers: every code and coding written, read back by the readers
// the viewer uses, and the colours a coding cannot hold refused.
#include "formats/records.h"

#include <gtest/gtest.h>

#include "formats/image.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;

// Builds image and palette records in memory, runs them through the writers and checks what comes
// back. Two image tests share one case list: the first compares the record reader's fields, the
// second the decoder's output, which lands in the shared decoded state and is cleared after each
// case. Malformed image records must give 0 and a message. Palettes go back through
// convertpalette, with colours that fit their coding and with colours that need rounding.
Bytes ramp(size_t n, int step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(i * step + (i / 7) * 3);
    return b;
}

// Pixels take one byte each, except for code 0x7D with kind 0, which takes four: 3 by 3 gives 36
// bytes. The 0x5A in reserved is there so that a writer or reader that drops those bytes fails the
// comparison.
ImageRecord image(uint8_t code, uint8_t kind, int32_t width, int32_t height) {
    ImageRecord r;
    r.code = code;
    r.kind = kind;
    r.width = width;
    r.height = height;
    r.reserved[0] = 0x5A;
    r.pixels = ramp((size_t)(width * height * (code == 0x7D && !kind ? 4 : 1)), 5);
    return r;
}

struct RecordCase {
    const char* what;
    ImageRecord record;
};

std::vector<RecordCase> recordcases() {
    std::vector<RecordCase> cases = {
        {"0x7B", image(0x7B, 0, 5, 3)},
        {"0x41", image(0x41, 0, 2, 2)},
        {"0xFB plain", image(0xFB, 0, 4, 4)},
        {"0x78", image(0x78, 0, 3, 2)},
        {"0x7D", image(0x7D, 0, 3, 3)},
        {"run-length", image(0x7B, recordrunlength, 40, 3)},
        {"short header, run-length", image(0, recordshortheader | recordrunlength, 8, 2)},
    };
    for (uint8_t kind : {0x10, 0x30, 0x46}) {
        RecordCase c{"0xFB packed", image(0xFB, 0, 16, 16)};
        c.record.streamkind = kind;
        cases.push_back(c);
    }
    RecordCase pairs{"0x78 with its unused bytes", image(0x78, 0, 2, 2)};
    pairs.record.unused = {1, 2, 3, 4};
    cases.push_back(pairs);
    RecordCase attached{"with an attached palette", image(0x7B, 0, 2, 2)};
    attached.record.attached = fixture::paletterecord(0x24, 1, {10, 20, 30});
    cases.push_back(attached);
    RecordCase off{"with the attachment switched off", image(0x7B, 0, 2, 2)};
    off.record.attachfield = 0x800010;
    cases.push_back(off);
    return cases;
}

TEST(ImageRecords, EveryCodeAndFormReadsBackAsWritten) {
    for (const RecordCase& c : recordcases()) {
        SCOPED_TRACE(c.what);
        std::string error;
        Bytes bytes;
        ASSERT_EQ(writeimagerecord(c.record, &bytes, &error), 1) << error;
        ASSERT_FALSE(bytes.empty());
        ImageRecord back;
        // The reader gets the kind from its caller, so it has to be the one the record was written
        // with.
        ASSERT_TRUE(readimagerecord(bytes.data(), bytes.size(), c.record.kind, &back));
        EXPECT_EQ(back.code, c.record.code);
        EXPECT_EQ(back.width, c.record.width);
        EXPECT_EQ(back.height, c.record.height);
        EXPECT_EQ(back.streamkind, c.record.streamkind);
        EXPECT_EQ(back.pixels, c.record.pixels);
        EXPECT_EQ(back.attached, c.record.attached);
        EXPECT_EQ(back.attachfield, c.record.attachfield);
        EXPECT_EQ(0, memcmp(back.reserved, c.record.reserved, sizeof back.reserved));
        // The 3 by 2 case of 0x78 sets no unused bytes, so whatever the reader returns there is
        // left uncompared.
        if (!c.record.unused.empty()) {
            EXPECT_EQ(back.unused, c.record.unused);
        }
    }
}

// The image decoder, not only the record reader, sees the pixels that were written.
TEST(ImageRecords, TheDecoderShowsWhatWasWritten) {
    for (const RecordCase& c : recordcases()) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        ASSERT_EQ(writeimagerecord(c.record, &bytes, nullptr), 1);
        const uint8_t kind = (uint8_t)(1 | c.record.kind);
        fixture::MemoryList list({{"img", bytes, kind}});
        ASSERT_TRUE(decodeimage(list.item("img")));
        const size_t count = (size_t)c.record.width * c.record.height;
        ASSERT_EQ((size_t)decoded.imgwidth * decoded.imgheight, count);
        for (size_t i = 0; i < count; ++i) {
            // At depth 3 the decoder splits what the record keeps together: pixel 2 is record
            // bytes 8 to 11, of which the first three are decoded bytes 6 to 8 and the fourth is
            // alpha[2].
            if (decoded.depth == 3) {
                ASSERT_EQ(0, memcmp(decoded.pixels + 3 * i, &c.record.pixels[4 * i], 3)) << i;
                ASSERT_EQ(decoded.alpha[i], c.record.pixels[4 * i + 3]) << i;
            } else {
                ASSERT_EQ(decoded.pixels[i], c.record.pixels[i]) << i;
            }
        }
        // The decoded state outlives the loop pass, so it is emptied before the next case.
        clearimage();
    }
}

TEST(ImageRecords, RecordsThatCannotBeWrittenAreRefused) {
    ImageRecord wrongcount = image(0x7B, 0, 2, 2);
    wrongcount.pixels.pop_back();
    ImageRecord tooWide = image(0x7B, 0, 2, 2);
    tooWide.width = 40000;
    ImageRecord oddwidth = image(0, recordshortheader, 4, 1);
    oddwidth.width = 6;
    // Six pixels match the new width, which leaves the width itself as the reason for refusal.
    oddwidth.pixels.resize(6);
    ImageRecord badkind = image(0xFB, 0, 2, 2);
    badkind.streamkind = 99;
    ImageRecord badcode = image(0x30, 0, 2, 2);
    for (const ImageRecord* r : {&wrongcount, &tooWide, &oddwidth, &badkind, &badcode}) {
        std::string error;
        Bytes bytes;
        EXPECT_EQ(writeimagerecord(*r, &bytes, &error), 0);
        EXPECT_FALSE(error.empty());
    }
}

// Colours every coding holds exactly: multiples of 8 fit the 5- and 6-bit codings alike.
std::vector<PaletteEntry> exactcolours() {
    // Entry 33 works out as red 264 % 256 = 8, green 240, blue 792 % 256 = 24 and alpha 222. The
    // colours repeat after 32 entries, while alpha counts down from 255 to 0 without repeating.
    std::vector<PaletteEntry> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({(uint8_t)(i * 8 % 256), (uint8_t)(248 - i * 8 % 256),
                           (uint8_t)(i * 24 % 256), (uint8_t)(255 - i)});
    return colours;
}

TEST(PaletteRecords, EveryCodingReadsBackAsItsColours) {
    const uint8_t codes[] = {0x22, 0x40, 0xC0, 0x24, 0x23, 0x2D, 0x29, 0x2E, 0x2A, 0x7C, 0xFF};
    const std::vector<PaletteEntry> colours = exactcolours();
    for (uint8_t code : codes) {
        SCOPED_TRACE(code);
        std::string error;
        Bytes record;
        ASSERT_EQ(writepaletterecord(code, colours.data(), 256, {}, false, &record, &error), 1)
            << error;
        // Filled with 1, which is no multiple of 8, so an entry that convertpalette left untouched
        // cannot pass for a converted one.
        std::vector<PaletteEntry> back(paletteentries, PaletteEntry{1, 1, 1, 1});
        ASSERT_TRUE(convertpalette(back.data(), record.data(), (int32_t)record.size()));
        const bool hasalpha = code == 0x2E || code == 0x2A || code == 0x7C || code == 0xFF;
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(back[i].red, colours[i].red) << i;
            ASSERT_EQ(back[i].green, colours[i].green) << i;
            ASSERT_EQ(back[i].blue, colours[i].blue) << i;
            ASSERT_EQ(back[i].alpha, hasalpha ? colours[i].alpha : 255) << i;
        }
    }
}

// Rounding goes to the nearest step, halves upward, and is held at the highest step. For 0x22 the
// steps are 4 apart: 2 becomes 4, 6 becomes 8, and 255 would reach 256 but stays at 252. For 0x23
// they are 8 apart, so 4 becomes 8 and 255 becomes 248.
TEST(PaletteRecords, ColoursACodingCannotHoldAreAnErrorOrRoundedWithLossy) {
    const struct {
        uint8_t code;
        PaletteEntry colour;
        PaletteEntry rounded;
    } cases[] = {
        {0x22, {255, 2, 6, 255}, {252, 4, 8, 255}},
        {0x23, {7, 4, 255, 255}, {8, 8, 248, 255}},
        {0x29, {100, 0, 0, 255}, {104, 0, 0, 255}},
        {0x2E, {0, 0, 3, 255}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Entry 0 fits each of these codings, so the message has to name entry 1.
        PaletteEntry colours[2] = {{8, 8, 8, 255}, c.colour};
        std::string error;
        Bytes exact, lossy;
        EXPECT_EQ(writepaletterecord(c.code, colours, 2, {}, false, &exact, &error), 0);
        EXPECT_NE(error.find("palette entry 1 "), std::string::npos) << error;
        ASSERT_EQ(writepaletterecord(c.code, colours, 2, {}, true, &lossy, &error), 1) << error;
        PaletteEntry back[paletteentries] = {};
        ASSERT_TRUE(convertpalette(back, lossy.data(), (int32_t)lossy.size()));
        EXPECT_EQ(back[1].red, c.rounded.red);
        EXPECT_EQ(back[1].green, c.rounded.green);
        EXPECT_EQ(back[1].blue, c.rounded.blue);
    }
}

} // namespace
