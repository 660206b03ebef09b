// The screen that follows the window, in whole sessions under `pixtool play`: the layout at two
// grown sizes (list rows, paging, header, view area), the scale keys and the title that names
// the scale, and a shrunk screen that keeps nothing of a larger one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::dirrow;
using fixture::PngFile;
using fixture::rgb;
using fixture::shotpixel;
using fixture::shotpixels;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::play;

const int32_t white = rgb(255, 255, 255), brown = rgb(100, 50, 0), blue = rgb(0, 0, 255), black = 0;

PngFile shot(const TempDir& dir, const std::string& name) {
    return toolfixture::sessionshot(dir, name);
}
Bytes shotbytes(const TempDir& dir, const std::string& name) {
    return toolfixture::sessionshotbytes(dir, name);
}
std::string textof(const TempDir& dir, const std::string& name) {
    return toolfixture::sessiontext(dir, name);
}

std::string header(const PngFile& shot, int32_t line, const std::string& text) {
    return fixture::textdiff(shotpixels(shot), 24, 5 + 9 * (line - 1), text, white, brown, 18, 192);
}

std::string row(const PngFile& shot, int32_t n, const std::string& text, bool selected = false) {
    return fixture::textdiff(shotpixels(shot), 18, 36 + 9 * n, text, white, selected ? blue : black,
                             16, selected ? 180 : 181);
}

void hundredfolders(TempDir& dir) {
    for (int32_t i = 1; i <= 100; ++i) {
        char name[16];
        snprintf(name, sizeof name, "list/d%03d", i);
        dir.folder(name);
    }
}

// At 1000 x 700 the list counts (700 - 50) / 11 = 59 rows and draws 649 / 9 = 72; at
// 800 x 1000, 86 and 105, all 100 entries. The header stays where it was.
TEST(PlayWindow, TheLayoutGrowsWithTheScreen) {
    TempDir dir;
    hundredfolders(dir);
    auto r = play(dir,
                  "resize 1000 700\nshot wide.png\nkey pgdn\nshot page.png\n"
                  "char /\ntext d09\nshot find.png\nchar esc\n"
                  "resize 800 1000\nkey home\nshot tall.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile wide = shot(dir, "wide");
    ASSERT_EQ(wide.width, 1000u);
    ASSERT_EQ(wide.height, 700u);
    EXPECT_EQ(header(wide, 1, "1/72/100"), "");
    EXPECT_EQ(header(wide, 2, "list/d001"), "");
    EXPECT_EQ(row(wide, 0, dirrow("d001"), true), "");
    EXPECT_EQ(row(wide, 71, dirrow("d072")), "");
    // The list's frame ends at 36 + 649 + 2, the side panel below it.
    EXPECT_NE(shotpixel(wide, 100, 687), brown);
    EXPECT_EQ(shotpixel(wide, 100, 695), brown);
    EXPECT_EQ(shotpixel(wide, 205, 695), brown);
    EXPECT_EQ(shotpixel(wide, 999, 699), black) << "the view takes the rest";
    // Page Down moves listrows + 1 = 60 entries and recentres 29 rows above.
    PngFile page = shot(dir, "page");
    EXPECT_EQ(header(page, 1, "61/69/100"), ""); // 69 entries from d032 on
    EXPECT_EQ(row(page, 0, dirrow("d032")), "");
    EXPECT_EQ(row(page, 29, dirrow("d061"), true), "");
    // The find field sits over the bottom of the grown list.
    EXPECT_EQ(shotpixel(shot(dir, "find"), 16, 36 + 649 + 1 - 11), white);
    EXPECT_EQ(header(shot(dir, "find"), 2, "list/d090"), "");
    PngFile tall = shot(dir, "tall");
    ASSERT_EQ(tall.width, 800u);
    ASSERT_EQ(tall.height, 1000u);
    EXPECT_EQ(header(tall, 1, "1/100/100"), "");
    EXPECT_EQ(row(tall, 99, dirrow("d100")), "");
}

// An image is centred in the wider view, and fit mode fits it to the grown view.
TEST(PlayWindow, TheViewTakesTheRestOfTheWidthAndTheWholeHeight) {
    TempDir dir;
    dir.file("pics.shp",
             shp("GIMX", {{"img", shprecord(0x7B, 100, 50, fixture::gradient(100, 50))}}));
    auto r = play(dir, "resize 1000 700\nchar enter\nshot one.png\nchar z\ntitle fit.txt\n", ".");
    ASSERT_EQ(r.status, 0) << r.err;
    // The view is 788 x 700: the picture at 212 + 344, 325.
    PngFile one = shot(dir, "one");
    EXPECT_NE(shotpixel(one, 556, 325), black);
    EXPECT_EQ(shotpixel(one, 555, 325), black);
    EXPECT_EQ(shotpixel(one, 556, 324), black);
    EXPECT_NE(shotpixel(one, 655, 374), black);
    EXPECT_EQ(shotpixel(one, 656, 374), black);
    // 100 x 50 fits 788 x 700 at 4 (7 would not fit the zoom's sequence).
    EXPECT_NE(textof(dir, "fit.txt").find("4\u00D7 fit"), std::string::npos);
}

// On a 1920 x 1080 desktop the window opens at scale 2; Ctrl+Minus, Ctrl+Plus, the keypad's
// keys and Ctrl with the wheel step the scale, the window keeping its 1280 x 960, and the
// title says the scale above 1.
TEST(PlayWindow, TheScaleKeysChangeTheScaleAndTheTitleSaysIt) {
    TempDir dir;
    hundredfolders(dir);
    auto r = play(dir,
                  "title two.txt\nkey minus ctrl\nshot one.png\ntitle one.txt\n"
                  "key kpplus ctrl\nshot again.png\ntitle again.txt\n"
                  "key kpminus ctrl\nkey plus ctrl\ntitle keys.txt\n"
                  "wheel 10 10 -1 ctrl\ntitle wheel.txt\nkey plus ctrl\nkey plus ctrl\n"
                  "title most.txt\n",
                  "-desktop 1920x1080 list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(textof(dir, "two.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 2\n");
    EXPECT_EQ(textof(dir, "one.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 1\n");
    PngFile one = shot(dir, "one");
    ASSERT_EQ(one.width, 1280u);
    ASSERT_EQ(one.height, 960u);
    EXPECT_EQ(header(one, 1, "1/100/100"), "") << "a 1280 x 960 screen at scale 1";
    EXPECT_EQ(textof(dir, "again.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 2\n");
    PngFile again = shot(dir, "again");
    EXPECT_EQ(shotpixel(again, 2 * 30, 2 * 5 + 1), shotpixel(again, 2 * 30 + 1, 2 * 5)) << "2 x 2";
    EXPECT_EQ(textof(dir, "keys.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 2\n");
    EXPECT_EQ(textof(dir, "wheel.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 1\n");
    // Scale 3 would not hold 640 x 480 in 1280 x 960: 2 is the most.
    EXPECT_EQ(textof(dir, "most.txt"), "PIXSCOPE 0.32 \u2014 list \u2014 scale 2\n");
    // The same session's start at scale 1 on a desktop where 1 fits: the list of a 640 x 480
    // screen, as before.
    auto start = play(dir, "shot start.png\n", "list");
    ASSERT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(header(shot(dir, "start"), 1, "1/47/100"), "");
}

// A screen made smaller keeps nothing of the larger one: it is what a session made that size
// at once shows; so are the sizes the window cannot go below.
TEST(PlayWindow, AShrunkScreenKeepsNothingOfALargerOne) {
    TempDir dir;
    hundredfolders(dir);
    dir.file("list/pics.shp",
             shp("GIMX", {{"img", shprecord(0x7B, 100, 50, fixture::gradient(100, 50))}}));
    auto grown = play(dir,
                      "key end\nresize 1400 1000\nchar g\nchar g\nresize 700 500\nshot shrunk.png\n"
                      "resize 1400 1000\nresize 1 1\nresize 640 480\nshot least.png\n",
                      "list");
    ASSERT_EQ(grown.status, 0) << grown.err;
    auto direct = play(dir, "key end\nresize 700 500\nshot direct.png\n", "list");
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(shotbytes(dir, "shrunk"), shotbytes(dir, "direct"));
    auto plain = play(dir, "key end\nshot plain.png\n", "list");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(shotbytes(dir, "least"), shotbytes(dir, "plain"));
    // Resized while the help card is up, the screen follows once the card is gone.
    auto help = play(dir, "key end\nkey f1\nresize 700 500\nchar x\nshot afterhelp.png\n", "list");
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(shotbytes(dir, "afterhelp"), shotbytes(dir, "direct"));
}

// Started full screen, the screen has the full-screen layout (640 x 480, 20 pixels in); F11
// gives a window of 640 x 480 at the start scale and F11 again the roomy full screen, as
// from a window start.
TEST(PlayWindow, AfterAFullScreenStartF11GivesTheWindowThenTheRoomyFullScreen) {
    TempDir dir;
    hundredfolders(dir);
    auto full = play(dir, "shot fs.png\nkey f11\nshot win.png\nkey f11\nshot roomy.png\n",
                     "-desktop 1920x1080 -fullscreen list");
    ASSERT_EQ(full.status, 0) << full.err;
    auto window = play(dir, "shot two.png\nkey f11\nshot roomy2.png\n", "-desktop 1920x1080 list");
    ASSERT_EQ(window.status, 0) << window.err;
    PngFile fs = shot(dir, "fs");
    ASSERT_EQ(fs.width, 1920u);
    EXPECT_EQ(shotpixel(fs, 319, 60), black) << "the 640 x 480 picture at (320, 60)";
    EXPECT_EQ(shot(dir, "win").width, 1280u);
    EXPECT_EQ(shotbytes(dir, "win"), shotbytes(dir, "two"));
    EXPECT_EQ(shotbytes(dir, "roomy"), shotbytes(dir, "roomy2"));
    // Started full screen at scale 1, F11 gives a window at scale 1.
    auto one = play(dir, "key f11\nshot fs1.png\n", "-desktop 1920x1080 -fullscreen -scale 1 list");
    ASSERT_EQ(one.status, 0) << one.err;
    auto plain = play(dir, "shot plain1.png\n", "-desktop 1920x1080 -scale 1 list");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(shot(dir, "fs1").width, 640u);
    EXPECT_EQ(shotbytes(dir, "fs1"), shotbytes(dir, "plain1"));
}

} // namespace
