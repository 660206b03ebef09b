// Fit mode and the wheel at the pointer in whole sessions under `pixtool play`: a small image
// fitted larger and a huge one sampled down, the title's "fit", the keys leaving fit mode, and
// the image pixel under the pointer staying there when the wheel zooms.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::PngFile;
using fixture::shotpixel;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::play;

PngFile shot(const TempDir& dir, const std::string& name) {
    return toolfixture::sessionshot(dir, name);
}
Bytes shotbytes(const TempDir& dir, const std::string& name) {
    return toolfixture::sessionshotbytes(dir, name);
}
std::string textof(const TempDir& dir, const std::string& name) {
    return toolfixture::sessiontext(dir, name);
}

// An 8-bit image whose pixels on every tenth row and column are index 200, the rest 60.
Bytes tenthgrid(int32_t side) {
    Bytes pixels((size_t)side * (size_t)side, 60);
    for (int32_t y = 0; y < side; y += 10)
        for (int32_t x = 0; x < side; x += 10)
            pixels[(size_t)y * (size_t)side + (size_t)x] = 200;
    return shprecord(0x7B, (int16_t)side, (int16_t)side, pixels);
}

// A 32-bit image in which no two pixels have one colour (alpha 255; every channel above 0, so
// that the blend with black keeps them apart).
Bytes uniquecolours(int32_t width, int32_t height) {
    Bytes pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            pixels.push_back((uint8_t)(1 + x % 200));
            pixels.push_back((uint8_t)(1 + y % 200));
            pixels.push_back((uint8_t)(1 + x / 200 * 16 + y / 200));
            pixels.push_back(255);
        }
    return shprecord(0x7D, (int16_t)width, (int16_t)height, pixels);
}

TEST(PlayZoom, FitEnlargesASmallImageAndSamplesAHugeOneEveryKthPixel) {
    TempDir dir;
    // In list order: huge, then smal.
    dir.file("data/pics.shp",
             shp("GIMX", {{"smal", shprecord(0x7B, 100, 50, fixture::gradient(100, 50))},
                          {"huge", tenthgrid(4096)}}));
    auto keys = play(dir, "char enter\nkey down\nchar +\nchar +\nchar +\nshot k4.png\n", "data");
    ASSERT_EQ(keys.status, 0) << keys.err;
    auto r = play(dir,
                  "char enter\nkey down\nchar z\nshot fit.png\ntitle fit.txt\n"
                  "key up\nshot huge.png\ntitle huge.txt\n"
                  "char +\ntitle plus.txt\nchar z\nchar z\nchar -\ntitle minus.txt\n"
                  "char z\nchar z\ntitle off.txt\nkey down\nshot offsmall.png\n",
                  "data");
    ASSERT_EQ(r.status, 0) << r.err;
    // 100 x 50 fits 428 x 480 at zoom 4, as "+" three times shows it.
    EXPECT_EQ(shotbytes(dir, "fit"), shotbytes(dir, "k4"));
    EXPECT_EQ(textof(dir, "fit.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 4\u00D7 fit \u2014 scale 1\n");
    // 4096 x 4096 at zoom -10: 409 x 409, centred at (212 + 9, 35), every tenth pixel.
    EXPECT_EQ(textof(dir, "huge.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1/10\u00D7 fit \u2014 scale 1\n");
    PngFile huge = shot(dir, "huge");
    const int32_t sampled = shotpixel(huge, 221, 35);
    EXPECT_NE(sampled, 0);
    int32_t others = 0;
    for (int32_t y = 35; y < 35 + 409; y += 7)
        for (int32_t x = 221; x < 221 + 409; x += 3)
            others += shotpixel(huge, x, y) != sampled;
    EXPECT_EQ(others, 0) << "only pixels of every tenth row and column are shown";
    EXPECT_EQ(shotpixel(huge, 220, 35), 0);
    EXPECT_EQ(shotpixel(huge, 221, 34), 0);
    EXPECT_EQ(shotpixel(huge, 629, 443), sampled);
    EXPECT_EQ(shotpixel(huge, 630, 443), 0);
    // The keys leave fit mode and go on from the zoom shown, one step at a time below -4.
    EXPECT_EQ(textof(dir, "plus.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1/9\u00D7 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "minus.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1/11\u00D7 \u2014 scale 1\n");
    // z again leaves fit mode at the zoom shown, which the next image keeps.
    EXPECT_EQ(textof(dir, "off.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1/10\u00D7 \u2014 scale 1\n");
    EXPECT_NE(shotbytes(dir, "offsmall"), shotbytes(dir, "fit"));
    // -fit starts in fit mode.
    auto started = play(dir, "char enter\nkey down\nshot started.png\n", "-fit data");
    ASSERT_EQ(started.status, 0) << started.err;
    EXPECT_EQ(shotbytes(dir, "started"), shotbytes(dir, "fit"));
}

TEST(PlayZoom, TheWheelKeepsTheImagePixelUnderThePointer) {
    TempDir dir;
    dir.file("pics.shp", shp("GIMX", {{"big", uniquecolours(1200, 800)}}));
    auto r = play(dir,
                  "char enter\nshot z1.png\n"
                  "wheel 300 100 1\nshot z2.png\nwheel 600 400 1\nshot z3.png\n"
                  "wheel 600 400 -1\nshot back.png\n",
                  ".");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile z1 = shot(dir, "z1"), z2 = shot(dir, "z2"), z3 = shot(dir, "z3");
    const int32_t at300 = shotpixel(z1, 300, 100);
    EXPECT_NE(at300, 0);
    EXPECT_EQ(shotpixel(z2, 300, 100), at300);
    EXPECT_NE(shotpixel(z2, 420, 100), shotpixel(z1, 420, 100)) << "the rest did zoom";
    EXPECT_EQ(shotpixel(z3, 600, 400), shotpixel(z2, 600, 400));
    EXPECT_EQ(shotpixel(shot(dir, "back"), 600, 400), shotpixel(z2, 600, 400));
    // The keys still zoom about the view's centre.
    auto keys = play(dir, "char enter\nchar +\nshot key.png\n", ".");
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(shotpixel(shot(dir, "key"), 426, 240), shotpixel(z1, 426, 240));
    EXPECT_NE(shotbytes(dir, "key"), shotbytes(dir, "z2"));
}

} // namespace
