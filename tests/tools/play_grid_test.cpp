// The thumbnail grid in whole sessions under `pixtool play`: the cells against the single
// view's own pictures, the selection frame under the keys, paging, and going in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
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
using fixture::rgb;
using fixture::shotpixel;
using fixture::shotpixels;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::pixtool;
using toolfixture::play;

const int32_t white = rgb(255, 255, 255), brown = rgb(100, 50, 0), blue = rgb(0, 0, 255), black = 0,
              grey = rgb(170, 170, 170);

// The window layout: 4 x 4 cells of 107 x 120 from the view's left edge, each with a picture
// area of 103 x 106 two pixels in.
constexpr int32_t viewleft = 212, cellw = 107, cellh = 120, areaw = 103, areah = 106;

// Where the cells of a page lie in a shot.
struct Layout {
    int32_t left = viewleft, top = 0, columns = 4, rows = 4;
};

// Cell i of its page.
int32_t cellx(int32_t i, const Layout& l = {}) {
    return l.left + i % (l.columns * l.rows) % l.columns * cellw;
}
int32_t celly(int32_t i, const Layout& l = {}) {
    return l.top + i % (l.columns * l.rows) / l.columns * cellh;
}

PngFile shot(const TempDir& dir, const std::string& name) {
    PngFile png = fixture::readpng(dir.path + "/" + name + ".png");
    EXPECT_TRUE(png.ok) << name;
    return png;
}

// The start of header line 1, up to the end of text.
std::string headerstart(const PngFile& png, const std::string& text) {
    return fixture::textdiff(shotpixels(png), 24, 5, text, white, brown, 18,
                             6 * (int32_t)text.size() + 5);
}

// The cell's name line: white on black, cut to 17 characters.
std::string cellname(const PngFile& png, int32_t i, const std::string& name, const Layout& l = {}) {
    return fixture::textdiff(shotpixels(png), cellx(i, l) + 3, celly(i, l) + 2 + areah,
                             name.substr(0, 17), white, black, cellx(i, l) + 2, areaw);
}

// Which cell of the page carries the frame; -1 when none does, -2 when more than one.
int32_t framedcell(const PngFile& png, const Layout& l = {}) {
    int32_t found = -1;
    for (int32_t i = 0; i < l.columns * l.rows; ++i) {
        bool framed = shotpixel(png, cellx(i, l), celly(i, l)) == blue &&
                      shotpixel(png, cellx(i, l) + cellw - 1, celly(i, l) + cellh - 1) == blue;
        if (framed) found = found == -1 ? i : -2;
    }
    return found;
}

struct Listed {
    std::string name;
    bool openable;
    int32_t kind;
    int32_t width, height; // of a decodable image, else -1
};

std::vector<std::string> fieldsof(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string f; std::getline(words, f, '\t');)
        fields.push_back(f);
    return fields;
}

// The value of KEY in the lines of `pixtool info`; -1 when there is none.
int32_t infovalue(const std::string& info, const std::string& key) {
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = fieldsof(line);
        if (f.size() == 2 && f[0] == key) return std::stoi(f[1]);
    }
    return -1;
}

// The entries of the level the words lead to, as pixtool lists them, with the sizes of the
// images as pixtool info gives them.
std::vector<Listed> listed(const std::string& words) {
    std::vector<Listed> out;
    std::istringstream lines(pixtool("list " + words).out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f = fieldsof(line);
        if (f.size() < 8) continue;
        Listed item = {f[0], f[2].find('o') != std::string::npos, std::stoi(f[3]), -1, -1};
        if (item.kind != 0) {
            std::string info =
                pixtool("info " + words + " '#" + std::to_string(out.size() + 1) + "'").out;
            item.width = infovalue(info, "width");
            item.height = infovalue(info, "height");
        }
        out.push_back(item);
    }
    return out;
}

// Every level below words that holds an image, found by entering every openable entry.
void imagelevels(const std::string& words, int32_t depth, std::vector<std::string>* out) {
    std::vector<Listed> items = listed(words);
    bool images = false;
    for (size_t i = 0; i < items.size(); ++i) {
        images = images || items[i].kind != 0;
        if (items[i].openable && depth < 6)
            imagelevels(words + " '#" + std::to_string(i + 1) + "'", depth + 1, out);
    }
    if (images) out->push_back(words);
}

int32_t factorof(int32_t w, int32_t h) {
    return std::max(w / (areaw + 1), h / (areah + 1)) + 1;
}

// Every pixel of the thumbnail of item i in the grid shot equals the single view's pixel
// (k x, k y) of the image, and the rest of its picture area shows the background.
void expectthumbnail(const PngFile& grid, const PngFile& view, int32_t i, const Listed& item,
                     int32_t background, const std::string& what) {
    const int32_t k = factorof(item.width, item.height);
    const int32_t sw = item.width / k, sh = item.height / k;
    ASSERT_LE(item.width, 428) << what;
    ASSERT_LE(item.height, 480) << what;
    const int32_t vx = viewleft + (428 - item.width) / 2, vy = (480 - item.height) / 2;
    const int32_t tx = cellx(i) + 2 + (areaw - sw) / 2, ty = celly(i) + 2 + (areah - sh) / 2;
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x)
            ASSERT_EQ(shotpixel(grid, tx + x, ty + y), shotpixel(view, vx + k * x, vy + k * y))
                << what << " " << item.name << " k " << k << " at " << x << "," << y;
    if ((areaw - sw) / 2 > 0 || (areah - sh) / 2 > 0) {
        EXPECT_EQ(shotpixel(grid, cellx(i) + 2, celly(i) + 2), background)
            << what << " " << item.name;
    }
}

// Every level of the sample tree that holds images, each unpacked into a file of its own:
// every thumbnail, on black, on grey and with a palette file, against the single view's shot
// of the same image in the same state; a failed decode shows an empty picture area.
TEST(PlayGrid, ThumbnailsAreTheViewsPicturesWithEveryKthPixelKept) {
    TempDir dir;
    const std::string tree = dir.path + "/s";
    ASSERT_EQ(pixtool("samples " + tree).status, 0);
    for (const char* pal : {"FIRE.PAL", "OCEAN.PAL"})
        fixture::writefile(dir.path + "/" + pal, fixture::readfile(tree + "/" + pal));
    std::vector<std::string> levels;
    // The shell's input is closed, so the folder's files are sorted here, not by a pipe.
    std::istringstream found(fixture::runcommand("cd " + tree + " && find . -type f").out);
    std::vector<std::string> files;
    for (std::string file; std::getline(found, file);)
        if (file.find(".PAL") == std::string::npos) files.push_back(file);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        imagelevels(tree + "/" + file, 0, &levels);
    ASSERT_GE(levels.size(), 10u);
    int32_t thumbnails = 0;
    for (const std::string& level : levels) {
        std::vector<Listed> items = listed(level);
        // The level's bytes as a file of its own, under the name type detection reads.
        const std::string last = level.substr(level.find_last_of(" /") + 1);
        std::string leaf = last;
        if (last[0] == '\'') {
            const int32_t n = std::stoi(last.substr(2));
            const std::string outer = level.substr(0, level.find_last_of(' '));
            leaf = listed(outer)[(size_t)n - 1].name;
        }
        fixture::runcommand("rm -rf " + dir.path + "/one && mkdir " + dir.path + "/one");
        const fixture::CommandResult bytes = pixtool("cat " + level);
        ASSERT_EQ(bytes.status, 0) << level;
        const std::string file = dir.path + "/one/" + leaf;
        fixture::writefile(file, Bytes(bytes.out.begin(), bytes.out.end()));
        // A folder lists list containers only by their first bytes when they come packed.
        if (pixtool("list " + dir.path + "/one").out.empty()) {
            ASSERT_EQ(pixtool("pack10fb " + file + " " + file + ".packed").status +
                          fixture::runcommand("mv " + file + ".packed " + file).status,
                      0);
        }
        std::string script = "char enter\n";
        const char* states[] = {"black", "grey", "palette"};
        const int32_t pages = ((int32_t)items.size() + 15) / 16;
        for (int32_t s = 0; s < 3; ++s) {
            script += "key home\n";
            for (size_t i = 0; i < items.size(); ++i)
                script += "shot " + std::string(states[s]) + std::to_string(i) + ".png\nkey down\n";
            script += "char g\nkey home\n";
            for (int32_t p = 0; p < pages; ++p)
                script +=
                    "shot grid" + std::string(states[s]) + std::to_string(p) + ".png\nkey pgdn\n";
            script += s == 0 ? "char t\nchar g\n" : "char p\nchar g\n";
        }
        auto r = play(dir, script, "one");
        ASSERT_EQ(r.status, 0) << level << ": " << r.err;
        const int32_t backgrounds[] = {black, grey, grey};
        for (int32_t s = 0; s < 3; ++s)
            for (size_t i = 0; i < items.size(); ++i) {
                const std::string what = level + " " + states[s] + " " + items[i].name;
                PngFile grid = shot(dir, "grid" + std::string(states[s]) + std::to_string(i / 16));
                EXPECT_EQ(cellname(grid, (int32_t)i, items[i].name), "") << what;
                if (items[i].kind == 0) continue;
                if (items[i].width <= 0) {
                    EXPECT_EQ(shotpixel(grid, cellx((int32_t)i) + 50, celly((int32_t)i) + 50),
                              black)
                        << what;
                    continue;
                }
                PngFile view = shot(dir, states[s] + std::to_string(i));
                expectthumbnail(grid, view, (int32_t)i, items[i], backgrounds[s], what);
                ++thumbnails;
            }
    }
    EXPECT_GE(thumbnails, 3 * 40) << "the tree's images were all compared";
}

// 2998 one-pixel images named by their number.
Bytes bigshp() {
    std::vector<fixture::Item> records;
    for (int32_t i = 1; i <= 2998; ++i) {
        char name[16];
        snprintf(name, sizeof name, "%04d", i % 10000);
        records.push_back({name, shprecord(0x7B, 1, 1, {(uint8_t)i})});
    }
    return shp("GIMX", records);
}

TEST(PlayGrid, FrameFollowsTheKeysAndPagesThroughALevelOf2998) {
    TempDir dir;
    dir.file("big/many.shp", bigshp());
    auto r = play(dir,
                  "char enter\nchar g\nshot first.png\n"
                  "key right\nkey right\nkey down\nshot moved.png\n"
                  "key left shift\nkey down ctrl\nkey right ctrl\nchar +\nchar -\nshot still.png\n"
                  "key pgdn\nshot pgdn.png\n"
                  "key up\nkey left\nshot upleft.png\n"
                  "key pgup\nshot pgup.png\n"
                  "key end\nshot end.png\n"
                  "key down\nshot pastend.png\n"
                  "key pgup\nshot endpgup.png\n"
                  "key home\nshot home.png\n",
                  "big");
    ASSERT_EQ(r.status, 0) << r.err;
    struct Expect {
        const char* shot;
        int32_t position; // 1-based entry selected
    };
    const Expect expects[] = {{"first", 1},      {"moved", 7}, {"still", 7},  {"pgdn", 23},
                              {"upleft", 18},    {"pgup", 2},  {"end", 2998}, {"pastend", 2998},
                              {"endpgup", 2982}, {"home", 1}};
    for (const Expect& e : expects) {
        PngFile png = shot(dir, e.shot);
        const int32_t cell = (e.position - 1) % 16, first = (e.position - 1) / 16 * 16 + 1;
        EXPECT_EQ(framedcell(png), cell) << e.shot;
        EXPECT_EQ(headerstart(png, std::to_string(e.position) + "/"), "") << e.shot;
        char name[16];
        snprintf(name, sizeof name, "%04d", first);
        EXPECT_EQ(cellname(png, 0, name), "") << e.shot;
        snprintf(name, sizeof name, "%04d", e.position);
        EXPECT_EQ(cellname(png, cell, name), "") << e.shot;
    }
    // The page at the end holds the last six entries and nothing after them.
    PngFile end = shot(dir, "end");
    EXPECT_EQ(cellname(end, 5, "2998"), "");
    EXPECT_EQ(shotpixel(end, cellx(6) + 50, celly(6) + 50), black);
    EXPECT_EQ(shotpixel(end, cellx(6) + 20, celly(6) + 2 + areah + 5), black);
}

bool samepicture(const PngFile& a, const PngFile& b) {
    return a.ok && b.ok && a.width == b.width && a.height == b.height && a.samples == b.samples;
}

TEST(PlayGrid, GTwiceGivesTheViewBackAndEscInAnInnerGridComesBackToTheOuter) {
    TempDir dir;
    Bytes wide = fixture::gradient(600, 40);
    dir.file("top/a.shp", shp("GIMX", {{"big", shprecord(0x7B, 600, 40, wide)},
                                       {"tiny", shprecord(0x7B, 3, 2, Bytes(6, 90))}}));
    dir.file("top/b.shp", shp("GIMX", {{"one", shprecord(0x7B, 5, 5, Bytes(25, 60))}}));
    auto r = play(dir,
                  // The wide image zoomed and panned, then the grid and back.
                  "char enter\nchar +\nkey left ctrl\nshot view.png\n"
                  "char g\nshot grid.png\nchar g\nshot viewagain.png\n"
                  // Enter on an image leaves the grid for the single view of that image.
                  "char g\nkey right\nchar enter\nshot tiny.png\n"
                  // Back at the top: the grid on b.shp, into it and out with Esc.
                  "char esc\nkey down\nchar g\nshot outer.png\n"
                  "char enter\nshot inner.png\nchar esc\nshot outeragain.png\n"
                  "char enter\nchar backspace\nshot outerbybackspace.png\n"
                  // Esc at the top leaves the grid without quitting; g shows it again.
                  "char esc\nshot single.png\nchar g\nshot gridagain.png\n",
                  "top");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile view = shot(dir, "view");
    EXPECT_NE(shotpixel(view, 212, 239), black) << "the pan shows the image's left part";
    EXPECT_TRUE(samepicture(view, shot(dir, "viewagain")));
    EXPECT_FALSE(samepicture(view, shot(dir, "grid")));
    EXPECT_EQ(framedcell(shot(dir, "grid")), 0);
    // The tiny image at zoom 2, in the middle of the view.
    PngFile tiny = shot(dir, "tiny");
    EXPECT_EQ(framedcell(tiny), -1);
    EXPECT_EQ(shotpixel(tiny, 212 + (428 - 6) / 2, (480 - 4) / 2), rgb(90, 90, 90));
    PngFile outer = shot(dir, "outer");
    EXPECT_EQ(framedcell(outer), 1);
    EXPECT_EQ(cellname(outer, 1, "b.shp"), "");
    PngFile inner = shot(dir, "inner");
    EXPECT_EQ(framedcell(inner), 0);
    EXPECT_EQ(cellname(inner, 0, "one"), "");
    EXPECT_TRUE(samepicture(outer, shot(dir, "outeragain")));
    EXPECT_TRUE(samepicture(outer, shot(dir, "outerbybackspace")));
    PngFile single = shot(dir, "single");
    EXPECT_EQ(framedcell(single), -1);
    EXPECT_EQ(shotpixel(single, 300, 300), black);
    EXPECT_TRUE(samepicture(outer, shot(dir, "gridagain")));
}

// Records the single view copes with: a 1 x 1 image, a header that claims 32767 x 32767
// (a failed decode), names of 63 bytes with control bytes, and a level without images.
TEST(PlayGrid, CopesWithEveryRecordTheSingleViewCopesWith) {
    TempDir dir;
    std::string longname(63, 'n');
    longname[5] = 1;
    longname[20] = 27;
    longname[40] = '\x7f';
    Bytes huge = shprecord(0x7B, 1, 1, {1});
    huge[4] = huge[6] = 0xFF;
    huge[5] = huge[7] = 0x7F;
    Bytes inner = shp("GIMX", {{"dot", shprecord(0x7B, 1, 1, {200})}, {"huge", huge}});
    dir.file("bad/a.big", fixture::bigf({{longname, inner}, {"plain", Bytes(30, 'x')}}));
    auto r = play(dir,
                  "char g\nchar enter\nshot archive.png\n"
                  "char enter\nshot images.png\nkey right\nshot huge.png\n"
                  "char enter\nchar t\nchar p\nkey end\nkey home\nchar esc\n"
                  "key right\nshot plain.png\n",
                  "bad");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile archive = shot(dir, "archive");
    EXPECT_EQ(framedcell(archive), 0);
    // The name's 17 characters as the font draws them, control bytes and all.
    EXPECT_EQ(cellname(archive, 0, longname), "");
    EXPECT_EQ(cellname(archive, 1, "plain"), "");
    PngFile images = shot(dir, "images");
    EXPECT_EQ(shotpixel(images, cellx(0) + 2 + 51, celly(0) + 2 + 52), rgb(200, 200, 200));
    EXPECT_EQ(shotpixel(images, cellx(0) + 2 + 50, celly(0) + 2 + 52), black);
    PngFile failed = shot(dir, "huge");
    EXPECT_EQ(framedcell(failed), 1);
    EXPECT_EQ(cellname(failed, 1, "huge"), "");
    for (int32_t y = 2; y < 2 + areah; ++y)
        for (int32_t x = 2; x < 2 + areaw; ++x)
            ASSERT_EQ(shotpixel(failed, cellx(1) + x, celly(1) + y), black) << x << "," << y;
    EXPECT_EQ(framedcell(shot(dir, "plain")), 1);
}

// Clicks select cells (and list rows), a double click acts as Enter, the wheel moves by a
// row of cells, the right button backs out of an entered level.
TEST(PlayGrid, MouseSelectsEntersAndBacksOut) {
    TempDir dir;
    dir.file("top/a.shp", shp("GIMX", {{"big", shprecord(0x7B, 8, 8, Bytes(64, 30))},
                                       {"tiny", shprecord(0x7B, 3, 2, Bytes(6, 90))}}));
    dir.file("top/b.shp", shp("GIMX", {{"one", shprecord(0x7B, 5, 5, Bytes(25, 60))}}));
    const std::string cell1 = std::to_string(cellx(1) + 50) + " 50\n";
    const std::string cell0 = std::to_string(cellx(0) + 50) + " 50\n";
    auto r = play(dir,
                  "char g\nclick " + cell1 + "shot clicked.png\n" + "dblclick " + cell1 +
                      "shot entered.png\n"
                      "rdown 300 300\nrup 300 300\nshot backout.png\n"
                      "click " +
                      cell0 + "dblclick " + cell0 +
                      "wheel 300 300 -1\nshot wheeldown.png\n"
                      "wheel 300 300 1\nshot wheelup.png\n"
                      "click 100 49\nshot listrow.png\n"
                      "click 300 300\nshot nocell.png\n"
                      "dblclick " +
                      cell1 + "shot single.png\n",
                  "top");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(framedcell(shot(dir, "clicked")), 1);
    PngFile entered = shot(dir, "entered");
    EXPECT_EQ(framedcell(entered), 0);
    EXPECT_EQ(cellname(entered, 0, "one"), "");
    PngFile backout = shot(dir, "backout");
    EXPECT_EQ(framedcell(backout), 1);
    EXPECT_EQ(cellname(backout, 1, "b.shp"), "");
    PngFile down = shot(dir, "wheeldown");
    EXPECT_EQ(framedcell(down), 1) << "a row down stops at the last entry";
    EXPECT_EQ(cellname(down, 1, "tiny"), "");
    EXPECT_EQ(framedcell(shot(dir, "wheelup")), 0);
    EXPECT_EQ(framedcell(shot(dir, "listrow")), 1);
    EXPECT_EQ(framedcell(shot(dir, "nocell")), 1);
    PngFile single = shot(dir, "single");
    EXPECT_EQ(framedcell(single), -1);
    EXPECT_EQ(shotpixel(single, 212 + (428 - 3) / 2, (480 - 2) / 2), rgb(90, 90, 90));
}

// F1 and ? show the key help card over the grid; the key or click that closes it does
// nothing else, and the grid is back as it was.
TEST(PlayGrid, KeyHelpCardOverTheGrid) {
    TempDir dir;
    // Two entries, so that a closing key or click that went on would move the frame.
    dir.file("top/a.shp", shp("GIMX", {{"one", shprecord(0x7B, 5, 5, Bytes(25, 60))}}));
    dir.file("top/b.shp", shp("GIMX", {{"two", shprecord(0x7B, 5, 5, Bytes(25, 90))}}));
    const std::string cell1 = std::to_string(cellx(1) + 50) + " 50\n";
    auto r = play(dir,
                  "char g\nshot grid.png\nkey f1\nshot help.png\nkey right\nshot closed.png\n"
                  "char ?\nshot help2.png\nclick " +
                      cell1 + "shot closed2.png\n",
                  "top");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile grid = shot(dir, "grid");
    PngFile help = shot(dir, "help");
    EXPECT_FALSE(samepicture(grid, help));
    EXPECT_EQ(fixture::textdiff(shotpixels(help), 218, 6, "Keys", 0xFFFFFF, 0x000066, 217, 30), "");
    EXPECT_TRUE(samepicture(help, shot(dir, "help2")));
    EXPECT_TRUE(samepicture(grid, shot(dir, "closed")));
    EXPECT_TRUE(samepicture(grid, shot(dir, "closed2")));
}

// The grid holds as many cells as fit: fewer rows on a short desktop, fewer columns in the
// full-screen layout, and a page is what it holds.
TEST(PlayGrid, HoldsTheCellsThatFitAndPagesByThem) {
    struct Case {
        std::string words;
        int32_t left, top; // the first cell in the shot
        int32_t columns, rows;
    };
    const Case cases[] = {
        {"-desktop 800x400", 212, 48, 4, 2},
        // 640 x 480 in the middle of 1024 x 768, drawn 20 pixels right: a view of 408.
        {"-fullscreen", 192 + 20 + 212 + 43, 144, 3, 4},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.file("big/many.shp", bigshp());
        auto r = play(dir,
                      "char enter\nchar g\nshot first.png\nkey pgdn\nshot page.png\n"
                      "key down\nshot down.png\n",
                      "big " + c.words);
        ASSERT_EQ(r.status, 0) << r.err;
        const int32_t page = c.columns * c.rows;
        struct Expect {
            const char* shot;
            int32_t cell; // of its page
            int32_t first;
        };
        for (const Expect& e : {Expect{"first", 0, 1}, Expect{"page", 0, 1 + page},
                                Expect{"down", c.columns, 1 + page}}) {
            PngFile png = shot(dir, e.shot);
            const Layout layout = {c.left, c.top, c.columns, c.rows};
            EXPECT_EQ(framedcell(png, layout), e.cell) << c.words << " " << e.shot;
            char name[16];
            snprintf(name, sizeof name, "%04d", e.first);
            EXPECT_EQ(cellname(png, 0, name, layout), "") << c.words << " " << e.shot;
            // Nothing is drawn below the last row or right of the last column.
            EXPECT_EQ(shotpixel(png, c.left + 50, c.top + c.rows * cellh + 5), black) << c.words;
            if (c.left + c.columns * cellw + 5 < (int32_t)png.width) {
                EXPECT_EQ(shotpixel(png, c.left + c.columns * cellw + 5, c.top + 5), black)
                    << c.words;
            }
        }
    }
}

// s and f act on the selected cell's entry through the list's dialogs; the grid comes back.
TEST(PlayGrid, ExportKeysActOnTheSelectedCell) {
    TempDir dir;
    const Bytes face = shprecord(0x7B, 4, 3, Bytes(12, 60));
    dir.file("pics.shp",
             shp("GIMX", {{"A0", shprecord(0x7B, 4, 3, Bytes(12, 1))}, {"FACE", face}}));
    auto r = play(dir,
                  "move 320 240\nchar enter\nchar g\nkey right\nshot before.png\n"
                  "char s\ntext 1\nchar enter\nshot afterpng.png\n"
                  "char f\ntext 2\nchar enter\nshot afterraw.png\n",
                  ".");
    ASSERT_EQ(r.status, 0) << r.err;
    PngFile before = shot(dir, "before");
    EXPECT_EQ(framedcell(before), 1);
    EXPECT_TRUE(samepicture(before, shot(dir, "afterpng")));
    EXPECT_TRUE(samepicture(before, shot(dir, "afterraw")));
    const PngFile written = fixture::readpng(dir.path + "/FACE1.png");
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.samples, Bytes(12, 60));
    EXPECT_EQ(fixture::readfile(dir.path + "/FACE2"), face);
}

} // namespace
