#include "support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/dirs.h"
#include "tests/support/builders.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

TEST(Files, WriteOpenEmptiesAnExistingFileAndReadOpenNeedsOne) {
    TempDir dir;
    std::string path = dir.file("a.bin", Bytes(100, 7));
    FileHandle* out = fileopen(path.c_str(), 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(filesize(out), 0u);
    EXPECT_EQ(filewrite(out, "xyz", 3), 3u);
    fileclose(out);

    FileHandle* in = fileopen(path.c_str(), 0);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(filesize(in), 3u);
    char buffer[8] = {0};
    fileseek(in, 1, 0);
    EXPECT_EQ(fileread(in, buffer, 8), 2u);
    EXPECT_STREQ(buffer, "yz");
    fileseek(in, -1, 2);
    EXPECT_EQ(fileread(in, buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 'z');
    fileclose(in);

    EXPECT_EQ(fileopen((dir.path + "/missing").c_str(), 0), nullptr);
    EXPECT_EQ(fileopen(dir.path.c_str(), 0), nullptr);
}

// Only regular files open for reading. A named pipe is held open for writing here, so that a
// read open that accepted it would return at once instead of waiting for a writer.
TEST(Files, ReadOpenRefusesPipesAndDevices) {
    TempDir dir;
    const std::string pipe = dir.path + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const char* path : {pipe.c_str(), "/dev/null", "/dev/zero"})
        EXPECT_EQ(fileopen(path, 0), nullptr) << path;
    close(writer);
}

TEST(Files, BaseFileOpenJoinsPathsOfAnyLength) {
    TempDir dir;
    std::string deep = dir.folder(std::string(120, 'd') + "/" + std::string(100, 'e'));
    fixture::writefile(deep + "/f.pal", Bytes{1, 2, 3});
    std::string base = deep + "/";
    char* saved = basedir;
    basedir = base.data();
    FileHandle* in = basefileopen("f.pal", 0);
    basedir = saved;
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(filesize(in), 3u);
    fileclose(in);
}

std::set<std::string> enumerate(int16_t (*enumerator)(const char*, char*),
                                const std::string& pattern, std::set<std::string>* directories) {
    std::set<std::string> names;
    char name[260];
    int16_t kind;
    while ((kind = enumerator(pattern.c_str(), name)) != 0) {
        names.insert(name);
        if (kind == -1 && directories) directories->insert(name);
    }
    return names;
}

TEST(Directories, EnumeratorsListEveryItemAndRestartAfterTheEnd) {
    TempDir dir;
    dir.file("one.PAL", Bytes{1});
    dir.file("two.pal", Bytes{1});
    dir.file("noext", Bytes{1});
    dir.folder("sub");
    std::set<std::string> directories;
    auto all = enumerate(scanfile, dir.path + "/.*.*", &directories);
    EXPECT_EQ(all, (std::set<std::string>{".", "..", "one.PAL", "two.pal", "noext", "sub"}));
    EXPECT_EQ(directories, (std::set<std::string>{".", "..", "sub"}));
    // A search that ran to its end starts afresh with the next pattern.
    auto pals = enumerate(findfile, dir.path + "/*.PAL", nullptr);
    EXPECT_EQ(pals, (std::set<std::string>{"one.PAL", "two.pal"}));
}

TEST(Directories, NullPatternEndsARunningSearch) {
    TempDir dir;
    dir.file("a.pal", Bytes{1});
    dir.file("b.pal", Bytes{1});
    char name[260];
    ASSERT_EQ(findfile((dir.path + "/*.pal").c_str(), name), 1);
    EXPECT_EQ(findfile(nullptr, name), 0);
    EXPECT_EQ(enumerate(findfile, dir.path + "/*.pal", nullptr).size(), 2u);
    EXPECT_EQ(findfile((dir.path + "/nothing/*.pal").c_str(), name), 0);
}

} // namespace
