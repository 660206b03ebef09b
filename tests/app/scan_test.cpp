#include "app/scan.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/dirs.h"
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

// The names findfile finds for the pattern, files only, in its order.
std::vector<std::string> foundfiles(const std::string& pattern) {
    std::vector<std::string> out;
    char name[260];
    int16_t kind;
    while ((kind = findfile(pattern.c_str(), name)) != 0)
        if (kind > 0) out.push_back(name);
    return out;
}

// scandirfinding lists as scandir does and gives, from the same read, the files whose names
// match the wildcard in any case, listed or not, in the order findfile finds them; no folders.
TEST(Scan, FindingGivesTheListAndTheMatchingFilesOfOneRead) {
    TempDir dir;
    const Bytes bigf = fixture::ByteWriter().text("BIGF").fill(12, 0).bytes;
    std::vector<std::string> found;
    EXPECT_EQ(scandirfinding(dir.path.c_str(), "*.PAL", &found), nullptr);
    EXPECT_TRUE(found.empty());
    dir.file("a.PAL", Bytes{1});
    dir.file("b.pal", Bytes{1});
    dir.file("notes.txt", Bytes{1});
    EXPECT_EQ(scandirfinding(dir.path.c_str(), "*.PAL", &found), nullptr) << "nothing listed";
    EXPECT_EQ(found, foundfiles(dir.path + "/*.PAL"));
    EXPECT_EQ(found.size(), 2u);
    for (int i = 0; i < 40; ++i)
        dir.file("z" + std::to_string(i) + ".big", bigf);
    dir.file("c.Pal", bigf); // a data file named like a palette file: listed and found
    dir.folder("D.PAL");     // a folder: listed, never found
    found.clear();
    EntryList* list = scandirfinding(dir.path.c_str(), "*.PAL", &found);
    EntryList* plain = scandir(dir.path.c_str());
    EXPECT_EQ(names(list), names(plain));
    EXPECT_EQ(names(list).size(), 42u) << "the folder D.PAL and the 40 files and c.Pal";
    EXPECT_EQ(found, foundfiles(dir.path + "/*.PAL"));
    EXPECT_EQ(found.size(), 3u);
    freelist(list);
    freelist(plain);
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

// What the scan of one item should give: listed with this size and tag, or the note it makes
// (empty for an item left out silently).
struct Expected {
    bool listed = false;
    int32_t size = 0;
    std::string tag;
    std::string note;
};

// The names of a folder in the order the system gives them, which is the scan's found order.
std::vector<std::string> foundorder(const std::string& path) {
    std::vector<std::string> out;
    DIR* dir = opendir(path.c_str());
    while (dirent* item = dir ? readdir(dir) : nullptr)
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
            out.push_back(item->d_name);
    if (dir) closedir(dir);
    return out;
}

// Scans the folder on the given number of threads and compares every entry and note, in found
// order, with what each item should give.
void expectscan(const std::string& path, const std::map<std::string, Expected>& expected,
                int32_t threads) {
    std::vector<std::string> listed, notes;
    std::vector<const Expected*> wanted;
    for (const std::string& name : foundorder(path)) {
        const Expected& e = expected.at(name);
        if (e.listed) {
            listed.push_back(name);
            wanted.push_back(&e);
        }
        if (!e.note.empty()) notes.push_back(e.note);
    }
    setscanthreads(threads);
    std::vector<std::string> noted;
    EntryList* list = scandirnoting(path.c_str(), &noted);
    setscanthreads(0);
    EXPECT_EQ(noted, notes) << threads << " threads";
    ASSERT_EQ(names(list), listed) << threads << " threads";
    for (size_t i = 0; i < listed.size(); ++i) {
        const Entry* entry = &list->slots[i + 1];
        EXPECT_EQ(std::string(entry->path), path + "/" + listed[i]);
        EXPECT_EQ(entry->size, wanted[i]->size) << listed[i];
        EXPECT_EQ(std::string(entry->typetag), wanted[i]->tag) << listed[i];
        EXPECT_EQ(entry->openable, wanted[i]->size >= 0) << listed[i];
        EXPECT_EQ(entry->packed, wanted[i]->tag == "10FB") << listed[i];
    }
    if (list) {
        EXPECT_EQ(list->slots[listed.size() + 1].name[0], 0) << "the list ends there";
    }
    freelist(list);
}

// Fills the folder inside (under dir, at path deep) with count items of every kind the scan
// meets and says what each should give: data files of three tags and several sizes, folders,
// files of no game data, pipes, links to nowhere (files that cannot be opened) and, withlong,
// names whose paths are too long to list.
std::map<std::string, Expected> fillfolder(const TempDir& dir, const std::string& inside,
                                           const std::string& deep, int32_t count, bool withlong) {
    std::map<std::string, Expected> expected;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name =
            "f" + std::to_string(i) + (withlong && i % 17 == 9 ? std::string(26, 'L') : "");
        const std::string full = deep + "/" + name;
        const bool fits = full.size() < 128;
        Expected& e = expected[name];
        if (i % 11 == 3) {
            EXPECT_EQ(symlink((deep + "/nowhere").c_str(), full.c_str()), 0);
            if (fits) e.note = full + ": No such file or directory";
        } else if (i % 13 == 5) {
            dir.folder(inside + name);
            e = fits ? Expected{true, -1, "", ""}
                     : Expected{false, 0, "", full + ": path too long"};
        } else if (i % 7 == 2) {
            dir.file(inside + name, Bytes{'t', 'e', 'x', 't'});
        } else if (i % 29 == 6) {
            EXPECT_EQ(mkfifo(full.c_str(), 0600), 0);
        } else {
            static const char* const tags[] = {"BIGF", "SHPI", "10FB"};
            const char* tag = tags[i % 3];
            Bytes bytes = i % 3 == 2 ? Bytes{0x10, 0xFB} : Bytes(tag, tag + 4);
            bytes.resize(bytes.size() + (size_t)(i % 5), (uint8_t)i);
            dir.file(inside + name, bytes);
            e = fits ? Expected{true, (int32_t)bytes.size(), tag, ""}
                     : Expected{false, 0, "", full + ": path too long"};
        }
    }
    return expected;
}

// Files are tagged in batches, on several threads when asked: folders of 0, 1 and about a
// batch of found items of every kind give the entries and notes of the one-at-a-time scan, in
// found order, on any number of threads. A path too long ends a batch early; with none, the
// batches are full.
TEST(Scan, BatchesGiveTheEntriesAndNotesOfTheFoundOrder) {
    TempDir dir;
    ASSERT_LT(dir.path.size(), 90u);
    // Short names fit an entry's path in this folder (101 bytes), names of 26 bytes or more do
    // not.
    const std::string deep = dir.folder(std::string(100 - dir.path.size(), 'p'));
    const std::string inside = deep.substr(dir.path.size() + 1) + "/";
    for (int32_t count : {0, 1, 2, scanbatch - 1, scanbatch, scanbatch + 1, 2 * scanbatch + 3}) {
        for (bool withlong : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + " items" + (withlong ? ", some too long" : ""));
            std::filesystem::remove_all(deep);
            dir.folder(inside);
            const auto expected = fillfolder(dir, inside, deep, count, withlong);
            ASSERT_EQ(foundorder(deep).size(), (size_t)count);
            size_t toolong = 0, unopened = 0;
            for (const auto& [name, e] : expected) {
                toolong += e.note.find(": path too long") != std::string::npos;
                unopened += e.note.find(": No such file") != std::string::npos;
            }
            if (count > 20) {
                ASSERT_TRUE(unopened > 0 && (toolong > 0) == withlong) << "every kind is there";
            }
            for (int32_t threads : {1, 2, 4})
                expectscan(deep, expected, threads);
        }
    }
}

// When no descriptor is left for the scan's own hold on the folder, each file is opened while
// the search holds the folder, as before; here none can be opened and each is noted.
TEST(Scan, WithNoDescriptorLeftEachFileIsNotedAsTheSystemSays) {
    TempDir dir;
    dir.folder("sub");
    dir.file("a.big", fixture::ByteWriter().text("BIGF").bytes);
    dir.file("b.big", fixture::ByteWriter().text("BIGF").bytes);
    const std::map<std::string, Expected> expected = {
        {"sub", {true, -1, "", ""}},
        {"a.big", {false, 0, "", dir.path + "/a.big: Too many open files"}},
        {"b.big", {false, 0, "", dir.path + "/b.big: Too many open files"}}};
    for (int32_t threads : {1, 4}) {
        // Every descriptor below the limit in use but one, which the folder's search takes.
        std::vector<int> held;
        int fd;
        while ((fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 && fd < 200)
            held.push_back(fd);
        ASSERT_GE(fd, 200);
        close(fd);
        rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = (rlim_t)fd + 1;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        expectscan(dir.path, expected, threads);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
        for (int h : held)
            close(h);
    }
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
