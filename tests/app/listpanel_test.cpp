/*
 * Checks the list panel in three layers: the text of a single row, the two marks that movesel
 * keeps on the list, and the pixels that drawlist leaves on the screen. Most tests build a list,
 * put both marks on slot 1, move the selection and then compare the marks or the drawn text with
 * fixed expectations. Moving also updates the shared decoded picture, so image tests look at
 * decoded and at the screen after movesel, before drawlist runs. Except for the row text test,
 * each test sets up an AppScreen before it touches a list.
 */
#include "app/listpanel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/layout.h"
#include "app/view.h"
#include "formats/image.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::AppScreen;
using fixture::rgb;
using fixture::shown;
using fixture::textdiff;

// Header lines are white on brown, ordinary rows white on black and the selected row white on
// blue.
const int32_t white = rgb(255, 255, 255);
const int32_t brown = rgb(100, 50, 0);
const int32_t blue = rgb(0, 0, 255);
const int32_t black = 0;

// A list of count directory entries named e001, e002, ... with the marks on slot 1.
EntryList* numberedlist(int32_t count) {
    EntryList* list = newlist();
    for (int32_t i = 1; i <= count; ++i) {
        Entry* e = listentry(list, i);
        snprintf(e->name, sizeof e->name, "e%03d", i);
        snprintf(e->path, sizeof e->path, "top/e%03d", i);
        // A size of -1 makes the row print (DIR) in place of a type tag and a byte count.
        e->size = -1;
    }
    listentry(list, 1)->selected = 1;
    listentry(list, 1)->firstshown = 1;
    return list;
}

// Returns the slot that carries the selection mark, or the first-shown mark when selection is
// false, and 0 if no slot has it. The walk ends at the first empty name, so marks beyond the last
// entry go unnoticed. A second mark fails the test but does not stop the walk, and the later slot
// is returned.
int32_t marked(EntryList* list, bool selection) {
    int32_t found = 0;
    for (int32_t i = 1; listentry(list, i)->name[0]; ++i)
        if (selection ? listentry(list, i)->selected : listentry(list, i)->firstshown) {
            EXPECT_EQ(found, 0) << "two slots carry the mark";
            found = i;
        }
    return found;
}

std::string rowof(EntryList* list, int32_t i) {
    char text[rowtextsize];
    formatrow(listentry(list, i), text, sizeof text);
    return text;
}

TEST(ListPanel, RowTexts) {
    // The name is cut to 12 characters and the tag fills four, padded on the left or cut, so SHP
    // gives ( SHP) and ABCDEF gives (ABCD). The star appears for openable entries. For the scaled
    // sizes, 123456789 / 1048576 = 117.74, printed as 117.7M.
    struct Case {
        const char* name;
        const char* tag;
        bool openable;
        int32_t size;
        const char* row;
    } cases[] = {
        {"maps", "", false, -1, "  maps                   (DIR)"},
        {"data.big", "BIGF", true, 123456, "* data.big     (BIGF)   123456"},
        {"a_name_of_20_chars__", "10FB", true, 7, "* a_name_of_20 (10FB)        7"},
        {"x", "SHP", false, 0, "  x            ( SHP)        0"},
        // From 10^8 bytes on, binary megabytes and gigabytes keep the row at 30 characters.
        {"odd", "ABCDEF", false, 123456789, "  odd          (ABCD)   117.7M"},
        {"n", "BIGF", false, 99999999, "  n            (BIGF) 99999999"},
        {"m", "BIGF", false, 100000000, "  m            (BIGF)    95.4M"},
        {"g", "BIGF", false, 2040109465, "  g            (BIGF)     1.9G"},
        {"top", "BIGF", false, 2147483647, "  top          (BIGF)     2.0G"},
    };
    for (const Case& c : cases) {
        Entry e = {};
        SETTEXT(e.name, c.name);
        SETTEXT(e.typetag, c.tag);
        e.openable = c.openable;
        e.size = c.size;
        char text[rowtextsize];
        formatrow(&e, text, sizeof text);
        EXPECT_EQ(std::string(text), c.row) << c.name;
        EXPECT_EQ(strlen(text), 30u) << c.name;
    }
}

TEST(ListPanel, GeometryAt480Rows) {
    AppScreen screen;
    EXPECT_EQ(listrows, 39);
    // More rows are drawn than listrows counts. Scrolling goes by the smaller number: in the move
    // table below, entry 41 recentres the list although, with entry 1 on top, it would still be
    // drawn in row 40.
    EXPECT_EQ(listdrawnrows(), 47);
    EXPECT_EQ(listrowtop(0), 36);
    EXPECT_EQ(listrowtop(46), 36 + 46 * 9);
    EXPECT_EQ(headerx(), 24);
    EXPECT_EQ(headerline1y(), 5);
    EXPECT_EQ(headerline2y(), 14);
    EXPECT_EQ(headerline3y(), 23);
}

// Recentring puts the selection 19 entries below the first shown one, half of listrows, but never
// starts before slot 1: 41 - 19 = 22, while 1 stays 1. The marks are not reset between moves, so
// one wrong step can make the later rows fail too.
TEST(ListPanel, MovesAndRecentres) {
    AppScreen screen;
    struct Move {
        int16_t count;
        int32_t selected;
        int32_t firstshown;
    };
    // Each move starts where the previous one left the marks.
    const Move moves[] = {
        {0, 1, 1},       {40, 41, 22},  // Page Down from the top: 40 entries, recentred
        {-1, 40, 22},    {-17, 23, 22}, // the row right below the first shown one
        {-1, 22, 3},                    // reaching the first row recentres at once
        {38, 60, 41},                   // listrows entries after the first shown one
        {9999, 100, 81},                // End
        {4, 100, 81},                   // stops at the last entry
        {-38, 62, 43},                  // above the first shown row
        {-9999, 1, 1},                  // Home
        {-4, 1, 1},
    };
    EntryList* list = numberedlist(100);
    for (const Move& m : moves) {
        movesel(list, m.count);
        EXPECT_EQ(marked(list, true), m.selected) << "after moving " << m.count;
        EXPECT_EQ(marked(list, false), m.firstshown) << "after moving " << m.count;
        EXPECT_EQ(findsel(list), listentry(list, m.selected));
    }
    freelist(list);
}

TEST(ListPanel, ListOfOneEntryKeepsItSelected) {
    AppScreen screen;
    EntryList* list = numberedlist(1);
    // Both directions, the far jumps and a move of 0 must all end on slot 1.
    for (int16_t count : {1, -1, 9999, -9999, 40, 0}) {
        movesel(list, count);
        EXPECT_EQ(marked(list, true), 1);
        EXPECT_EQ(marked(list, false), 1);
    }
    drawlist(list, listfull);
    EXPECT_EQ(textdiff(24, 5, "1/1/1", white, brown, 18, 192), "");
    freelist(list);
}

TEST(ListPanel, EmptyListDrawsNoRowsAndSelectsNothing) {
    AppScreen screen;
    EntryList* list = newlist();
    movesel(list, 1);
    drawlist(list, listfull);
    // With nothing to select, findsel still returns an entry that can be read, one with an empty
    // name.
    EXPECT_EQ(findsel(list)->name[0], 0);
    EXPECT_EQ(textdiff(24, 5, "0/0/0", white, brown, 18, 192), "");
    EXPECT_EQ(shown(20, 40), black);
    freelist(list);
}

TEST(ListPanel, FullDrawShowsRowsBarAndHeaderLines) {
    AppScreen screen;
    EntryList* list = numberedlist(100);
    movesel(list, 40);
    // A path of 50 characters shows its last 30.
    std::string path = "/a/very/long/folder/name/that/goes/on/to/entry041";
    ASSERT_EQ(path.size(), 49u);
    // The extra slash brings the path to 50 characters, so substr(20) below is exactly the last
    // 30.
    path = "/" + path;
    SETTEXT(listentry(list, 41)->path, path.c_str());
    drawlist(list, listfull);
    // The numbers are the selected slot, the rows drawn and the entries in the list. Moving 40
    // from slot 1 selects 41 and makes 22 the first shown, so row r holds entry 22 + r.
    EXPECT_EQ(textdiff(24, 5, "41/47/100", white, brown, 18, 192), "");
    EXPECT_EQ(textdiff(24, 14, path.substr(20), white, brown, 18, 192), "");
    EXPECT_EQ(textdiff(24, 23, "PAL: Internal            ", white, brown, 18, 192), "");
    // Row 0 shows entry 22, row 19 the selection on its blue bar, row 46 entry 68.
    EXPECT_EQ(textdiff(18, 36, rowof(list, 22), white, black, 16, 181), "");
    EXPECT_EQ(textdiff(18, 36 + 19 * 9, rowof(list, 41), white, blue, 16, 180), "");
    EXPECT_EQ(textdiff(18, 36 + 46 * 9, rowof(list, 68), white, black, 16, 181), "");
    // The bar spans x 16 to 195 and the row's 9 pixel lines.
    for (int32_t y : {36 + 19 * 9, 36 + 19 * 9 + 8}) {
        EXPECT_EQ(shown(16, y), blue);
        EXPECT_EQ(shown(195, y), blue);
        EXPECT_EQ(shown(196, y), black);
    }
    // This is the last pixel line of row 18, directly above the bar.
    EXPECT_EQ(shown(16, 36 + 18 * 9 + 8), black);
    // Nothing is drawn below the last row that fits.
    EXPECT_EQ(shown(30, 36 + 47 * 9 + 3), black);
    freelist(list);
}

TEST(ListPanel, InformationLineNamesTheShownImage) {
    AppScreen screen;
    fixture::MemoryList items({{"pic", fixture::shprecord(0x7B, 3, 2, fixture::Bytes(6, 9))},
                               {"notes", fixture::Bytes(20, 1), 0}});
    EntryList* list = items.items;
    listentry(list, 1)->selected = 1;
    listentry(list, 1)->firstshown = 1;
    // A move of 0 leaves the selection in place but still decodes its picture, which the header
    // needs for the size and palette label.
    movesel(list, 0);
    ASSERT_NE(decoded.display, nullptr);
    drawlist(list, listfull);
    EXPECT_EQ(textdiff(24, 5, std::string("1/2/2 (3x2 ") + decoded.palettelabel + ")", white, brown,
                       18, 192),
              "");
    // A selection without an image clears the view and shortens the line.
    movesel(list, 1);
    EXPECT_EQ(decoded.display, nullptr);
    drawlist(list, listfull);
    EXPECT_EQ(textdiff(24, 5, "2/2/2", white, brown, 18, 192), "");
}

TEST(ListPanel, EntryThatFailsToDecodeStillCountsAsViewable) {
    AppScreen screen;
    fixture::MemoryList items({{"good", fixture::shprecord(0x7B, 4, 4, fixture::Bytes(16, 200))},
                               {"bad", fixture::shprecord(0x30, 4, 4, fixture::Bytes(16, 1))}});
    EntryList* list = items.items;
    listentry(list, 1)->selected = 1;
    listentry(list, 1)->firstshown = 1;
    movesel(list, 0);
    // All 16 pixels of the picture have the same value, so the check holds whichever of them lands
    // on this point.
    EXPECT_EQ(shown(212 + 212, 240), rgb(200, 200, 200));
    movesel(list, 1);
    // The failed decode must also remove the previous picture from the screen, or the good entry's
    // grey would remain beside the bad entry's name.
    EXPECT_EQ(decoded.display, nullptr);
    EXPECT_EQ(shown(212 + 212, 240), black);
    drawlist(list, listfull);
    EXPECT_EQ(textdiff(24, 5, "2/2/2", white, brown, 18, 192), "");
}

} // namespace
