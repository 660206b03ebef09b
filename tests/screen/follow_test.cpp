// The framebuffer that follows the window: its size from the client area and the scale, the
// bounds it keeps whatever the window does, and the scale keys of the window layer.
#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/scancodes.h"
#include "tests/screen/headlessdisplay.h"

namespace {

// The viewer's display: a window opened at a scale, whose screen follows it.
void openfollowing(int16_t scale, int32_t desktopwidth, int32_t desktopheight) {
    HeadlessSetup setup = desktopof(desktopwidth, desktopheight);
    resetscreen(&setup);
    registerwindowclass();
    display.scale = scale;
    opendisplay(1, displaycompact);
}

void expectsize(int32_t width, int32_t height) {
    EXPECT_EQ(framebuffer.screenwidth, width);
    EXPECT_EQ(framebuffer.screenheight, height);
    EXPECT_EQ(framebuffer.pitch, (width + 3) & ~3);
}

TEST(Follow, TheScreenIsTheClientAreaOverTheScaleWithinItsBounds) {
    openfollowing(2, 1920, 1080);
    ASSERT_EQ(displayfollows(), 1);
    EXPECT_EQ(followwindow(), 0) << "1280 x 960 at scale 2 is the start screen";
    struct Case {
        int32_t width, height; // the client area asked for
        int16_t changed;
        int32_t scale, screenwidth, screenheight;
    } cases[] = {
        {1901, 1041, 1, 2, 950, 520},  // a maximised window keeps scale 2
        {1000, 700, 1, 1, 1000, 700},  // scale 2 does not fit 640 x 480: lowered to 1
        {1001, 701, 1, 1, 1001, 701},  // odd widths keep a pitch of whole words
        {1001, 701, 0, 1, 1001, 701},  // the same again changes nothing
        {1, 1, 1, 1, 640, 480},        // never below the start screen
        {30000, 600, 1, 1, 8192, 600}, // the client is cut to 8192 first
        {2600, 1900, 1, 2, 1300, 950},
    };
    for (const Case& c : cases) {
        headlessresize(c.width, c.height);
        EXPECT_EQ(followwindow(), c.changed) << c.width << "x" << c.height;
        EXPECT_EQ(platformscale(), c.scale) << c.width << "x" << c.height;
        expectsize(c.screenwidth, c.screenheight);
    }
    // The new buffers are black and as large as the screen: the last pixel is there.
    putpixel(framebuffer.backpixels, (int16_t)(framebuffer.screenwidth - 1),
             (int16_t)(framebuffer.screenheight - 1), 1);
    EXPECT_EQ(pixeladdress(framebuffer.backpixels, 1299, 949)[0], 255);
    closetestdisplay();
}

TEST(Follow, ADesktopTooShortKeepsItsStartHeightAndFullScreenFollowsOnceAWindow) {
    openfollowing(1, 1024, 500); // 500 - 64 = 436 rows
    expectsize(640, 436);
    headlessresize(800, 300);
    EXPECT_EQ(followwindow(), 1);
    expectsize(800, 436);
    closetestdisplay();
    HeadlessSetup setup = desktopof(1920, 1080);
    resetscreen(&setup);
    registerwindowclass();
    display.scale = 1;
    opendisplay(1, displaycompact | displayfullscreen);
    headlessresize(1900, 1000);
    EXPECT_EQ(followwindow(), 0) << "the exclusive full screen keeps its layout";
    expectsize(640, 480);
    EXPECT_EQ(framebuffer.xorigin, 20);
    // F11 gives a window: from then on the screen is the window's, without the origin.
    platformtogglefullscreen();
    EXPECT_EQ(followwindow(), 1);
    EXPECT_EQ(framebuffer.fullscreen, 0);
    EXPECT_EQ(framebuffer.xorigin, 0);
    EXPECT_EQ(display.surface, nullptr);
    platformtogglefullscreen();
    EXPECT_EQ(followwindow(), 1);
    expectsize(1920 / platformscale(), 1080 / platformscale());
    closetestdisplay();
    // A display opened without a scale shows its picture at the largest that fits, as tests
    // of the presentation have it.
    opentestdisplay(0, &setup);
    EXPECT_EQ(displayfollows(), 0);
    closetestdisplay();
}

// Ctrl with the scale keys and the wheel steps the scale from 1 to 8, the window keeping its
// size; the program is told with a size message.
TEST(Follow, TheScaleKeysStepTheScaleWithinWhatTheWindowHolds) {
    openfollowing(1, 3840, 2160);
    headlessresize(2600, 1940); // holds 640 x 480 at scale 4 at most
    followwindow();
    const auto press = [](uint8_t scan, bool ctrl) {
        if (ctrl) headlesspost(msgkeydown, 0, keyparam(scanctrl));
        headlesspost(msgkeydown, 0, keyparam(scan));
        headlesspost(msgkeyup, 0, keyparam(scan));
        if (ctrl) headlesspost(msgkeyup, 0, keyparam(scanctrl));
        uint8_t ch = 0;
        int16_t got = 0, sized = 0;
        for (int32_t i = 0; i < 8; ++i) {
            got = peekkey(&ch);
            if (got == -1 && input.event == msgsize) sized = 1;
        }
        return sized;
    };
    struct Case {
        uint8_t scan;
        bool ctrl;
        int16_t sized;
        int32_t scale;
    } cases[] = {
        {scanequals, true, 1, 2},  {scankeypadplus, true, 1, 3},
        {scanequals, true, 1, 4},  {scanequals, true, 0, 4}, // scale 5 would not hold 640 x 480
        {scanminus, true, 1, 3},   {scankeypadminus, true, 1, 2},
        {scanminus, true, 1, 1},   {scanminus, true, 0, 1}, // never below 1
        {scanequals, false, 0, 1},                          // without Ctrl it is the program's key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(c.scan, c.ctrl), c.sized) << (int)c.scan;
        EXPECT_EQ(platformscale(), c.scale) << (int)c.scan;
        followwindow();
        expectsize(2600 / c.scale, 1940 / c.scale);
    }
    // The wheel with Ctrl: a notch up, a scale up.
    headlesspost(msgkeydown, 0, keyparam(scanctrl));
    headlessclient(msgwheel, 1, 10, 10);
    headlesspost(msgkeyup, 0, keyparam(scanctrl));
    uint8_t ch;
    for (int32_t i = 0; i < 6; ++i)
        peekkey(&ch);
    EXPECT_EQ(platformscale(), 2);
    // Asked scales beyond 1 to 8 are cut.
    platformsetscale(9, 640, 480);
    EXPECT_EQ(platformwantedscale(), 8);
    EXPECT_EQ(platformscale(), 4) << "lowered to what holds 640 x 480";
    platformsetscale(-3, 640, 480);
    EXPECT_EQ(platformwantedscale(), 0);
    closetestdisplay();
}

} // namespace
