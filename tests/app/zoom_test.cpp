#include "app/zoom.h"

#include <gtest/gtest.h>

#include "app/mouse.h"

namespace {

TEST(Zoom, StepsFollowTheSequenceAndGoOnByOneBelowMinusFour) {
    struct Case {
        int16_t zoom;
        int32_t direction;
        int16_t after;
    } cases[] = {
        {1, 1, 2},      {4, 1, 4},      {-2, 1, 1},       {-4, 1, -3}, {1, -1, -2},
        {-4, -1, -4},   {-3, -1, -4},   {-10, 1, -9},     {-5, 1, -4}, {-10, -1, -11},
        {-63, -1, -64}, {-64, -1, -64}, {-100, -1, -100}, // past the least only fitting goes; "-"
                                                          // keeps it
        {-100, 1, -99}, {2, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomstep(c.zoom, c.direction), c.after) << c.zoom << " " << c.direction;
    // A storm of notches ends at the ends, in a bounded number of steps.
    EXPECT_EQ(zoomsteps(1, 30000), 4);
    EXPECT_EQ(zoomsteps(1, -30000), -4);
    EXPECT_EQ(zoomsteps(-20, -30000), -64);
    EXPECT_EQ(zoomsteps(-20, 3), -17);
    EXPECT_EQ(zoomafter(-4, 2), -2);
}

TEST(Zoom, FitTakesTheLargestZoomAtWhichTheWholeImageFits) {
    struct Case {
        int32_t width, height, viewwidth, viewheight;
        int16_t zoom;
    } cases[] = {
        {100, 50, 428, 480, 4},     {107, 50, 428, 480, 4},      {108, 50, 428, 480, 3},
        {428, 480, 428, 480, 1},    {429, 10, 428, 480, -2},     {857, 10, 428, 480, -2},
        {858, 10, 428, 480, -3},    {4096, 4096, 428, 480, -10}, // 409 x 409
        {10, 4096, 428, 480, -9},                                // 4096 / 9 = 455 rows fit 480
        {65535, 1, 1, 480, -32767},                              // cut to what a zoom can say
        {0, 10, 428, 480, 1},       {10, 10, 0, 480, 1},
    };
    for (const Case& c : cases) {
        const int16_t z = fitzoom(c.width, c.height, c.viewwidth, c.viewheight);
        EXPECT_EQ(z, c.zoom) << c.width << "x" << c.height;
    }
}

// The image pixel under a view position, placed as the view places pictures.
int32_t pixelunder(int16_t zoom, int32_t size, int32_t view, int32_t pan, int32_t at) {
    const int32_t scaled = zoom > 0 ? size * zoom : size / -zoom;
    int32_t start = (view - scaled) / 2;
    if (start >= 0) pan = 0;
    start += pan;
    const int32_t q = at - start;
    if (zoom > 0) return q >= 0 ? q / zoom : -1;
    return q * -zoom;
}

TEST(Zoom, TheWheelKeepsThePixelUnderThePointer) {
    const int32_t size = 1200, view = 428;
    for (int16_t before : {1, 2, 3}) {
        const int16_t after = zoomstep(before, 1);
        for (int32_t pan : {0, 300, -250})
            for (int32_t at : {0, 37, 214, 427}) {
                const int32_t pixel = pixelunder(before, size, view, pan, at);
                const int16_t newpan = panatpointer(before, after, size, view, pan, at);
                EXPECT_EQ(pixelunder(after, size, view, newpan, at), pixel)
                    << before << " pan " << pan << " at " << at;
                // and back out again
                const int16_t back = panatpointer(after, before, size, view, newpan, at);
                EXPECT_EQ(pixelunder(before, size, view, back, at), pixel);
            }
    }
    // Out to a zoom that samples every second pixel: the pixel shown is the sampled one of
    // its pair.
    const int16_t half = panatpointer(1, -2, size, view, 0, 100);
    const int32_t pixel = pixelunder(1, size, view, 0, 100);
    EXPECT_EQ(pixelunder(-2, size, view, half, 100), pixel / 2 * 2);
    // A picture that fits is centred whatever the pan says.
    EXPECT_EQ(pixelunder(1, 100, view, panatpointer(2, 1, 100, view, 0, 5), 5), -1);
    // Huge pans stay in 16 bits.
    EXPECT_EQ(panatpointer(-32767, 4, 65535, view, 0, 0), INT16_MAX);
}

} // namespace
