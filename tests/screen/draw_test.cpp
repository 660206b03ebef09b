/*
 * Draws shapes, fills and pixel blocks at fixed coordinates and checks the result in up to three
 * places: the back buffer, the screen buffer and what the headless display shows. Which of them
 * changes depends on the fill mode and on whether a batch is open between startfullredraw and
 * endfullredraw, so several tests look at pixels both inside a batch and after it closes. In the
 * full-screen layout the same coordinates land twenty columns further right, and clipping is
 * checked with that shift too.
 */
#include <algorithm>
#include <set>

#include "screenfixture.h"

namespace {

std::vector<Point> sorted(std::vector<Point> points) {
    std::sort(points.begin(), points.end());
    return points;
}

TEST_F(WindowedScreen, LinesFollowTheStepRuleInBothDirections) {
    struct Case {
        int16_t x1, y1, x2, y2;
        std::vector<Point> pixels;
    };
    // The middle pixel of a tie stays in the row or column the line starts from. From (0, 0) to
    // (4, 1) column 2 is in row 0; from (4, 1) back to (0, 0) it is in row 1.
    const Case cases[] = {
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {4, 1, 0, 0, {{1, 0}, {0, 0}, {4, 1}, {3, 1}, {2, 1}}}, // not the same set reversed
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
        {7, 7, 7, 7, {{7, 7}}},
        {3, 2, 0, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        // A new display for each case makes both buffers black again, which is why one snapshot of
        // the back buffer serves as the baseline for the screen buffer as well.
        opentestdisplay(0);
        auto back = copyof(framebuffer.backpixels);
        drawline(c.x1, c.y1, c.x2, c.y2, 10);
        EXPECT_EQ(sorted(changedpixels(back, framebuffer.backpixels)), sorted(c.pixels))
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
        EXPECT_EQ(sorted(changedpixels(back, framebuffer.screenpixels)), sorted(c.pixels));
        int16_t left = std::min(c.x1, c.x2), top = std::min(c.y1, c.y2);
        // End points are part of the line, hence the + 1: (0, 0) to (4, 1) presents 5 by 2 pixels,
        // and a single point presents 1 by 1.
        Rect box = {left, top, abs(c.x2 - c.x1) + 1, abs(c.y2 - c.y1) + 1};
        EXPECT_EQ(presented(), box);
        EXPECT_EQ(headlesspixel(c.pixels[0].x, c.pixels[0].y), 0xFF0000);
    }
}

TEST_F(WindowedScreen, RaisedBoxCornersFaceAndOnePresentation) {
    int32_t before = headlesscounts()->presents;
    raisedbox(10, 10, 20, 15, 2);
    EXPECT_EQ(headlesscounts()->presents, before + 1) << "the parts present nothing of their own";
    EXPECT_EQ(presented(), (Rect{10, 10, 11, 6}));
    EXPECT_EQ(headlesspixel(10, 10), rgbof(1));
    // The shared corners have an owner: bottom left goes with the light left edge, top right with
    // the dark right edge.
    EXPECT_EQ(headlesspixel(10, 15), rgbof(1));
    EXPECT_EQ(headlesspixel(20, 10), rgbof(3));
    EXPECT_EQ(headlesspixel(20, 15), rgbof(3));
    for (int32_t y = 11; y <= 14; y++)
        for (int32_t x = 11; x <= 19; x++)
            ASSERT_EQ(headlesspixel(x, y), rgbof(2)) << x << "," << y;
    EXPECT_EQ(headlesspixel(15, 10), rgbof(1)); // top edge
    EXPECT_EQ(headlesspixel(15, 15), rgbof(3)); // bottom edge
    EXPECT_EQ(headlesspixel(21, 12), 0);
    EXPECT_EQ(framebuffer.boxdepth, 0);
}

TEST_F(WindowedScreen, SunkenBoxSwapsTheEdges) {
    sunkenbox(10, 10, 20, 15, 9);
    EXPECT_EQ(headlesspixel(10, 10), rgbof(3));
    EXPECT_EQ(headlesspixel(10, 15), rgbof(3));
    EXPECT_EQ(headlesspixel(20, 10), rgbof(1));
    EXPECT_EQ(headlesspixel(20, 15), rgbof(1));
    EXPECT_EQ(headlesspixel(15, 12), rgbof(9));
}

TEST_F(WindowedScreen, PatternBoxChecksTheInteriorInsideAFrameOfFace) {
    patternbox(0, 0, 8, 6, 2);
    // Black falls where x + y is even, within columns 2 to 6 and rows 2 to 4. The ring at columns
    // 1 and 7 and rows 1 and 5 keeps the face colour.
    std::set<std::pair<int, int>> black = {{2, 2}, {4, 2}, {6, 2}, {3, 3},
                                           {5, 3}, {2, 4}, {4, 4}, {6, 4}};
    for (int32_t y = 1; y <= 5; y++)
        for (int32_t x = 1; x <= 7; x++) {
            int32_t want = black.count({x, y}) ? 0 : rgbof(2);
            EXPECT_EQ(headlesspixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(presented(), (Rect{0, 0, 9, 7}));
}

TEST_F(WindowedScreen, EmptyFillsChangeNothing) {
    auto screen = copyof(framebuffer.screenpixels);
    // A negative size counts as empty, just like zero; it must not be taken as a rectangle
    // reaching left or up.
    const int16_t sizes[][2] = {{0, 5}, {5, 0}, {0, 0}, {-3, 5}, {5, -3}};
    for (const auto& s : sizes)
        fillrect(10, 10, s[0], s[1], 1, -2);
    EXPECT_TRUE(changedpixels(screen, framebuffer.screenpixels).empty());
}

TEST_F(WindowedScreen, FillModeMinusOneLeavesTheBackBlackOutsideABatch) {
    // Outside a batch mode -1 paints the screen and leaves black behind it, while mode -2 leaves
    // the colour in the back buffer too.
    fillrect(10, 10, 4, 3, 6, -1);
    EXPECT_EQ(screenat(11, 11), rgbof(6));
    EXPECT_EQ(backat(11, 11), 0);
    EXPECT_EQ(headlesspixel(13, 12), rgbof(6));
    fillrect(20, 10, 4, 3, 6, -2);
    EXPECT_EQ(backat(21, 11), rgbof(6));
    startfullredraw();
    fillrect(30, 10, 4, 3, 6, -1);
    EXPECT_EQ(backat(31, 11), rgbof(6)) << "inside a batch the back buffer gets the colour";
    EXPECT_EQ(screenat(31, 11), 0);
    // With 1 the whole back buffer is copied out, so the batch's fill appears and the first fill,
    // which had black behind it, vanishes. With -1, as in the putpixels test, just the marked
    // rectangle is presented.
    endfullredraw(1);
    EXPECT_EQ(headlesspixel(31, 11), rgbof(6));
    EXPECT_EQ(headlesspixel(11, 11), 0) << "the full copy shows black where mode -1 filled";
}

TEST_F(WindowedScreen, DirectColourFill) {
    fillrect(0, 0, 2, 2, -0x102030, -2);
    EXPECT_EQ(headlesspixel(1, 1), 0x102030);
    EXPECT_EQ(backat(0, 0), 0x102030);
}

TEST_F(WindowedScreen, RecolourMatchesOnTheBackBuffer) {
    fillrect(0, 0, 3, 1, 1, -2);
    fillrect(0, 1, 3, 1, 2, -2);
    fillrect(0, 2, 3, 1, 3, -2);
    fillrect(0, 3, 3, 1, 2, -1); // shows colour 2, holds black behind
    recolour(0, 0, 3, 4, 2, 4);
    EXPECT_EQ(headlesspixel(1, 0), rgbof(1));
    EXPECT_EQ(headlesspixel(1, 1), rgbof(4));
    EXPECT_EQ(backat(1, 1), rgbof(4));
    EXPECT_EQ(headlesspixel(1, 2), rgbof(3));
    // The display shows colour 2 here, but the back buffer holds black, so there was no match and
    // the pixel stays.
    EXPECT_EQ(headlesspixel(1, 3), rgbof(2));
    EXPECT_EQ(backat(1, 3), 0);
    startfullredraw();
    recolour(0, 0, 3, 4, 4, 2);
    EXPECT_EQ(backat(1, 1), rgbof(2));
    EXPECT_EQ(screenat(1, 1), rgbof(4)) << "a batch recolours the back buffer only";
    endfullredraw(1);
}

TEST_F(WindowedScreen, PutpixelsWritesBothBuffersEvenInABatchAndGetpixelsReadsTheScreen) {
    std::vector<uint8_t> block(3 * 2 * 3);
    // The 18 values run from 1 to 222 without wrapping, so no two bytes are equal and a swapped
    // row, column or colour channel would show up in the comparison.
    for (size_t i = 0; i < block.size(); i++)
        block[i] = (uint8_t)(i * 13 + 1);
    startfullredraw();
    putpixels(100, 50, 3, 2, block.data());
    EXPECT_EQ(bufferat(framebuffer.screenpixels, 102, 51),
              bufferat(framebuffer.backpixels, 102, 51));
    EXPECT_EQ(headlesspixel(100, 50), 0) << "on the display only after the batch";
    endfullredraw(-1);
    EXPECT_EQ(presented(), (Rect{100, 50, 3, 2}));
    std::vector<uint8_t> out(block.size());
    getpixels(100, 50, 3, 2, out.data());
    EXPECT_EQ(out, block);
    fillrect(100, 50, 1, 1, 1, -1); // screen white, back black
    getpixels(100, 50, 1, 1, out.data());
    EXPECT_EQ(out[0], 255) << "getpixels reads the screen buffer";
}

TEST_F(WindowedScreen, GetpixelsOffTheScreenReadsBlack) {
    fillrect(0, 0, 2, 2, 1, -2);
    std::vector<uint8_t> out(4 * 4 * 3, 0xAA);
    getpixels(-2, -2, 4, 4, out.data());
    for (int32_t y = 0; y < 4; y++)
        for (int32_t x = 0; x < 4; x++) {
            // Block position (2, 2) is screen position (0, 0), where the white 2 by 2 fill begins;
            // everything left of or above it is off the screen.
            uint8_t want = (x >= 2 && y >= 2) ? 255 : 0;
            EXPECT_EQ(out[(y * 4 + x) * 3], want) << x << "," << y;
        }
}

TEST_F(FullScreen, PrimitivesAddTheOriginOfTwenty) {
    plot(0, 0, 10);
    EXPECT_EQ(backat(20, 0), rgbof(10));
    EXPECT_EQ(backat(0, 0), 0);
    fillrect(0, 10, 1, 1, 12, -2);
    EXPECT_EQ(screenat(20, 10), rgbof(12));
}

// Every primitive with rectangles across and beyond every edge: only screen pixels change, in
// both display modes. (The sanitizer build turns any stray write into a failure.)
TEST(Clipping, PrimitivesNeverWriteOffTheScreen) {
    for (int16_t flags : {(int16_t)0, displayfullscreen}) {
        opentestdisplay(flags);
        std::vector<uint8_t> block(64 * 64 * 3, 0x7F);
        std::vector<uint8_t> out(64 * 64 * 3);
        // Each rectangle is 64 pixels wide and high. At (610, 450) it covers columns 610 to 673
        // and rows 450 to 513, crossing two edges. The pairs near the 16-bit limits lie wholly
        // outside, and x + 63 still fits, as 32000 + 63 = 32063.
        const int16_t edges[][2] = {{-40, -40},       {610, 450},     {-40, 450}, {610, -40},
                                    {-32768, -32768}, {32000, 32000}, {600, 100}, {-25, 100}};
        for (const auto& e : edges) {
            int16_t x = e[0], y = e[1];
            plot(x, y, 1);
            drawline(x, y, (int16_t)(x + 63), (int16_t)(y + 40), 1);
            fillrect(x, y, 64, 64, 2, -2);
            fillrect(x, y, 64, 64, 2, -1);
            raisedbox(x, y, (int16_t)(x + 63), (int16_t)(y + 63), 3);
            sunkenbox(x, y, (int16_t)(x + 63), (int16_t)(y + 63), 3);
            patternbox(x, y, (int16_t)(x + 63), (int16_t)(y + 63), 3);
            recolour(x, y, 64, 64, 3, 4);
            putpixels(x, y, 64, 64, block.data());
            getpixels(x, y, 64, 64, out.data());
            drawtext(x, y, "WXYZ_|", 1);
        }
        patternbox(-32768, -32768, 32767, 32767, 2); // visits only the screen's rows
        // The ends are 65535 apart, which a signed 16-bit difference can't hold.
        drawline(-32768, -32768, 32767, 32767, 1);
        EXPECT_EQ(framebuffer.boxdepth, 0);
        EXPECT_EQ(framebuffer.bufferedraw, 0);
        closetestdisplay();
    }
}

TEST_F(FullScreen, ClippingHonoursTheOrigin) {
    auto before = copyof(framebuffer.backpixels);
    fillrect(-30, 0, 20, 1, 1, -2); // buffer columns -10 to 9
    auto changed = changedpixels(before, framebuffer.backpixels);
    ASSERT_EQ(changed.size(), 10u);
    EXPECT_EQ(changed.front(), (Point{0, 0}));
    EXPECT_EQ(changed.back(), (Point{9, 0}));
    fillrect(615, 5, 10, 1, 1, -2); // buffer columns 635 to 644
    // The snapshot still dates from before the first fill, so the count is the 10 earlier pixels
    // plus the 5 in columns 635 to 639.
    changed = changedpixels(before, framebuffer.backpixels);
    EXPECT_EQ(changed.size(), 15u);
    EXPECT_EQ(changed.back(), (Point{639, 5}));
}

} // namespace
