#include "app/palettefiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <cstdio>
#include <string>
#include <vector>

#include "app/scan.h"
#include "app/startplace.h"
#include "app/view.h"
#include "formats/image.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::AppScreen;
using fixture::Bytes;
using fixture::InFolder;
using fixture::palline;
using fixture::rgb;
using fixture::rgb8file;
using fixture::shown;
using fixture::TempDir;

// The list ends at the first slot with null bytes, so a loaded file of 0 bytes must still have a
// non-null pointer to be counted, as c.Pal does below.
std::vector<std::string> loadednames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < palfileslots && palfiles[i].bytes; ++i)
        names.push_back(palfiles[i].name);
    return names;
}

TEST(PaletteFiles, LoadsEveryPalFileOfTheWorkingDirectoryInAnyCaseOrderedByName) {
    TempDir dir;
    dir.file("c.Pal", Bytes{});
    dir.file("b.pal", Bytes{1, 2, 3});
    dir.file("A.PAL", rgb8file(1, 2, 3));
    dir.file("_first.pal", Bytes{9});
    dir.file("notes.txt", Bytes{1});
    dir.file("PAL", Bytes{1});
    dir.folder("D.PAL");
    InFolder inside(dir.path);
    // A stale choice is planted so that the load has to put it back to -1, the image's own
    // palette.
    palchoice = 3;
    loadpalettes();
    EXPECT_EQ(palchoice, -1);
    // The underscore (0x5F) comes before the letters, so names are compared as lower case: 'A' is
    // 0x41 but 'a' is 0x61. PAL has no extension and D.PAL is a folder, so neither is listed.
    EXPECT_EQ(loadednames(), (std::vector<std::string>{"_first.pal", "A.PAL", "b.pal", "c.Pal"}));
    const int32_t sizes[] = {1, 34, 3, 0};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(palfiles[i].size, sizes[i]) << palfiles[i].name;
    EXPECT_EQ(palfiles[2].bytes[2], 3);
    EXPECT_EQ(palfiles[4].bytes, nullptr);
}

TEST(PaletteFiles, AnotherFolderAddsItsOwnFilesAfterAndNoFileTwice) {
    TempDir dir;
    dir.folder("work");
    dir.folder("start");
    dir.file("work/B.PAL", rgb8file(1, 1, 1));
    dir.file("work/A.PAL", rgb8file(2, 2, 2));
    dir.file("start/B.PAL", rgb8file(3, 3, 3)); // another file of a name found before
    dir.file("start/C.pal", rgb8file(4, 4, 4));
    // The working folder's A.PAL again, under another name and through a link.
    ASSERT_EQ(link((dir.path + "/work/A.PAL").c_str(), (dir.path + "/start/ALSO.PAL").c_str()), 0);
    ASSERT_EQ(symlink((dir.path + "/work/B.PAL").c_str(), (dir.path + "/start/LINK.PAL").c_str()),
              0);
    InFolder inside(dir.path + "/work");
    loadpalettes();
    addpalettes((dir.path + "/start").c_str());
    EXPECT_EQ(loadednames(), (std::vector<std::string>{"A.PAL", "B.PAL", "B.PAL", "C.pal"}));
    EXPECT_EQ(palfiles[2].bytes[16 + 15], 3); // the start folder's B.PAL, after the working folder's
    // The same folders again, by whatever path, add nothing.
    addpalettes(".");
    addpalettes((dir.path + "/start/../start").c_str());
    EXPECT_EQ(loadednames().size(), 4u);
    // The working folder's files come first however the other folder's names sort.
    freepalettes();
    loadpalettes();
    EXPECT_EQ(loadednames(), (std::vector<std::string>{"A.PAL", "B.PAL"}));
}

std::vector<std::string> listed(EntryList* list) {
    std::vector<std::string> out;
    for (int32_t i = 1; list && list->slots[i].name[0]; ++i)
        out.push_back(list->slots[i].name);
    return out;
}

// A start folder is read once: the place keeps its sorted list for the browser (a file made
// after it is not in it) and the names of its palette files, which add as addpalettes would.
// A folder reached through a link and "..", whose absolute form folds to another folder, has
// the palette files of that absolute folder, as before. A place that fails keeps no list.
TEST(PaletteFiles, TheStartFolderIsReadOnceForItsListAndItsPaletteFiles) {
    TempDir dir;
    const Bytes bigf = fixture::ByteWriter().text("BIGF").fill(12, 0).bytes;
    dir.folder("start");
    dir.folder("work");
    dir.folder("empty");
    dir.file("start/x.big", bigf);
    dir.file("start/B.PAL", rgb8file(1, 1, 1));
    dir.file("start/a.pal", rgb8file(2, 2, 2));
    dir.file("work/W.PAL", rgb8file(3, 3, 3));
    InFolder inside(dir.path + "/work");
    StartPlace place;
    const char* why = nullptr;
    ASSERT_EQ(findstartplace((dir.path + "/start").c_str(), &place, &why), 1) << why;
    dir.file("start/later.big", bigf);
    EXPECT_EQ(listed(place.list), std::vector<std::string>{"x.big"});
    freepalettes();
    addstartpalettes(place);
    EXPECT_EQ(loadednames(), (std::vector<std::string>{"a.pal", "B.PAL"}));
    EntryList* list = takestartlist(&place);
    EXPECT_EQ(takestartlist(&place), nullptr) << "handed over once";
    freelist(list);

    ASSERT_EQ(symlink((dir.path + "/start/sub").c_str(), (dir.path + "/work/link").c_str()), 0);
    dir.folder("start/sub");
    ASSERT_EQ(findstartplace("link/..", &place, &why), 1) << why;
    EXPECT_EQ(listed(place.list), (std::vector<std::string>{"later.big", "sub", "x.big"}));
    EXPECT_EQ(std::string(place.absolute), dir.path + "/work");
    freepalettes();
    addstartpalettes(place);
    EXPECT_EQ(loadednames(), (std::vector<std::string>{"W.PAL"}));
    freelist(takestartlist(&place));

    EXPECT_EQ(findstartplace((dir.path + "/empty").c_str(), &place, &why), 0);
    EXPECT_STREQ(why, "the folder lists no entries");
    EXPECT_EQ(place.list, nullptr);
    freepalettes();
}

TEST(PaletteFiles, TableStopsAt255Files) {
    TempDir dir;
    for (int32_t i = 0; i < 300; ++i) {
        char name[16];
        snprintf(name, sizeof name, "p%03d.PAL", i);
        dir.file(name, Bytes{0x24});
    }
    InFolder inside(dir.path);
    loadpalettes();
    EXPECT_EQ(loadednames().size(), 255u);
    // Slot 255 stays null after a full load, so a walk over the table still finds its end.
    EXPECT_EQ(palfiles[255].bytes, nullptr);
    // The search was ended, so a second load starts from the beginning again.
    freepalettes();
    loadpalettes();
    EXPECT_EQ(loadednames().size(), 255u);
}

TEST(PaletteFiles, ChoiceCyclesThroughTheFilesAndColoursEveryNextImage) {
    TempDir dir;
    dir.file("A.PAL", rgb8file(10, 20, 30));
    dir.file("B.PAL", rgb8file(200, 0, 0));
    InFolder inside(dir.path);
    loadpalettes();
    AppScreen screen;
    // Bytes(4, 5) is four bytes of value 5, while Bytes{5, 6, 6, 5} lists the four pixels one by
    // one.
    fixture::MemoryList items({{"one", fixture::shprecord(0x7B, 2, 2, Bytes(4, 5))},
                               {"two", fixture::shprecord(0x7B, 2, 2, Bytes{5, 6, 6, 5})},
                               {"rgba", fixture::shprecord(0x7D, 1, 1, {9, 8, 7, 255})}});
    ASSERT_EQ(showimage(items.item("one"), 1), 1);
    EXPECT_EQ(shown(425, 239), rgb(5, 5, 5));
    EXPECT_EQ(fixture::textdiff(24, 23, palline("Internal"), 0xFFFFFF, rgb(100, 50, 0), 18, 192),
              "");
    const char* names[] = {"A.PAL", "B.PAL", "Internal"};
    // Two files and the image's own palette make a cycle of three: the choice goes from -1 to 0,
    // to 1 and back to -1.
    const int32_t colours[] = {rgb(10, 20, 30), rgb(200, 0, 0), rgb(5, 5, 5)};
    for (int32_t press = 0; press < 3; ++press) {
        choosepalette(1);
        composeview(1);
        EXPECT_EQ(shown(425, 239), colours[press]) << "press " << press;
        EXPECT_EQ(
            fixture::textdiff(24, 23, palline(names[press]), 0xFFFFFF, rgb(100, 50, 0), 18, 192),
            "")
            << "press " << press;
    }
    // A file chosen for one image colours the next one too; entries it does not define are
    // black.
    choosepalette(1);
    ASSERT_EQ(showimage(items.item("two"), 1), 1);
    EXPECT_EQ(shown(425, 239), rgb(10, 20, 30));
    EXPECT_EQ(shown(426, 239), 0);
    // A 32-bit image ignores the choice.
    ASSERT_EQ(showimage(items.item("rgba"), 1), 1);
    EXPECT_EQ(shown(425, 239), rgb(8, 7, 6));
    EXPECT_EQ(palchoice, 0);
}

TEST(PaletteFiles, ShortOrUnknownFilesLeaveTheImageBlack) {
    TempDir dir;
    dir.file("A.PAL", Bytes{0x24, 0, 0});
    InFolder inside(dir.path);
    loadpalettes();
    AppScreen screen;
    fixture::MemoryList items({{"pic", fixture::shprecord(0x7B, 2, 2, Bytes(4, 5))}});
    ASSERT_EQ(showimage(items.item("pic"), 1), 1);
    choosepalette(1);
    composeview(1);
    // The three-byte file still counts as a loaded choice, but it gives index 5 no colour.
    EXPECT_EQ(palchoice, 0);
    EXPECT_EQ(shown(425, 239), 0);
    // Without palette files P keeps the image's own palette.
    freepalettes();
    choosepalette(1);
    EXPECT_EQ(palchoice, -1);
    composeview(1);
    EXPECT_EQ(shown(425, 239), rgb(5, 5, 5));
}

} // namespace
