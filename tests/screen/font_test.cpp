/*
 * Checks the glyph table byte for byte against a copy of its documentation, then checks drawn text
 * pixel by pixel. documentedrow feeds both: it supplies the expected byte and, bit by bit, the
 * expected pixels of each rendered glyph. The remaining tests fix what drawtext adds around the
 * glyphs, such as the advance of six columns a character, the rectangle it marks for presenting,
 * and its behaviour in a batch and at the screen's edges.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screenfixture.h"

namespace {

// The glyph table as its documentation writes it: four glyphs a line, eight row bytes each.
struct GlyphLine {
    int32_t first;
    const char* rows;
};

// documentedrow finds a line by position, as c / 4, so the 32 lines must stay in order with
// exactly four glyphs each. The space that ends the first piece of each string keeps the last byte
// there apart from the first byte of the next piece when the compiler joins them.
const GlyphLine documentedfont[] = {
    {0, "00 44 7C 44 44 44 FF 7C | 00 00 10 28 44 7C 44 00 | 00 00 78 44 78 44 78 00 | 00 00 38 44 "
        "40 44 38 00"},
    {4, "00 00 78 44 44 44 78 00 | 00 00 7C 40 78 40 7C 00 | 00 00 7C 40 78 40 40 00 | 00 00 3C 40 "
        "4C 44 3C 00"},
    {8, "00 00 44 44 7C 44 44 00 | 00 00 38 10 10 10 38 00 | 00 00 1C 04 04 44 38 00 | 00 00 48 50 "
        "60 50 48 00"},
    {12, "00 00 40 40 40 40 7C 00 | 00 00 44 6C 54 54 44 00 | 00 00 44 64 54 4C 44 00 | 00 00 38 "
         "44 44 44 38 00"},
    {16, "00 00 78 44 78 40 40 00 | 00 00 38 44 44 44 38 0C | 00 00 78 44 78 50 4C 00 | 00 00 3C "
         "40 38 04 78 00"},
    {20, "00 00 7C 10 10 10 10 00 | 00 00 44 44 44 44 38 00 | 00 00 44 44 28 28 10 00 | 00 00 44 "
         "54 54 6C 44 00"},
    {24, "00 00 44 28 10 28 44 00 | 00 00 44 28 10 10 10 00 | 00 00 7C 08 10 20 7C 00 | E0 80 E0 "
         "8C F0 10 10 0C"},
    {28, "00 10 38 7C 10 10 10 00 | 00 10 10 10 7C 38 10 00 | 00 10 18 FC 18 10 00 00 | 00 20 60 "
         "FC 60 20 00 00"},
    {32, "00 00 00 00 00 00 00 00 | 10 10 10 10 10 00 10 00 | 28 28 00 00 00 00 00 00 | 00 28 7C "
         "28 7C 28 00 00"},
    {36, "10 3C 50 38 14 78 10 00 | 60 64 08 10 20 4C 0C 00 | 38 40 40 20 54 48 34 00 | 10 20 00 "
         "00 00 00 00 00"},
    {40, "04 08 10 10 10 08 04 00 | 40 20 10 10 10 20 40 00 | 00 10 54 38 54 10 00 00 | 00 10 10 "
         "7C 10 10 00 00"},
    {44, "00 00 00 00 00 10 10 20 | 00 00 00 7C 00 00 00 00 | 00 00 00 00 00 10 10 00 | 04 04 08 "
         "08 10 10 20 20"},
    {48, "38 44 4C 54 64 44 38 00 | 10 30 10 10 10 10 10 00 | 38 44 04 08 10 20 7C 00 | 38 44 04 "
         "18 04 44 38 00"},
    {52, "18 18 28 28 7C 08 1C 00 | 7C 40 78 04 04 44 38 00 | 18 20 40 78 44 44 38 00 | 7C 44 04 "
         "08 08 10 10 00"},
    {56, "38 44 44 38 44 44 38 00 | 38 44 44 3C 04 08 30 00 | 00 10 10 00 00 10 10 00 | 00 10 10 "
         "00 00 10 10 20"},
    {60, "00 0C 30 C0 30 0C 00 00 | 00 00 7C 00 7C 00 00 00 | 00 C0 30 0C 30 C0 00 00 | 38 44 04 "
         "08 10 00 10 00"},
    {64, "38 44 5C 5C 58 40 38 00 | 10 28 44 44 7C 44 44 00 | 78 44 44 78 44 44 78 00 | 38 44 40 "
         "40 40 44 38 00"},
    {68, "70 48 44 44 44 48 70 00 | 7C 40 40 78 40 40 7C 00 | 7C 40 40 78 40 40 40 00 | 38 44 40 "
         "4C 44 44 3C 00"},
    {72, "44 44 44 7C 44 44 44 00 | 7C 10 10 10 10 10 7C 00 | 1C 04 04 04 44 44 38 00 | 44 48 50 "
         "60 50 48 44 00"},
    {76, "40 40 40 40 40 40 7C 00 | 44 6C 54 54 44 44 44 00 | 44 64 64 54 4C 4C 44 00 | 38 44 44 "
         "44 44 44 38 00"},
    {80, "78 44 44 78 40 40 40 00 | 38 44 44 44 44 44 38 0C | 78 44 44 78 50 48 44 00 | 38 44 40 "
         "38 04 44 38 00"},
    {84, "7C 10 10 10 10 10 10 00 | 44 44 44 44 44 44 38 00 | 44 44 44 28 28 10 10 00 | 44 44 44 "
         "54 54 6C 44 00"},
    {88, "44 44 28 10 28 44 44 00 | 44 44 28 10 10 10 10 00 | 7C 04 08 10 20 40 7C 00 | 1C 10 10 "
         "10 10 10 1C 00"},
    {92, "20 20 10 10 08 08 04 04 | 70 10 10 10 10 10 70 00 | 10 28 44 00 00 00 00 00 | 00 00 00 "
         "00 00 00 FC 00"},
    {96, "10 08 00 00 00 00 00 00 | 00 00 3C 44 44 4C 34 00 | 40 40 78 44 44 44 78 00 | 00 00 3C "
         "40 40 40 3C 00"},
    {100, "04 04 3C 44 44 44 3C 00 | 00 00 38 44 7C 40 38 00 | 1C 20 78 20 20 20 20 00 | 00 00 3C "
          "44 44 3C 04 38"},
    {104, "40 40 78 44 44 44 44 00 | 10 00 30 10 10 10 38 00 | 08 00 38 08 08 08 08 70 | 40 40 48 "
          "50 60 50 48 00"},
    {108, "30 10 10 10 10 10 38 00 | 00 00 68 54 54 54 44 00 | 00 00 58 64 44 44 44 00 | 00 00 38 "
          "44 44 44 38 00"},
    {112, "00 00 78 44 44 44 78 40 | 00 00 3C 44 44 44 3C 04 | 00 00 58 60 40 40 40 00 | 00 00 3C "
          "40 38 04 78 00"},
    {116, "10 10 7C 10 10 10 0C 00 | 00 00 44 44 44 4C 34 00 | 00 00 6C 28 28 10 10 00 | 00 00 44 "
          "54 54 54 28 00"},
    {120, "00 00 44 28 10 28 44 00 | 00 00 44 44 44 3C 04 38 | 00 00 7C 08 10 20 7C 00 | 04 08 08 "
          "10 08 08 04 00"},
    {124, "10 10 10 10 10 10 10 00 | 40 20 20 10 20 20 40 00 | 20 54 08 00 00 00 00 00 | 00 10 10 "
          "28 28 44 7C 00"},
};

// Row r of glyph c from the documented table.
uint8_t documentedrow(int32_t c, int32_t r) {
    const GlyphLine& line = documentedfont[c / 4];
    const char* p = line.rows;
    for (int32_t skip = (c % 4) * 8 + r; skip > 0; skip--) {
        while (*p == ' ' || *p == '|')
            p++;
        while (*p && *p != ' ')
            p++;
    }
    while (*p == ' ' || *p == '|')
        p++;
    return (uint8_t)strtol(p, nullptr, 16);
}

TEST(Font, TableMatchesItsDocumentationByteForByte) {
    // The first wrong byte ends the test, because a table shifted by one byte would otherwise
    // report a long run of failures.
    for (int32_t c = 0; c < 128; c++)
        for (int32_t r = 0; r < 8; r++)
            ASSERT_EQ(smallfont[c * 8 + r], documentedrow(c, r)) << "glyph " << c << " row " << r;
}

// Every glyph drawn on black: bits 6 to 1 of each documented row at columns x - 1 to x + 4,
// rows y + 1 to y + 8, and nothing else anywhere.
TEST_F(WindowedScreen, EveryGlyphRendersItsDocumentedBits) {
    // Starts at 1 because character 0 would end the string before anything was drawn; glyph 0 is
    // covered by the table comparison alone.
    for (int32_t c = 1; c < 128; c++) {
        // Wipes the glyph before it, or pixels that two neighbouring glyphs share would not count
        // as changed.
        fillrect(0, 0, 40, 40, 0, -2);
        auto before = copyof(framebuffer.backpixels);
        char text[2] = {(char)c, 0};
        rendertext(10, 20, text, 1);
        std::vector<Point> want;
        // Rows outside and columns inside give the order in which changedpixels lists its points,
        // so no sorting is needed. For 'A', row 0 is 0x10, which is 0x40 >> 2, giving the point
        // (11, 21).
        for (int32_t r = 0; r < 8; r++)
            for (int32_t k = 0; k < 6; k++)
                if (documentedrow(c, r) & (0x40 >> k)) want.push_back({9 + k, 21 + r});
        EXPECT_EQ(changedpixels(before, framebuffer.backpixels), want) << "glyph " << c;
    }
}

TEST_F(WindowedScreen, DrawtextOfAMarksItsCellAndSetsExactlyItsPixels) {
    auto before = copyof(framebuffer.screenpixels);
    drawtext(10, 20, "A", 7);
    std::vector<Point> want = {{11, 21}, {10, 22}, {12, 22}, {9, 23},  {13, 23}, {9, 24},
                               {13, 24}, {9, 25},  {10, 25}, {11, 25}, {12, 25}, {13, 25},
                               {9, 26},  {13, 26}, {9, 27},  {13, 27}};
    EXPECT_EQ(changedpixels(before, framebuffer.screenpixels), want);
    for (const Point& p : want)
        EXPECT_EQ(headlesspixel(p.x, p.y), 0xFFFFFF);
    const HeadlessCounts* c = headlesscounts();
    // The marked cell starts two columns left of x and is 6 * 1 + 2 = 8 wide, so it takes in
    // column 9, where the glyph's first drawn bit falls.
    EXPECT_EQ(c->presentx, 8);
    EXPECT_EQ(c->presenty, 20);
    EXPECT_EQ(c->presentwidth, 8);
    EXPECT_EQ(c->presentheight, 9);
}

TEST_F(WindowedScreen, TextEdgeCases) {
    struct Case {
        const char* text;
        int32_t pixels;    // pixels set
        int32_t markwidth; // width drawtext marks
    };
    // The marked width is six columns a character plus 2, whether or not anything is drawn: 2 for
    // the empty text, 14 for two characters. The 16 and 20 are the pixels of A and B.
    const Case cases[] = {
        {"", 0, 2},          {" ", 0, 8},
        {"  ", 0, 14},       {"_", 5, 8}, // six bits set in its row, five drawn
        {"\x80\xFF", 0, 14},              // no glyphs above 127, but they advance
        {"AB", 16 + 20, 14},
    };
    for (const Case& c : cases) {
        fillrect(0, 0, 100, 40, 0, -2);
        auto before = copyof(framebuffer.screenpixels);
        drawtext(10, 20, c.text, 1);
        EXPECT_EQ((int32_t)changedpixels(before, framebuffer.screenpixels).size(), c.pixels)
            << '"' << c.text << '"';
        EXPECT_EQ(headlesscounts()->presentx, 8);
        EXPECT_EQ(headlesscounts()->presentwidth, c.markwidth) << '"' << c.text << '"';
    }
}

TEST_F(WindowedScreen, UnderscoreIsAFivePixelBarOnRowSeven) {
    auto before = copyof(framebuffer.screenpixels);
    drawtext(10, 20, "_", 1);
    // The row byte is 0xFC at index 6, hence 20 + 1 + 6 = 27. Its top bit would be column 8 and is
    // not drawn, leaving columns 9 to 13.
    std::vector<Point> want = {{9, 27}, {10, 27}, {11, 27}, {12, 27}, {13, 27}};
    EXPECT_EQ(changedpixels(before, framebuffer.screenpixels), want);
}

TEST_F(WindowedScreen, SpaceAdvancesSixColumns) {
    drawtext(10, 20, " A", 1);
    EXPECT_EQ(headlesspixel(17, 21), 0xFFFFFF); // the A's apex, one cell on
    EXPECT_EQ(headlesspixel(11, 21), 0);
}

TEST_F(WindowedScreen, TheSecondColourWins) {
    drawtext(10, 20, "A", 10);
    drawtext(10, 20, "A", 12);
    EXPECT_EQ(headlesspixel(11, 21), rgbof(12));
    EXPECT_EQ(headlesspixel(9, 25), rgbof(12));
}

TEST_F(WindowedScreen, InsideABatchTextGoesToTheBackBufferAndMarksNothing) {
    startfullredraw();
    int32_t presents = headlesscounts()->presents;
    drawtext(10, 20, "A", 1);
    EXPECT_EQ(backat(11, 21), 0xFFFFFF);
    EXPECT_EQ(screenat(11, 21), 0);
    EXPECT_EQ(headlesscounts()->presents, presents);
    // A right edge of 0 means that no rectangle is pending, whereas putpixels in a batch does mark
    // one.
    EXPECT_EQ(framebuffer.dirty.right, 0) << "nothing marked";
    endfullredraw(-1);
}

TEST_F(WindowedScreen, LongTextsStopAtTheScreenEdge) {
    std::string text(100000, 'W');
    drawtext(0, 0, text.c_str(), 1);
    // The character at index 106 starts at x = 636; bit 0x04 of W's row 1 falls on column 636 - 1
    // + 4 = 639, the last one. The full text would need 600000 columns, far more than a 16-bit
    // position can hold.
    EXPECT_EQ(headlesspixel(639, 2), 0xFFFFFF);
    drawtext(636, 475, "WWW", 1); // partly off the right and bottom edges
    EXPECT_EQ(headlesspixel(635, 476), 0xFFFFFF);
}

} // namespace
