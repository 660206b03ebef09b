#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::image32;
using toolfixture::pixtool;

// The six pixels of the 3 by 2 image share one value, so images made with different values differ
// in content.
Bytes image8(uint8_t value) {
    return shprecord(0x7B, 3, 2, Bytes(6, value));
}

// A packed archive holding a plain file, an SHP of two images and one of a 32-bit image.
std::string archive(const TempDir& dir) {
    // README is stored first, but the raw export below names CARS.SHP before it, so the order of
    // output is that of the sorted list and not of this table.
    return dir.file("game.big",
                    fixture::pack10fb(fixture::bigf(
                        {{"README", {'h', 'e', 'l', 'l', 'o'}},
                         {"CARS.SHP", shp("GIMX", {{"CAR0", image8(1)}, {"CAR1", image8(2)}})},
                         {"SKY.SHP", shp("GIMX", {{"SKY", image32()}})}})));
}

TEST(PixtoolExport, WritesEveryImageAndNamesEachFileOnALine) {
    TempDir dir;
    const std::string path = archive(dir), out = dir.folder("out");
    auto r = pixtool("export " + path + " -d " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // README holds no image and is passed over without a message. The images of both containers go
    // into one folder, where the prefix keeps equal image names apart.
    EXPECT_EQ(r.out, out + "/CARS.SHP_CAR0.png\n" + out + "/CARS.SHP_CAR1.png\n" + out +
                         "/SKY.SHP_SKY.png\n");
    const Bytes png = readfile(out + "/CARS.SHP_CAR0.png");
    // The size must be asserted first, since the next line reads bytes 1 to 3 through iterators.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin() + 1, png.begin() + 4), (Bytes{'P', 'N', 'G'}));
    // The shell expands the star, so one call checks all the images that were written; it fails if
    // pngcheck is not installed.
    auto check = fixture::runcommand("pngcheck -q " + out + "/*.png");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(PixtoolExport, ItemsNameTheContainerAndPcxRefuses32BitImages) {
    TempDir dir;
    const std::string path = archive(dir), out = dir.folder("out");
    // The slash at the end of the folder must not show up doubled in the printed names.
    auto r = pixtool("export " + path + " CARS.SHP -d " + out + "/ --pcx");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/CAR0.pcx\n" + out + "/CAR1.pcx\n");
    r = pixtool("export " + path + " SKY.SHP -d " + out + " --pcx");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, out + "/SKY.pcx: Only PNG supports 24 bit images\n");
    // The refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(out + "/SKY.pcx"));
}

TEST(PixtoolExport, RawWritesEveryItemsUnpackedBytes) {
    TempDir dir;
    const std::string path = archive(dir), out = dir.folder("out");
    auto r = pixtool("export " + path + " -d " + out + " --raw");
    EXPECT_EQ(r.status, 0) << r.err;
    // With --raw the containers are written whole as single files, and README, which has no image,
    // is included.
    EXPECT_EQ(r.out, out + "/CARS.SHP\n" + out + "/README\n" + out + "/SKY.SHP\n");
    EXPECT_EQ(readfile(out + "/README"), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(readfile(out + "/SKY.SHP"), shp("GIMX", {{"SKY", image32()}}));
}

// A missing export folder is made, with its parents, before anything is written.
TEST(PixtoolExport, MakesAMissingFolderWithItsParents) {
    TempDir dir;
    // Neither of the two levels exists yet.
    const std::string path = archive(dir), out = dir.path + "/new/deeper";
    auto r = pixtool("export " + path + " CARS.SHP -d " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/CAR0.png\n" + out + "/CAR1.png\n");
}

TEST(PixtoolExport, FailuresAreLinesOnStandardError) {
    TempDir dir;
    const std::string path = archive(dir);
    // The parent is a regular file, so making the folder has to fail whatever rights the user has.
    const std::string blocked = dir.file("plain", Bytes{1}) + "/missing";
    struct Case {
        std::string words;
        std::string err;
    };
    // Naming README as the container is an error, though an export of the whole archive skips it
    // silently. The folder name of 600 characters is refused by its length, before the file system
    // has a say.
    const Case cases[] = {
        // A folder that cannot be made is one message, not one per item.
        {"export " + path + " CARS.SHP -d " + blocked,
         "pixtool: " + blocked + ": Not a directory\n"},
        {"export " + path + " NONE -d " + dir.path, "pixtool: no such item 'NONE'\n"},
        {"export " + path + " README -d " + dir.path, "pixtool: 'README' is no container\n"},
        {"export " + path + " -d " + std::string(600, 'd'),
         "pixtool: the directory name is longer than 510 characters\n"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_EQ(r.out, "") << c.words;
        EXPECT_EQ(r.err, c.err) << c.words;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/missing"));
}

// An archive file of nested archives l0, l1, ... (nested of them), the innermost holding an
// SHP with one image: the image lies nested + 2 levels below the file.
Bytes deepchain(int nested) {
    Bytes inner = shp("GIMX", {{"p", image8(1)}});
    std::string name = "pics.shp";
    for (int level = nested - 1; level >= 0; --level) {
        inner = fixture::bigf({{name, inner}});
        name = "l" + std::to_string(level);
    }
    return fixture::bigf({{name, inner}});
}

// A chain too deep to open is one failure with one message, whichever command meets it: the
// first item that cannot be opened is named, and the exit status is 1. One level less opens.
TEST(PixtoolExport, AChainTooDeepToOpenIsAFailureEverywhere) {
    TempDir dir;
    for (int nested : {29, 30}) {
        SCOPED_TRACE(nested);
        const std::string path = dir.file("d" + std::to_string(nested) + ".big", deepchain(nested));
        std::string items;
        for (int i = 0; i < nested; ++i)
            items += " l" + std::to_string(i);
        items += " pics.shp p";
        const std::string out = dir.path + "/o" + std::to_string(nested);
        const std::string words[] = {
            "export -d " + out + " " + path,
            "export --tree -j 1 -d " + out + "t " + path,
            "list " + path + items,
            "cat " + path + items,
            "png -o " + out + ".png " + path + items,
            "unpack -d " + out + "u " + path,
        };
        for (const std::string& w : words) {
            const auto r = pixtool(w);
            const bool deep = nested == 30;
            const bool listsp = w.rfind("list", 0) == 0;
            EXPECT_EQ(r.status, deep || listsp ? 1 : 0) << w << r.err;
            EXPECT_EQ(r.err.find(path + ": 'p' lies deeper than 31 levels\n") != std::string::npos,
                      deep)
                << w << r.err;
        }
    }
    const auto r = pixtool("export --tree -d " + dir.path + "/t " + dir.path + "/d30.big");
    EXPECT_NE(r.err.find("0 files written, 1 failed"), std::string::npos) << r.err;
}

// Entries that all name one small stream of 16 MB are charged 16 MB each, whether or not they
// hold a container, and each is closed once looked into: under a limit of 1 GB of address space
// both exports of 64 and of 2,998 such entries stop with the work limit, never out of memory.
TEST(PixtoolExport, AMemoryBombStopsAtTheWorkLimit) {
    if (!toolfixture::limitsmemory) GTEST_SKIP() << "no memory limit under the sanitizer";
    TempDir dir;
    for (int entries : {64, 2998}) {
        const std::string path =
            dir.file("bomb" + std::to_string(entries) + ".big", fixture::streambomb(entries));
        for (const std::string& words : {"export -d " + dir.path + "/o ", "export --tree -j 1 -d " +
                                                                             dir.path + "/t "}) {
            const auto r = fixture::runcommand("prlimit --as=1073741824 " +
                                               std::string(PIXTOOL_PATH) + " " + words + path);
            EXPECT_EQ(r.status, 1) << entries << " " << words << r.err;
            EXPECT_NE(r.err.find("export stopped: work limit\n"), std::string::npos)
                << entries << " " << words << r.err;
        }
    }
}

// A temporary of one of the batch's names, left by a killed run, may be another process's
// write in progress: it is named in one line and left as it is; others' are not named.
TEST(PixtoolExport, StaleTemporariesOfTheBatchsNamesAreToldAndKept) {
    TempDir dir;
    const std::string path = archive(dir), out = dir.folder("out");
    const std::string stale = dir.file("out/.CARS.SHP_CAR0.png.Ab12Cd", {1});
    dir.file("out/.OTHER.png.Ab12Cd", {2});
    auto r = pixtool("export " + path + " -d " + out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, stale + ": left by an interrupted write; not removed\n");
    EXPECT_EQ(readfile(stale), Bytes{1});
    EXPECT_TRUE(std::filesystem::exists(out + "/.OTHER.png.Ab12Cd"));
}

} // namespace
