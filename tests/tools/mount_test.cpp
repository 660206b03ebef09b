// pixtool mount: the tree of tools/mounttree in process, and real mounts through the kernel
// (skipped, and said so once, where /dev/fuse or fusermount3 is missing). Every mount a test
// makes is unmounted by its guard, also when the test fails, and the only processes ended are
// the mount daemons the tests started themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "codecs/encode30fb.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/tools/toolfixture.h"
#include "tools/mounttree.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::readfile;
using fixture::TempDir;
using fixture::writefile;
using toolfixture::pixtool;

// ---- the tree in process ----

// What a folder of the tree holds: every name, and the bytes of every file.
struct Listed {
    // Keyed by path below the root, with no leading slash, such as pics.shp/img.png. The map keeps
    // the keys sorted, so two listings compare whatever order they were walked in.
    std::map<std::string, Bytes> files;
    // Kept in the order they were met. expectsametree sorts its copies, while a test that compares
    // this directly also checks the order of the listing.
    std::vector<std::string> folders;
};

// Reads a file through open, read and release, as the kernel would. A failed open gives no bytes,
// and a failed read gives those read so far; walktree notices either when the length differs from
// the size in the attributes.
Bytes readtreefile(MountTree& tree, const std::string& path) {
    uint64_t handle = 0;
    Bytes out;
    if (mountopen(tree, path.c_str(), O_RDONLY, &handle) != 0) return out;
    Bytes piece(4096);
    for (;;) {
        size_t done = 0;
        // The offset is what has been gathered so far, so a short read is continued where it
        // ended. Only an error or a read of zero bytes ends the loop.
        if (mountread(tree, handle, (int64_t)out.size(), piece.size(), piece.data(), &done) != 0 ||
            done == 0)
            break;
        // Only the first done bytes belong to this read; the rest of the piece may still hold
        // bytes of the one before.
        out.insert(out.end(), piece.begin(), piece.begin() + (long)done);
    }
    mountrelease(tree, handle);
    return out;
}

// Returns void because the ASSERT macros return from the function they stand in. A failed ASSERT
// in a subfolder therefore ends only that call, and the walk goes on with the next name of the
// folder above.
void walktree(MountTree& tree, const std::string& folder, const std::string& prefix, Listed* out) {
    std::vector<std::string> names;
    ASSERT_EQ(mountlist(tree, folder.c_str(), &names), 0) << folder;
    for (const std::string& name : names) {
        // The root is replaced by an empty string so that its names become /name and not //name.
        // For the folder /pics.shp and the name img.png the path is /pics.shp/img.png, and the key
        // with its prefix is pics.shp/img.png.
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        MountAttr attr;
        ASSERT_EQ(mountattr(tree, path.c_str(), &attr), 0) << path;
        if (attr.folder) {
            out->folders.push_back(prefix + name);
            walktree(tree, path, prefix + name + "/", out);
        } else {
            out->files[prefix + name] = readtreefile(tree, path);
            // The size is told before the item is read, so it has to match the bytes that reading
            // then gives.
            EXPECT_EQ((int64_t)out->files[prefix + name].size(), attr.size) << path;
        }
    }
}

// What pixtool unpack wrote, without its manifests and stored levels.
void walkunpacked(const std::string& dir, Listed* out) {
    // The iterator is written out because disable_recursion_pending has to be called on it, which
    // a range loop would not allow.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (name == "pixscope-manifest.json" || name == ".stored") {
            // Skipping the name alone would still descend into the folder and list what lies in
            // it. The call holds for the next increment only, which the continue leads to.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        const std::string relative = fs::relative(it->path(), dir).string();
        if (it->is_directory())
            out->folders.push_back(relative);
        else
            out->files[relative] = readfile(it->path().string());
    }
}

// Takes copies because it sorts the folders and because the index operator on b.files needs a map
// that is not const.
void expectsametree(Listed a, Listed b) {
    std::sort(a.folders.begin(), a.folders.end());
    std::sort(b.folders.begin(), b.folders.end());
    EXPECT_EQ(a.folders, b.folders);
    std::vector<std::string> namesa, namesb;
    for (const auto& f : a.files)
        namesa.push_back(f.first);
    for (const auto& f : b.files)
        namesb.push_back(f.first);
    // Must stop here when the names differ: the loop below looks up every name of a in b.files,
    // and a missing one would be inserted as an empty file.
    ASSERT_EQ(namesa, namesb);
    // Compares inside EXPECT_TRUE so that a failure prints the file's name instead of the bytes of
    // both files.
    for (const auto& f : a.files)
        EXPECT_TRUE(f.second == b.files[f.first]) << f.first << " differs";
}

// An archive whose names clean to the same file name, with a packed SHP of two 8-bit images
// that share a palette item, and a nested archive.
Bytes clashingarchive() {
    const Bytes palette = fixture::paletterecord(0x2A, 256, Bytes(256 * 3, 7));
    const Bytes image = fixture::shprecord(0x7B, 2, 2, {1, 2, 3, 4});
    // The names img and IMG differ in case only, so they clash once each has become a picture's
    // file name.
    const Bytes shp = fixture::shp("GIMX", {{"!pal", palette}, {"img", image}, {"IMG", image}});
    const Bytes packed = encode30fb(shp.data(), shp.size());
    const Bytes inner = fixture::bigf({{"x", {1, 2, 3}}});
    // Three names meet in a_b once the slash is replaced and case is ignored, while the name of
    // two dots and the empty one cannot serve as file names. Each of these five items holds a byte
    // of its own, so two items with swapped names show up as different contents.
    return fixture::bigf({{"a/b", {1}},
                          {"a_b", {2}},
                          {"A_B", {3}},
                          {"..", {4}},
                          {"", {5}},
                          {"pics.shp", packed},
                          {"inner.big", inner}});
}

// The expected tree comes from running unpack on the same file, so the two ways of naming items
// are held to each other and not to a list written here.
TEST(MountTreeTest, NamesAndBytesAreThoseUnpackWrites) {
    TempDir dir;
    const std::string file = dir.file("clash.big", clashingarchive());
    ASSERT_EQ(pixtool("unpack -d " + dir.path + "/out " + file).status, 0);
    Listed unpacked;
    walkunpacked(dir.path + "/out", &unpacked);
    MountTree tree;
    std::string error;
    ASSERT_TRUE(openmount(&tree, file.c_str(), MountOptions{}, &error)) << error;
    Listed mounted;
    walktree(tree, "/", "", &mounted);
    expectsametree(mounted, unpacked);
    // Pins the names themselves, since the comparison above would also pass if both sides changed
    // alike: the first of the two keeps its name and the second gets ~2.
    EXPECT_TRUE(mounted.files.count("pics.shp/img.png") &&
                mounted.files.count("pics.shp/IMG~2.png"));
}

TEST(MountTreeTest, CacheStaysWithinItsBoundAndDirectoriesAreKept) {
    // Eight items of 64 KB unpacked each, packed small, under a cache of 100 KB.
    std::vector<fixture::Item> items;
    for (int i = 0; i < 8; ++i) {
        // Each item is filled with its own index, so bytes served from the wrong cache entry are
        // noticed.
        const Bytes bytes(65536, (uint8_t)i);
        items.push_back({"item" + std::to_string(i), encode30fb(bytes.data(), bytes.size())});
    }
    TempDir dir;
    const std::string file = dir.file("many.big", fixture::bigf(items));
    MountOptions options;
    // 102,400 bytes: room for one unpacked item of 65,536 but not for two, and far less than the
    // 524,288 of all eight.
    options.cachebytes = 100 * 1024;
    MountTree tree;
    std::string error;
    ASSERT_TRUE(openmount(&tree, file.c_str(), options, &error)) << error;
    Listed first;
    walktree(tree, "/", "", &first);
    // Counted after a full walk, when every name has been looked up once, so that any later growth
    // means a directory was read again.
    const size_t nodes = tree.nodes.size();
    // The second round asks again for items that the bound has forced out, which must unpack to
    // the same bytes as before.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 8; ++i) {
            const Bytes bytes = readtreefile(tree, "/item" + std::to_string(i));
            EXPECT_EQ(bytes, Bytes(65536, (uint8_t)i));
            // One item of slack is allowed above the bound. That makes 167,936 bytes, enough for
            // two items (131,072) but not for three (196,608), which agrees with the count of held
            // entries checked at the end.
            EXPECT_LE(tree.cache.used, options.cachebytes + 65536);
        }
    // The directory was read once: reading again made no node.
    EXPECT_EQ(tree.nodes.size(), nodes);
    EXPECT_LE(tree.cache.held.size(), 2u);
}

TEST(MountTreeTest, AFolderShowsItsFilesAndNeverEntersItselfThroughALink) {
    TempDir dir;
    const std::string data = dir.folder("data");
    writefile(data + "/a.big", fixture::bigf({{"x", {1, 2}}}));
    writefile(data + "/notes.txt", {'h', 'i'});
    fs::create_directory(data + "/sub");
    // Both folder links lead back to the data folder, one from below and one from within it, so
    // following either would make the walk endless.
    fs::create_directory_symlink("..", data + "/sub/up");
    fs::create_directory_symlink(".", data + "/loop");
    // A link to a plain file cannot lead in a circle, so it is expected to appear as a file with
    // the bytes of its target.
    fs::create_symlink("notes.txt", data + "/linked.txt");
    MountTree tree;
    std::string error;
    ASSERT_TRUE(openmount(&tree, data.c_str(), MountOptions{}, &error)) << error;
    Listed mounted;
    walktree(tree, "/", "", &mounted);
    // The archive counts as a folder and neither folder link is listed. Compared unsorted, so the
    // listing must also give a.big before sub.
    EXPECT_EQ(mounted.folders, std::vector<std::string>({"a.big", "sub"}));
    std::vector<std::string> files;
    for (const auto& f : mounted.files)
        files.push_back(f.first);
    EXPECT_EQ(files, std::vector<std::string>({"a.big/x", "linked.txt", "notes.txt"}));
    EXPECT_EQ(mounted.files["linked.txt"], Bytes({'h', 'i'}));
    uint64_t handle = 0;
    EXPECT_EQ(mountopen(tree, "/notes.txt", O_RDONLY, &handle), 0);
    mountrelease(tree, handle);
}

TEST(MountTreeTest, AContainerThatRepeatsOneAroundItIsAFile) {
    // The second item's directory entry names the whole archive.
    Bytes archive = fixture::bigf({{"x", {1, 2, 3}}, {"self", {0}}});
    // Where the second directory entry starts: 16 bytes of header, then the first entry with 8
    // bytes of offset and size and 2 for the name x and its terminating zero, 26 in all.
    const size_t second = 16 + 8 + 2;
    // An entry begins with its offset, followed 4 bytes later by its size, both big-endian. Offset
    // 0 with the full length makes the item the archive itself, which would contain itself again
    // at every level if it were shown as a folder.
    fixture::putbe32(archive, second, 0);
    fixture::putbe32(archive, second + 4, (uint32_t)archive.size());
    TempDir dir;
    const std::string file = dir.file("self.big", archive);
    MountTree tree;
    std::string error;
    ASSERT_TRUE(openmount(&tree, file.c_str(), MountOptions{}, &error)) << error;
    Listed mounted;
    walktree(tree, "/", "", &mounted);
    EXPECT_TRUE(mounted.folders.empty());
    // The repeated container is still readable, as a file with all the archive's bytes, patched
    // entry included.
    EXPECT_EQ(mounted.files["self"], archive);
    EXPECT_EQ(mounted.files["x"], Bytes({1, 2, 3}));
}

TEST(MountTreeTest, ParsesCacheSizes) {
    struct Case {
        const char* word;
        int16_t ok;
        uint64_t bytes;
    };
    // A suffix multiplies by a power of 1024 in either case, so 8k is 8 * 1024 = 8192. The last
    // number fits into 64 bits by itself, but times 2^30 it is about 1.07e23, beyond the 1.8e19
    // that a uint64_t holds; it has to be refused, not wrapped.
    const Case cases[] = {{"256M", 1, 256ull << 20},
                          {"4096", 1, 4096},
                          {"1G", 1, 1ull << 30},
                          {"8k", 1, 8192},
                          {"", 0, 0},
                          {"-1M", 0, 0},
                          {"12X", 0, 0},
                          {"M", 0, 0},
                          {"99999999999999G", 0, 0}};
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(parsecachesize(c.word, &bytes), c.ok) << c.word;
        // The value is compared for accepted words only; what a refused word leaves in bytes is
        // not part of the test.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.word;
        }
    }
}

// ---- real mounts ----

bool fuseready() {
    // A static initialised by a lambda runs once per process, so the shell is started once and the
    // message printed once, however many tests ask.
    static const bool ready = [] {
        const bool there = access("/dev/fuse", R_OK | W_OK) == 0 &&
                           system("command -v fusermount3 >/dev/null 2>&1") == 0;
        if (!there)
            fprintf(stderr, "pixtool mount tests: /dev/fuse or fusermount3 is missing; the real "
                            "mounts are skipped\n");
        return there;
    }();
    return ready;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would end only the helper and the test would go on. It comes first in a test, before
// anything is mounted.
#define NEEDFUSE()                                                                                 \
    if (!fuseready()) GTEST_SKIP() << "no /dev/fuse"

// Looks for the mount point as a whole field of the kernel's table. The spaces on both sides keep
// a point ending in /mnt from matching one ending in /mnt2, and the path is made canonical because
// the table holds resolved paths. The point has to exist, as canonical throws otherwise.
bool ismounted(const std::string& point) {
    const Bytes info = readfile("/proc/self/mountinfo");
    const std::string text(info.begin(), info.end());
    return text.find(" " + fs::canonical(point).string() + " ") != std::string::npos;
}

// A foreground mount daemon this test started, its messages in a file. The guard unmounts it
// and waits for it; only a daemon that outlives its unmount is killed, by its own id.
struct Mounted {
    std::string point;
    std::string log;
    // The child still to be waited for, or -1 when there is none. A test that reaps the daemon
    // itself must set this to -1, or stop would wait for, and in the end signal, an id that is no
    // longer its child.
    pid_t pid = -1;
    // Whether the point was seen in the mount table. The constructor cannot fail a test, so each
    // test asserts this before it uses the mount.
    bool up = false;

    // Forks and runs pixtool, then polls until the mount appears. The -f keeps the daemon in the
    // foreground and so a direct child, whose id can be signalled and waited for.
    Mounted(const TempDir& dir, const std::string& path, const std::vector<std::string>& words) {
        point = dir.folder("mnt");
        log = dir.path + "/mount.log";
        pid = fork();
        if (pid == 0) {
            // Truncated at each start, so a second mount in the same test folder begins with an
            // empty log. Only standard error goes there.
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            std::vector<std::string> all = {PIXTOOL_PATH, "mount", "-f"};
            all.insert(all.end(), words.begin(), words.end());
            all.push_back(path);
            all.push_back(point);
            std::vector<char*> argv;
            // The pointers lead into the strings of all, which must not be changed from here until
            // execv has read them.
            for (std::string& w : all)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(PIXTOOL_PATH, argv.data());
            // Reached only if execv failed. _exit leaves out the exit handlers and buffered output
            // that the child copied from the test process.
            _exit(127);
        }
        // At most 500 waits of 10 ms, about 5 seconds, for the mount to appear.
        for (int i = 0; i < 500 && !up; ++i) {
            up = ismounted(point);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            int status = 0;
            // A daemon that ended before it mounted anything is reaped here, which stops the
            // polling at once and leaves nothing for stop to wait for.
            if (!up && waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
        }
    }
    // Also runs when an ASSERT leaves the test early. The tests declare the guard after their
    // TempDir, so it is destroyed first and the mount is gone before the folder is.
    ~Mounted() { stop(); }

    // May be called more than once: the first call clears up and pid, after which a second finds
    // nothing to do. Tests call it early when they need the daemon's last messages or the data
    // file after the unmount.
    void stop() {
        // An ordinary unmount fails while something still has a file open; the lazy one then
        // detaches the point anyway.
        if (up) fixture::runcommand("fusermount3 -u " + point + " || fusermount3 -uz " + point);
        up = false;
        // Keeps -1 away from the calls below, where it would not mean one child: kill with -1
        // signals every process the user may signal.
        if (pid <= 0) return;
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        // Waits without WNOHANG, since a killed child is sure to end, and reaps it so that no
        // zombie is left.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Reads the log anew at each call, so it gives what the daemon has written up to that moment.
    std::string messages() const {
        const Bytes bytes = readfile(log);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string at(const std::string& relative) const { return point + "/" + relative; }
};

std::string samples(const TempDir& dir) {
    const std::string path = dir.path + "/samples";
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(pixtool("samples " + path).status, 0);
    return path;
}

// Writes the bytes to the file as an editor saving in place does: truncate, write, close.
// The errno of the first call that failed, or 0.
int saveinplace(const std::string& path, const Bytes& bytes) {
    // Without O_CREAT the file has to exist already, so a mistyped item name fails here with
    // ENOENT instead of making a new file.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return errno;
    const bool wrote = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
    // Kept before close, which may overwrite errno.
    const int why = errno;
    // FUSE hands the result of a flush to close, so a mount can refuse the finished bytes here
    // although every write succeeded. Ignoring it would take a refused save for a good one.
    if (close(fd) != 0) return errno;
    return wrote ? 0 : why;
}

TEST(MountTest, SampleTreeIsTheTreeUnpackWrites) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    // What unpack writes of every data file, and every other file as it is.
    Listed expected;
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
        const std::string relative = fs::relative(e.path(), tree).string();
        if (e.is_directory()) {
            expected.folders.push_back(relative);
            continue;
        }
        const std::string out = dir.path + "/unpacked/" + relative;
        fs::create_directories(fs::path(out).parent_path());
        // The exit status decides what the file should be in the mount: one that unpack takes
        // becomes a folder of its items, any other stays a file with its own bytes.
        if (pixtool("unpack -d " + out + " " + e.path().string()).status != 0) {
            expected.files[relative] = readfile(e.path().string());
            continue;
        }
        expected.folders.push_back(relative);
        Listed level;
        walkunpacked(out, &level);
        for (const std::string& f : level.folders)
            expected.folders.push_back(relative + "/" + f);
        for (const auto& f : level.files)
            expected.files[relative + "/" + f.first] = f.second;
    }
    // A daemon, as a user starts it; unmounted with fusermount3.
    const std::string point = dir.folder("mnt");
    // Without -f the command has to return with the mount already in place, so the table is looked
    // at once and not polled.
    ASSERT_EQ(pixtool("mount " + tree + " " + point).status, 0);
    ASSERT_TRUE(ismounted(point));
    Listed mounted;
    for (const auto& e : fs::recursive_directory_iterator(point)) {
        const std::string relative = fs::relative(e.path(), point).string();
        if (e.is_directory())
            mounted.folders.push_back(relative);
        else
            mounted.files[relative] = readfile(e.path().string());
        struct stat info;
        ASSERT_EQ(stat(e.path().c_str(), &info), 0);
        // The mask drops the file type and leaves the permission bits, none of which may allow
        // writing in a read-only mount.
        EXPECT_EQ(info.st_mode & 07777, e.is_directory() ? 0555u : 0444u) << relative;
        if (!e.is_directory()) {
            EXPECT_EQ((size_t)info.st_size, mounted.files[relative].size()) << relative;
        }
    }
    // Times are the data file's own.
    struct stat item, file;
    // An item two levels down has no time of its own and shows that of the archive it lies in.
    ASSERT_EQ(stat((point + "/archive.big/sprites.10fb/gem.png").c_str(), &item), 0);
    ASSERT_EQ(stat((tree + "/archive.big").c_str(), &file), 0);
    EXPECT_EQ(item.st_mtime, file.st_mtime);
    const int written = open((point + "/archive.big/notes.txt").c_str(), O_WRONLY);
    // errno is looked at only if the open failed, since a successful call does not set it.
    EXPECT_TRUE(written < 0 && errno == EROFS);
    // Both listings are held in memory by now, so the trees can be compared after the unmount.
    EXPECT_EQ(fixture::runcommand("fusermount3 -u " + point).status, 0);
    EXPECT_FALSE(ismounted(point));
    expectsametree(mounted, expected);
}

// The picture as ImageMagick mirrors it, made outside the mount from unpack's picture.
Bytes mirrored(const TempDir& dir, const std::string& tree, const std::string& item) {
    // The item is given as a path without its ending, so sprites.10fb/gem is read from
    // sprites.10fb/gem.png below the unpacked folder.
    const std::string out = dir.path + "/mirror";
    EXPECT_EQ(pixtool("unpack -d " + out + " " + tree + "/archive.big").status, 0);
    const std::string png = dir.path + "/mirrored.png";
    EXPECT_EQ(fixture::runcommand("convert " + out + "/" + item + ".png -flop " + png).status, 0);
    return readfile(png);
}

// What replace makes of the file with the item replaced by the picture.
Bytes replaced(const TempDir& dir, const std::string& file, const Bytes& with,
               const std::string& items) {
    // Writes to a file of its own with -o and leaves the data file as it was, so the expected
    // bytes can be worked out before the mount is started. The items are the names from the
    // outermost level inwards, separated by spaces.
    const std::string picture = dir.file("with.bin", with);
    const std::string out = dir.path + "/replaced.big";
    EXPECT_EQ(pixtool("replace --with " + picture + " -o " + out + " " + file + " " + items).status,
              0);
    return readfile(out);
}

TEST(MountTest, EditorSavesChangeTheDataFileAsReplaceDoes) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    const std::string file = tree + "/archive.big";
    const Bytes original = readfile(file);
    const Bytes picture = mirrored(dir, tree, "sprites.10fb/gem");
    const Bytes expected = replaced(dir, file, picture, "sprites.10fb gem");
    {
        // ImageMagick saving in place, inside a 10 FB stream inside the archive.
        Mounted m(dir, file, {"-o", "rw"});
        ASSERT_TRUE(m.up);
        ASSERT_EQ(fixture::runcommand("mogrify -flop " + m.at("sprites.10fb/gem.png")).status, 0);
        // The whole archive is compared, so the levels around the picture must be rebuilt byte for
        // byte as replace does it.
        EXPECT_TRUE(readfile(file) == expected) << m.messages();
        // The mount shows the new picture at once.
        const std::string shown = dir.path + "/shown.png";
        // Takes the picture from the data file, past the mount, to compare it with what the mount
        // shows. The metric AE counts differing pixels, and compare exits with 0 only if the
        // images are alike.
        ASSERT_EQ(pixtool("png -o " + shown + " " + file + " sprites.10fb gem").status, 0);
        EXPECT_EQ(fixture::runcommand("compare -metric AE " + shown + " " +
                                      m.at("sprites.10fb/gem.png") + " null:")
                      .status,
                  0);
    }
    // Done between the two scopes, when the first mount is gone, so that no running daemon sees
    // the file change under it.
    writefile(file, original);
    {
        // A temporary file beside it, renamed over it; the temporary name is gone after.
        Mounted m(dir, file, {"-o", "rw"});
        ASSERT_TRUE(m.up);
        // A name that is no item is accepted as a temporary file; its bytes reach the data file
        // only through the rename below.
        writefile(m.at("sprites.10fb/.gem.png.swp"), picture);
        EXPECT_TRUE(fs::exists(m.at("sprites.10fb/.gem.png.swp")));
        ASSERT_EQ(
            rename(m.at("sprites.10fb/.gem.png.swp").c_str(), m.at("sprites.10fb/gem.png").c_str()),
            0)
            << strerror(errno);
        EXPECT_FALSE(fs::exists(m.at("sprites.10fb/.gem.png.swp")));
        EXPECT_TRUE(readfile(file) == expected) << m.messages();
        // A raw item is stored as it is, through every level around it.
        const Bytes text = {'n', 'e', 'w', '\n'};
        ASSERT_EQ(saveinplace(m.at("notes.txt"), text), 0);
        EXPECT_EQ(readfile(m.at("notes.txt")), text);
        // Read from the data file and not through the mount, which shows that the text was really
        // stored.
        EXPECT_EQ(pixtool("cat " + file + " notes.txt").out, "new\n");
        // A file made and removed again leaves nothing; one left at unmount is dropped.
        writefile(m.at("items.ppv/scratch"), {1, 2, 3});
        EXPECT_EQ(unlink(m.at("items.ppv/scratch").c_str()), 0);
        writefile(m.at("items.ppv/left"), {1});
        // Taken while the leftover file still exists, so the comparison after the unmount proves
        // that dropping it does not touch the archive.
        const Bytes before = readfile(file);
        // Stopped by hand because the message about the leftover comes with the unmount; once stop
        // returns, the daemon has ended and the log is complete.
        m.stop();
        EXPECT_NE(m.messages().find("items.ppv/left"), std::string::npos) << m.messages();
        EXPECT_TRUE(readfile(file) == before);
    }
}

TEST(MountTest, RefusedOperationsGiveTheirErrors) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    const std::string file = tree + "/archive.big";
    const Bytes original = readfile(file);
    Mounted m(dir, file, {"-o", "rw"});
    ASSERT_TRUE(m.up);
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    const std::string gem = m.at("sprites.10fb/gem.png");
    const Case cases[] = {
        {"delete an item", [&] { return unlink(m.at("notes.txt").c_str()); }, EPERM},
        {"delete a picture", [&] { return unlink(gem.c_str()); }, EPERM},
        {"rename an item away",
         [&] { return rename(gem.c_str(), m.at("sprites.10fb/gem.png~").c_str()); }, EPERM},
        {"rename a level", [&] { return rename(m.at("items.ppv").c_str(), m.at("x").c_str()); },
         EPERM},
        {"make a folder", [&] { return mkdir(m.at("sprites.10fb/new").c_str(), 0755); }, EPERM},
        {"remove a level", [&] { return rmdir(m.at("inner.big").c_str()); }, EPERM},
        {"link an item", [&] { return link(gem.c_str(), m.at("sprites.10fb/two").c_str()); },
         EPERM},
    };
    for (const Case& c : cases) {
        // Cleared first so that an error left by an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what << ": " << strerror(errno);
    }
    // A picture that does not fit: a colour outside the 8-bit record's palette.
    const Bytes before = readfile(gem);
    const std::string foreign = dir.path + "/foreign.png";
    ASSERT_EQ(fixture::runcommand("convert -size 4x4 xc:'#123457' " + foreign).status, 0);
    EXPECT_EQ(saveinplace(gem, readfile(foreign)), EINVAL);
    // The save began by truncating the picture, yet after the refusal the old one has to be
    // readable again in full.
    EXPECT_TRUE(readfile(gem) == before);
    EXPECT_TRUE(readfile(file) == original);
    // Bytes that are no PNG at all.
    EXPECT_EQ(saveinplace(gem, {'n', 'o', 'p', 'e'}), EINVAL);
    // Renamed over the picture, the same picture fails the rename and stays where it was.
    const std::string swap = m.at("sprites.10fb/.gem.swp");
    // Storing the unfit picture under a temporary name succeeds; it is checked against the item
    // when the rename would put it in place.
    writefile(swap, readfile(foreign));
    EXPECT_EQ(rename(swap.c_str(), gem.c_str()), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(fs::exists(swap));
    EXPECT_TRUE(readfile(file) == original);
    const std::string log = m.messages();
    // All pixels have the foreign colour, so the first one, at (0, 0), is the one named.
    EXPECT_NE(log.find("sprites.10fb/gem.png: pixel (0, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("sprites.10fb/gem.png: not a PNG file"), std::string::npos) << log;
}

TEST(MountTest, PaletteAndLossyOptionsActAsPacksOnEveryWrite) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    const std::string file = tree + "/archive.big";
    const std::string foreign = dir.path + "/foreign.png";
    ASSERT_EQ(fixture::runcommand("convert -size 4x4 xc:'#123457' " + foreign).status, 0);
    const std::string out = dir.path + "/expected.big";
    // The expected file comes from replace with the same two options and the same picture.
    ASSERT_EQ(pixtool("replace --palette --lossy --with " + foreign + " -o " + out + " " + file +
                      " sprites.10fb gem")
                  .status,
              0);
    // Gives one option after a comma and the other with a second -o, so both spellings are
    // covered. Without them the test above gets EINVAL for this colour.
    Mounted m(dir, file, {"-o", "rw,palette", "-o", "lossy"});
    ASSERT_TRUE(m.up);
    EXPECT_EQ(saveinplace(m.at("sprites.10fb/gem.png"), readfile(foreign)), 0) << m.messages();
    EXPECT_TRUE(readfile(file) == readfile(out));
}

TEST(MountTest, AChangeByAnotherProcessFailsTheNextWrite) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    const std::string file = tree + "/archive.big";
    Mounted m(dir, file, {"-o", "rw"});
    ASSERT_TRUE(m.up);
    // Reading first makes the daemon look at the file before it is changed, so that there is an
    // older state to compare with.
    ASSERT_FALSE(readfile(m.at("notes.txt")).empty());
    // Another program replaces one byte of the notes and the file's time.
    const Bytes other = replaced(dir, file, {'o', 't', 'h', 'e', 'r'}, "notes.txt");
    writefile(file, other);
    // The first entry is the access time, the second the modification time. A fixed one far in the
    // past is sure to differ from the time the mount saw, even if both writes fall within one tick
    // of the file system's clock.
    struct timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(saveinplace(m.at("notes.txt"), {'m', 'i', 'n', 'e'}), EIO);
    // The refused write must not have overwritten the other process's version.
    EXPECT_TRUE(readfile(file) == other);
    EXPECT_NE(m.messages().find("changed by another process"), std::string::npos);
    // The mount read it again: it shows the other process's change, and takes the next write.
    EXPECT_EQ(readfile(m.at("notes.txt")), Bytes({'o', 't', 'h', 'e', 'r'}));
    EXPECT_EQ(saveinplace(m.at("notes.txt"), {'m', 'i', 'n', 'e'}), 0);
    EXPECT_EQ(pixtool("cat " + file + " notes.txt").out, "mine");
}

TEST(MountTest, AReadOnlyMountShowsAChangeByAnotherProcess) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    const std::string file = tree + "/archive.big";
    Mounted m(dir, tree, {});
    ASSERT_TRUE(m.up);
    // Both look-ups make the mount read the archive in its old state, which the replacement below
    // must push out.
    ASSERT_FALSE(readfile(m.at("archive.big/notes.txt")).empty());
    ASSERT_TRUE(fs::exists(m.at("archive.big/sprites.10fb/gem.png")));
    writefile(file, fixture::bigf({{"only", {'o', 'n', 'e'}}}));
    struct timespec times[2] = {{0, UTIME_NOW}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // The kernel keeps a look-up for a second; a name it never saw is asked at once.
    EXPECT_EQ(readfile(m.at("archive.big/only")), Bytes({'o', 'n', 'e'}));
    EXPECT_NE(m.messages().find("changed by another process"), std::string::npos);
}

TEST(MountTest, SigtermUnmountsAForegroundMount) {
    NEEDFUSE();
    TempDir dir;
    const std::string tree = samples(dir);
    Mounted m(dir, tree + "/archive.big", {});
    ASSERT_TRUE(m.up);
    // The signal goes to the daemon itself, which has to unmount and exit in good order; the check
    // for a normal exit with status 0 rules out death by the signal.
    ASSERT_EQ(kill(m.pid, SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(waitpid(m.pid, &status, 0), m.pid);
    // The child was reaped just above, so the guard must not wait for it again.
    m.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(ismounted(m.point));
    // Leaves the guard an unmount to do only if the daemon failed to do it.
    m.up = ismounted(m.point);
}

TEST(MountTest, KilledDuringAWriteLeavesTheOldFileOrTheNew) {
    NEEDFUSE();
    TempDir dir;
    // An item of 8 MB that packs badly, so that a write takes a while.
    Bytes big(8 << 20);
    // A fixed seed gives the same bytes in every run. The first step, modulo 2^32, gives
    // 3554416254, whose top byte is 211; the top byte is used because the low bits of such a
    // generator repeat after short periods.
    uint32_t seed = 12345;
    for (uint8_t& b : big) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 24);
    }
    const std::string file = dir.file("big.big", fixture::bigf({{"big", big}, {"small", {1}}}));
    const Bytes original = readfile(file);
    Bytes changed = big;
    // Flipping all bits is sure to change the byte, here from 211 to 44, so the old and the new
    // archive differ.
    changed[0] ^= 0xFF;
    const Bytes expected = replaced(dir, file, changed, "big");
    // The delays spread the kill over the time of the write, from its very start to 40 ms into it.
    for (int delay : {0, 2, 5, 10, 20, 40}) {
        writefile(file, original);
        Mounted m(dir, file, {"-o", "rw"});
        ASSERT_TRUE(m.up);
        // The save runs in a process of its own because it blocks until the daemon answers. Its
        // result does not matter: the daemon may die before or after the write is done.
        const pid_t writer = fork();
        if (writer == 0) _exit(saveinplace(m.at("big"), changed) == 0 ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(m.pid, SIGKILL);
        waitpid(m.pid, nullptr, 0);
        m.pid = -1;
        // Waited for before the unmount, so that the writer no longer holds a file open in the
        // mount.
        waitpid(writer, nullptr, 0);
        // A killed daemon leaves its dead mount in the table. As up is still true, stop takes it
        // away, and the next round can use the same folder.
        m.stop();
        const Bytes now = readfile(file);
        EXPECT_TRUE(now == original || now == expected) << "killed after " << delay << " ms";
    }
}

TEST(MountTest, TheMemoryBombEndsEachReadWithEio) {
    NEEDFUSE();
    TempDir dir;
    const std::string data = dir.folder("data");
    writefile(data + "/bomb.big", fixture::streambomb(64));
    writefile(data + "/other.big", fixture::bigf({{"fine", {1, 2, 3}}}));
    Mounted m(dir, data, {});
    ASSERT_TRUE(m.up);
    // The stream unpacks to 0xFFFFFF = 16,777,215 bytes, one less than 16 MB, and the first entry
    // can still be read in full.
    EXPECT_EQ(readfile(m.at("bomb.big/e0")).size(), 0xFFFFFFu);
    const int fd = open(m.at("bomb.big/e63").c_str(), O_RDONLY);
    // Opening the last entry succeeds; the error comes with the read, so it is the read's errno
    // that is checked.
    ASSERT_GE(fd, 0);
    uint8_t byte = 0;
    EXPECT_EQ(read(fd, &byte, 1), -1);
    EXPECT_EQ(errno, EIO);
    close(fd);
    // The failure stays with the one archive: another file of the same mount can still be read
    // afterwards.
    EXPECT_EQ(readfile(m.at("other.big/fine")), Bytes({1, 2, 3}));
    EXPECT_NE(m.messages().find("bomb.big/e63"), std::string::npos) << m.messages();
}

} // namespace
