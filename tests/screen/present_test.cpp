#include "screenfixture.h"

namespace {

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
        expectempty();
    }
}

TEST_F(WindowedScreen, AZeroWidthMarkPresentsNothingButEmptiesTheRectangle) {
    int32_t presents = headlesscounts()->presents;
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
    startfullredraw();
    startfullredraw();
    fillrect(0, 0, 10, 10, 10, -2);
    int32_t presents = headlesscounts()->presents;
    endfullredraw(1);
    EXPECT_EQ(framebuffer.bufferedraw, 1);
    EXPECT_EQ(headlesscounts()->presents, presents);
    EXPECT_EQ(screenat(5, 5), rgbof(1)) << "nothing copied yet";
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
    endfullredraw(-1);
    EXPECT_EQ(presented(), (Rect{0, 0, 21, 21}));
    EXPECT_EQ(screenat(5, 305), rgbof(1)) << "copied into the screen buffer";
    EXPECT_EQ(headlesspixel(5, 305), 0) << "but not presented";
    EXPECT_EQ(headlesspixel(10, 10), rgbof(2));
    markdirty(0, 300, 1, 1);
    updatescreen();
    EXPECT_EQ(headlesspixel(0, 300), rgbof(1));
}

TEST_F(WindowedScreen, ABoxInProgressHoldsEveryRequest) {
    framebuffer.boxdepth = 1;
    int32_t presents = headlesscounts()->presents;
    fillrect(0, 0, 5, 5, 1, -2);
    drawline(0, 0, 10, 0, 1);
    EXPECT_EQ(headlesscounts()->presents, presents);
    framebuffer.boxdepth = 0;
    updatescreen();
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
    EXPECT_EQ(framebuffer.dirty.bottom, 10);
    framebuffer.displayready = 1;
    closetestdisplay();
}

TEST(PresentationDeath, BatchCounterLimits) {
    opentestdisplay(0);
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
    struct Case {
        int16_t offer24;
        uint32_t masks[3];
        int16_t bytes;
        int16_t shifts[3];
    };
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
        fillrect(100, 100, 520, 380, -0x123456, -2); // buffer columns 120 to 639
        fillrect(0, 200, 10, 10, 4, -2);
        EXPECT_EQ(headlesspixel(120, 100), 0x123456);
        EXPECT_EQ(headlesspixel(639, 479), 0x123456);
        EXPECT_EQ(headlesspixel(119, 100), 0);
        EXPECT_EQ(headlesspixel(25, 205), rgbof(4));
        EXPECT_EQ(headlesspixel(19, 205), 0);
        closetestdisplay();
        EXPECT_EQ(headlesscounts()->modebits, 0) << "the mode is restored";
    }
}

TEST(FullScreenSurface, ABusyOrLostSurfaceIsAskedAgain) {
    opentestdisplay(displayfullscreen);
    headlesslockanswers(3, 2);
    int32_t restores = headlesscounts()->restores;
    fillrect(100, 100, 10, 10, 1, -2);
    EXPECT_EQ(headlesscounts()->restores, restores + 2);
    EXPECT_EQ(headlesspixel(125, 105), 0xFFFFFF);
    closetestdisplay();
}

TEST(FullScreenSurfaceDeath, AnyOtherLockFailureIsFatal) {
    opentestdisplay(displayfullscreen);
    headlessfail(faillock, (int32_t)0x887A1234);
    EXPECT_EXIT(fillrect(0, 0, 1, 1, 1, -2), ::testing::ExitedWithCode(1),
                "-- surface_lock returned error code 887A1234=4660\n");
    headlessfail(faillock, 0);
    closetestdisplay();
}

} // namespace
