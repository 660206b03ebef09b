// Whole runs of the parts of pixtool that start threads, on data large enough for the threads
// to share the work: export --tree on many threads against one, and the folder scan's helper
// threads under list and under a viewer session. scripts/tsan runs these again in the
// ThreadSanitizer build, where any race or lock-order fault ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::pixtool;
namespace fs = std::filesystem;

// What one export wrote: its exit status, its lines and failures with the output folder's
// name replaced by OUT, and every file below the folder with its bytes.
struct Export {
    int status;
    std::string lines, failures;
    std::map<std::string, Bytes> files;
};

Export exporttree(const std::string& path, const std::string& out, int threads) {
    fs::remove_all(out);
    const auto r =
        pixtool("export --tree -j " + std::to_string(threads) + " -d " + out + " " + path);
    Export e{r.status, r.out, r.err, {}};
    for (std::string* text : {&e.lines, &e.failures})
        for (size_t at; (at = text->find(out)) != std::string::npos;)
            text->replace(at, out.size(), "OUT");
    if (fs::exists(out))
        for (const auto& f : fs::recursive_directory_iterator(out))
            if (f.is_regular_file()) e.files[fs::relative(f.path(), out).string()] = readfile(f.path());
    return e;
}

void expectsame(const Export& many, const Export& one, const std::string& what) {
    EXPECT_EQ(many.status, one.status) << what;
    EXPECT_EQ(many.lines, one.lines) << what;
    EXPECT_EQ(many.failures, one.failures) << what;
    EXPECT_EQ(many.files.size(), one.files.size()) << what;
    EXPECT_TRUE(many.files == one.files) << what << ": the files differ";
}

size_t countlines(const std::string& text) {
    return (size_t)std::count(text.begin(), text.end(), '\n');
}

Bytes image8(uint8_t value, uint16_t width, uint16_t height) {
    Bytes pixels((size_t)width * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(value + i / 3 % 7);
    return shprecord(0x7B, width, height, pixels);
}

// A record whose header claims more pixels than it holds, which fails to write.
Bytes brokenimage() {
    return shprecord(0x7B, 300, 300, {1});
}

// An SHP container whose names share five records: every record appears under several names,
// some of which clean alike ("same", "SAME", "s/me", "s\me"); the last record is broken.
Bytes sharedshp(uint8_t seed) {
    const std::vector<Bytes> records = {image8(seed, 4, 3), image8((uint8_t)(seed + 1), 9, 2),
                                        image8((uint8_t)(seed + 2), 16, 16),
                                        image8((uint8_t)(seed + 3), 1, 1), brokenimage()};
    std::vector<std::string> names = {"same", "SAME", "s/me", "s\\me", ".."};
    for (int k = 0; k < 20; ++k)
        names.push_back("i" + std::to_string(k));
    uint32_t at = 16 + 8 * (uint32_t)names.size();
    std::vector<uint32_t> starts;
    for (const Bytes& r : records) {
        starts.push_back(at);
        at += (uint32_t)r.size();
    }
    std::vector<ShpPlace> places;
    for (size_t k = 0; k < names.size(); ++k)
        places.push_back({names[k], starts[k % records.size()]});
    Bytes out = fixture::shpdirectory("GIMX", places, at);
    out.resize(starts[0]);
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

// A BIGF archive whose items share byte ranges: two names (which clean alike) for one SHP,
// a packed SHP under two names, an item that covers only the first part of the SHP (its
// later records fail), and names that clean to one another ("a/b", "a_b", "A\B").
Bytes sharedarchive(uint8_t seed) {
    const Bytes pics = sharedshp(seed);
    const Bytes packed = fixture::pack10fb(sharedshp((uint8_t)(seed + 50)));
    const Bytes plain = shp("GIMX", {{"a/b", image8(seed, 5, 5)},
                                     {"a_b", image8((uint8_t)(seed + 9), 6, 5)},
                                     {"A\\B", image8((uint8_t)(seed + 19), 7, 5)}});
    const uint32_t first = 4096; // past any directory below
    const uint32_t p0 = first, p1 = p0 + (uint32_t)pics.size(), p2 = p1 + (uint32_t)packed.size();
    const uint32_t total = p2 + (uint32_t)plain.size();
    Bytes out = fixture::archiveplaces(true,
                                       {{"pics.shp", p0, (uint32_t)pics.size()},
                                        {"PICS.SHP", p0, (uint32_t)pics.size()},
                                        {"cut.shp", p0, (uint32_t)pics.size() / 2},
                                        {"packed.shp", p1, (uint32_t)packed.size()},
                                        {"Packed.shp", p1, (uint32_t)packed.size()},
                                        {"a/b.shp", p2, (uint32_t)plain.size()},
                                        {"a_b.shp", p2, (uint32_t)plain.size()},
                                        {"notes", p2, 8}},
                                       total);
    std::copy(pics.begin(), pics.end(), out.begin() + p0);
    std::copy(packed.begin(), packed.end(), out.begin() + p1);
    std::copy(plain.begin(), plain.end(), out.begin() + p2);
    return out;
}

// The stress tree: at the top an archive and its copy under a name that differs in case, a
// folder whose name clashes with an archive's mirror, a file that cannot be read; a level down
// the archive packed, and again below that.
void buildstresstree(const TempDir& dir) {
    dir.folder("game");
    dir.file("game/art.big", sharedarchive(1));
    dir.file("game/ART.BIG", sharedarchive(1));
    dir.folder("game/Art.big");
    dir.file("game/Art.big/pics.shp", sharedshp(90));
    fs::create_symlink(dir.path + "/nowhere", dir.path + "/game/gone.big");
    dir.folder("game/sub");
    dir.file("game/sub/art.big", fixture::pack10fb(sharedarchive(2)));
    dir.file("game/sub/pics.shp", sharedshp(3));
    dir.folder("game/sub/deeper");
    dir.file("game/sub/deeper/art.big", fixture::pack10fb(sharedarchive(4)));
    dir.file("game/sub/deeper/Art.big", sharedarchive(5));
}

// 16 threads over the stress tree, twenty times, against one thread: the same lines, failures
// and files every time.
TEST(ThreadedExport, SixteenThreadsOverClashesSharedBytesAndFailuresAsOne) {
    TempDir dir;
    buildstresstree(dir);
    const std::string game = dir.path + "/game", out = dir.path + "/out";
    const Export one = exporttree(game, out, 1);
    EXPECT_EQ(one.status, 1);
    // The tree is what it should be: many files, renamed clashes, failures of every kind.
    EXPECT_GT(one.files.size(), 300u);
    EXPECT_EQ(countlines(one.lines), one.files.size());
    EXPECT_NE(one.lines.find("~2.png\n"), std::string::npos) << one.lines;
    EXPECT_NE(one.lines.find("~3.png\n"), std::string::npos) << one.lines;
    EXPECT_NE(one.failures.find("gone.big: No such file or directory\n"), std::string::npos)
        << one.failures;
    EXPECT_NE(one.failures.find(": Write error\n"), std::string::npos) << one.failures;
    for (int run = 0; run < 20; ++run)
        expectsame(exporttree(game, out, 16), one, "run " + std::to_string(run + 1));
}

TEST(ThreadedExport, TheSampleTreeOnEightThreadsAsOnOne) {
    TempDir dir;
    ASSERT_EQ(pixtool("samples " + dir.path + "/samples").status, 0);
    const Export one = exporttree(dir.path + "/samples", dir.path + "/out", 1);
    EXPECT_GT(one.files.size(), 40u);
    expectsame(exporttree(dir.path + "/samples", dir.path + "/out", 8), one, "8 threads");
}

// With threads the folders are ended on the threads once every file is in place: the stale
// temporaries of the batch's names are still told, in the folders' order, as one thread tells
// them, and kept.
TEST(ThreadedExport, StaleTemporariesToldInFolderOrderOnAnyNumberOfThreads) {
    TempDir dir;
    ASSERT_EQ(pixtool("samples " + dir.path + "/samples").status, 0);
    const std::string out = dir.path + "/out";
    const std::vector<std::string> stale = {out + "/checker.shp/.chek.png.Ab12Cd",
                                            out + "/lists.c0fb/icons.shp/.up.png.Xy34Zw"};
    for (int threads : {1, 3, 8}) {
        fs::remove_all(out);
        for (const std::string& name : stale) {
            fs::create_directories(fs::path(name).parent_path());
            fixture::writefile(name, Bytes{7});
        }
        const auto r = pixtool("export --tree -j " + std::to_string(threads) + " -d " + out + " " +
                               dir.path + "/samples");
        EXPECT_EQ(r.status, 0) << threads << " threads: " << r.err;
        const std::string told = r.err.substr(0, r.err.rfind('\n', r.err.size() - 2) + 1);
        EXPECT_EQ(told, stale[0] + ": left by an interrupted write; not removed\n" + stale[1] +
                            ": left by an interrupted write; not removed\n")
            << threads << " threads";
        for (const std::string& name : stale)
            EXPECT_EQ(readfile(name), Bytes{7}) << threads << " threads: " << name;
    }
}

// 20 SHP containers of 100 images of 128 x 128, as bench/treeexport.sh measures.
TEST(ThreadedExport, TwoThousandImagesOnEightThreadsAsOnOne) {
    TempDir dir;
    dir.folder("game");
    uint32_t noise = 1;
    for (int c = 0; c < 20; ++c) {
        std::vector<fixture::Item> records;
        for (int i = 0; i < 100; ++i) {
            Bytes pixels(128 * 128);
            for (uint8_t& p : pixels) {
                noise = noise * 1103515245u + 12345u;
                p = (uint8_t)(noise >> 28);
            }
            records.push_back({"i" + std::to_string(i), shprecord(0x7B, 128, 128, pixels)});
        }
        dir.file("game/set" + std::to_string(c) + ".shp", shp("GIMX", records));
    }
    const Export one = exporttree(dir.path + "/game", dir.path + "/out", 1);
    EXPECT_EQ(one.status, 0) << one.failures;
    EXPECT_EQ(one.files.size(), 2000u);
    expectsame(exporttree(dir.path + "/game", dir.path + "/out", 8), one, "8 threads");
}

// A folder of 3,000 data files: enough found files for the scan to start its helpers. list
// gives every one in name order; the viewer keeps the first 2,998 and says so.
TEST(ThreadedScan, ListAndAViewerSessionOnAFolderOf3000Files) {
    TempDir dir;
    dir.folder("many");
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        snprintf(name, sizeof name, "f%04d.shp", i);
        names.push_back(name);
        dir.file(std::string("many/") + name,
                 shp("GIMX", {{"pic", image8((uint8_t)i, 2 + i % 5, 2)}}));
    }
    const auto list = pixtool("list " + dir.path + "/many");
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> listed;
    for (size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
        listed.push_back(list.out.substr(at, list.out.find('\t', at) - at));
    EXPECT_EQ(listed, names);

    const auto play = toolfixture::play(dir, "key end\nkey up\ntitle title.txt\nchar enter\n",
                                        dir.path + "/many");
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_NE(play.err.find("2 entries left out (the list shows the first 2998)"),
              std::string::npos)
        << play.err;
    const Bytes title = readfile(dir.path + "/title.txt");
    EXPECT_NE(std::string(title.begin(), title.end()).find("many"), std::string::npos);
}

} // namespace
