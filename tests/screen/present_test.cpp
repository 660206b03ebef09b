/*
 * Draws into the framebuffer and checks what reaches the headless back-end: which rectangle is
 * presented, how often, and in which colours. Drawing and `markdirty` widen `framebuffer.dirty`,
 * `updatescreen` presents that rectangle and empties it, and a batch between `startfullredraw` and
 * `endfullredraw` holds the copying back. `screenat` reads the screen buffer, `headlesspixel` the
 * client area and `headlesspicturepixel` the picture before scaling, so a test can tell at which
 * stage a pixel has arrived. Later tests cover the full-screen surface layouts, the whole-number
 * scale with its centred picture, and the switch between window and full screen.
 */
#include "screenfixture.h"

namespace {

// The empty rectangle is inside out: on a 640 x 480 screen its left and top are 640 and 480, its
// right and bottom 0. Merging by smallest and largest edge then needs no special case for the
// first mark.
void expectempty() {
    EXPECT_EQ(framebuffer.dirty.left, framebuffer.screenwidth);
    EXPECT_EQ(framebuffer.dirty.top, framebuffer.screenheight);
    EXPECT_EQ(framebuffer.dirty.right, 0);
    EXPECT_EQ(framebuffer.dirty.bottom, 0);
}

TEST_F(WindowedScreen, MarksMergeIntoOneClampedRectangle) {
    struct Case {
        std::vector<Rect> marks;
        Rect shown;
    };
    // In the first case the marks span columns 10 to 101 and rows 10 to 51, with the ends
    // exclusive, hence 91 x 41. In the last both marks lie off the screen, but the rectangle
    // around them covers it; the second one's edge, 32767 + 1 = 32768, is more than a signed
    // 16-bit value holds.
    const Case cases[] = {
        {{{10, 10, 5, 5}, {100, 50, 1, 1}}, {10, 10, 91, 41}},
        {{{-5, -5, 20, 20}}, {0, 0, 15, 15}},
        {{{600, 470, 100, 100}}, {600, 470, 40, 10}},
        {{{-32768, -32768, 32767, 32767}, {32767, 32767, 1, 1}}, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        for (const Rect& m : c.marks)
            markdirty(m.x, m.y, m.width, m.height);
        updatescreen();
        EXPECT_EQ(presented(), c.shown);
        // The cases share one display, so a rectangle that was not emptied would also leak into
        // the next case.
        expectempty();
    }
}

TEST_F(WindowedScreen, AZeroWidthMarkPresentsNothingButEmptiesTheRectangle) {
    int32_t presents = headlesscounts()->presents;
    // The mark has five rows but no columns, so there is no area to present.
    markdirty(10, 10, 0, 5);
    updatescreen();
    EXPECT_EQ(headlesscounts()->presents, presents);
    expectempty();
    updatescreen(); // the empty state stays empty
    EXPECT_EQ(headlesscounts()->presents, presents);
    expectempty();
}

TEST_F(WindowedScreen, OnlyTheOutermostBatchCopiesAndPresents) {
    fillrect(0, 0, 10, 10, 1, -2); // the screen shows white
    // Two nested batches: the counter goes to 2, and drawing now stays in the back buffer.
    startfullredraw();
    startfullredraw();
    fillrect(0, 0, 10, 10, 10, -2);
    int32_t presents = headlesscounts()->presents;
    endfullredraw(1);
    EXPECT_EQ(framebuffer.bufferedraw, 1);
    EXPECT_EQ(headlesscounts()->presents, presents);
    EXPECT_EQ(screenat(5, 5), rgbof(1)) << "nothing copied yet";
    // Closing the outer batch with 1 presents the whole screen, although the drawing covered just
    // 10 x 10 pixels.
    endfullredraw(1);
    EXPECT_EQ(screenat(5, 5), rgbof(10));
    EXPECT_EQ(presented(), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(headlesspixel(5, 5), rgbof(10));
}

TEST_F(WindowedScreen, ABatchClosedWithMinusOnePresentsOnlyWhatWasMarked) {
    startfullredraw();
    fillrect(0, 300, 50, 10, 1, -2); // not marked inside a batch
    raisedbox(0, 0, 20, 20, 2);      // boxes mark in a batch too
    EXPECT_EQ(headlesspixel(5, 305), 0);
    // Closing with -1 still copies the back buffer to the screen buffer, but presents the marked
    // rectangle alone. The box of 20 x 20 marks one column and one row more, hence 21 x 21.
    endfullredraw(-1);
    EXPECT_EQ(presented(), (Rect{0, 0, 21, 21}));
    EXPECT_EQ(screenat(5, 305), rgbof(1)) << "copied into the screen buffer";
    EXPECT_EQ(headlesspixel(5, 305), 0) << "but not presented";
    EXPECT_EQ(headlesspixel(10, 10), rgbof(2));
    // The fill is already in the screen buffer, so marking a pixel is enough to bring it out
    // without drawing again.
    markdirty(0, 300, 1, 1);
    updatescreen();
    EXPECT_EQ(headlesspixel(0, 300), rgbof(1));
}

TEST_F(WindowedScreen, ABoxInProgressHoldsEveryRequest) {
    // Set by hand to put the framebuffer in the state of a box being drawn; while it is not 0,
    // requests gather in the dirty rectangle.
    framebuffer.boxdepth = 1;
    int32_t presents = headlesscounts()->presents;
    fillrect(0, 0, 5, 5, 1, -2);
    drawline(0, 0, 10, 0, 1);
    EXPECT_EQ(headlesscounts()->presents, presents);
    framebuffer.boxdepth = 0;
    updatescreen();
    // The fill covers columns and rows 0 to 4. The line includes its end point, column 10, which
    // makes the union 11 wide and 5 high.
    EXPECT_EQ(presented(), (Rect{0, 0, 11, 5}));
}

TEST(Presentation, BeforeTheDisplayIsReadyNothingIsPresentedAndTheMarkStays) {
    opentestdisplay(0);
    framebuffer.displayready = 0;
    int32_t presents = headlesscounts()->presents;
    markdirty(3, 4, 5, 6);
    updatescreen();
    EXPECT_EQ(headlesscounts()->presents, presents);
    EXPECT_EQ(framebuffer.dirty.left, 3);
    // The bottom edge is exclusive: 4 + 6 = 10.
    EXPECT_EQ(framebuffer.dirty.bottom, 10);
    framebuffer.displayready = 1;
    closetestdisplay();
}

TEST(PresentationDeath, BatchCounterLimits) {
    opentestdisplay(0);
    // The sixth nested start is fatal. The counter rises in the child process, so here it is still
    // 0 and the next check sees an end without a start.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 6; i++)
                startfullredraw();
        },
        ::testing::ExitedWithCode(1), "Fatal Error\n\\*+\n-- bufferedraw counter 6\n");
    EXPECT_EXIT(endfullredraw(1), ::testing::ExitedWithCode(1),
                "-- endfullredraw\\(\\) without matching startfullredraw\\(\\)\n");
    for (int i = 0; i < 5; i++)
        startfullredraw(); // five are allowed
    for (int i = 0; i < 5; i++)
        endfullredraw(1);
    EXPECT_EQ(framebuffer.bufferedraw, 0);
    closetestdisplay();
}

// Full screen: the surface layouts a display may have, each presenting the same colours.
TEST(FullScreenSurface, ConvertsIntoEveryLayout) {
    // `offer24` tells whether the display has a 24-bit mode. `masks` and `shifts` run red, green,
    // blue, and `bytes` is the size of one surface pixel.
    struct Case {
        int16_t offer24;
        uint32_t masks[3];
        int16_t bytes;
        int16_t shifts[3];
    };
    // A shift is the position of the mask's lowest set bit: 0xFF0000 gives 16, 0xFF000000 gives
    // 24. The last two rows put the channels in other places, yet the colours read back must be
    // the same.
    const Case cases[] = {
        {0, {0xFF0000, 0xFF00, 0xFF}, 4, {16, 8, 0}}, // only 32 bits: the 24-bit try fails
        {1, {0xFF0000, 0xFF00, 0xFF}, 3, {16, 8, 0}}, // 24 bits offered: always tried first
        {0, {0xFF, 0xFF00, 0xFF0000}, 4, {0, 8, 16}},
        {0, {0xFF000000, 0xFF0000, 0xFF00}, 4, {24, 16, 8}},
    };
    for (const Case& c : cases) {
        HeadlessSetup setup = {1024, 768, c.offer24, 1, {c.masks[0], c.masks[1], c.masks[2]}};
        opentestdisplay(displayfullscreen, &setup);
        EXPECT_EQ(display.surfacebytes, c.bytes);
        EXPECT_EQ(headlesscounts()->modebits, c.bytes * 8);
        EXPECT_EQ(display.redshift, c.shifts[0]);
        EXPECT_EQ(display.greenshift, c.shifts[1]);
        EXPECT_EQ(display.blueshift, c.shifts[2]);
        // A negative colour is a direct RGB value, here 0x123456, whose three different bytes
        // reveal swapped channels. The full-screen layout shifts drawing by 20 columns, so x = 100
        // lands in column 120.
        fillrect(100, 100, 520, 380, -0x123456, -2); // buffer columns 120 to 639
        fillrect(0, 200, 10, 10, 4, -2);
        EXPECT_EQ(headlesspicturepixel(120, 100), 0x123456);
        EXPECT_EQ(headlesspicturepixel(639, 479), 0x123456);
        EXPECT_EQ(headlesspicturepixel(119, 100), 0);
        EXPECT_EQ(headlesspicturepixel(25, 205), rgbof(4));
        // Column 0 of the drawing is buffer column 20, so column 19 still belongs to the black
        // margin.
        EXPECT_EQ(headlesspicturepixel(19, 205), 0);
        closetestdisplay();
        EXPECT_EQ(headlesscounts()->modebits, 0) << "the mode is restored";
    }
}

TEST(FullScreenSurface, ABusyOrLostSurfaceIsAskedAgain) {
    opentestdisplay(displayfullscreen);
    headlesslockanswers(3, 2);
    int32_t restores = headlesscounts()->restores;
    fillrect(100, 100, 10, 10, 1, -2);
    // Five failed answers come before the lock succeeds; the two for a lost surface each cause a
    // restore, the three busy ones do not.
    EXPECT_EQ(headlesscounts()->restores, restores + 2);
    EXPECT_EQ(headlesspicturepixel(125, 105), 0xFFFFFF);
    closetestdisplay();
}

TEST(FullScreenSurfaceDeath, AnyOtherLockFailureIsFatal) {
    opentestdisplay(displayfullscreen);
    // The message repeats the code's low 16 bits in decimal: 0x1234 = 4660.
    headlessfail(faillock, (int32_t)0x887A1234);
    EXPECT_EXIT(fillrect(0, 0, 1, 1, 1, -2), ::testing::ExitedWithCode(1),
                "-- surface_lock returned error code 887A1234=4660\n");
    // The failure was set outside the child process, so it has to be cleared here before the
    // display is used again.
    headlessfail(faillock, 0);
    closetestdisplay();
}

} // namespace

namespace {

int32_t clientpixel(int32_t x, int32_t y) {
    return headlesspixel(x, y);
}

struct Client {
    int32_t width, height;
};

Client clientsize() {
    Client c = {0, 0};
    headlessshown(&c.width, &c.height);
    return c;
}

// The window's scale at start: the largest whole one whose 640 x 480 picture fits the usable
// desktop (its height less 64 rows).
TEST(Scale, TheWindowStartsAtTheLargestScaleThatFits) {
    struct Case {
        int32_t desktopwidth, desktopheight, scale;
    };
    // The pair 1023 and 1024 sits on the limit: 1023 - 64 = 959 rows are one short of the 960 that
    // scale 2 needs. For 8192 x 8192 the sides would allow 12 and 16, but the scale stops at 8,
    // and 640 x 100 still gets scale 1.
    const Case cases[] = {
        {1024, 768, 1},  {1920, 1080, 2}, {1920, 1023, 1}, {1920, 1024, 2}, {2560, 1440, 2},
        {3840, 2160, 4}, {7680, 4320, 8}, {8192, 8192, 8}, {640, 100, 1},
    };
    for (const Case& c : cases) {
        HeadlessSetup setup = desktopof(c.desktopwidth, c.desktopheight);
        opentestdisplay(0, &setup);
        EXPECT_EQ(platformscale(), c.scale) << c.desktopwidth << "x" << c.desktopheight;
        Client client = clientsize();
        EXPECT_EQ(client.width, 640 * c.scale) << c.desktopwidth;
        // A short desktop opens with fewer than 480 rows, so the height is taken from the
        // framebuffer.
        EXPECT_EQ(client.height, framebuffer.screenheight * c.scale) << c.desktopwidth;
        closetestdisplay();
    }
}

// Every framebuffer pixel is an n x n block of exactly its colour, nothing smoothed; around a
// centred picture the client area is black.
TEST(Scale, PixelsBecomeExactBlocksAndThePictureIsCentred) {
    HeadlessSetup setup = desktopof(1920, 1080);
    opentestdisplay(0, &setup);
    fillrect(0, 0, 640, 480, 9, -2);
    fillrect(101, 50, 1, 1, 10, -2);
    ASSERT_EQ(platformscale(), 2);
    // Framebuffer pixel 101, 50 at scale 2 covers client columns 202 and 203 and rows 100 and 101.
    // The pixels just outside, at columns 201 and 204, must keep colour 9.
    for (int32_t dy = 0; dy < 2; dy++)
        for (int32_t dx = 0; dx < 2; dx++)
            EXPECT_EQ(clientpixel(202 + dx, 100 + dy), rgbof(10)) << dx << "," << dy;
    EXPECT_EQ(clientpixel(201, 100), rgbof(9));
    EXPECT_EQ(clientpixel(204, 101), rgbof(9));
    struct Case {
        int32_t width, height, scale, x, y; // the picture's top-left corner on the client
    };
    // For 2600 x 1900 the width allows scale 4 but the height 3. The picture is then 1920 x 1440,
    // and half of what remains is 340 and 230. In the last row (8192 - 640) / 2 = 3776.
    const Case cases[] = {
        {1000, 700, 1, 180, 110}, {2600, 1900, 3, 340, 230}, {1280, 960, 2, 0, 0},
        {600, 400, 1, 0, 0}, // too small: cut at the right and bottom, as a window always was
        {1, 1, 1, 0, 0},          {100000, 5, 1, 3776, 0}, // cut to 8192 wide
    };
    for (const Case& c : cases) {
        // Nothing is drawn again after a resize, so the pixels checked below come from the
        // framebuffer's existing contents.
        headlessresize(c.width, c.height);
        EXPECT_EQ(platformscale(), c.scale) << c.width << "x" << c.height;
        Client client = clientsize();
        EXPECT_EQ(client.width, c.width > 8192 ? 8192 : c.width);
        EXPECT_EQ(headlesspixel(c.x, c.y), rgbof(9)) << c.width << "x" << c.height;
        if (c.x > 0) {
            EXPECT_EQ(headlesspixel(c.x - 1, c.y), 0) << c.width << ": border";
        }
        if (c.y > 0) {
            EXPECT_EQ(headlesspixel(c.x, c.y - 1), 0) << c.width << ": border";
        }
        // A client smaller than the picture cuts it, and pixel 101, 50 may be among what is lost:
        // with 5 rows, row 50 is not shown.
        if (c.width >= 640 * c.scale && c.height >= 480 * c.scale) {
            EXPECT_EQ(headlesspicturepixel(101, 50), rgbof(10)) << c.width << "x" << c.height;
        }
    }
    closetestdisplay();
}

// Pointer positions in client pixels come back to the framebuffer pixel under them, in the
// border too (outside the picture).
TEST(Scale, ClientPositionsMapBackToThePicture) {
    HeadlessSetup setup = desktopof(1920, 1080);
    opentestdisplay(0, &setup);
    headlessresize(1500, 1000); // scale 2, picture at (110, 20)
    struct Case {
        int32_t x, y;
        int16_t px, py;
    };
    // Positions left of or above the picture round down, not towards zero: 109 - 110 = -1 becomes
    // -1 at scale 2, so the border is never taken for column 0. The far corner gives (1389 - 110)
    // / 2 = 639.
    const Case cases[] = {{110, 20, 0, 0},       {111, 21, 0, 0},   {112, 22, 1, 1},
                          {1389, 979, 639, 479}, {109, 19, -1, -1}, {0, 0, -55, -10}};
    for (const Case& c : cases) {
        // The position reaches `input` when `peekkey` takes the message from the queue.
        headlessclient(msgpointermove, 0, c.x, c.y);
        uint8_t ch;
        peekkey(&ch);
        EXPECT_EQ(input.pointerx, c.px) << c.x << "," << c.y;
        EXPECT_EQ(input.pointery, c.py) << c.x << "," << c.y;
    }
    closetestdisplay();
}

// F11 covers the desktop with the picture at the scale that fits it, centred; F11 again puts
// the window back where it was, as large as it was. The layout stays the window's.
TEST(Scale, F11SwitchesToFullScreenAndBack) {
    HeadlessSetup setup = desktopof(1920, 1080);
    opentestdisplay(0, &setup);
    fillrect(0, 0, 640, 480, 9, -2);
    headlessresize(1300, 1000);
    uint8_t ch;
    headlesspost(msgkeydown, 0, keyparam(scanf11));
    headlesspost(msgkeyup, 0, keyparam(scanf11));
    EXPECT_EQ(peekkey(&ch), -1) << "F11 never reaches the program";
    EXPECT_EQ(platformfullscreen(), 1);
    EXPECT_EQ(headlessbordered(), 0);
    Client full = clientsize();
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    EXPECT_EQ(platformscale(), 2);
    // The picture is 1280 x 960 on 1920 x 1080, which leaves 320 columns and 60 rows on each side.
    EXPECT_EQ(headlesspixel(320, 60), rgbof(9));
    EXPECT_EQ(headlesspixel(319, 60), 0);
    EXPECT_EQ(framebuffer.xorigin, 0) << "the layout of the window";
    // the drawn pointer, at scale 2, over the border too
    headlessclient(msgpointermove, 0, 310, 50);
    peekkey(&ch);
    // (310 - 320) / 2 = -5: over the border the position stays negative instead of being cut to 0.
    EXPECT_EQ(input.pointerx, -5);
    EXPECT_EQ(headlesspixel(310, 50), rgbof(1)) << "sprite row 0 over the border";
    EXPECT_EQ(headlesspixel(311, 51), rgbof(1));
    EXPECT_EQ(headlesspixel(322, 62), rgbof(2)) << "sprite row 5, column 5, inside";
    // In full screen the window answers the cursor message itself and hides the system's pointer,
    // since it draws its own.
    EXPECT_EQ(windowproc(display.window, msgsetcursor, 0, 0), 1);
    EXPECT_EQ(headlesssystempointer(), 0);
    headlesspost(msgfullscreen, 0, 0); // Alt+Enter
    EXPECT_EQ(peekkey(&ch), -1);
    EXPECT_EQ(platformfullscreen(), 0);
    EXPECT_EQ(headlessbordered(), 1);
    Client back = clientsize();
    EXPECT_EQ(back.width, 1300);
    EXPECT_EQ(back.height, 1000);
    EXPECT_EQ(headlesssystempointer(), 1);
    // (1300 - 1280) / 2 = 10 and (1000 - 960) / 2 = 20, so this is the picture's first pixel.
    EXPECT_EQ(headlesspixel(10, 20), rgbof(9)) << "no pointer drawn in a window";
    closetestdisplay();
}

// Started full screen, the layout is the full-screen one; the picture takes the largest scale
// of the desktop, and F11 brings a window of the usable area's scale.
TEST(Scale, StartedFullScreenKeepsItsLayoutAtTheDesktopsScale) {
    HeadlessSetup setup = desktopof(1920, 1080);
    opentestdisplay(displayfullscreen, &setup);
    EXPECT_EQ(framebuffer.xorigin, 20);
    EXPECT_EQ(platformscale(), 2);
    Client full = clientsize();
    EXPECT_EQ(full.width, 1920);
    fillrect(0, 0, 10, 10, 10, -2); // buffer column 20
    // Buffer column 20 starts 40 client pixels into the picture, which itself starts at column
    // 320.
    EXPECT_EQ(headlesspixel(320 + 40, 60), rgbof(10));
    EXPECT_EQ(headlesspixel(320 + 39, 60), 0);
    uint8_t ch;
    headlesspost(msgkeydown, 0, keyparam(scanf11));
    peekkey(&ch);
    Client window = clientsize();
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.height, 960);
    // The window fits the picture exactly, so there is no border, but the layout's 20 columns
    // remain and the box still starts at 40.
    EXPECT_EQ(headlesspixel(40, 0), rgbof(10));
    closetestdisplay();
}

// One upload of the client area per presentation, covering what changed.
TEST(Scale, EachPresentationUploadsOnce) {
    // The cast gives both list elements the same type, which the loop needs to deduce the list.
    for (int16_t flags : {(int16_t)0, displayfullscreen}) {
        HeadlessSetup setup = desktopof(1920, 1080);
        opentestdisplay(flags, &setup);
        int32_t uploads = headlesscounts()->uploads;
        fillrect(0, 0, 10, 10, 10, -2);
        EXPECT_EQ(headlesscounts()->uploads, uploads + 1) << flags;
        startfullredraw();
        fillrect(0, 0, 100, 10, 10, -2);
        fillrect(0, 100, 100, 10, 10, -2);
        // Two fills inside the batch add a single upload, at its end.
        endfullredraw(1);
        EXPECT_EQ(headlesscounts()->uploads, uploads + 2) << flags;
        closetestdisplay();
    }
}

} // namespace
