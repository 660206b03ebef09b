#include <string>

#include "screenfixture.h"

namespace {

// Each failing step ends the program with its own message and exit code 1.
TEST(DisplayDeath, EveryFailingStepHasItsMessage) {
    struct Case {
        HeadlessFailure op;
        int16_t flags;
        // Printed as eight hex digits and then as the low 16 bits in decimal: 0x80004005 ends in
        // 0x4005, which is 16389, and 0x12345678 ends in 0x5678, which is 22136. The first six
        // cases have messages without a code.
        int32_t code;
        // A regular expression matched against the output, so the parentheses meant literally are
        // escaped.
        const char* message;
    };
    const Case cases[] = {
        {failcreatewindow, 0, 1, "-- CreateWindowEx\\(\\): no display could be opened\n"},
        {failgetcanvas, 0, 1, "-- GetDC\\(\\)\n"},
        {failcreatememory, 0, 1, "-- CreateCompatibleDC\\(\\)\n"},
        {failcreatebitmap, 0, 1, "-- CreateDIBSection\\(\\)\n"},
        {failselectbitmap, 0, 1, "-- SelectObject\\(\\)\n"},
        {failgetcanvas, displayfullscreen, 1, "-- GetDC\\(\\)\n"},
        {failfullscreencreate, displayfullscreen, (int32_t)0x80004005,
         "-- DirectDrawCreate \\(No DirectX! returned error code 80004005=16389\n"},
        {failfullscreeninterface, displayfullscreen, 0x1F,
         "-- QueryInterface \\(No DirectX 3 or better!\\) returned error code 0000001F=31\n"},
        {failexclusive, displayfullscreen, (int32_t)0xFFFFFFFF,
         "-- SetCooperativeLevel returned error code FFFFFFFF=65535\n"},
        {failcreatesurface, displayfullscreen, 0x12345678,
         "-- CreateSurface returned error code 12345678=22136\n"},
        {failsurfacemasks, displayfullscreen, 2,
         "-- GetPixelFormat returned error code 00000002=2\n"},
    };
    for (const Case& c : cases) {
        // The failure is set after the reset and before the display opens, so it is in place when
        // opening reaches that step. The expected text starts with the heading and a row of
        // asterisks of whatever length.
        EXPECT_EXIT(
            {
                resetscreen();
                headlessfail(c.op, c.code);
                registerwindowclass();
                opendisplay(1, (int16_t)(displaycompact | c.flags));
            },
            ::testing::ExitedWithCode(1), std::string("Fatal Error\n\\*+\n") + c.message)
            << c.message;
    }
}

// The console lines come first, then the box: unowned before the window exists.
TEST(DisplayDeath, TheBoxIsOwnedByTheWindowOnceItExists) {
    struct Case {
        HeadlessFailure op;
        const char* output;
    };
    const Case cases[] = {
        {failcreatewindow, "-- CreateWindowEx\\(\\): no display could be opened\nmessage box \\(no "
                           "owner\\): Exiting due to error\n"},
        {failgetcanvas, "-- GetDC\\(\\)\nmessage box: Exiting due to error\n"},
    };
    // The canvas is asked for after the window is made, so failing there gives a box with an
    // owner, while failing at the window itself gives one without.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                resetscreen();
                headlessfail(c.op, 1);
                registerwindowclass();
                opendisplay(1, displaycompact);
            },
            ::testing::ExitedWithCode(1), c.output);
    }
}

TEST(DisplayDeath, NoModeAndZeroMasksAreFatal) {
    // The third and fourth values are both zero, which leaves no usable mode. The setup below sets
    // the fourth to 1, so opening gets as far as the colour masks and stops at the zero green one.
    HeadlessSetup nomode = {1024, 768, 0, 0, {0xFF0000, 0xFF00, 0xFF}};
    EXPECT_EXIT(opentestdisplay(displayfullscreen, &nomode), ::testing::ExitedWithCode(1),
                "-- Couldn't set 24-bit or 32-bit fullscreen mode\n");
    HeadlessSetup nogreen = {1024, 768, 0, 1, {0xFF0000, 0, 0xFF}};
    EXPECT_EXIT(opentestdisplay(displayfullscreen, &nogreen), ::testing::ExitedWithCode(1),
                "-- getddmask\\(\\) zero mask!\n");
}

// The display opens normally first and the failure is set afterwards, so it is closing that meets
// it.
TEST(DisplayDeath, ShutdownFailuresAreFatal) {
    EXPECT_EXIT(
        {
            opentestdisplay(displayfullscreen);
            headlessfail(failrestoremode, 7);
            closedisplay();
        },
        ::testing::ExitedWithCode(1), "-- RestoreDisplayMode returned error code 00000007=7\n");
    EXPECT_EXIT(
        {
            opentestdisplay(displayfullscreen);
            headlessfail(failnormal, 9);
            closedisplay();
        },
        ::testing::ExitedWithCode(1), "-- SetCooperativeLevel returned error code 00000009=9\n");
}

TEST(Display, ChannelMaskShifts) {
    struct Case {
        uint32_t mask;
        int16_t shift;
    };
    // The shift is the position of the lowest set bit: 0x7C00 covers bits 10 to 14 and gives 10. A
    // zero mask has no such bit and is fatal, as tested above.
    const Case cases[] = {{0xFF0000, 16}, {0xFF00, 8}, {0xFF, 0}, {0x80000000, 31}, {0x7C00, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(getddmask(c.mask), c.shift) << std::hex << c.mask;
}

// The pointer's block on the surface, as 0xRRGGBB of what is shown.
int32_t shownat(int32_t x, int32_t y) {
    return headlesspicturepixel(x, y);
}

// Goes through the window procedure, so the input state and the drawn pointer are updated as they
// are for a real message.
void movepointer(int16_t x, int16_t y) {
    windowproc(display.window, msgpointermove, 0, pointparam(x, y));
}

TEST_F(FullScreen, PointerAtTheCornerDrawsACutBlockAndHidingRestoresIt) {
    // Drawing coordinates start 20 columns into the surface, so 580 lands on 600. The width of 60
    // would reach 659 and is cut at the last column, 639.
    fillrect(580, 440, 60, 40, 6, -2); // buffer columns 600 to 639
    movepointer(630, 470);
    EXPECT_EQ(display.pointerdrawn, 1);
    // sprite rows 0..9, columns 0..9 land at 630..639, 470..479
    EXPECT_EQ(shownat(630, 470), rgbof(1));
    EXPECT_EQ(shownat(631, 471), rgbof(2));
    EXPECT_EQ(shownat(634, 471), rgbof(3));
    EXPECT_EQ(shownat(639, 470), rgbof(6)) << "transparent sprite value";
    EXPECT_EQ(shownat(639, 479), rgbof(2)) << "sprite row 9, column 9";
    // One column left of the pointer, so the fill must be untouched.
    EXPECT_EQ(shownat(629, 470), rgbof(6));
    hidepointer();
    EXPECT_EQ(display.pointerdrawn, 0);
    // The part of the sprite that fitted is 10 by 10, from 630 to 639 and 470 to 479, and the
    // whole of it must show the fill again.
    for (int32_t y = 470; y < 480; y++)
        for (int32_t x = 630; x < 640; x++)
            ASSERT_EQ(shownat(x, y), rgbof(6)) << x << "," << y;
    hidepointer(); // not drawn: nothing happens
    EXPECT_EQ(shownat(630, 470), rgbof(6));
}

TEST_F(FullScreen, PointerFollowsMovesAndPresentationsRedrawIt) {
    movepointer(300, 200);
    // The pointer position is kept twice: less the 20 columns of the margin, 300 - 20 = 280, and
    // raw as it arrived.
    EXPECT_EQ(input.pointerx, 280);
    EXPECT_EQ(input.rawpointerx, 300);
    EXPECT_EQ(shownat(300, 200), rgbof(1));
    movepointer(400, 300);
    EXPECT_EQ(shownat(300, 200), 0) << "the old place is restored";
    // The fill covers surface columns 390 to 429, so it passes under the pointer at 400. Column
    // 415 shows the fill's own colour.
    fillrect(370, 290, 40, 40, 10, -2); // under the pointer
    EXPECT_EQ(shownat(400, 300), rgbof(1)) << "the pointer is drawn again after presenting";
    EXPECT_EQ(shownat(401, 301), rgbof(2));
    EXPECT_EQ(shownat(415, 300), rgbof(10));
    movepointer(-5, -5); // partly off the surface
    EXPECT_EQ(shownat(0, 0), rgbof(2)) << "sprite row 5, column 5";
    // The pointer counts as drawn even where no part of it falls on the surface.
    movepointer(32000, 32000);
    EXPECT_EQ(display.pointerdrawn, 1);
}

TEST_F(FullScreen, SystemPointerIsHiddenAndTheWindowCoversTheDisplay) {
    EXPECT_EQ(windowproc(display.window, msgsetcursor, 0, 0), 1);
    EXPECT_EQ(headlesssystempointer(), 0);
}

TEST_F(WindowedScreen, WindowKeepsTheSystemPointer) {
    windowproc(display.window, msgsetcursor, 0, 0);
    EXPECT_EQ(headlesssystempointer(), 1);
}

TEST_F(WindowedScreen, PaintPresentsTheWholeScreen) {
    fillrect(0, 0, 10, 10, 1, -2);
    // Writes the first byte of the last pixel, at (479 * 640 + 639) * 3 = 921597, without
    // presenting. The window still shows 0 there until the paint message copies the screen, and
    // then 200.
    framebuffer.screenpixels[(479 * 640 + 639) * 3] = 200; // changed behind presentation
    EXPECT_EQ(headlesspixel(639, 479), 0);
    EXPECT_EQ(windowproc(display.window, msgpaint, 0, 0), 0);
    EXPECT_EQ(headlesspixel(639, 479), 200);
    const HeadlessCounts* c = headlesscounts();
    // The last presentation must be the full 640 by 480, not the 10 by 10 rectangle filled before
    // it.
    EXPECT_EQ(c->presentwidth, 640);
    EXPECT_EQ(c->presentheight, 480);
}

// A full screen that was covered comes back at once, whether the program is active or not.
TEST_F(FullScreen, ACoveredFullScreenIsRepaintedActiveOrNot) {
    for (int16_t active : {0, 1}) {
        input.appactive = active;
        // The counters keep running across both rounds, so each round compares against values
        // taken just before its message. Unlocks may rise by more than one, uploads by exactly
        // one.
        int32_t unlocks = headlesscounts()->unlocks;
        int32_t uploads = headlesscounts()->uploads;
        windowproc(display.window, msgpaint, 0, 0);
        EXPECT_GT(headlesscounts()->unlocks, unlocks) << active;
        EXPECT_EQ(headlesscounts()->uploads, uploads + 1) << active << ": one upload";
    }
}

TEST_F(WindowedScreen, TheWindowHasNoLargestSize) {
    // Starts at zero, so a size filled in by the window procedure would show.
    MinMaxInfo limits = {0, 0};
    windowproc(display.window, msggetminmax, 0, (MessageParam)&limits);
    EXPECT_EQ(limits.maxtrackwidth, 0);
    EXPECT_EQ(limits.maxtrackheight, 0);
}

} // namespace
