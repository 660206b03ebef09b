#include "support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/dirs.h"
#include "tests/support/builders.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::TempDir;

// Every name in a folder, hidden ones included, sorted.
std::vector<std::string> namesin(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeof(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the umask for a test and puts the old one back.
struct Umask {
    mode_t before;
    explicit Umask(mode_t mask) : before(umask(mask)) {}
    ~Umask() { umask(before); }
};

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
    // errno 0 says "no regular file", not a stale reason left by an earlier call.
    for (const char* path : {pipe.c_str(), "/dev/null", "/dev/zero", dir.path.c_str()}) {
        errno = ENOTTY;
        EXPECT_EQ(fileopen(path, 0), nullptr) << path;
        EXPECT_EQ(errno, 0) << path;
    }
    close(writer);
}

// The no-link open reads a file as the plain one does, through links on the way to it, but
// refuses a name that is a link itself with ELOOP, whatever the link leads to.
TEST(Files, NoLinkReadOpenRefusesOnlyALinkAtTheName) {
    TempDir dir;
    const std::string file = dir.file("a.bin", Bytes(5000, 3));
    std::filesystem::create_directory(dir.path + "/real");
    dir.file("real/b.bin", Bytes(10, 4));
    std::filesystem::create_directory_symlink(dir.path + "/real", dir.path + "/via");
    std::filesystem::create_symlink(file, dir.path + "/link.bin");
    std::filesystem::create_symlink(dir.path + "/nothing", dir.path + "/dangling.bin");

    FileHandle* in = fileopennolink(file.c_str());
    ASSERT_NE(in, nullptr);
    Bytes got(5000);
    EXPECT_EQ(fileread(in, got.data(), 5000), 5000u);
    EXPECT_EQ(got, Bytes(5000, 3));
    EXPECT_EQ(fileunchanged(in), 1);
    fileclose(in);
    in = fileopennolink((dir.path + "/via/b.bin").c_str());
    EXPECT_NE(in, nullptr);
    fileclose(in);

    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {{"link.bin", ELOOP}, {"dangling.bin", ELOOP}, {"missing", ENOENT}};
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(fileopennolink((dir.path + "/" + c.name).c_str()), nullptr) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
    }
    in = fileopen((dir.path + "/link.bin").c_str(), 0);
    EXPECT_NE(in, nullptr);
    fileclose(in);
}

// A read handle tells whether its file changed since the open: a write that keeps the size
// still moves the modification time.
TEST(Files, ReadHandlesSeeTheirFileChange) {
    TempDir dir;
    const std::string path = dir.file("a.bin", Bytes(64, 1));
    struct Case {
        const char* what;
        void (*change)(const std::string&);
    };
    const Case cases[] = {
        {"none", [](const std::string&) {}},
        {"appended", [](const std::string& p) { fixture::writefile(p, Bytes(65, 1)); }},
        {"same size, new time",
         [](const std::string& p) {
             const int fd = open(p.c_str(), O_WRONLY);
             const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             futimens(fd, later);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        fixture::writefile(path, Bytes(64, 1));
        FileHandle* in = fileopen(path.c_str(), 0);
        ASSERT_NE(in, nullptr);
        c.change(path);
        EXPECT_EQ(fileunchanged(in), c.change == cases[0].change ? 1 : 0) << c.what;
        fileclose(in);
    }
    EXPECT_EQ(fileunchanged(nullptr), 0);
}

TEST(Files, MapGivesTheFileBytesAndRefusesWhatTheFileDoesNotHold) {
    TempDir dir;
    std::string path = dir.file("mapped", Bytes{1, 2, 3, 4, 5});
    FileHandle* file = fileopen(path.c_str(), 0);
    ASSERT_NE(file, nullptr);
    const uint8_t* bytes = filemap(file, 5);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(Bytes(bytes, bytes + 5), (Bytes{1, 2, 3, 4, 5}));
    fileunmap(bytes, 5);
    EXPECT_EQ(filemap(file, 6), nullptr); // past the end
    EXPECT_EQ(filemap(file, 0), nullptr);
    // Shortened since it was opened: the size it had then is no longer there to map.
    ASSERT_EQ(truncate(path.c_str(), 2), 0);
    EXPECT_EQ(filemap(file, 5), nullptr);
    fileclose(file);
    EXPECT_EQ(filemap(nullptr, 5), nullptr);
    FileHandle* writer = fileopen((dir.path + "/written").c_str(), 1);
    EXPECT_EQ(filemap(writer, 1), nullptr);
    filediscard(writer);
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

// The bytes wait in a hidden ".NAME.XXXXXX" beside the target, which keeps its old bytes until
// the close renames the temporary onto it.
TEST(SafeWrite, BytesGoToAHiddenTemporaryThatTheCloseRenames) {
    TempDir dir;
    const std::string path = dir.file("a.bin", Bytes(100, 7));
    FileHandle* out = fileopen(path.c_str(), 1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(filewrite(out, "xyz", 3), 3u);
    const std::vector<std::string> during = namesin(dir.path);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].substr(0, 7), ".a.bin.");
    EXPECT_EQ(during[0].size(), 13u);
    EXPECT_EQ(readfile(path), Bytes(100, 7));
    EXPECT_EQ(fileclose(out), 1);
    EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(readfile(path), (Bytes{'x', 'y', 'z'}));
}

// A write that fails part way (the failure hook stands in for a full disk), a cancelled write
// and a write whose target folder is missing leave nothing new behind and the old file as it was.
TEST(SafeWrite, FailedOrCancelledWritesLeaveEverythingAsItWas) {
    TempDir dir;
    const std::string old = dir.file("old.bin", Bytes(50, 1));
    struct Case {
        const char* name;
        int64_t allowed; // bytes before the hook fails the write; -1 never
        bool discard;
    };
    const Case cases[] = {{"old.bin", 10, false},
                          {"new.bin", 10, false},
                          {"old.bin", 0, false},
                          {"old.bin", -1, true},
                          {"new.bin", -1, true}};
    for (const Case& c : cases) {
        FileHandle* out = fileopen((dir.path + "/" + c.name).c_str(), 1);
        ASSERT_NE(out, nullptr);
        setwritefailure(c.allowed);
        const bool wrote = filewrite(out, Bytes(40, 9).data(), 40) == 40;
        setwritefailure(-1);
        EXPECT_EQ(wrote, c.allowed < 0) << c.name;
        if (c.discard) {
            filediscard(out);
        } else {
            errno = 0;
            EXPECT_EQ(fileclose(out), 0) << c.name;
            EXPECT_EQ(errno, ENOSPC) << c.name;
        }
        EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"old.bin"}) << c.name;
        EXPECT_EQ(readfile(old), Bytes(50, 1)) << c.name;
    }
    EXPECT_EQ(fileopen((dir.path + "/missing/x.bin").c_str(), 1), nullptr);
    EXPECT_EQ(writewholefile((dir.path + "/missing/x.bin").c_str(), "x", 1), 0);
    EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"old.bin"});
}

// A replaced file keeps its mode; a new one gets 0666 less the umask.
TEST(SafeWrite, ReplacementKeepsTheModeAndNewFilesFollowTheUmask) {
    TempDir dir;
    const std::string kept = dir.file("kept.bin", Bytes{1});
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    Umask mask(027);
    ASSERT_EQ(writewholefile(kept.c_str(), "ab", 2), 1);
    EXPECT_EQ(modeof(kept), 0640u);
    EXPECT_EQ(writewholefile((dir.path + "/new.bin").c_str(), "ab", 2), 1);
    EXPECT_EQ(modeof(dir.path + "/new.bin"), 0640u);
    umask(0);
    EXPECT_EQ(writewholefile((dir.path + "/open.bin").c_str(), "ab", 2), 1);
    EXPECT_EQ(modeof(dir.path + "/open.bin"), 0666u);
}

// A symbolic link (also one in a chain, or one given relative to its folder) is written
// through: the link stays and the file it leads to gets the bytes.
TEST(SafeWrite, WritesThroughSymbolicLinks) {
    TempDir dir;
    const std::string real = dir.file("real.bin", Bytes{1});
    const std::string sub = dir.folder("sub");
    ASSERT_EQ(symlink("../real.bin", (sub + "/link").c_str()), 0);
    ASSERT_EQ(symlink("sub/link", (dir.path + "/chain").c_str()), 0);
    ASSERT_EQ(symlink("later.bin", (dir.path + "/dangling").c_str()), 0);
    ASSERT_EQ(writewholefile((dir.path + "/chain").c_str(), "new", 3), 1);
    EXPECT_EQ(readfile(real), (Bytes{'n', 'e', 'w'}));
    ASSERT_EQ(writewholefile((dir.path + "/dangling").c_str(), "d", 1), 1);
    EXPECT_EQ(readfile(dir.path + "/later.bin"), Bytes{'d'});
    for (const std::string& link : {sub + "/link", dir.path + "/chain", dir.path + "/dangling"})
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(namesin(sub), std::vector<std::string>{"link"});
}

// A batch's names never follow a link: the new file replaces the link itself, so a file the
// link leads to stays as it was and a dangling link makes no file outside. A folder, or a link
// to one, is refused. A name the user gave whole (writenamed) is still written through.
TEST(SafeWrite, BatchWritesReplaceLinksInsteadOfFollowingThem) {
    TempDir dir, outside;
    const std::string victim = outside.file("victim", Bytes{1, 2});
    const std::string folder = outside.folder("folder");
    ASSERT_EQ(symlink(victim.c_str(), (dir.path + "/tofile").c_str()), 0);
    ASSERT_EQ(symlink((outside.path + "/none").c_str(), (dir.path + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink(folder.c_str(), (dir.path + "/tofolder").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path + "/pipe").c_str(), 0644), 0);
    for (const char* name : {"tofile", "dangling", "pipe"}) {
        const std::string path = dir.path + "/" + name;
        ASSERT_EQ(writewholefile(path.c_str(), "new", 3, writebatch), 1) << name;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << name;
        EXPECT_EQ(readfile(path), (Bytes{'n', 'e', 'w'})) << name;
    }
    // The same bytes as the link's target are no reason to keep the link.
    ASSERT_EQ(symlink(victim.c_str(), (dir.path + "/same").c_str()), 0);
    ASSERT_EQ(writewholefile((dir.path + "/same").c_str(), "\1\2", 2, writebatch), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path + "/same"));
    EXPECT_EQ(readfile(victim), (Bytes{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(outside.path + "/none"));
    errno = 0;
    EXPECT_EQ(fileopen((dir.path + "/tofolder").c_str(), writebatch), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ASSERT_EQ(symlink(victim.c_str(), (dir.path + "/named").c_str()), 0);
    ASSERT_EQ(writewholefile((dir.path + "/named").c_str(), "w", 1, writenamed), 1);
    EXPECT_EQ(readfile(victim), Bytes{'w'});
}

// A batch's new file (writenew) goes straight under its own name, with no temporary beside it
// and the umask's mode; anything already at the name (a file, a link, a folder) is refused and
// left as it was, a link never followed. A failed or cancelled write removes the file.
TEST(SafeWrite, NewBatchFilesAreWrittenInPlaceAndNeverOverAnything) {
    TempDir dir, outside;
    Umask mask(027);
    const std::string path = dir.path + "/new.bin";
    FileHandle* out = fileopen(path.c_str(), writenew);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(filewrite(out, "abc", 3), 3u);
    EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"new.bin"});
    uint64_t before = filesyncs();
    EXPECT_EQ(fileclose(out), 1);
    EXPECT_EQ(filesyncs() - before, 0u);
    EXPECT_EQ(readfile(path), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(modeof(path), 0640u);

    const std::string victim = outside.file("victim", Bytes{1, 2});
    ASSERT_EQ(symlink(victim.c_str(), (dir.path + "/tofile").c_str()), 0);
    ASSERT_EQ(symlink((outside.path + "/none").c_str(), (dir.path + "/dangling").c_str()), 0);
    dir.folder("folder");
    for (const char* name : {"new.bin", "tofile", "dangling", "folder"}) {
        errno = 0;
        EXPECT_EQ(writewholefile((dir.path + "/" + name).c_str(), "x", 1, writenew), 0) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_EQ(readfile(path), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(readfile(victim), (Bytes{1, 2}));
    EXPECT_FALSE(std::filesystem::exists(outside.path + "/none"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/folder"));

    for (const bool discard : {false, true}) {
        const std::string failed = dir.path + "/failed.bin";
        out = fileopen(failed.c_str(), writenew);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(filewrite(out, "ab", 2), 2u);
        if (discard) {
            filediscard(out);
        } else {
            setwritefailure(10);
            EXPECT_EQ(filewrite(out, Bytes(70000, 9).data(), 70000), 0u);
            setwritefailure(-1);
            errno = 0;
            EXPECT_EQ(fileclose(out), 0);
            EXPECT_EQ(errno, ENOSPC);
        }
        EXPECT_FALSE(std::filesystem::exists(failed)) << discard;
    }
    EXPECT_EQ(namesin(dir.path),
              (std::vector<std::string>{"dangling", "folder", "new.bin", "tofile"}));
}

// A rename that replaces a file is made durable: the temporary is synced before it and the
// folder after it. A new file costs no sync of its own; the batch syncs its folders at its end.
TEST(SafeWrite, ReplacingAFileSyncsItAndItsFolderAndNewFilesAreNotSynced) {
    TempDir dir;
    const std::string path = dir.path + "/a.bin";
    uint64_t before = filesyncs();
    ASSERT_EQ(writewholefile(path.c_str(), "one", 3, writebatch), 1);
    EXPECT_EQ(filesyncs() - before, 0u);
    before = filesyncs();
    ASSERT_EQ(writewholefile(path.c_str(), "two", 3, writebatch), 1);
    EXPECT_EQ(filesyncs() - before, 2u);
    before = filesyncs();
    ASSERT_EQ(writewholefile(path.c_str(), "two", 3, writenamed), 1);
    EXPECT_EQ(filesyncs() - before, 0u) << "the same bytes are kept, with nothing to sync";
    dir.folder("sub");
    BatchFolders folders;
    for (const char* name : {"/x", "/y", "/sub/z"})
        notebatchfile(folders, dir.path + name);
    before = filesyncs();
    EXPECT_EQ(endbatchfolders(folders), 0);
    EXPECT_EQ(filesyncs() - before, 2u) << "one sync for each folder";
}

// Temporaries left by a killed run are not removed, since another process may be writing them;
// the batch that finds one of its own names' temporaries tells of it, and of no other file.
TEST(SafeWrite, BatchesTellOfStaleTemporariesOfTheirNamesAndKeepThem) {
    TempDir dir;
    const std::string longname(250, 'n');
    const std::string cut = longname.substr(0, 247);
    const std::vector<std::string> stale = {".a.png.Xy12ab", "." + cut + ".abcdef"};
    const std::vector<std::string> others = {".b.png.Xy12ab", ".a.png.Xy12", ".a.png", "a.png"};
    for (const std::string& name : stale)
        dir.file(name, Bytes{1});
    for (const std::string& name : others)
        dir.file(name, Bytes{1});
    BatchFolders folders;
    notebatchfile(folders, dir.path + "/a.png");
    notebatchfile(folders, dir.path + "/" + longname);
    testing::internal::CaptureStderr();
    EXPECT_EQ(endbatchfolders(folders), 2);
    const std::string told = testing::internal::GetCapturedStderr();
    for (const std::string& name : stale)
        EXPECT_NE(told.find(dir.path + "/" + name + ": left by an interrupted write; not removed\n"),
                  std::string::npos)
            << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
    EXPECT_EQ(namesin(dir.path).size(), stale.size() + others.size());
}

// A file open for reading is never the target of a write, under any name that leads to it
// (its own, a hard link, a symbolic link): refused at the open, and at the close when it was
// opened for reading in between. Once closed it may be written again.
TEST(SafeWrite, FilesOpenForReadingAreRefusedAsTargets) {
    TempDir dir;
    const std::string path = dir.file("data.big", Bytes(20, 5));
    ASSERT_EQ(link(path.c_str(), (dir.path + "/hard").c_str()), 0);
    ASSERT_EQ(symlink("data.big", (dir.path + "/soft").c_str()), 0);
    FileHandle* in = fileopen(path.c_str(), 0);
    ASSERT_NE(in, nullptr);
    for (const char* name : {"data.big", "hard", "soft"}) {
        errno = 0;
        EXPECT_EQ(fileopen((dir.path + "/" + name).c_str(), 1), nullptr) << name;
        EXPECT_EQ(errno, EBUSY) << name;
    }
    fileclose(in);

    FileHandle* out = fileopen(path.c_str(), 1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(filewrite(out, "x", 1), 1u);
    FileHandle* again = fileopen((dir.path + "/soft").c_str(), 0);
    errno = 0;
    EXPECT_EQ(fileclose(out), 0);
    EXPECT_EQ(errno, EBUSY);
    fileclose(again);
    EXPECT_EQ(readfile(path), Bytes(20, 5));
    EXPECT_EQ(namesin(dir.path), (std::vector<std::string>{"data.big", "hard", "soft"}));
    EXPECT_EQ(writewholefile(path.c_str(), "x", 1), 1);
    EXPECT_EQ(readfile(dir.path + "/hard"), Bytes(20, 5)) << "the rename leaves the other link";
}

ino_t inodeof(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Bytes 0, 1, 2 ... (mod 251) of any length, and the same with one byte changed.
Bytes counting(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = (uint8_t)(i % 251);
    return b;
}
Bytes changedat(Bytes b, size_t at) {
    b[at] ^= 0x40;
    return b;
}
Bytes lastof(const Bytes& b, size_t count) {
    return Bytes(b.end() - (ptrdiff_t)count, b.end());
}

// A target that already holds exactly the bytes written is kept as it is (the same file, no
// rename) when they all stayed in the handle's 64 KB buffer; any other target is replaced.
// Replaced means a new file under the name, which the inode number tells.
TEST(SafeWrite, ATargetHoldingTheSameBytesIsKeptAndAnyOtherReplaced) {
    constexpr size_t block = 65536;
    struct Case {
        const char* what;
        Bytes old;
        Bytes written;
        size_t piece; // the bytes go out in pieces of this size
        int32_t seek; // a seek to this place comes first (-1: none); the file has a gap before it
        bool kept;
    };
    const Case cases[] = {
        {"same bytes", counting(1000), counting(1000), 1000, -1, true},
        {"same bytes in small pieces", counting(5000), counting(5000), 7, -1, true},
        {"nothing written over an empty file", {}, {}, 1, -1, true},
        {"one byte short of the buffer", counting(block - 1), counting(block - 1), 4096, -1, true},
        {"other bytes of the same size", counting(1000), changedat(counting(1000), 999), 1000, -1,
         false},
        {"other first byte", counting(1000), changedat(counting(1000), 0), 100, -1, false},
        {"a longer old file", counting(1001), counting(1000), 1000, -1, false},
        {"a shorter old file", counting(999), counting(1000), 1000, -1, false},
        {"nothing written over a file", counting(10), {}, 1, -1, false},
        {"the whole buffer in one write", counting(block), counting(block), block, -1, false},
        {"spilled out of the buffer", counting(block + 1), counting(block + 1), 4096, -1, false},
        {"spilled, the old file the buffer's last part", lastof(counting(block + 100), 100),
         counting(block + 100), 4096, -1, false},
        {"spilled, other bytes", counting(200000), changedat(counting(200000), 199999), 4096, -1,
         false},
        {"a seek past the start", counting(990), counting(990), 990, 10, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("a.bin", c.old);
        const ino_t before = inodeof(path);
        FileHandle* out = fileopen(path.c_str(), 1);
        ASSERT_NE(out, nullptr) << c.what;
        if (c.seek >= 0) fileseek(out, c.seek, 0);
        for (size_t done = 0; done < c.written.size(); done += c.piece) {
            const uint32_t n = (uint32_t)std::min(c.piece, c.written.size() - done);
            ASSERT_EQ(filewrite(out, c.written.data() + done, n), n) << c.what;
        }
        errno = EINVAL;
        EXPECT_EQ(fileclose(out), 1) << c.what;
        EXPECT_EQ(errno, 0) << c.what;
        Bytes expected(c.seek > 0 ? (size_t)c.seek : 0, 0);
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(readfile(path), expected) << c.what;
        EXPECT_EQ(inodeof(path) == before, c.kept) << c.what;
        EXPECT_EQ(namesin(dir.path), std::vector<std::string>{"a.bin"}) << c.what;
    }
}

// Keeping the same bytes changes nothing else: a target with a second name is still replaced
// (the other name keeps the old file, as with any replacement), one open for reading is still
// refused, a failed write still fails, and the mode of a kept file is its own.
TEST(SafeWrite, KeepingTheSameBytesFollowsEveryOtherRule) {
    TempDir dir;
    const Bytes bytes = counting(300);
    const std::string path = dir.file("a.bin", bytes);
    ASSERT_EQ(link(path.c_str(), (dir.path + "/hard").c_str()), 0);
    const ino_t shared = inodeof(path);
    ASSERT_EQ(writewholefile(path.c_str(), bytes.data(), bytes.size()), 1);
    EXPECT_NE(inodeof(path), shared);
    EXPECT_EQ(inodeof(dir.path + "/hard"), shared);
    EXPECT_EQ(readfile(path), bytes);

    const ino_t own = inodeof(path);
    FileHandle* in = fileopen(path.c_str(), 0);
    errno = 0;
    EXPECT_EQ(writewholefile(path.c_str(), bytes.data(), bytes.size()), 0);
    EXPECT_EQ(errno, EBUSY);
    FileHandle* out = fileopen((dir.path + "/hard").c_str(), 1);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(filewrite(out, bytes.data(), (uint32_t)bytes.size()), bytes.size());
    fileclose(in);
    FileHandle* again = fileopen((dir.path + "/hard").c_str(), 0);
    errno = 0;
    EXPECT_EQ(fileclose(out), 0);
    EXPECT_EQ(errno, EBUSY);
    fileclose(again);

    out = fileopen(path.c_str(), 1);
    ASSERT_NE(out, nullptr);
    setwritefailure(100);
    EXPECT_EQ(filewrite(out, bytes.data(), (uint32_t)bytes.size()), 0u);
    setwritefailure(-1);
    errno = 0;
    EXPECT_EQ(fileclose(out), 0);
    EXPECT_EQ(errno, ENOSPC);

    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(writewholefile(path.c_str(), bytes.data(), bytes.size()), 1);
    EXPECT_EQ(inodeof(path), own);
    EXPECT_EQ(modeof(path), 0604u);
    EXPECT_EQ(readfile(path), bytes);
    EXPECT_EQ(namesin(dir.path), (std::vector<std::string>{"a.bin", "hard"}));
}

// A folder is no target; a device is written as it is, never replaced.
TEST(SafeWrite, FoldersAreRefusedAndDevicesWrittenInPlace) {
    TempDir dir;
    errno = 0;
    EXPECT_EQ(fileopen(dir.folder("sub").c_str(), 1), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(writewholefile("/dev/null", "x", 1), 1);
    struct stat info;
    ASSERT_EQ(stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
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

TEST(Directories, ScanFileHeadReadsTheFirstBytesOfRegularFilesOnly) {
    TempDir dir;
    dir.file("long", Bytes{'B', 'I', 'G', 'F', 9, 9});
    dir.file("short", Bytes{'x', 'y'});
    dir.folder("sub");
    ASSERT_EQ(mkfifo((dir.path + "/pipe").c_str(), 0600), 0);
    uint8_t head[4];
    uint32_t size = 7;
    EXPECT_EQ(scanfilehead("long", head, 4, &size), 0) << "no search is running";
    std::map<std::string, std::pair<Bytes, uint32_t>> found;
    char name[260];
    const std::string pattern = dir.path + "/.*.*";
    while (scanfile(pattern.c_str(), name) != 0) {
        memset(head, 0xEE, sizeof head);
        if (scanfilehead(name, head, 4, &size))
            found[name] = {Bytes(head, head + 4), size};
        else
            EXPECT_EQ(Bytes(head, head + 4), Bytes(4, 0)) << name;
    }
    EXPECT_EQ(found.size(), 2u) << "the folders and the pipe are no regular files";
    EXPECT_EQ(found["long"], std::make_pair(Bytes{'B', 'I', 'G', 'F'}, 6u));
    EXPECT_EQ(found["short"], std::make_pair(Bytes{'x', 'y', 0, 0}, 2u));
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
