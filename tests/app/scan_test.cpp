#include "app/scan.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/builders.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

std::vector<std::string> names(EntryList* list) {
    std::vector<std::string> out;
    for (int32_t i = 1; list && list->slots[i].name[0]; ++i)
        out.push_back(list->slots[i].name);
    return out;
}

EntryList* listof(const std::vector<std::string>& order) {
    EntryList* list = newlist();
    for (size_t i = 0; i < order.size(); ++i) {
        SETTEXT(listentry(list, (int32_t)i + 1)->name, order[i].c_str());
        listentry(list, (int32_t)i + 1)->offset = (int32_t)i; // remembers where it came from
    }
    return list;
}

TEST(Scan, ListsDirectoriesAndRecognisedFilesOnly) {
    TempDir dir;
    dir.folder("maps");
    dir.file("b.big", fixture::ByteWriter().text("BIGF").fill(12, 0).bytes);
    dir.file("Cars.shp", fixture::ByteWriter().text("SHPI").fill(12, 0).bytes);
    dir.file("notes.txt", fixture::ByteWriter().text("hello").bytes);
    dir.file("odd.bin", Bytes{0x11, 0xFB, 0, 0, 0});
    dir.file("pics.qpp", Bytes{1, 2, 3, 4, 5, 6});
    dir.file("pics.ppv", Bytes{1, 2, 3, 4, 5, 6});
    dir.file("tiny.qpp", Bytes{9});
    dir.file("_first.big", fixture::ByteWriter().text("BIGF").bytes);
    EntryList* list = makelist(dir.path.c_str(), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(names(list), (std::vector<std::string>{"_first.big", "b.big", "Cars.shp", "maps",
                                                     "pics.qpp", "tiny.qpp"}));
    Entry* maps = &list->slots[4];
    EXPECT_EQ(maps->size, -1);
    EXPECT_STREQ(maps->typetag, "");
    EXPECT_EQ(maps->openable, 0);
    EXPECT_EQ(maps->parent, nullptr);
    EXPECT_EQ(std::string(maps->path), dir.path + "/maps");
    EXPECT_STREQ(list->slots[3].typetag, "SHPI");
    EXPECT_EQ(list->slots[3].size, 16);
    EXPECT_STREQ(list->slots[5].typetag, ".QPP");
    freelist(list);
}

TEST(Scan, EmptyOrUnlistableDirectoriesYieldNoList) {
    TempDir dir;
    EXPECT_EQ(scandir(dir.path.c_str()), nullptr);
    dir.file("readme", fixture::ByteWriter().text("nothing here").bytes);
    EXPECT_EQ(scandir(dir.path.c_str()), nullptr);
    EXPECT_EQ(scandir((dir.path + "/missing").c_str()), nullptr);
    EXPECT_EQ(scandir((dir.path + "/readme").c_str()), nullptr);
}

TEST(Scan, EmptyPathListsTheWorkingDirectoryWithBareNames) {
    TempDir dir;
    dir.folder("sub");
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    EntryList* list = scandir("");
    ASSERT_EQ(chdir(here.c_str()), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->slots[1].path, "sub");
    freelist(list);
}

TEST(Scan, JoinPathAddsOneSeparatorAndCutsToTheBuffer) {
    struct Case {
        const char* dir;
        const char* name;
        const char* joined;
    } cases[] = {{"", "a", "a"}, {"d", "a", "d/a"}, {"/", "a", "/a"}, {"d/", "a", "d/a"}};
    char out[16];
    for (const Case& c : cases) {
        joinpath(c.dir, c.name, out, sizeof out);
        EXPECT_STREQ(out, c.joined);
    }
    joinpath("0123456789", "abcdefghij", out, sizeof out);
    EXPECT_STREQ(out, "0123456789/abcd");
}

// A folder of more entries than the viewer shows is listed whole; the viewer keeps the first
// 2998 in sort order and says once how many it left out.
TEST(Scan, LargeFoldersAreListedWholeAndTheViewerKeepsTheFirstInOrder) {
    TempDir dir;
    for (int i = 0; i < maxentries + 5; ++i)
        dir.folder("d" + std::to_string(10000 + i));
    EntryList* list = makelist(dir.path.c_str(), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listcount(list), maxentries + 5);
    testing::internal::CaptureStderr();
    keepviewerpart(list, "big");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pixscope: big: 5 entries left out (the list shows the first 2998)\n");
    EXPECT_EQ(listcount(list), maxentries);
    EXPECT_STREQ(listentry(list, 1)->name, "d10000");
    EXPECT_STREQ(listentry(list, maxentries)->name, "d12997");
    freelist(list);
    // The search ran to its end, so a new scan starts afresh.
    list = scandir(dir.path.c_str());
    EXPECT_EQ(listcount(list), maxentries + 5);
    freelist(list);
}

// Paths longer than an entry holds are left out, never cut (a cut path names another file),
// and the scan says how many of them it would have listed.
TEST(Scan, PathsTooLongAreLeftOutAndCounted) {
    TempDir dir;
    const std::string deep = dir.folder(std::string(100 - dir.path.size() % 50, 'p'));
    dir.folder(deep.substr(dir.path.size() + 1) + "/short");
    dir.folder(deep.substr(dir.path.size() + 1) + "/" + std::string(60, 'l'));
    dir.folder(deep.substr(dir.path.size() + 1) + "/" + std::string(61, 'm'));
    // No game data: it would not be listed at any length, so it is not counted either.
    dir.file(deep.substr(dir.path.size() + 1) + "/" + std::string(70, 'n') + ".txt",
             Bytes{'h', 'i'});
    ASSERT_GT(deep.size() + 62, 127u);
    testing::internal::CaptureStderr();
    EntryList* list = scandir(deep.c_str());
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(list, nullptr);
    const int32_t left = (int32_t)(deep.size() + 62 > 127) + (int32_t)(deep.size() + 63 > 127);
    EXPECT_EQ(listcount(list), 3 - left);
    EXPECT_EQ(said, deep + ": " + std::to_string(left) + " entries left out: path too long\n");
    freelist(list);
}

TEST(Sort, OrdersByNameIgnoringCaseOfLettersOnly) {
    EntryList* list = listof({"b", "A", "_x", "[", "ab", "a", "Z"});
    sortlist(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"[", "_x", "A", "a", "ab", "b", "Z"}));
    freelist(list);
}

// The exchange sort moves a record past an equal name when it swaps with a later one:
// b B a becomes a B b (b swapped with a), where a stable sort would give a b B.
TEST(Sort, EqualNamesKeepTheOrderTheExchangeSortGives) {
    EntryList* list = listof({"b", "B", "a"});
    sortlist(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "B", "b"}));
    freelist(list);
}

// Lists longer than the viewer's share (pixtool's) sort in n log n whatever their names: twins
// keep the order they were found in.
TEST(Sort, LongListsKeepTwinsInTheOrderFound) {
    std::vector<std::string> order;
    for (int i = 0; i < maxentries + 2; ++i)
        order.push_back(i % 2 ? "x" : "X");
    order.push_back("a");
    EntryList* list = listof(order);
    sortlist(list);
    EXPECT_STREQ(listentry(list, 1)->name, "a");
    for (int32_t i = 2; i <= maxentries + 3; ++i)
        ASSERT_EQ(listentry(list, i)->offset, i - 2) << i;
    freelist(list);
}

// A direct transcription of the exchange sort on whole records is the reference here.
void referencesort(std::vector<Entry>& records) {
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = i; j < records.size(); ++j)
            if (comparenames(records[i].name, records[j].name) > 0)
                std::swap(records[i], records[j]);
}

TEST(Sort, MatchesTheExchangeSortOnRandomNamesWithManyCaseTwins) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> order;
        size_t count = 1 + random() % 300;
        for (size_t i = 0; i < count; ++i) {
            std::string name;
            size_t length = 1 + random() % 3;
            for (size_t k = 0; k < length; ++k)
                name += "aAbB_["[random() % 6];
            order.push_back(name);
        }
        EntryList* list = listof(order);
        std::vector<Entry> expected(list->slots + 1, list->slots + 1 + count);
        referencesort(expected);
        sortlist(list);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(list->slots[i + 1].offset, expected[i].offset) << "round " << round;
        freelist(list);
    }
}

} // namespace
