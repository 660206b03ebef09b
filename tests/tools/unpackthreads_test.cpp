// pixtool unpack with its PNGs encoded on helper threads: the folder, the messages and the
// take-back of a failure are those of one thread, whatever the number of helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_tree.h"
#include "tests/tools/toolfixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readfile;
using fixture::TempDir;

// Pixels that zlib cannot squeeze to nothing, different for every seed, so that pictures take
// unequal times to encode and come back from the helpers out of order.
Bytes noise(uint32_t seed, size_t count) {
    Bytes out(count);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    return out;
}

// Containers of many pictures of several sizes, each in a packed SHP with its palette, then
// the files of the modders' tree; after, extra, the items that follow them.
Bytes manypictures(int containers, int pictures, const std::vector<fixture::Item>& extra = {}) {
    std::vector<fixture::Item> top;
    for (int c = 0; c < containers; ++c) {
        std::vector<fixture::Item> records;
        for (int p = 0; p < pictures; ++p) {
            const uint16_t side = (uint16_t)(4 + (p * 7 + c * 3) % 40);
            records.push_back({"i" + std::to_string(p),
                               fixture::shprecord(0x7B, side, side,
                                                  noise((uint32_t)(c * 1000 + p), side * side))});
        }
        records.push_back({"!pal", fixture::paletterecord(0x24, 256, noise((uint32_t)c, 256 * 3))});
        top.push_back(
            {"c" + std::to_string(c) + ".shp", fixture::pack10fb(fixture::shp("GIMX", records))});
    }
    top.push_back({"modded", fixture::moddedtree()});
    top.insert(top.end(), extra.begin(), extra.end());
    return fixture::bigf(top);
}

// Every file and folder below root by its path from there, with its bytes.
std::map<std::string, Bytes> treeof(const std::string& root) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        files[name] = e.is_directory() ? Bytes{'/'} : readfile(e.path().string());
    }
    return files;
}

TEST(ThreadedUnpack, TheFolderIsTheSameForAnyNumberOfHelpers) {
    TempDir dir;
    const std::string file = dir.file("a.big", manypictures(6, 60));
    auto r = toolfixture::pixtool("unpack -j 1 -d " + dir.path + "/one " + file);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, Bytes> one = treeof(dir.path + "/one");
    ASSERT_GT(one.size(), 6u * 120);
    for (const char* jobs : {"2", "3", "8", "64"}) {
        const std::string out = dir.path + "/j" + jobs;
        r = toolfixture::pixtool("unpack -j " + std::string(jobs) + " -d " + out + " " + file);
        ASSERT_EQ(r.status, 0) << jobs << r.err;
        EXPECT_EQ(r.out, "") << jobs;
        EXPECT_EQ(r.err, "") << jobs;
        EXPECT_TRUE(treeof(out) == one) << jobs;
    }
    // And by default, on the cores this process may use.
    r = toolfixture::pixtool("unpack -d " + dir.path + "/default " + file);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(treeof(dir.path + "/default") == one);
}

// A failure after hundreds of pictures were handed to the helpers: a file too large for the
// process's limit, or a level too deep to enter. One thread and many give the same message and
// take back everything, into a missing folder and into an empty one.
TEST(ThreadedUnpack, AFailurePartWayIsTheSameAndTakesEverythingBack) {
    Bytes deep = fixture::bigf({{"bottom", {'z'}}});
    for (int i = 0; i < 40; ++i)
        deep = fixture::bigf({{"n" + std::to_string(i), deep}});
    struct Case {
        const char* what;
        std::vector<fixture::Item> after;
        const char* limit; // prlimit's words, or ""
    };
    const Case cases[] = {
        // The walk goes on past the file while pictures before it are encoded, and meets the
        // level too deep after it: the file's failure, the earlier, is the one told.
        {"a file past the size limit",
         {{"large", Bytes(300000, 'l')}, {"deep", deep}},
         "prlimit --fsize=200000 "},
        {"a level too deep", {{"deep", deep}, {"later", {'x'}}}, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("a.big", manypictures(4, 60, c.after));
        const std::string empty = dir.folder("empty");
        std::map<std::string, std::string> first; // by target, from one thread
        for (const char* jobs : {"1", "2", "8"}) {
            for (const std::string& target : {dir.path + "/missing", empty}) {
                const auto r = fixture::runcommand(
                    "sh -c \"trap '' XFSZ; exec " + std::string(c.limit) + PIXTOOL_PATH +
                    " unpack -j " + jobs + " -d " + target + " " + file + "\"");
                const std::string where = std::string(c.what) + ", -j " + jobs + ", " + target;
                EXPECT_EQ(r.status, 1) << where;
                if (!first.count(target)) first[target] = r.err;
                EXPECT_EQ(r.err, first[target]) << where;
                EXPECT_FALSE(fs::exists(dir.path + "/missing")) << where;
                EXPECT_TRUE(fs::is_empty(empty)) << where;
                size_t left = 0;
                for (const auto& e : fs::directory_iterator(dir.path))
                    left += e.path().filename() != "a.big" && e.path().filename() != "empty";
                EXPECT_EQ(left, 0u) << where;
            }
        }
        for (const auto& [target, err] : first) {
            if (c.limit[0]) {
                EXPECT_EQ(err, "pixtool: " + target + "/large: File too large\n");
            } else {
                EXPECT_EQ(err.rfind("pixtool: " + file + ": '", 0), 0u) << err;
                EXPECT_NE(err.find("' lies deeper than "), std::string::npos) << err;
            }
        }
    }
}

TEST(ThreadedUnpack, JobsMustBeAWholeNumberFromOne) {
    TempDir dir;
    const std::string file = dir.file("a.big", fixture::moddedtree());
    for (const char* jobs : {"0", "-1", "x", "2x"}) {
        const auto r = toolfixture::pixtool("unpack -j " + std::string(jobs) + " -d " + dir.path +
                                            "/o " + file);
        EXPECT_EQ(r.status, 2) << jobs;
        EXPECT_NE(r.err.find("-j takes a whole number of threads from 1"), std::string::npos)
            << jobs << r.err;
        EXPECT_FALSE(fs::exists(dir.path + "/o")) << jobs;
    }
}

} // namespace
