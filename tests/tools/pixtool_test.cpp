#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;
using toolfixture::pixtool;

TEST(Pixtool, ListsADirectoryWithTabSeparatedFields) {
    TempDir dir;
    dir.folder("sub");
    dir.file("a.10fb", Bytes{0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC});
    auto r = pixtool("list " + dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "a.10fb\t10FB\top\t0\t0\t11\t0\t0\nsub\t\t-\t0\t0\t-1\t0\t0\n");
}

TEST(Pixtool, CatWritesAFilesUnpackedBytes) {
    TempDir dir;
    std::string path =
        dir.file("a.10fb", Bytes{0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC});
    auto r = pixtool("cat " + path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "abcabc");
}

TEST(Pixtool, ErrorsAreOneLineOnStandardErrorWithExitCodeOne) {
    TempDir dir;
    dir.folder("sub");
    std::string junk = dir.file("junk.10fb", Bytes{0x10, 0xFB, 0, 0, 2, 0xFD, 'h', 'i'});
    struct Case {
        std::string words;
        std::string message;
    } cases[] = {
        {"list " + dir.path + "/missing", "no such file or directory"},
        {"list " + dir.path + " nothing", "no such item 'nothing'"},
        {"list " + junk, "'junk.10fb' is no container"},
        {"cat " + dir.path, "a directory has no bytes"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"pack10fb " + dir.path + "/missing " + dir.path + "/out", "cannot read"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 1) << c.words;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.words << ": " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.words;
    }
}

TEST(Pixtool, HelpListsTheCommands) {
    auto r = pixtool("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* command : {"list", "cat", "pack10fb"})
        EXPECT_NE(r.out.find(command), std::string::npos) << command;
}

} // namespace
