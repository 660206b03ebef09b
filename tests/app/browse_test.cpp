/*
 * Drives the browse loop with scripted keys over folders and containers built in temporary
 * directories, and checks what the screen shows. A test queues keys and probes in a Script; run
 * then sets the start path, attaches the script and calls browse, and the probes execute during
 * that call, between the keys around them. They compare header lines, list rows and single pixels,
 * and read globals such as nesting, curpath, zoom and panx. Unless a test asks for another size,
 * the expected positions follow from a 640 by 480 screen with the image view from column 212 on.
 */
#include "app/browse.h"
#include "app/startup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/view.h"
#include "formats/image.h"
#include "platform/headless.h"
#include "screen/framebuffer.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"

namespace {

using namespace fixture;

const int32_t white = rgb(255, 255, 255);
const int32_t brown = rgb(100, 50, 0);
const int32_t black = 0;

// Checks one of the three header lines (1 information, 2 path, 3 palette).
void expectheader(int32_t line, const std::string& text) {
    // The lines are 9 pixels apart from row 5 on, so the palette line, number 3, is expected at
    // 23.
    EXPECT_EQ(textdiff(24, 5 + 9 * (line - 1), text, white, brown, 18, 192), "")
        << "header line " << line;
}

// Checks the text of drawn row n (0 is the first) on the list's black background or on the
// blue selection bar.
void expectrow(int32_t n, const std::string& text, bool selected = false) {
    // The list starts at 36 with the same spacing of 9: row 46, the last of a full list of 47, is
    // expected at 450.
    EXPECT_EQ(textdiff(18, 36 + 9 * n, text, white, selected ? rgb(0, 0, 255) : black, 16,
                       selected ? 180 : 181),
              "")
        << "row " << n;
}

// The header tests expect only the end of a long path: beyond 30 characters the beginning is
// dropped, and a shorter text stays whole.
std::string lastchars(const std::string& text) {
    return text.size() > 30 ? text.substr(text.size() - 30) : text;
}

// Runs the top browse level on folder with the script as input.
// The top level as start-up runs it: curpath as given, beside its absolute form.
int16_t run(const std::string& folder, Script& script) {
    // browse gets the global curpath itself, so a test can see going up as a change of curpath.
    snprintf(curpath, curpathsize, "%s", folder.c_str());
    EXPECT_EQ(absolutepath(folder.c_str(), curabsolute, curpathsize), 1);
    script.attach();
    return browse(curpath, nullptr);
}

// The first header line reads selected entry, rows drawn, entries in all. With the second argument
// of key set, Down and Up move by four instead of one: from 1 to 5, by a plain Down to 6, then
// back to 2. Up on the first entry stays there.
TEST(Browse, HomeEndAndPageKeysInAListOf100) {
    AppScreen screen;
    TempDir dir;
    for (int32_t i = 1; i <= 100; ++i) {
        char name[8];
        // Padding with zeros makes the order by name the order by number.
        snprintf(name, sizeof name, "d%03d", i);
        dir.folder(name);
    }
    Script script;
    script
        .probe([] {
            expectheader(1, "1/47/100");
            expectrow(0, dirrow("d001"), true);
            expectrow(1, dirrow("d002"));
        })
        .key(scanpagedown)
        .probe([] {
            // The selection rests on row 19, so the list starts at 41 - 19 = 22, and row 46 holds
            // 22 + 46 = 68.
            expectheader(1, "41/47/100");
            expectrow(0, dirrow("d022"));
            expectrow(19, dirrow("d041"), true);
            expectrow(46, dirrow("d068"));
        })
        .key(scanpageup)
        .probe([] {
            // Entry 3 cannot stand on row 19, as nothing comes before d001; the list starts at the
            // first entry and the selection is on row 2.
            expectheader(1, "3/47/100");
            expectrow(0, dirrow("d001"));
            expectrow(2, dirrow("d003"), true);
        })
        .key(scanend)
        .probe([] {
            // With entry 100 on row 19 the list starts at 81. Only 20 entries are left to draw,
            // which is why the middle number falls from 47 to 20.
            expectheader(1, "100/20/100");
            expectrow(0, dirrow("d081"));
        })
        .key(scanhome, false, true)
        .probe([] { expectheader(1, "1/47/100"); })
        .key(scandown, true)
        .key(scandown)
        .probe([] { expectheader(1, "6/47/100"); })
        .key(scanup, true)
        .probe([] { expectheader(1, "2/47/100"); })
        .key(scanup)
        .key(scanup)
        .probe([] { expectheader(1, "1/47/100"); });
    EXPECT_EQ(run(dir.path, script), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.escapes, 1);
}

TEST(Browse, EntersAPackedArchiveAndAnImageContainerAndComesBackOut) {
    AppScreen screen;
    TempDir dir;
    dir.folder("aaa");
    dir.folder("zzz");
    Bytes pics = shp("GIMX", {{"img1", shprecord(0x7B, 100, 50, gradient(100, 50))},
                              {"img2", shprecord(0x7B, 10, 10, Bytes(100, 77))}});
    Bytes archive = bigf({{"a.txt", Bytes(40, 'x')}, {"pics.shp", pics}});
    std::string file = dir.file("data.10fb", pack10fb(archive));
    std::string path = lastchars(file);
    Script script;
    script.key(scandown)
        .probe([&] {
            // The packed file is second, between the folders aaa and zzz: the list goes by name
            // and does not put folders first.
            expectheader(1, "2/3/3");
            expectheader(2, path);
        })
        .character(charenter)
        .probe([&] {
            // Unpacking the file and opening the archive inside it is one step, so nesting rises
            // by one. The path line goes on naming the file on disk.
            EXPECT_EQ(nesting, 1);
            expectheader(1, "1/2/2");
            expectheader(2, path);
            // The backslashes keep the question marks before the bracket from being read as a
            // trigraph.
            expectrow(0, "  a.txt        (\?\?\?\?)       40", true);
        })
        .key(scandown)
        .key(scanright) // the same as Enter
        .probe([&] {
            EXPECT_EQ(nesting, 2);
            expectheader(1, "1/2/2 (100x50 ----)");
            // The view's centre is column 212 + 428 / 2 = 426 and row 240, so the 100x50 image
            // covers 376 to 475 and 215 to 264. The two corners are checked, then the column just
            // left of the image.
            EXPECT_EQ(shown(376, 215), rgb(50, 50, 50));
            EXPECT_EQ(shown(475, 264), rgb(198, 198, 198));
            EXPECT_EQ(shown(375, 215), black);
        })
        .key(scandown)
        .probe([] { EXPECT_EQ(shown(424, 238), rgb(77, 77, 77)); })
        .character(charenter) // an image item that is not openable: only the list is redrawn
        .probe([] {
            EXPECT_EQ(nesting, 2);
            expectheader(1, "2/2/2 (10x10 ----)");
        })
        .character(charesc)
        .probe([&] {
            EXPECT_EQ(nesting, 1);
            expectheader(1, "2/2/2");
            // Leaving the image container must drop the decoded image and also clear its pixels
            // from the view.
            EXPECT_EQ(decoded.display, nullptr);
            EXPECT_EQ(shown(424, 238), black);
        })
        .key(scanleft) // Backspace inside a container leaves it
        .probe([&] {
            EXPECT_EQ(nesting, 0);
            expectheader(1, "2/3/3");
            expectheader(2, path);
        });
    EXPECT_EQ(run(dir.path, script), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.escapes, 1);
}

// Entering an empty folder, or a packed file whose content is no container, leaves the level and
// the selection as they were. An archive without items differs: it opens as a level of its own
// with nothing in it.
TEST(Browse, EnteringWhatYieldsNoListOnlyRedraws) {
    AppScreen screen;
    TempDir dir;
    dir.folder("empty");
    dir.file("junk.10fb", pack10fb(ByteWriter().text("no container in here").bytes));
    dir.file("none.big", bigf({}));
    Script script;
    script.character(charenter)
        .probe([] {
            EXPECT_EQ(nesting, 0);
            expectheader(1, "1/3/3");
        })
        .key(scandown)
        .character(charenter)
        .probe([] {
            EXPECT_EQ(nesting, 0);
            expectheader(1, "2/3/3");
        })
        .key(scandown)
        .character(charenter) // an archive of no items is an empty list
        .probe([] {
            EXPECT_EQ(nesting, 1);
            expectheader(1, "0/0/0");
            expectrow(0, "");
        })
        .key(scandown)
        .character(charenter)
        .character('s')
        .character(charesc)
        .probe([] {
            // Down, Enter and S had no entry to act on in the empty list, and one Escape leads
            // back to none.big, still selected.
            EXPECT_EQ(nesting, 0);
            expectheader(1, "3/3/3");
        });
    EXPECT_EQ(run(dir.path, script), 1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.escapes, 1);
}

TEST(Browse, GoingUpFromTheTopLevelShowsTheParentFolder) {
    AppScreen screen;
    TempDir dir;
    std::string sub = dir.folder("sub");
    dir.folder("other");
    writefile(sub + "/x.big", ByteWriter().text("BIGF").fill(12, 0).bytes);
    Script script;
    script.probe([&] { expectheader(2, lastchars(sub + "/x.big")); })
        .character(charbackspace)
        .probe([&] {
            EXPECT_EQ(std::string(curpath), dir.path);
            // The first entry is selected, not the folder sub that was just left.
            expectheader(1, "1/2/2");
            expectrow(0, dirrow("other"), true);
        })
        .key(scandown)
        .key(scanleft) // Left at the top level goes up too, from the folder of sub
        .probe([&] { EXPECT_EQ(std::string(curpath), dir.path.substr(0, dir.path.rfind('/'))); });
    EXPECT_EQ(run(sub, script), 1);
    EXPECT_TRUE(script.finished());
}

// From a relative start path, or none, going up shows the parent folder with the first entry
// selected, whatever is selected; "." and ".." in the start path are folded first, and from
// there on the paths are absolute.
TEST(Browse, GoingUpFromARelativeStartPathShowsItsParent) {
    AppScreen screen;
    TempDir dir;
    std::string sub = dir.folder("sub");
    dir.folder("other");
    writefile(sub + "/x.big", ByteWriter().text("BIGF").fill(12, 0).bytes);
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const std::string parent = dir.path.substr(0, dir.path.rfind('/'));
    // All three starts mean the folder sub: the first two are resolved from its parent, while the
    // empty one takes the current folder, which is therefore set to sub itself.
    for (const char* start : {"sub", "sub/../sub/.", ""}) {
        ASSERT_EQ(chdir(start[0] ? dir.path.c_str() : sub.c_str()), 0);
        Script script;
        script.character(charbackspace)
            .probe([&] {
                EXPECT_EQ(std::string(curpath), dir.path) << start;
                expectheader(1, "1/2/2");
                expectrow(0, dirrow("other"), true);
            })
            .key(scandown)
            .character(charbackspace)
            .probe([&] { EXPECT_EQ(std::string(curpath), parent) << start; });
        EXPECT_EQ(run(start, script), 1) << start;
        EXPECT_TRUE(script.finished()) << start;
    }
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // later.
    ASSERT_EQ(chdir(before), 0);
}

// A missing folder and an empty one both make browse return 0, and escapes stays at 0 where a full
// run leaves it at 1.
TEST(Browse, StartPathThatYieldsNoListReturnsAtOnce) {
    AppScreen screen;
    TempDir dir;
    Script script;
    EXPECT_EQ(run(dir.path + "/missing", script), 0);
    EXPECT_EQ(run(dir.path, script), 0);
    EXPECT_EQ(script.escapes, 0);
}

// A folder holding one SHP container with the given images.
struct ImageFolder {
    TempDir dir;
    explicit ImageFolder(const std::vector<Item>& images) {
        dir.file("pics.shp", shp("GIMX", images));
    }
};

// P from a palette file back to "Internal" brings back the image's own record code (0x22, so
// index 0 of the first pixel is transparent again and shows the grey background) and its
// label, and the header is drawn again on every P.
TEST(Browse, BackToInternalBringsBackTheImagesOwnRecordCode) {
    AppScreen screen;
    ImageFolder folder({{"!pal", paletterecord(0x22, 2, {10, 20, 30, 50, 0, 0})},
                        {"pic", shprecord(0x7B, 2, 2, Bytes{0, 1, 1, 0})}});
    folder.dir.file("A.PAL", paletterecord(0x23, 2, {0x1F, 0x00, 0x00, 0x7C}));
    // loadpalettes is called while the folder holding A.PAL is the current one, and before browse
    // starts, so that P has a file to switch to.
    InFolder inside(folder.dir.path);
    loadpalettes();
    Script script;
    // Used before and after the palette file, so both states must match exactly. Six-bit palette
    // values show four times as large, 50 as 200; an opaque index 0 would therefore show as 40,
    // 80, 120 instead of the grey that T put behind it.
    auto expectown = [&] {
        expectheader(1, "2/2/2 (2x2 RGB6 22)");
        EXPECT_EQ(shown(425, 239), rgb(169, 169, 169)) << "index 0 is transparent";
        EXPECT_EQ(shown(426, 239), rgb(200, 0, 0));
    };
    script.character(charenter)
        .key(scandown)
        .character('t')
        .probe(expectown)
        .character('p')
        .probe([&] {
            // The file's first colour is the bytes 1F 00, that is 0x001F: blue at 31, shown as 31
            // * 8 = 248. Under the file's code 0x23 index 0 is opaque, so the pixel that was grey
            // turns blue.
            expectheader(1, "2/2/2 (2x2 BGR15 23)");
            EXPECT_EQ(shown(425, 239), rgb(0, 0, 248));
        })
        .character('p')
        .probe(expectown);
    EXPECT_EQ(run(folder.dir.path, script), 1);
    EXPECT_TRUE(script.finished());
}

TEST(Browse, ZoomPanAndBackgroundKeys) {
    AppScreen screen;
    // Values run from 1 to 250, so no image pixel can be taken for the black background. Column
    // 286 of row 260 gives 1 + (71 + 260) % 250 = 82.
    auto value = [](int32_t x, int32_t y) { return (uint8_t)(1 + (x / 4 + y) % 250); };
    Bytes wide;
    for (int32_t y = 0; y < 1000; ++y)
        for (int32_t x = 0; x < 1000; ++x)
            wide.push_back(value(x, y));
    ImageFolder folder({{"big", shprecord(0x7B, 1000, 1000, wide)},
                        {"small", shprecord(0x7B, 4, 4, Bytes(16, 60))}});
    auto greyof = [&](int32_t x, int32_t y) { return rgb(value(x, y), value(x, y), value(x, y)); };
    Script script;
    // The image is larger than the view and centred in it: its left edge lies at 426 - 500 = -74
    // and its top at 240 - 500 = -260. The view's first pixel, at column 212, is therefore image
    // column 286, row 260.
    script.character(charenter)
        .probe([&] { EXPECT_EQ(shown(212, 0), greyof(286, 260)); })
        .keys(scanleft, 5, false, true)
        .probe([&] {
            // Five steps of 64 move the left edge from -74 to 246, so column 245 is background and
            // 246 is the image's first column.
            EXPECT_EQ(panx, 320);
            EXPECT_EQ(shown(245, 0), black);
            EXPECT_EQ(shown(246, 0), greyof(0, 260));
        })
        .key(scanleft, true, true)
        .probe([&] { EXPECT_EQ(panx, 576); })
        .key(scanright, false, true)
        .key(scandown, false, true)
        .probe([&] {
            // The step with the second argument set is four times as large, 256, which made 576;
            // one step right takes 64 off again. The left edge is now -74 + 512 = 438, or 212 +
            // 226, and row 64 shows image row 260 because the image moved down by 64.
            EXPECT_EQ(panx, 512);
            EXPECT_EQ(pany, 64);
            EXPECT_EQ(shown(212 + 226, 64), greyof(0, 260));
        })
        .key(scanup, true, true)
        .probe([&] { EXPECT_EQ(pany, -192); })
        .key(scandown) // the small image fits: both pans are forgotten
        .probe([&] {
            EXPECT_EQ(panx, 0);
            EXPECT_EQ(pany, 0);
            EXPECT_EQ(shown(424, 238), rgb(60, 60, 60));
        });
    // Zoom: "+" up to 4 and "-" down to -4, never 0 or -1.
    const int16_t up[] = {2, 3, 4, 4};
    const int16_t down[] = {3, 2, 1, -2, -3, -4, -4};
    const int16_t upagain[] = {-3, -2, 1};
    // Each probe holds its own copy of z, because it runs only later, inside browse, when the loop
    // variable is gone. Locals captured by reference elsewhere are fine as long as they outlive
    // run.
    for (int16_t z : up)
        script.character('+').probe([z] { EXPECT_EQ(zoom, z); });
    // Queued between the two loops so that it runs while zoom is still 4. The 4x4 image then
    // starts at 426 - 8 = 418, which is 212 + 206.
    script.probe([] {
        EXPECT_EQ(shown(212 + 206, 232), rgb(60, 60, 60)); // 16 x 16 at zoom 4
        EXPECT_EQ(shown(212 + 205, 232), black);
    });
    for (int16_t z : down)
        script.character('-').probe([z] { EXPECT_EQ(zoom, z); });
    for (int16_t z : upagain)
        script.character('+').probe([z] { EXPECT_EQ(zoom, z); });
    // T: grey, red, green, blue, then black again.
    const int32_t backgrounds[] = {rgb(170, 170, 170), rgb(255, 0, 0), rgb(0, 255, 0),
                                   rgb(0, 0, 255),     black,          rgb(170, 170, 170)};
    for (int32_t colour : backgrounds)
        script.character('t').probe([colour] {
            EXPECT_EQ(shown(300, 10), colour);
            EXPECT_EQ(shown(639, 479), colour);
        });
    // Six presses over five colours leave the index at 1, so the capital letter must bring it to
    // 2.
    script.character('T').probe([] { EXPECT_EQ(bgindex, 2); });
    run(folder.dir.path, script);
    EXPECT_TRUE(script.finished());
}

TEST(Browse, KeysWithoutAnImageOnlyChangeTheirValues) {
    AppScreen screen;
    TempDir dir;
    dir.folder("a");
    Script script;
    script.character('+').character('t').key(scanleft, false, true).probe([] {
        EXPECT_EQ(zoom, 2);
        EXPECT_EQ(bgindex, 1);
        EXPECT_EQ(panx, 64);
        // The background index has changed, but with no image shown the view is not painted with
        // its colour.
        EXPECT_EQ(shown(300, 10), black);
    });
    run(dir.path, script);
    EXPECT_TRUE(script.finished());
}

TEST(Browse, PaletteKeyCyclesInternalAndTheFiles) {
    TempDir cwd;
    cwd.file("A.PAL", rgb8file(200, 0, 0));
    cwd.file("B.PAL", rgb8file(0, 0, 220));
    // The palette files are in a folder of their own, apart from the image's, and it is made
    // current before they are loaded.
    InFolder inside(cwd.path);
    loadpalettes();
    const std::string first = "A.PAL", second = "B.PAL";
    const int32_t colour[2] = {rgb(200, 0, 0), rgb(0, 0, 220)};
    AppScreen screen;
    ImageFolder folder({{"pic", shprecord(0x7B, 4, 4, Bytes(16, 5))}});
    Script script;
    // With two files the cycle has three stops, so the third press is back at "Internal". Small
    // and capital P step the same way. Each file is expected to turn index 5, grey without a file,
    // into that file's colour.
    script.character(charenter)
        .probe([&] {
            expectheader(3, palline("Internal"));
            EXPECT_EQ(shown(424, 238), rgb(5, 5, 5));
        })
        .character('p')
        .probe([&] {
            expectheader(3, palline(first));
            EXPECT_EQ(shown(424, 238), colour[0]);
        })
        .character('P')
        .probe([&] {
            expectheader(3, palline(second));
            EXPECT_EQ(shown(424, 238), colour[1]);
        })
        .character('p')
        .probe([&] {
            expectheader(3, palline("Internal"));
            EXPECT_EQ(shown(424, 238), rgb(5, 5, 5));
        });
    run(folder.dir.path, script);
    EXPECT_TRUE(script.finished());
}

// The screen buffer's pixels from column left on against what the window shows of them, at the
// scale in force: what converting the whole frame would show.
void expectshownfrom(int32_t left, const char* step) {
    int32_t wrong = 0, firstx = -1, firsty = -1;
    for (int32_t y = 0; y < framebuffer.screenheight; y++)
        for (int32_t x = left; x < framebuffer.screenwidth; x++) {
            const uint8_t* p = pixeladdress(framebuffer.screenpixels, x, y);
            // The buffer stores blue, green, red, hence the reversed indices. wrong counts each
            // differing pixel, and the first one's position is kept for the message.
            if (headlesspicturepixel(x, y) != rgb(p[2], p[1], p[0]) && wrong++ == 0)
                firstx = x, firsty = y;
        }
    EXPECT_EQ(wrong, 0) << step << ": first at " << firstx << "," << firsty;
}

Bytes patterned(int32_t width, int32_t height, int32_t seed) {
    Bytes b((size_t)width * height);
    // Neighbours in a row differ by 7, and the row number shifts each row further, so pixels left
    // over or drawn in the wrong place are likely to show. The cast wraps the sum at 256.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (uint8_t)(i * 7 + seed + i / (size_t)width);
    return b;
}

// Each key changes part of a grown screen, and the window shows it as a conversion of the
// whole frame would: the whole screen after the keys that present it whole (the selection
// keys redraw the list, a size or scale change everything), the view after those that
// present the view (a zoom, a palette file, a background).
TEST(Browse, EveryFrameShowsWhatAWholeConversionWouldWhateverPartChanged) {
    AppScreen screen(1000, 700);
    ImageFolder folder({{"one", shprecord(0x7B, 64, 48, patterned(64, 48, 1))},
                        {"two", shprecord(0x7B, 300, 200, patterned(300, 200, 2))}});
    folder.dir.file("A.PAL", rgb8file(40, 50, 60));
    InFolder inside(folder.dir.path);
    loadpalettes();
    Script script;
    auto whole = [](const char* step) { return [step] { expectshownfrom(0, step); }; };
    // viewx is read when the probe runs, not when the script is built, so the check follows the
    // view if a key or a resize moves it.
    auto view = [](const char* step) { return [step] { expectshownfrom(viewx, step); }; };
    script.probe(whole("the folder listed"))
        .character(charenter)
        .probe(whole("the container entered"))
        .key(scandown)
        .probe(whole("an image shown"))
        .character('+')
        .probe(view("zoomed in"))
        .key(scandown)
        .probe(whole("the next image, zoomed"))
        .character('p')
        .probe(view("a palette file"))
        .character('p')
        .probe(view("the image's own palette again"))
        .character('t')
        .probe(view("another background"))
        .key(scanup)
        .probe(whole("the first image again"))
        .probe([] { headlessresize(1400, 1000); })
        .character('-')
        .probe(view("a larger window, zoomed out"))
        .key(scandown)
        .probe(whole("the next image in the larger window"))
        .key(scanequals, false, true)
        .probe(whole("scale 2"))
        .key(scanup)
        .probe(whole("the first image at scale 2"));
    EXPECT_EQ(run(folder.dir.path, script), 1);
    EXPECT_TRUE(script.finished());
    // The window was enlarged to 1400 columns, and at scale 2 the buffer has half as many.
    EXPECT_EQ(framebuffer.screenwidth, 700) << "the scale changed";
}

} // namespace
