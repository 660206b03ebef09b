/*
 * Pins down how colours become bytes, where a pixel lies in a buffer, and what size the screen
 * takes on a given desktop. The colour and layout tests call putpixel on a buffer directly and
 * read the bytes back, so no presenting is involved. The geometry tests open and close a display
 * of their own, since they vary the desktop or check what closing leaves behind.
 */
#include <climits>

#include "screenfixture.h"

namespace {

TEST_F(WindowedScreen, PaletteIndicesGiveTheirColoursBlueFirst) {
    struct Case {
        int32_t index;
        int32_t rgb;
    };
    const Case cases[] = {
        {0, 0x000000},  {1, 0xFFFFFF},   {2, 0x888888},   {3, 0x555555},   {4, 0x7700FF},
        {5, 0x000066},  {6, 0xBB0000},   {7, 0xFFFFFF},   {8, 0x00FF00},   {9, 0x643200},
        {10, 0xFF0000}, {11, 0x444444},  {12, 0x0000FF},  {13, 0xFF0000},  {14, 0x0000FF},
        {15, 0x000000}, {140, 0x000000}, {141, 0x000033}, {255, 0x000000},
    };
    for (const Case& c : cases) {
        putpixel(framebuffer.backpixels, 5, 5, 1); // something other than black first
        putpixel(framebuffer.backpixels, 5, 5, c.index);
        // Rows are 640 pixels of 3 bytes, so (5, 5) starts at byte (5 * 640 + 5) * 3 = 9615.
        const uint8_t* p = framebuffer.backpixels + (5 * 640 + 5) * 3;
        EXPECT_EQ(p[0], c.rgb & 0xFF) << "blue of index " << c.index;
        EXPECT_EQ(p[1], (c.rgb >> 8) & 0xFF) << "green of index " << c.index;
        EXPECT_EQ(p[2], (c.rgb >> 16) & 0xFF) << "red of index " << c.index;
    }
}

TEST_F(WindowedScreen, DirectColoursAreNegatedRgb) {
    struct Case {
        int32_t colour;
        int32_t rgb;
    };
    // Zero is its own negative and therefore also palette index 0, black either way. INT_MIN has
    // no positive counterpart in 32 bits; its low 24 bits are zero, so black is expected.
    const Case cases[] = {
        {-0, 0x000000},        {-0x123456, 0x123456}, {-0xFFFFFF, 0xFFFFFF},
        {-0x0000FF, 0x0000FF}, {-0x010000, 0x010000}, {INT_MIN, 0x000000},
    };
    for (const Case& c : cases) {
        putpixel(framebuffer.screenpixels, 7, 3, 1);
        putpixel(framebuffer.screenpixels, 7, 3, c.colour);
        EXPECT_EQ(screenat(7, 3), c.rgb) << "colour " << c.colour;
    }
}

TEST_F(WindowedScreen, BufferLayoutIsTopDownRowsOfPitchPixels) {
    EXPECT_EQ(framebuffer.pitch, 640);
    EXPECT_EQ(framebuffer.pixelbytes, 3);
    EXPECT_EQ(buffersize(), 921600u);
    EXPECT_EQ(pixeladdress(framebuffer.backpixels, 639, 479) - framebuffer.backpixels, 921597);
    putpixel(framebuffer.backpixels, 639, 479, 10);
    EXPECT_EQ(framebuffer.backpixels[921599], 255); // red is the last byte of the last pixel
}

TEST_F(WindowedScreen, PutpixelOffTheBufferWritesNothing) {
    auto before = copyof(framebuffer.backpixels);
    // Without a check on x, (640, 0) would land on the first pixel of row 1, inside the buffer and
    // hence visible in the comparison.
    const int16_t places[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {32767, 32767}, {-32768, 5}};
    for (const auto& p : places)
        putpixel(framebuffer.backpixels, p[0], p[1], 1);
    putpixel(nullptr, 1, 1, 1);
    EXPECT_TRUE(changedpixels(before, framebuffer.backpixels).empty());
}

TEST(Geometry, WindowHeightFollowsTheDesktopAndFullScreenIsCentred) {
    struct Case {
        int32_t desktopheight;
        int16_t flags;
        int16_t height;
        int16_t xorigin;
    };
    // Windowed height is the desktop's less 64, held between 120 and 480: 543 gives 479, and 100
    // gives 36, raised to 120.
    const Case cases[] = {
        {768, 0, 480, 0}, {600, 0, 480, 0}, // 600 - 64 = 536 is not below 480
        {544, 0, 480, 0}, {543, 0, 479, 0},
        {480, 0, 416, 0}, {480, displayfullscreen, 480, 20}, // full screen sets its own mode
        {100, 0, 120, 0}, // a tiny desktop still gets a usable screen
        {0, 0, 120, 0},
    };
    for (const Case& c : cases) {
        HeadlessSetup setup = desktopof(1024, c.desktopheight);
        opentestdisplay(c.flags, &setup);
        EXPECT_EQ(framebuffer.screenwidth, 640);
        EXPECT_EQ(framebuffer.screenheight, c.height) << "desktop height " << c.desktopheight;
        EXPECT_EQ(framebuffer.xorigin, c.xorigin);
        EXPECT_EQ(framebuffer.displayready, 1);
        EXPECT_EQ(charwidth, 6);
        EXPECT_EQ(charheight, 9);
        EXPECT_EQ(lineheight, 11);
        if (!c.flags) {
            int32_t w, h, mw, mh;
            headlesswindowsize(&w, &h);
            headlessmaxsize(&mw, &mh);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(mw, 0) << "no largest size: the window may grow as well as shrink";
            EXPECT_EQ(mh, 0);
        }
        closetestdisplay();
    }
}

TEST(Geometry, BothBuffersStartBlackAndTheWindowIsTitled) {
    opentestdisplay(0);
    std::vector<uint8_t> zero(buffersize(), 0);
    EXPECT_EQ(memcmp(framebuffer.backpixels, zero.data(), zero.size()), 0);
    EXPECT_EQ(memcmp(framebuffer.screenpixels, zero.data(), zero.size()), 0);
    EXPECT_STREQ(headlesswindowtitle(), "PIXSCOPE 0.32");
    EXPECT_EQ(headlesspixel(639, 479), 0);
    closetestdisplay();
    EXPECT_EQ(framebuffer.displayready, 0);
    // closetestdisplay takes a non-null backpixels as the sign of an open display, so closing must
    // clear the pointer or the next reset would close it twice.
    EXPECT_EQ(framebuffer.backpixels, nullptr);
    EXPECT_EQ(framebuffer.screenpixels, nullptr);
}

} // namespace
