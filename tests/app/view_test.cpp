/*
 * Draws small generated images through showimage and drawview, then compares single framebuffer
 * pixels with values worked out by hand. The view area starts at column 212 and is 428 wide and
 * 480 high, so an image of width w that fits begins at 212 + (428 - w) / 2. Zoom, pan, background
 * and the decoded picture are globals shared with the code under test. Each test therefore creates
 * its AppScreen first, sets those globals, and only then shows an image or redraws.
 */
#include "app/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/layout.h"
#include "formats/image.h"
#include "screen/framebuffer.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::AppScreen;
using fixture::Bytes;
using fixture::MemoryList;
using fixture::rgb;
using fixture::shown;
using fixture::shprecord;

const int32_t black = 0;

// An image without a palette goes through the grey ramp, so index v is expected on screen as
// grey(v).
int32_t grey(int32_t v) {
    return rgb(v, v, v);
}

// Indices of an image of width x height made by f(x, y).
Bytes indices(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& f) {
    Bytes b;
    // Rows are the outer loop, which gives the row-by-row order the image records are built with.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.push_back(f(x, y));
    return b;
}

// Shows one image record, coloured by the grey ramp when it brings no palette.
struct Shown {
    MemoryList items;
    int16_t result;
    explicit Shown(const Bytes& record) : items({{"pic", record}}) {
        // Showing happens in the constructor, so zoom and background must be set before a Shown is
        // created. The result is 1 on success and 0 when decoding fails.
        result = showimage(items.item("pic"), 1);
    }
};

TEST(View, PlacesA100By50ImageInTheMiddleOfTheViewArea) {
    AppScreen screen;
    Shown image(shprecord(0x7B, 100, 50, indices(100, 50, [](int32_t x, int32_t y) {
                              return (uint8_t)(50 + x + y);
                          })));
    ASSERT_EQ(image.result, 1);
    // The left edge is 212 + (428 - 100) / 2 = 376 and the top is (480 - 50) / 2 = 215.
    EXPECT_EQ(shown(376, 215), grey(50));
    EXPECT_EQ(shown(475, 264), grey(50 + 99 + 49));
    EXPECT_EQ(shown(400, 230), grey(50 + 24 + 15));
    // The first four points lie one pixel outside each edge of the image; the last two are
    // opposite corners of the view area.
    for (auto [x, y] :
         {std::pair{375, 215}, {476, 264}, {376, 214}, {475, 265}, {212, 0}, {639, 479}})
        EXPECT_EQ(shown(x, y), black) << x << "," << y;
}

TEST(View, ScalesBySquaresOrBySampling) {
    AppScreen screen;
    // The values run from 1 to 100 without repeats, so a wrongly sampled pixel shows, and none can
    // be mistaken for the black background.
    Shown image(shprecord(0x7B, 10, 10, indices(10, 10, [](int32_t x, int32_t y) {
                              return (uint8_t)(10 * y + x + 1);
                          })));
    for (int16_t z : {1, 2, 3, 4, -2, -3, -4}) {
        zoom = z;
        drawview(viewkeep);
        // Shrinking drops the remainder: at zoom -3 the size is 10 / 3 = 3, sampled from source
        // columns 0, 3 and 6.
        int32_t size = z > 0 ? 10 * z : 10 / -z;
        int32_t left = 212 + (428 - size) / 2, top = (480 - size) / 2;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                // Enlarging repeats a source pixel over a z by z square, while shrinking takes one
                // pixel per step without averaging.
                int32_t sx = z > 0 ? x / z : x * -z, sy = z > 0 ? y / z : y * -z;
                ASSERT_EQ(shown(left + x, top + y), grey(10 * sy + sx + 1))
                    << "zoom " << z << " at " << x << "," << y;
            }
        EXPECT_EQ(shown(left - 1, top), black) << "zoom " << z;
        EXPECT_EQ(shown(left + size, top + size - 1), black) << "zoom " << z;
        EXPECT_EQ(shown(left, top + size), black) << "zoom " << z;
    }
    // Zoom -4 shows 2 x 2 pixels taken from (0, 0), (4, 0), (0, 4) and (4, 4).
    zoom = -4;
    drawview(viewkeep);
    EXPECT_EQ(shown(425, 239), grey(1));
    EXPECT_EQ(shown(426, 239), grey(5));
    EXPECT_EQ(shown(425, 240), grey(41));
    EXPECT_EQ(shown(426, 240), grey(45));
}

TEST(View, WideImageShowsItsMiddleAndPansOnlyAlongTheWideAxis) {
    AppScreen screen;
    // Dividing by 4 keeps the largest value at 999 / 4 + 1 = 250, so it never wraps or reaches 0.
    auto value = [](int32_t x, int32_t) { return (uint8_t)(x / 4 + 1); };
    Shown image(shprecord(0x7B, 1000, 2, indices(1000, 2, value)));
    // Of 1000 columns 428 fit, so the first visible one is (1000 - 428) / 2 = 286.
    EXPECT_EQ(shown(212, 239), grey(value(286, 0)));
    EXPECT_EQ(shown(639, 239), grey(value(286 + 427, 0)));
    panx = 320;
    pany = 100;
    drawview(viewkeep);
    EXPECT_EQ(panx, 320);
    // Two rows fit the view's height, so drawview writes the vertical pan back to 0; the
    // horizontal pan of 320 is kept.
    EXPECT_EQ(pany, 0);
    EXPECT_EQ(shown(245, 239), black);
    // A positive pan moves the image right: its left edge lands at 212 - 286 + 320 = 246.
    EXPECT_EQ(shown(246, 239), grey(value(0, 0)));
    EXPECT_EQ(shown(639, 239), grey(value(393, 0)));
    // Moved out of the view entirely: the whole view area shows the background.
    panx = 2000;
    drawview(viewkeep);
    EXPECT_EQ(shown(246, 239), black);
    EXPECT_EQ(shown(639, 239), black);
}

TEST(View, HugeImageAtZoom4ShowsItsCentre) {
    AppScreen screen;
    auto value = [](int32_t x, int32_t y) { return (uint8_t)((x + 3 * y) & 255); };
    zoom = 4;
    Shown image(shprecord(0x7B, 2000, 2000, indices(2000, 2000, value)));
    // 8000 scaled pixels: the view starts at scaled column 3786 and row 3760.
    EXPECT_EQ(shown(212, 0), grey(value(3786 / 4, 3760 / 4)));
    // This corner comes from source pixel (1053, 1059), whose value is (1053 + 3177) & 255 = 134.
    EXPECT_EQ(shown(639, 479), grey(value((3786 + 427) / 4, (3760 + 479) / 4)));
}

struct BlendCase {
    std::string what;
    Bytes record;
    int16_t background; // row of the background table
    int32_t first;      // the image's first pixel as shown
    int32_t second;     // its second pixel
};

Bytes palette22() {
    // Entry 0 (4, 8, 12), entry 1 (252, 0, 128), entry 255 (40, 80, 120).
    Bytes entries(256 * 3, 0);
    // These are raw bytes. Codes 0x22 and 0x40 expect them multiplied by 4, but 0x24 expects them
    // unchanged, so entry 0 is then (1, 2, 3).
    const uint8_t set[][4] = {{0, 1, 2, 3}, {1, 0x3F, 0, 0x20}, {255, 10, 20, 30}};
    for (const auto& e : set)
        for (int32_t c = 0; c < 3; ++c)
            entries[e[0] * 3 + c] = e[1 + c];
    return entries;
}

Bytes withpalette(uint8_t code, const Bytes& pixels) {
    return fixture::imagewithattached(0x7B, (uint16_t)pixels.size(), 1, pixels,
                                      fixture::paletterecord(code, 256, palette22()));
}

TEST(View, BlendsWithTheBackground) {
    const int16_t backgrounds[][3] = {
        {0, 0, 0}, {170, 170, 170}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Expected mixes follow (source * alpha + background * (255 - alpha)) / 256, rounded down.
    // Blue on blue gives (50 * 128 + 255 * 127) / 256 = 151, and even alpha 255 turns 200 into
    // 199.
    Bytes rgba = {200, 100, 50, 128, 200, 100, 50, 255};
    // A first pixel of index 0 or 255 makes that index transparent, except on background row 0 or
    // with the BGR15 palette. A fully transparent pixel still passes through the mix, hence 170
    // becomes 169 and 255 becomes 254, while opaque palette colours stay exact.
    BlendCase cases[] = {
        {"RGB6 index 0 on grey", withpalette(0x22, {0, 1}), 1, grey(169), rgb(252, 0, 128)},
        {"RGB6 index 0 on black", withpalette(0x22, {0, 1}), 0, rgb(4, 8, 12), rgb(252, 0, 128)},
        {"RGB8 index 255 on red", withpalette(0x24, {255, 0}), 2, rgb(254, 0, 0), rgb(1, 2, 3)},
        {"0xC0 index 0 on green", withpalette(0xC0, {0, 0}), 3, rgb(0, 254, 0), rgb(0, 254, 0)},
        {"0x40 index 0 on blue", withpalette(0x40, {0, 255}), 4, rgb(0, 0, 254), rgb(40, 80, 120)},
        {"first pixel 1: no transparent index", withpalette(0x22, {1, 0}), 1, rgb(252, 0, 128),
         rgb(4, 8, 12)},
        // 0x0201 and 0x3F03 as 5-bit channels.
        {"BGR15 has no transparent index", withpalette(0x23, {0, 1}), 1, rgb(0, 128, 8),
         rgb(120, 192, 24)},
        {"32-bit on blue", shprecord(0x7D, 2, 1, rgba), 4, rgb(100, 50, 151), rgb(199, 99, 49)},
        {"32-bit on black", shprecord(0x7D, 2, 1, rgba), 0, rgb(100, 50, 25), rgb(199, 99, 49)},
    };
    for (const BlendCase& c : cases) {
        AppScreen screen;
        // The row number and the colour are separate globals and must agree, because row 0 also
        // turns index transparency off.
        bgindex = c.background;
        for (int32_t i = 0; i < 3; ++i)
            bgcolour[i] = backgrounds[c.background][i];
        Shown image(c.record);
        ASSERT_EQ(image.result, 1) << c.what;
        EXPECT_EQ(shown(425, 239), c.first) << c.what;
        EXPECT_EQ(shown(426, 239), c.second) << c.what;
        // Transparency must not remain in the decoded palette: both candidate entries read as
        // opaque after drawing.
        EXPECT_EQ(decoded.palette[0].alpha, 255) << c.what;
        EXPECT_EQ(decoded.palette[255].alpha, 255) << c.what;
    }
}

TEST(View, BackgroundFillUsesTheBackgroundColour) {
    AppScreen screen;
    bgindex = 2;
    bgcolour[0] = 255, bgcolour[1] = 0, bgcolour[2] = 0;
    Shown image(shprecord(0x7B, 4, 4, Bytes(16, 7)));
    EXPECT_EQ(shown(212, 0), rgb(255, 0, 0));
    EXPECT_EQ(shown(639, 479), rgb(255, 0, 0));
    EXPECT_EQ(shown(424, 238), grey(7));
    EXPECT_EQ(shown(210, 100), rgb(100, 50, 0)) << "the side panel is left alone";
}

TEST(View, FailedDecodeAndClearingLeaveTheViewBlack) {
    AppScreen screen;
    MemoryList items({{"good", shprecord(0x7B, 4, 4, Bytes(16, 90))},
                      {"bad", shprecord(0x30, 4, 4, Bytes(16, 90))}});
    ASSERT_EQ(showimage(items.item("good"), 1), 1);
    EXPECT_EQ(shown(424, 238), grey(90));
    EXPECT_EQ(showimage(items.item("bad"), 1), 0);
    // A failed decode also drops the earlier picture instead of leaving it on screen.
    EXPECT_EQ(decoded.display, nullptr);
    EXPECT_EQ(shown(424, 238), black);
    // Without a picture the keys' redraws change nothing.
    bgindex = 1;
    bgcolour[0] = bgcolour[1] = bgcolour[2] = 170;
    composeview(1);
    drawview(viewkeep);
    EXPECT_EQ(shown(300, 10), black);
    ASSERT_EQ(showimage(items.item("good"), 1), 1);
    // The background chosen while no picture was present takes effect with the next successful
    // showimage.
    EXPECT_EQ(shown(300, 10), grey(170));
    drawview(viewclear);
    EXPECT_EQ(decoded.display, nullptr);
    // Clearing paints black even though a grey background is still selected.
    EXPECT_EQ(shown(300, 10), black);
    EXPECT_EQ(shown(424, 238), black);
}

TEST(View, FullScreenKeepsTheViewInsideTheFramebuffer) {
    AppScreen screen(true);
    ASSERT_EQ(framebuffer.xorigin, 20);
    auto value = [](int32_t x, int32_t) { return (uint8_t)(x / 4 + 1); };
    bgindex = 1;
    bgcolour[0] = bgcolour[1] = bgcolour[2] = 170;
    Shown image(shprecord(0x7B, 1000, 2, indices(1000, 2, value)));
    // The view starts at buffer column 232 and is cut at the framebuffer's right edge.
    EXPECT_EQ(shown(230, 239), rgb(100, 50, 0));
    EXPECT_EQ(shown(232, 239), grey(value(286, 0)));
    // From column 232 only 408 of the view's 428 columns fit, so the last visible source column is
    // 286 + 407 = 693.
    EXPECT_EQ(shown(639, 239), grey(value(286 + 407, 0)));
    EXPECT_EQ(shown(639, 0), grey(170));
}

} // namespace
