// Tests of the PCX writer: the header field by field, the run-length coding of rows, the
// palette block, ImageMagick reading back the same pixels, and files that cannot be written.
#include "app/pcxwriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::ByteWriter;
using fixture::TempDir;

// The palette block is one marker byte followed by 256 entries of three bytes, 1 + 3 * 256 = 769.
// The tests cut files apart by these two sizes, so they must match what writepcx puts around the
// rows.
constexpr size_t headersize = 128, palettesize = 769;

// Red, green and blue differ from one another in every entry, so channels written in the wrong
// order show up: entry 1 is 1, 0x5B, 254. The fourth value, 7, has no place in the three-byte
// entries of the file.
std::vector<PaletteEntry> testpalette() {
    std::vector<PaletteEntry> p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = {(uint8_t)i, (uint8_t)(i ^ 0x5A), (uint8_t)(255 - i), 7};
    return p;
}

// Pixels are palette indices, row after row, and must hold width * height bytes. The file stays as
// out.pcx in dir for callers that read it again, and a second call with the same folder writes to
// the same path. EXPECT is used because gtest's ASSERT macros cannot return from a function with a
// result.
Bytes writefile(const TempDir& dir, const Bytes& pixels, int16_t width, int16_t height) {
    const std::string path = dir.path + "/out.pcx";
    const std::vector<PaletteEntry> palette = testpalette();
    EXPECT_EQ(writepcx(path.c_str(), pixels.data(), width, height, palette.data()), 1);
    return fixture::readfile(path);
}

// The coded rows: everything between the header and the palette block.
Bytes bodyof(const Bytes& file) {
    // A shorter file would make the start of the range lie behind its end, which is undefined for
    // the vector constructor. An empty result makes the comparison fail instead.
    if (file.size() < headersize + palettesize) return {};
    return Bytes(file.begin() + headersize, file.end() - palettesize);
}

// One image of height 1: row gives its pixels and, by its length, its width; coded is the exact
// body expected.
struct RowCase {
    const char* what;
    Bytes row;
    Bytes coded;
};

// A byte of 0xC0 + n, n from 1 to 63, means that the next byte is repeated n times. A pixel value
// from 0xC0 up would itself read as such a count, so it needs 0xC1 in front even when it stands
// alone. Seventy equal bytes thus become a run of 63 and one of 7.
TEST(WritePcx, RunLengthCodingOfOneRow) {
    const RowCase cases[] = {
        {"70 equal bytes", Bytes(70, 4), {0xC0 + 63, 4, 0xC0 + 7, 4}},
        {"a pair is two single bytes", {4, 4, 5}, {4, 4, 5}},
        {"three equal bytes are a run", {4, 4, 4}, {0xC3, 4}},
        {"a run at the row's end", {1, 4, 4, 4}, {1, 0xC3, 4}},
        {"63 is the longest run", Bytes(63, 9), {0xFF, 9}},
        {"64 leaves one single byte", Bytes(64, 9), {0xFF, 9, 9}},
        {"64 bytes of 0xC8 leave one escaped", Bytes(64, 0xC8), {0xFF, 0xC8, 0xC1, 0xC8}},
        {"single byte 0xC5 is escaped", {0xC5}, {0xC1, 0xC5}},
        {"0xBF needs no escape", {0xBF, 0xC0}, {0xBF, 0xC1, 0xC0}},
        {"a pair of high bytes", {0xF0, 0xF0}, {0xC1, 0xF0, 0xC1, 0xF0}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        EXPECT_EQ(bodyof(writefile(dir, c.row, (int16_t)c.row.size(), 1)), c.coded);
    }
}

TEST(WritePcx, RunsNeverCrossRows) {
    TempDir dir;
    // Coded across the row end, the four equal pixels would be the run 0xC4, 7. Taken by rows they
    // are two pairs, and pairs stay literal.
    EXPECT_EQ(bodyof(writefile(dir, Bytes(4, 7), 2, 2)), (Bytes{7, 7, 7, 7}));
    // Here both rows are long enough for a run, so the right result is two runs of 5 and not one
    // of 10 (0xCA, 7).
    EXPECT_EQ(bodyof(writefile(dir, Bytes(10, 7), 5, 2)), (Bytes{0xC5, 7, 0xC5, 7}));
}

TEST(WritePcx, HeaderAndPaletteBlock) {
    TempDir dir;
    // Six different values below 0xC0 code to themselves, so the body is exactly 6 bytes and the
    // file size is known in advance.
    const Bytes file = writefile(dir, {1, 2, 3, 4, 5, 6}, 3, 2);
    ASSERT_EQ(file.size(), headersize + 6 + palettesize);
    // Every header byte: the fields that carry values, and zeros everywhere else.
    Bytes expected = ByteWriter()
                         .raw({10, 5, 1, 8})
                         .le16(0)
                         .le16(0)
                         .le16(2)
                         .le16(1)
                         .le16(3)
                         .le16(2)
                         .fill(48, 0)
                         .u8(0)
                         .u8(1)
                         .le16(3) // bytes per line, odd as the width is
                         .le16(2)
                         .fill(58, 0)
                         .bytes;
    // The third and fourth 16-bit fields are the last column and row, counted from 0, so a 3 x 2
    // image has 2 and 1 there. The pieces add up to the whole header: 16 + 48 + 6 + 58 = 128.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + headersize), expected);
    const size_t marker = file.size() - palettesize;
    EXPECT_EQ(file[marker], 12);
    const std::vector<PaletteEntry> palette = testpalette();
    // Entry i starts at marker + 1 + 3 * i. For 255 the blue byte is at marker + 768, the last
    // byte of the file, so the block has nothing after it.
    for (size_t i : {0u, 1u, 200u, 255u}) {
        EXPECT_EQ(file[marker + 1 + 3 * i], palette[i].red);
        EXPECT_EQ(file[marker + 2 + 3 * i], palette[i].green);
        EXPECT_EQ(file[marker + 3 + 3 * i], palette[i].blue);
    }
}

// ImageMagick's own reading of the file, as red, green, blue bytes.
Bytes imagemagickrgb(const std::string& path) {
    // The rgb: format is bare samples without a header, and depth 8 makes them one byte each, so
    // the output is three bytes per pixel. The path stands in single quotes and must not contain
    // one.
    fixture::CommandResult r = fixture::runcommand("convert '" + path + "' -depth 8 rgb:-");
    EXPECT_EQ(r.status, 0) << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

struct ReadBackCase {
    const char* what;
    int16_t width, height;
    Bytes pixels;
    size_t coded; // length of the coded rows; 0: not checked
};

// Pixels go in groups of five, and every third group is all 0xC7, a run of a value that also needs
// escaping. The other groups change from pixel to pixel and pass 0xC0 at times: pixel 21 is 777 >>
// 2 = 0xC2. With rows of 37, the group 255 to 259 is split by the start of row 7 at pixel 259.
Bytes varied(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (i / 5) % 3 == 0 ? 0xC7 : (uint8_t)(i * 37 >> 2);
    return b;
}

// No two neighbours are equal and both values need the 0xC1 escape, so nothing shortens and n
// pixels take 2 * n bytes.
Bytes alternatinghigh(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = i % 2 ? 0xFF : 0xC0;
    return b;
}

TEST(WritePcx, ImageMagickReadsTheSamePixels) {
    // The coded lengths follow from the run rule: 3 literals and one run of two bytes make 5, and
    // a row of 200 is runs of 63, 63, 63 and 11, 8 bytes.
    const ReadBackCase cases[] = {
        {"odd width", 3, 2, {1, 2, 3, 0xC0, 0xC0, 0xC0}, 5},
        {"runs, escapes and literals", 37, 11, varied(37 * 11), 0},
        {"one long run per row", 200, 3, Bytes(600, 0xD0), 3 * 8},
        // Two coded bytes per pixel: more than the classic working buffer holds.
        {"9000 escaped literals a row", 9000, 2, alternatinghigh(18000), 36000},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Bytes file = writefile(dir, c.pixels, c.width, c.height);
        if (c.coded) {
            EXPECT_EQ(file.size(), headersize + c.coded + palettesize);
        }
        Bytes expected;
        const std::vector<PaletteEntry> palette = testpalette();
        for (uint8_t index : c.pixels)
            expected.insert(expected.end(),
                            {palette[index].red, palette[index].green, palette[index].blue});
        EXPECT_EQ(imagemagickrgb(dir.path + "/out.pcx"), expected);
    }
}

TEST(WritePcx, FailuresAreReported) {
    TempDir dir;
    const Bytes pixels(16, 1);
    const std::vector<PaletteEntry> palette = testpalette();
    const std::string missing = dir.path + "/no/such/folder/x.pcx";
    EXPECT_EQ(writepcx(missing.c_str(), pixels.data(), 4, 4, palette.data()), 0);
    // /dev/full can be opened but refuses writes for lack of space, so this covers a failure after
    // the open, unlike the missing folder above.
    EXPECT_EQ(writepcx("/dev/full", pixels.data(), 4, 4, palette.data()), 0);
    const std::string path = dir.path + "/x.pcx";
    // From here the path can be written, so a 0 can only come from the arguments: no width, no
    // pixels, no palette.
    EXPECT_EQ(writepcx(path.c_str(), pixels.data(), 0, 4, palette.data()), 0);
    EXPECT_EQ(writepcx(path.c_str(), nullptr, 4, 4, palette.data()), 0);
    EXPECT_EQ(writepcx(path.c_str(), pixels.data(), 4, 4, nullptr), 0);
}

// writepcxto says what failed: a full disk with its reason, arguments that are no image without
// one.
TEST(WritePcx, ResultsSayWhatFailed) {
    TempDir dir;
    const Bytes pixels(64 * 64, 1);
    const std::vector<PaletteEntry> palette = testpalette();
    // A row of 64 equal pixels codes to 3 bytes (0xFF, 1, 1), so the body is 192 bytes and a limit
    // of 128 + 100 falls inside the rows. The limit of -1 lets the writing case through.
    const fixture::WriteCase cases[] = {
        {"written", -1, pixels.data(), WriteFailure::none, 0},
        {"full disk in the header", 0, pixels.data(), WriteFailure::writeerror, ENOSPC},
        {"full disk in the rows", 128 + 100, pixels.data(), WriteFailure::writeerror, ENOSPC},
        {"no pixels", -1, nullptr, WriteFailure::writeerror, 0},
    };
    const std::string path = dir.path + "/x.pcx";
    for (const fixture::WriteCase& c : cases) {
        const WriteResult r = fixture::writeonfulldisk(path, c.allowedbytes, [&](FileHandle* file) {
            return writepcxto(file, c.pixels, 64, 64, palette.data());
        });
        EXPECT_EQ(r.failure, c.failure) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

} // namespace
