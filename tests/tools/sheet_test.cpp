// pixtool sheet: the same cells as the viewer's grid, pages for tall sheets, and the option
// errors.
#include <gtest/gtest.h>

#include <cstdio>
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
using fixture::shotpixel;
using fixture::TempDir;
using toolfixture::pixtool;
using toolfixture::play;

// Compares the sheet with the viewer's own grid, so the expected pixels come from a live session
// and no stored picture is needed. The two lay the cells out differently: the sheet puts eight in
// a row, the grid four, starting 212 pixels from the left. Cell 5, for example, starts at x 535, y
// 0 in the sheet and at x 319, y 120 in the grid.
TEST(Sheet, DefaultSheetOfTheSampleShpHoldsTheGridsCells) {
    TempDir dir;
    ASSERT_EQ(pixtool("samples " + dir.path + "/s").status, 0);
    // The container gets a folder to itself, so the session's first enter has no other sample to
    // land on.
    dir.folder("one");
    fixture::writefile(dir.path + "/one/pictures.shp",
                       fixture::readfile(dir.path + "/s/pictures.shp"));
    auto r = play(dir, "char enter\nchar g\nshot grid.png\n", "one");
    ASSERT_EQ(r.status, 0) << r.err;
    auto sheet = pixtool("sheet -o " + dir.path + "/sheet.png " + dir.path + "/one/pictures.shp");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    // On success the path of the written file goes to standard output, one line for one page.
    EXPECT_EQ(sheet.out, dir.path + "/sheet.png\n");
    std::string report;
    EXPECT_TRUE(fixture::passespngcheck(dir.path + "/sheet.png", &report)) << report;
    PngFile grid = fixture::readpng(dir.path + "/grid.png");
    PngFile png = fixture::readpng(dir.path + "/sheet.png");
    ASSERT_TRUE(grid.ok && png.ok);
    EXPECT_EQ(png.width, 8u * 107);
    // One row of cells: seven entries fit in the eight columns.
    EXPECT_EQ(png.height, 120u);
    // Seven entries: the cells of the grid's first row and a half, beside each other; the
    // margin, where the grid frames its selection, aside.
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t y = 2; y < 118; ++y)
            for (int32_t x = 2; x < 105; ++x)
                ASSERT_EQ(shotpixel(png, i * 107 + x, y),
                          shotpixel(grid, 212 + i % 4 * 107 + x, i / 4 * 120 + y))
                    << "cell " << i << " at " << x << "," << y;
    // Column 50 of the last cell, x 799, lies well inside it, so a picture drawn there by mistake
    // would cross it.
    for (int32_t y = 0; y < 120; ++y)
        ASSERT_EQ(shotpixel(png, 7 * 107 + 50, y), 0) << "the eighth cell is empty";
}

TEST(Sheet, TallSheetsAreWrittenAsNumberedPages) {
    TempDir dir;
    std::vector<fixture::Item> records;
    // Counting from 1 makes i the entry number that Page::first refers to. The remainder by 251
    // fits a byte and differs between neighbours, so a page that starts one entry too early or too
    // late shows the wrong grey.
    for (int32_t i = 1; i <= 2998; ++i) {
        char name[16];
        snprintf(name, sizeof name, "%04d", i);
        records.push_back({name, fixture::shprecord(0x7B, 1, 1, {(uint8_t)(i % 251)})});
    }
    dir.file("many.shp", fixture::shp("GIMX", records));
    // Cells of 11 x 15: a picture area of 7 x 1, so 2184 rows of cells make a page.
    auto r = pixtool("sheet --columns 1 --cell 11x15 --background blue -o " + dir.path +
                     "/out.png " + dir.path + "/many.shp");
    ASSERT_EQ(r.status, 0) << r.err;
    // Once the sheet is split, a page number goes in before the extension, and the pages are told
    // in order.
    EXPECT_EQ(r.out, dir.path + "/out-1.png\n" + dir.path + "/out-2.png\n");
    struct Page {
        std::string name;
        uint32_t height;
        int32_t first; // entry of the first cell
    };
    // 2184 rows of 15 pixels are 32760 high; one more would make 32775, over the limit of 32767.
    // The remaining 814 entries go to the second page, which therefore starts at entry 2185.
    for (const Page& p : {Page{"out-1", 2184 * 15, 1}, Page{"out-2", 814 * 15, 2185}}) {
        const std::string path = dir.path + "/" + p.name + ".png";
        std::string report;
        EXPECT_TRUE(fixture::passespngcheck(path, &report)) << report;
        PngFile png = fixture::readpng(path);
        ASSERT_TRUE(png.ok) << p.name;
        EXPECT_EQ(png.width, 11u) << p.name;
        EXPECT_EQ(png.height, p.height) << p.name;
        // The first two rows and the last catch both a wrong start and a wrong end. On the second
        // page they are entries 2185, 2186 and 2998, with greys 177, 178 and 237.
        for (int32_t row : {0, 1, (int32_t)p.height / 15 - 1}) {
            const int32_t v = (p.first + row) % 251;
            // The picture area starts 2 pixels into the cell and is 7 wide, so a picture of one
            // pixel is centred at x 5. The pixel to its left is still inside the area and must
            // show the chosen background.
            EXPECT_EQ(shotpixel(png, 5, row * 15 + 2), fixture::rgb(v, v, v)) << p.name << row;
            EXPECT_EQ(shotpixel(png, 4, row * 15 + 2), fixture::rgb(0, 0, 255)) << p.name << row;
        }
    }
    // The name given with -o is just the pattern for the pages when there are several; no file of
    // that name appears.
    EXPECT_FALSE(fixture::runcommand("test -e " + dir.path + "/out.png").status == 0);
}

TEST(Sheet, BadOptionsAreUsageErrorsThatSayWhy) {
    TempDir dir;
    // A sound container, so the options are the one reason for the runs below to fail.
    dir.file("a.shp", fixture::shp("GIMX", {{"one", fixture::shprecord(0x7B, 1, 1, {9})}}));
    const std::string path = dir.path + "/a.shp";
    struct Case {
        std::string words;
        std::string message;
    };
    // 10000 columns pass the range check of --columns and fail on the product instead: 10000 times
    // 107 is 1070000 pixels. A cell 4 wide is refused, while 5 is accepted in the test of links
    // below.
    const Case cases[] = {
        {"--columns 0", "--columns takes a whole number from 1 to 32767, not '0'"},
        {"--columns 10000", "10000 columns of 107 pixels make a sheet wider than 32767 pixels"},
        {"--cell 0x0", "--cell takes WIDTHxHEIGHT"},
        {"--cell 107", "--cell takes WIDTHxHEIGHT"},
        {"--cell 4x120", "--cell takes WIDTHxHEIGHT"},
        {"--cell 3000x120", "--cell takes WIDTHxHEIGHT"},
        {"--background pink", "--background takes black, grey, red, green or blue"},
    };
    for (const Case& c : cases) {
        auto r = pixtool("sheet -o " + dir.path + "/out.png " + c.words + " " + path);
        // Status 2 means the command line was wrong; a sheet that cannot be written gives 1, as
        // the missing folder below shows.
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.words << ": " << r.err;
        EXPECT_NE(r.err.find("usage: pixtool sheet"), std::string::npos) << c.words;
    }
    EXPECT_EQ(pixtool("sheet " + path).status, 2) << "no -o";
    auto missing = pixtool("sheet -o " + dir.path + "/no/such/out.png " + path);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("out.png"), std::string::npos) << missing.err;
    // grep succeeds when it prints a line, so a failing status means that the listing held nothing
    // besides a.shp.
    EXPECT_NE(fixture::runcommand("ls " + dir.path + " | grep -v a.shp").status, 0)
        << "nothing left behind";
}

// A sheet's pages are named by the sheet, so a link planted under a page's name is replaced by
// the page and what it leads to stays as it was; OUT itself, named whole, is written through a
// link, as cp would write it.
TEST(PixtoolSheet, PagesReplaceLinksAndASinglePageIsWrittenThroughOne) {
    // The links' targets live in a second folder, apart from the place where the pages are
    // written.
    TempDir dir, outside;
    std::vector<fixture::Item> records;
    // Sixteen is the smallest count that needs a second page here: 16 rows of 2048 make 32768
    // pixels, one more than a page may have.
    for (int32_t i = 0; i < 16; ++i)
        records.push_back({"i" + std::to_string(i), fixture::shprecord(0x7B, 1, 1, {1})});
    const std::string many = dir.file("many.shp", fixture::shp("GIMX", records));
    const std::string victim = outside.file("victim", {'k'});
    std::filesystem::create_symlink(victim, dir.path + "/out-1.png");
    std::filesystem::create_symlink(outside.path + "/dangling", dir.path + "/out-2.png");
    // Cells of 5 x 2048: 15 rows of cells make a page, so 16 entries take two.
    auto r = pixtool("sheet --columns 1 --cell 5x2048 -o " + dir.path + "/out.png " + many);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* page : {"/out-1.png", "/out-2.png"}) {
        // is_symlink looks at the name itself and does not follow it, so this tells a replaced
        // link from one that was written through.
        EXPECT_FALSE(std::filesystem::is_symlink(dir.path + page)) << page;
        EXPECT_TRUE(fixture::readpng(dir.path + page).ok) << page;
    }
    // This has to be checked before the second run, which overwrites the same file on purpose.
    EXPECT_EQ(fixture::readfile(victim), fixture::Bytes{'k'});
    // Writing through the second link would have created its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(std::filesystem::exists(outside.path + "/dangling"));
    std::filesystem::create_symlink(victim, dir.path + "/one.png");
    // With the default cells, 16 entries take two rows, 240 pixels high, so there is one page and
    // it keeps the name given.
    r = pixtool("sheet -o " + dir.path + "/one.png " + many);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path + "/one.png"));
    EXPECT_TRUE(fixture::readpng(victim).ok);
}

} // namespace
