// Sessions of the viewer on today's screens under `pixtool play`: the scale, resizing, full
// screen, the mouse in the browser, bursts of input and what bad input does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::PngFile;
using fixture::readfile;
using fixture::shotpixel;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::play;

// The bytes of a shot that must exist.
Bytes shotbytes(const TempDir& dir, const std::string& name) {
    Bytes bytes = readfile(dir.path + "/" + name + ".png");
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

PngFile shot(const TempDir& dir, const std::string& name) {
    PngFile png = fixture::readpng(dir.path + "/" + name + ".png");
    EXPECT_TRUE(png.ok) << name;
    return png;
}

// True when big shows small at scale n with its top-left corner at (x, y): every pixel an
// n x n block of the same colour.
bool showsscaled(const PngFile& big, const PngFile& small, int32_t n, int32_t x, int32_t y) {
    for (uint32_t sy = 0; sy < small.height; sy++)
        for (uint32_t sx = 0; sx < small.width; sx++)
            for (int32_t k = 0; k < n * n; k++)
                if (shotpixel(big, x + (int32_t)sx * n + k % n, y + (int32_t)sy * n + k / n) !=
                    shotpixel(small, (int32_t)sx, (int32_t)sy))
                    return false;
    return true;
}

void folders(TempDir& dir, const char* top, int32_t count) {
    for (int32_t i = 1; i <= count; i++)
        dir.folder(std::string(top) + "/d" + std::to_string(i) + "/inner" + std::to_string(i));
}

// An 8-bit image of width x height whose columns differ, wider than the view.
Bytes wideimage(int32_t width, int32_t height) {
    Bytes pixels;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            pixels.push_back((uint8_t)(x / 4));
    return shprecord(0x7B, (int16_t)width, (int16_t)height, pixels);
}

// On a 1920 x 1080 desktop the window is 1280 x 960: the scale-1 picture doubled pixel for
// pixel. Resized, the screen follows the window: the scale in force stays, lowered only as far
// as 640 x 480 needs (a 1000 x 700 window holds a 1000 x 700 screen at scale 1), and the screen
// is the window's size divided by it, drawn as a session at scale 1 draws that size; F11 covers
// the desktop with a screen of its size divided by the scale, and F11 again gives the window and
// its screen back.
TEST(PlayScreen, ScaleResizeAndFullScreen) {
    TempDir dir;
    folders(dir, "tree", 3);
    auto one = play(dir,
                    "key down\nshot one.png\nresize 1000 700\nshot small1.png\n"
                    "resize 1300 950\nshot big1.png\nresize 960 540\nshot roomy1.png\n",
                    "-desktop 1920x1080 -scale 1 tree");
    ASSERT_EQ(one.status, 0) << one.err;
    auto r = play(dir,
                  "key down\nshot two.png\n"
                  "resize 1000 700\nshot small.png\n"
                  "resize 2600 1900\nshot three.png\n"
                  "resize 1280 960\nkey f11\nshot full.png\n"
                  "key f11\nshot back.png\n"
                  "resize 1 1\nshot tiny.png\n",
                  "-desktop 1920x1080 tree");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    PngFile small = shot(dir, "one"), two = shot(dir, "two");
    ASSERT_EQ(small.width, 640u);
    ASSERT_EQ(two.width, 1280u);
    ASSERT_EQ(two.height, 960u);
    EXPECT_TRUE(showsscaled(two, small, 2, 0, 0));
    PngFile resized = shot(dir, "small");
    EXPECT_EQ(resized.width, 1000u);
    EXPECT_EQ(resized.height, 700u);
    EXPECT_EQ(shotbytes(dir, "small"), shotbytes(dir, "small1")) << "scale 1, a 1000 x 700 screen";
    PngFile three = shot(dir, "three");
    EXPECT_EQ(three.width, 2600u);
    EXPECT_TRUE(showsscaled(three, shot(dir, "big1"), 2, 0, 0)) << "scale 2, 1300 x 950";
    PngFile full = shot(dir, "full");
    EXPECT_EQ(full.width, 1920u);
    EXPECT_EQ(full.height, 1080u);
    EXPECT_TRUE(showsscaled(full, shot(dir, "roomy1"), 2, 0, 0)) << "scale 2, 960 x 540";
    EXPECT_EQ(shotbytes(dir, "back"), shotbytes(dir, "two"));
    PngFile tiny = shot(dir, "tiny");
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(shotpixel(tiny, 0, 0), shotpixel(small, 0, 0));
}

// Clicks, double clicks, the wheel and the right button in the list, at scale 2: each does
// what the keys it stands for do.
TEST(PlayScreen, TheMouseInTheList) {
    TempDir dir;
    folders(dir, "tree", 5);
    const std::string words = "-desktop 1920x1080 tree";
    // Row n of the list is 9 pixels high from y = 36, its text from x = 16: at scale 2 the
    // third row's middle is at (100, 2 * (36 + 18 + 4)).
    auto keys = play(dir,
                     "key down\nkey down\nshot third.png\n"
                     "char enter\nshot inside.png\n"
                     "char backspace\nkey down\nshot fourth.png\n",
                     words);
    ASSERT_EQ(keys.status, 0) << keys.err;
    auto mouse = play(dir,
                      "click 100 116\nshot clicked.png\n"
                      "dblclick 100 116\nshot entered.png\n"
                      "rdown 100 116\nrup 100 116\nwheel 100 116 -1\nshot wheeled.png\n"
                      "rdown 100 116\nrup 100 116\nshot top.png\n",
                      words);
    ASSERT_EQ(mouse.status, 0) << mouse.err;
    EXPECT_EQ(shotbytes(dir, "clicked"), shotbytes(dir, "third"));
    EXPECT_EQ(shotbytes(dir, "entered"), shotbytes(dir, "inside"));
    EXPECT_EQ(shotbytes(dir, "wheeled"), shotbytes(dir, "fourth"));
    EXPECT_EQ(shotbytes(dir, "top"), shotbytes(dir, "fourth"))
        << "the right button does nothing at the top level";
}

// The wheel over the view zooms along the zoom sequence, about the pointer: at the view's
// centre (426, 240) that is what the keys do; dragging pans the picture by the pointer's
// travel in framebuffer pixels.
TEST(PlayScreen, TheMouseInTheView) {
    TempDir dir;
    dir.file("pics.shp", shp("GIMX", {{"WIDE", wideimage(1000, 40)}}));
    auto keys = play(dir,
                     "char enter\nchar +\nshot kzoomed.png\nchar -\n"
                     "key left ctrl\nshot kpanned.png\n"
                     "char -\nchar -\nchar -\nchar -\nchar +\nshot kstorm.png\n",
                     ".");
    ASSERT_EQ(keys.status, 0) << keys.err;
    auto mouse =
        play(dir,
             "char enter\nwheel 426 240 1\nshot mzoomed.png\nwheel 426 240 -1\n"
             "down 400 240\nmove 430 240\nmove 464 240\nup 464 240\nshot mpanned.png\n"
             "wheel 400 240 10000\nwheel 400 240 -10000\nwheel 400 240 1\nshot mstorm.png\n"
             "wheel 100 100 10000\nwheel 100 100 -10000\n",
             ".");
    ASSERT_EQ(mouse.status, 0) << mouse.err;
    for (const char* name : {"zoomed", "panned", "storm"})
        EXPECT_EQ(readfile(dir.path + "/m" + name + ".png"),
                  readfile(dir.path + "/k" + name + ".png"))
            << name;
    EXPECT_NE(shotbytes(dir, "mzoomed"), shotbytes(dir, "mpanned"));
}

} // namespace

namespace {

std::string textof(const TempDir& dir, const std::string& name) {
    Bytes bytes = readfile(dir.path + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

// The title follows the place and the zoom as the user moves.
TEST(PlayScreen, TheTitleSaysWhereAndTheZoom) {
    TempDir dir;
    dir.file("data/pics.shp", shp("GIMX", {{"WIDE", wideimage(8, 8)}}));
    auto r = play(dir,
                  "title t1.txt\nchar enter\ntitle t2.txt\nchar +\ntitle t3.txt\n"
                  "char -\nchar -\ntitle t4.txt\nchar backspace\ntitle t5.txt\n",
                  "data");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(textof(dir, "t1.txt"), "PIXSCOPE 0.32 \u2014 data \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t2.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1\u00D7 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t3.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 2\u00D7 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t4.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1/2\u00D7 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t5.txt"), "PIXSCOPE 0.32 \u2014 data \u2014 scale 1\n");
    auto dot = play(dir, "title t6.txt\n", "data/.");
    ASSERT_EQ(dot.status, 0) << dot.err;
    EXPECT_EQ(textof(dir, "t6.txt"), "PIXSCOPE 0.32 \u2014 data \u2014 scale 1\n")
        << "the folder . stands for";
    auto grid = play(dir, "char enter\nchar g\ntitle t7.txt\nchar g\ntitle t8.txt\n", "data");
    ASSERT_EQ(grid.status, 0) << grid.err;
    EXPECT_EQ(textof(dir, "t7.txt"), "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 scale 1\n")
        << "the grid shows no zoom";
    EXPECT_EQ(textof(dir, "t8.txt"),
              "PIXSCOPE 0.32 \u2014 data \u203A pics.shp \u2014 1\u00D7 \u2014 scale 1\n");
}

// F1 or ? draws the card over the view; the next key or click removes it and does nothing
// else, so the screen is as before.
TEST(PlayScreen, KeyHelpComesAndGoes) {
    TempDir dir;
    folders(dir, "tree", 3);
    auto r = play(dir,
                  "shot before.png\n"
                  "key f1\nshot help.png\nkey down\nshot afterkey.png\n"
                  "char ?\nshot help2.png\nclick 100 58\nshot afterclick.png\n"
                  "key f1\nchar enter\nshot afterenter.png\n",
                  "tree");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(shotbytes(dir, "help"), shotbytes(dir, "before"));
    EXPECT_EQ(shotbytes(dir, "help2"), shotbytes(dir, "help"));
    EXPECT_EQ(shotbytes(dir, "afterkey"), shotbytes(dir, "before"));
    EXPECT_EQ(shotbytes(dir, "afterclick"), shotbytes(dir, "before"));
    EXPECT_EQ(shotbytes(dir, "afterenter"), shotbytes(dir, "before"));
    PngFile help = shot(dir, "help");
    EXPECT_EQ(
        fixture::textdiff(fixture::shotpixels(help), 218, 6, "Keys", 0xFFFFFF, 0x000066, 217, 30),
        "");
}

} // namespace

namespace {

// A dropped folder is browsed from the top as if it were the start path; a dropped data file
// lists its folder and is entered at once; what cannot be browsed leaves everything as it was,
// with a message box; a drop while a dialog runs is ignored.
TEST(PlayScreen, DroppedFoldersAndFiles) {
    TempDir dir;
    folders(dir, "tree", 2);
    dir.file("other/pics.shp", shp("GIMX", {{"WIDE", wideimage(8, 8)}}));
    dir.folder("other/sub/deeper");
    dir.folder("empty");
    const std::string other = dir.path + "/other";
    auto r = play(dir,
                  "char enter\ntitle t1.txt\n"
                  "drop " +
                      other +
                      "/sub\ntitle t2.txt\nchar backspace\ntitle t3.txt\n"
                      "drop " +
                      other +
                      "/pics.shp\ntitle t4.txt\nchar backspace\ntitle t5.txt\n"
                      "shot before.png\n"
                      "drop " +
                      dir.path +
                      "/missing\nshot box.png\nchar enter\nshot after.png\n"
                      "title t6.txt\n"
                      "drop " +
                      dir.path + "/" + std::string(4000, 'x') +
                      "\nchar enter\n"
                      "drop " +
                      dir.path +
                      "/empty\nchar enter\n"
                      "drop " +
                      dir.path +
                      "/tree/d1/inner1/none.txt\nchar enter\n"
                      "title t7.txt\n"
                      "char s\ndrop " +
                      dir.path + "/tree\nchar esc\ntitle t8.txt\n" + "char g\ndrop " + other +
                      "/sub\ntitle t9.txt\n",
                  "tree");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(textof(dir, "t1.txt"), "PIXSCOPE 0.32 \u2014 tree \u203A d1 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t2.txt"), "PIXSCOPE 0.32 \u2014 sub \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t3.txt"), "PIXSCOPE 0.32 \u2014 other \u2014 scale 1\n")
        << "Backspace goes up";
    EXPECT_EQ(textof(dir, "t4.txt"),
              "PIXSCOPE 0.32 \u2014 other \u203A pics.shp \u2014 1\u00D7 \u2014 scale 1\n");
    EXPECT_EQ(textof(dir, "t5.txt"), "PIXSCOPE 0.32 \u2014 other \u2014 scale 1\n");
    EXPECT_NE(shotbytes(dir, "box"), shotbytes(dir, "before"));
    EXPECT_EQ(shotbytes(dir, "after"), shotbytes(dir, "before"));
    EXPECT_EQ(textof(dir, "t6.txt"), textof(dir, "t5.txt"));
    EXPECT_EQ(textof(dir, "t7.txt"), textof(dir, "t5.txt"));
    EXPECT_EQ(textof(dir, "t8.txt"), textof(dir, "t5.txt")) << "a drop on a dialog is ignored";
    EXPECT_EQ(textof(dir, "t9.txt"), "PIXSCOPE 0.32 \u2014 sub \u2014 scale 1\n")
        << "a drop on the grid";
    EXPECT_EQ(r.err.find("ended before"), std::string::npos) << r.err;
}

} // namespace

namespace {

// Keys typed in one burst all arrive, repeated letters too; a press and release that come
// together are a click; bad scale words and storms are clamped, never a crash or a hang.
TEST(PlayScreen, BurstsArriveWholeAndBadInputIsClamped) {
    TempDir dir;
    dir.file("pics.shp", shp("GIMX", {{"BALL", wideimage(8, 8)}}));
    auto r = play(dir,
                  "move 320 240\nchar enter\nchar s\nburst text hello; char enter\n"
                  "char s\nburst text sky; key left; key left; text ooo; char enter\n",
                  ".");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BALLhello.png"));
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BALLsoooky.png"))
        << "every key of the burst, in order";
    // The file name box opens centred on the pointer, its Ok at (325, 256); a click on Ok
    // with press and release at one wait exports under the typed name.
    auto click = play(dir,
                      "move 320 240\nchar enter\nchar s\nburst text quick\n"
                      "burst click 325 256\n",
                      ".");
    EXPECT_EQ(click.status, 0) << click.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/BALLquick.png")) << "the quick click on Ok";
    for (const char* words : {"-scale 0 .", "-scale 99 .", "-scale x .", "-scale"}) {
        auto bad =
            play(dir, "wheel 100 100 32767\nwheel 400 200 -32768\nresize 1 1\nshot s.png\n", words);
        EXPECT_EQ(bad.status, 0) << words << bad.err;
        EXPECT_NE(bad.err.find("pixscope: "), std::string::npos) << words;
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << words << bad.err;
    }
    auto script = play(dir, "resize 0 5\n", ".");
    EXPECT_EQ(script.status, 1);
    EXPECT_NE(script.err.find("resize needs a width and a height from 1 to 8192"),
              std::string::npos);
}

} // namespace

namespace {

// The message box's OK is clicked at its place on the client area at scale 2, in a window
// and full screen (picture at (320, 60), the layout 20 pixels into it).
TEST(PlayScreen, DialogsWorkAtEveryScale) {
    TempDir sky;
    sky.file("sky.shp", shp("GIMX", {{"SKY", toolfixture::image32()}}));
    struct Case {
        const char* words;
        int32_t x, y; // UI (320, 240) on the client area
    };
    const Case cases[] = {
        {"-desktop 1920x1080 . -pcx", 640, 480},
        {"-desktop 1920x1080 -fullscreen . -pcx", 320 + 2 * (20 + 320), 60 + 2 * 240},
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
        auto r = play(sky,
                      "move " + at + "\nchar enter\nshot before.png\nchar s\nchar enter\n" +
                          "shot box.png\nclick " + at + "\nshot after.png\n",
                      c.words);
        EXPECT_EQ(r.status, 0) << c.words << r.err;
        EXPECT_NE(shotbytes(sky, "box"), shotbytes(sky, "before")) << c.words;
        EXPECT_EQ(shotbytes(sky, "after"), shotbytes(sky, "before")) << c.words;
    }
}

} // namespace

namespace {

// A click on a row past the paging rows recentres the list; the double click's second click
// then lands on another row, yet enters the entry the first click selected.
TEST(PlayScreen, ADoubleClickEntersWhatItsFirstClickSelected) {
    TempDir dir;
    folders(dir, "list", 60);
    auto r = play(dir, "dblclick 100 418\ntitle t.txt\n", "list");
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 42 of a list sorted d1, d10, d11, ...: the 43rd name in that order.
    std::vector<std::string> names;
    for (int32_t i = 1; i <= 60; i++)
        names.push_back("d" + std::to_string(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(textof(dir, "t.txt"),
              "PIXSCOPE 0.32 \u2014 list \u203A " + names[42] + " \u2014 scale 1\n");
}

} // namespace
