// Whole browsing sessions of the viewer under `pixtool play`: the keys a person presses and the
// screens the shots record, on data trees built in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::dirrow;
using fixture::gradient;
using fixture::palline;
using fixture::PngFile;
using fixture::rgb;
using fixture::shotpixel;
using fixture::shotpixels;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::play;

const int32_t white = rgb(255, 255, 255), brown = rgb(100, 50, 0), blue = rgb(0, 0, 255), black = 0;

// The shots of a session, read once.
struct Shots {
    const TempDir& dir;
    PngFile operator[](const std::string& name) const {
        PngFile shot = fixture::readpng(dir.path + "/" + name + ".png");
        EXPECT_TRUE(shot.ok) << name;
        EXPECT_EQ(shot.width, 640u) << name;
        EXPECT_EQ(shot.height, 480u) << name;
        return shot;
    }
};

// Header line 1 (information), 2 (path) or 3 (palette) of a shot.
std::string header(const PngFile& shot, int32_t line, const std::string& text) {
    return fixture::textdiff(shotpixels(shot), 24, 5 + 9 * (line - 1), text, white, brown, 18, 192);
}

// Drawn row n of the list, on the black background or the blue selection bar.
std::string row(const PngFile& shot, int32_t n, const std::string& text, bool selected = false) {
    return fixture::textdiff(shotpixels(shot), 18, 36 + 9 * n, text, white, selected ? blue : black,
                             16, selected ? 180 : 181);
}

// Started from a menu, the working folder is the home folder: the start folder's palette
// files are found too, and a dropped folder adds its own.
TEST(PlayBrowse, PaletteFilesOfTheStartFolderAndOfADroppedFolderAreFound) {
    TempDir dir;
    dir.folder("home");
    dir.file("game/pics.shp", shp("GIMX", {{"img1", shprecord(0x7B, 2, 2, Bytes(4, 5))}}));
    dir.file("game/GAME.PAL", fixture::rgb8file(10, 20, 30));
    dir.file("more/pics.shp", shp("GIMX", {{"img1", shprecord(0x7B, 2, 2, Bytes(4, 5))}}));
    dir.file("more/MORE.PAL", fixture::rgb8file(40, 50, 60));
    const std::string script = "char p\nshot one.png\n"
                               "drop " + dir.path + "/more\nchar p\nshot two.png\n"
                               "char p\nshot three.png\n";
    fixture::writefile(dir.path + "/session.txt", Bytes(script.begin(), script.end()));
    auto r = fixture::runcommand("cd " + dir.path + "/home && " + PIXTOOL_PATH + " play " +
                                 dir.path + "/session.txt " + dir.path + "/game");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto shot = [&](const char* name) {
        return fixture::readpng(dir.path + "/home/" + name + ".png");
    };
    EXPECT_EQ(header(shot("one"), 3, palline("GAME.PAL")), "");
    EXPECT_EQ(header(shot("two"), 3, palline("MORE.PAL")), "");
    EXPECT_EQ(header(shot("three"), 3, palline("Internal")), "");
}

// A start path with ".." in it: going up goes to the folded path's parent, then above it.
TEST(PlayBrowse, BackspaceFromAStartPathWithDotDotAlwaysGoesUp) {
    TempDir dir;
    dir.folder("games/up/bb/inbb");
    dir.folder("games/up/aa/inaa");
    const std::string script = "title t0.txt\nchar backspace\ntitle t1.txt\n"
                               "char backspace\ntitle t2.txt\nshot two.png\n";
    auto r = play(dir, script, dir.path + "/games/up/bb/../aa");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto title = [&](const char* name) {
        const Bytes b = fixture::readfile(dir.path + "/" + name);
        return std::string(b.begin(), b.end());
    };
    EXPECT_EQ(title("t0.txt"), "PIXSCOPE 0.32 \u2014 aa \u2014 scale 1\n");
    EXPECT_EQ(title("t1.txt"), "PIXSCOPE 0.32 \u2014 up \u2014 scale 1\n");
    EXPECT_EQ(title("t2.txt"), "PIXSCOPE 0.32 \u2014 games \u2014 scale 1\n");
    // The list of games holds up, found under the folded path.
    EXPECT_EQ(row(fixture::readpng(dir.path + "/two.png"), 0, dirrow("up"), true), "");
}

TEST(PlayBrowse, HomeEndAndPageKeysInAListOf100) {
    TempDir dir;
    for (int32_t i = 1; i <= 100; ++i) {
        char name[16];
        snprintf(name, sizeof name, "list/d%03d", i);
        dir.folder(name);
    }
    auto r = play(dir,
                  "shot top.png\n"
                  "key pgdn\nshot pgdn.png\n"
                  "key pgup\nshot pgup.png\n"
                  "key end\nshot end.png\n"
                  "key home ctrl\nshot home.png\n"
                  "key down shift\nshot shiftdown.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    Shots shots{dir};
    PngFile top = shots["top"];
    EXPECT_EQ(header(top, 1, "1/47/100"), "");
    EXPECT_EQ(header(top, 2, "list/d001"), "");
    EXPECT_EQ(header(top, 3, palline("Internal")), "");
    EXPECT_EQ(row(top, 0, dirrow("d001"), true), "");
    EXPECT_EQ(row(top, 46, dirrow("d047")), "");
    // Page Down moves 40 entries and recentres: entry 22 in the first row, 41 selected.
    PngFile pgdn = shots["pgdn"];
    EXPECT_EQ(header(pgdn, 1, "41/47/100"), "");
    EXPECT_EQ(header(pgdn, 2, "list/d041"), "");
    EXPECT_EQ(row(pgdn, 0, dirrow("d022")), "");
    EXPECT_EQ(row(pgdn, 19, dirrow("d041"), true), "");
    // Page Up moves 38.
    PngFile pgup = shots["pgup"];
    EXPECT_EQ(header(pgup, 1, "3/47/100"), "");
    EXPECT_EQ(row(pgup, 0, dirrow("d001")), "");
    EXPECT_EQ(row(pgup, 2, dirrow("d003"), true), "");
    PngFile end = shots["end"];
    EXPECT_EQ(header(end, 1, "100/20/100"), "");
    EXPECT_EQ(row(end, 0, dirrow("d081")), "");
    EXPECT_EQ(row(end, 19, dirrow("d100"), true), "");
    EXPECT_EQ(shotpixel(end, 30, 36 + 20 * 9 + 4), black) << "nothing below the last entry";
    EXPECT_EQ(header(shots["home"], 1, "1/47/100"), "");
    EXPECT_EQ(header(shots["shiftdown"], 1, "5/47/100"), "");
}

TEST(PlayBrowse, IntoAPackedArchiveAndAnImageContainerAndBackOut) {
    TempDir dir;
    dir.folder("data/aaa");
    Bytes pics = shp("GIMX", {{"img1", shprecord(0x7B, 100, 50, gradient(100, 50))},
                              {"img2", shprecord(0x7B, 10, 10, Bytes(100, 77))}});
    dir.file("data/data.10fb",
             fixture::pack10fb(fixture::bigf({{"readme", Bytes(40, 'x')}, {"pics.shp", pics}})));
    auto r = play(dir,
                  "key down\nshot top.png\n"
                  "char enter\nshot archive.png\n"
                  "char enter\nshot image.png\n"
                  "char esc\nshot back1.png\n"
                  "char esc\nshot back0.png\n",
                  "data");
    ASSERT_EQ(r.status, 0) << r.err;
    Shots shots{dir};
    PngFile top = shots["top"];
    EXPECT_EQ(header(top, 1, "2/2/2"), "");
    EXPECT_EQ(header(top, 2, "data/data.10fb"), "");
    PngFile archive = shots["archive"];
    EXPECT_EQ(header(archive, 1, "1/2/2"), "");
    EXPECT_EQ(header(archive, 2, "data/data.10fb"), "");
    EXPECT_EQ(row(archive, 1, "  readme       (\?\?\?\?)       40"), "");
    // The first image of the SHP: 100 x 50 placed at (376, 215).
    PngFile image = shots["image"];
    EXPECT_EQ(header(image, 1, "1/2/2 (100x50 ----)"), "");
    EXPECT_EQ(shotpixel(image, 376, 215), rgb(50, 50, 50));
    EXPECT_EQ(shotpixel(image, 475, 264), rgb(198, 198, 198));
    EXPECT_EQ(shotpixel(image, 375, 215), black);
    EXPECT_EQ(shotpixel(image, 476, 264), black);
    EXPECT_EQ(shotpixel(image, 376, 214), black);
    EXPECT_EQ(shotpixel(image, 376, 265), black);
    // Esc: the archive's list as it was left, pics.shp still selected, the view cleared.
    PngFile back1 = shots["back1"];
    EXPECT_EQ(header(back1, 1, "1/2/2"), "");
    EXPECT_EQ(row(back1, 1, "  readme       (\?\?\?\?)       40"), "");
    EXPECT_EQ(shotpixel(back1, 376, 215), black);
    PngFile back0 = shots["back0"];
    EXPECT_EQ(header(back0, 1, "2/2/2"), "");
    EXPECT_EQ(header(back0, 2, "data/data.10fb"), "");
}

// A palette record of RGB6 entries: entry 0 (4, 8, 12), entry 1 (252, 0, 128).
Bytes rgb6palette() {
    return fixture::paletterecord(0x22, 2, {1, 2, 3, 0x3F, 0, 0x20});
}

// An RGB8 palette file whose entry i is f(i).
Bytes palettefile(int32_t channel) {
    Bytes entries;
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t c = 0; c < 3; ++c)
            entries.push_back(c == channel ? (uint8_t)(2 * i) : 0);
    return fixture::paletterecord(0x24, 256, entries);
}

TEST(PlayBrowse, BlendingBackgroundsZoomAndPaletteFiles) {
    TempDir dir;
    dir.file("A.PAL", palettefile(0));
    dir.file("B.PAL", palettefile(2));
    Bytes transparent(100, 0);
    transparent[55] = 1;
    Bytes ten;
    for (int32_t i = 0; i < 100; ++i)
        ten.push_back((uint8_t)(i + 1));
    dir.file("pics/set.shp",
             shp("GIMX",
                 {{"grey22", fixture::imagewithattached(0x7B, 10, 10, transparent, rgb6palette())},
                  {"rgba", shprecord(0x7D, 2, 1, {200, 100, 50, 128, 200, 100, 50, 255})},
                  {"ten", shprecord(0x7B, 10, 10, ten)}}));
    auto r = play(dir,
                  "char enter\nshot black.png\n"
                  "char t\nshot grey.png\n"
                  "char t\nchar T\nchar t\nkey down\nshot blue.png\n"
                  "char t\nshot blackagain.png\n"
                  "key down\nchar -\nchar -\nchar -\nshot zoom.png\n"
                  "char p\nshot pala.png\n"
                  "char P\nshot palb.png\n"
                  "char p\nshot palinternal.png\n",
                  "pics");
    ASSERT_EQ(r.status, 0) << r.err;
    Shots shots{dir};
    // On black the transparent index shows its own colour; on grey it becomes (169, 169, 169)
    // while index 1 keeps its colour.
    PngFile onblack = shots["black"];
    EXPECT_EQ(header(onblack, 1, "1/3/3 (10x10 RGB6 22)"), "");
    EXPECT_EQ(shotpixel(onblack, 421, 235), rgb(4, 8, 12));
    EXPECT_EQ(shotpixel(onblack, 421 + 5, 235 + 5), rgb(252, 0, 128));
    PngFile ongrey = shots["grey"];
    EXPECT_EQ(shotpixel(ongrey, 421, 235), rgb(169, 169, 169));
    EXPECT_EQ(shotpixel(ongrey, 421 + 5, 235 + 5), rgb(252, 0, 128));
    EXPECT_EQ(shotpixel(ongrey, 300, 10), rgb(170, 170, 170));
    // Four presses: blue, where the 32-bit pixel (200, 100, 50) with alpha 128 shows as
    // (100, 50, 151).
    PngFile onblue = shots["blue"];
    EXPECT_EQ(header(onblue, 1, "2/3/3 (2x1 32b RGBA)"), "");
    EXPECT_EQ(shotpixel(onblue, 425, 239), rgb(100, 50, 151));
    EXPECT_EQ(shotpixel(onblue, 426, 239), rgb(199, 99, 49));
    EXPECT_EQ(shotpixel(onblue, 300, 10), blue);
    // The fifth press is black again.
    PngFile again = shots["blackagain"];
    EXPECT_EQ(shotpixel(again, 300, 10), black);
    EXPECT_EQ(shotpixel(again, 425, 239), rgb(100, 50, 25));
    // Zoom -4: 2 x 2 pixels from (0, 0), (4, 0), (0, 4) and (4, 4) of the grey ramp image.
    PngFile zoom = shots["zoom"];
    EXPECT_EQ(shotpixel(zoom, 425, 239), rgb(1, 1, 1));
    EXPECT_EQ(shotpixel(zoom, 426, 239), rgb(5, 5, 5));
    EXPECT_EQ(shotpixel(zoom, 425, 240), rgb(41, 41, 41));
    EXPECT_EQ(shotpixel(zoom, 426, 240), rgb(45, 45, 45));
    EXPECT_EQ(shotpixel(zoom, 427, 239), black);
    EXPECT_EQ(shotpixel(zoom, 425, 241), black);
    // P: "Internal", A.PAL, B.PAL, "Internal".
    EXPECT_EQ(header(zoom, 3, palline("Internal")), "");
    PngFile pala = shots["pala"], palb = shots["palb"], palinternal = shots["palinternal"];
    EXPECT_EQ(header(pala, 3, palline("A.PAL")), "");
    EXPECT_EQ(shotpixel(pala, 426, 240), rgb(90, 0, 0));
    EXPECT_EQ(header(palb, 3, palline("B.PAL")), "");
    EXPECT_EQ(shotpixel(palb, 426, 240), rgb(0, 0, 90));
    EXPECT_EQ(header(palinternal, 3, palline("Internal")), "");
    EXPECT_EQ(shotpixel(palinternal, 426, 240), rgb(45, 45, 45));
}

} // namespace

// A packed .ppv list: entering it lists its items, and its image item is drawn in the colours
// of the list's own "!pal" palette item.
TEST(PlayBrowse, PpvImageShowsWithItsListsPalette) {
    TempDir dir;
    Bytes colours(3 * 8, 0);
    colours[21] = 200, colours[22] = 40, colours[23] = 90; // entry 7
    const Bytes allseven = {32, 7};                        // run-length: 32 pixels of index 7
    dir.file("tiles.ppv",
             fixture::pack10fb(fixture::qpp({{"!pal", fixture::paletterecord(0x24, 8, colours)},
                                             {"IMG0", fixture::qpprecord(8, 4, allseven)}})));
    auto r = play(dir, "char enter\nkey down\nshot view.png\n", ".");
    ASSERT_EQ(r.status, 0) << r.err;
    Shots shots{dir};
    const PngFile view = shots["view"];
    EXPECT_EQ(shotpixel(view, 422, 238), rgb(200, 40, 90)) << "top left pixel of the 8 x 4 image";
    EXPECT_EQ(shotpixel(view, 429, 241), rgb(200, 40, 90)) << "bottom right pixel";
    EXPECT_EQ(shotpixel(view, 421, 238), black);
    EXPECT_EQ(shotpixel(view, 430, 241), black);
}
