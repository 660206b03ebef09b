// pixtool export --tree: a whole tree mirrored, the same on any number of threads, and bad
// input that ends in a clear message or a correct result.
#include <gtest/gtest.h>

#include <algorithm>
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

Bytes image8(uint8_t value, uint16_t width = 3) {
    return shprecord(0x7B, width, 2, Bytes((size_t)width * 2, value));
}

// Every file under root, by its path below root, with its bytes.
std::map<std::string, Bytes> files(const std::string& root) {
    std::map<std::string, Bytes> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = readfile(e.path());
    return out;
}

// A game folder: loose containers, one packed, a folder below, nested containers, a picture
// that cannot be decoded and a stream that is no container.
void buildgame(const TempDir& dir) {
    dir.folder("game");
    dir.folder("game/cars");
    dir.file("game/cars/car1.big",
             fixture::bigf({{"car1.shp", shp("GIMX", {{"body", image8(1)}, {"whel", image8(2)}})},
                            {"readme", {'h', 'i'}}}));
    const Bytes car2 = fixture::bigf({{"car2.shp", shp("GIMX", {{"body", image8(3)}})}});
    dir.file("game/cars/car2.big", fixture::pack10fb(car2));
    dir.file("game/title.shp", shp("GIMX", {{"logo", image8(4)},
                                            {"bad", shprecord(0x7B, 300, 300, {1})},
                                            {"back", image8(5)}}));
    dir.file("game/music.10fb", fixture::pack10fb({'m', 'u', 's', 'i', 'c'}));
}

TEST(PixtoolTree, MirrorsEveryContainerAsAFolderAndWritesEachImageOnce) {
    TempDir dir;
    buildgame(dir);
    const std::string out = dir.path + "/out";
    auto r = pixtool("export --tree -d " + out + " " + dir.path + "/game -j 2");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, out + "/cars/car1.big/car1.shp/body.png\n" + out +
                         "/cars/car1.big/car1.shp/whel.png\n" + out +
                         "/cars/car2.big/car2.shp/body.png\n" + out + "/title.shp/back.png\n" +
                         out + "/title.shp/logo.png\n");
    EXPECT_EQ(r.err, out + "/title.shp/bad.png: Write error\n" + "5 files written, 1 failed, in " +
                         out + "\n");
    // The same bytes as the single-image command writes.
    auto png = pixtool("png " + dir.path + "/game/cars/car1.big car1.shp whel -o -");
    ASSERT_EQ(png.status, 0) << png.err;
    const Bytes whel = readfile(out + "/cars/car1.big/car1.shp/whel.png");
    EXPECT_EQ(std::string(whel.begin(), whel.end()), png.out);
}

TEST(PixtoolTree, RawWritesEveryItemThatIsNoContainerAsItsBytes) {
    TempDir dir;
    buildgame(dir);
    const std::string out = dir.path + "/raw";
    auto r = pixtool("export --tree --raw -d " + out + " " + dir.path + "/game");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto written = files(out);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : written)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "cars/car1.big/car1.shp/body", "cars/car1.big/car1.shp/whel",
                         "cars/car1.big/readme", "cars/car2.big/car2.shp/body", "music.10fb",
                         "title.shp/back", "title.shp/bad", "title.shp/logo"}));
    EXPECT_EQ(written.at("music.10fb"), (Bytes{'m', 'u', 's', 'i', 'c'}));
    EXPECT_EQ(written.at("cars/car1.big/readme"), (Bytes{'h', 'i'}));
    EXPECT_EQ(written.at("title.shp/logo"), image8(4));
}

// A container piped in is exported as the file is, on one thread or several: the same lines
// (the folder named by --name), the same files with the same bytes.
TEST(PixtoolTree, AContainerOnStandardInputIsExportedAsTheFileIs) {
    TempDir dir;
    buildgame(dir);
    const std::string file = dir.path + "/game/cars/car1.big";
    auto ondisk = pixtool("export --tree -d " + dir.path + "/disk " + file);
    ASSERT_EQ(ondisk.status, 0) << ondisk.err;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const std::string out = dir.path + "/piped" + threads;
        auto r =
            fixture::runcommand("{ " + std::string(PIXTOOL_PATH) + " export --tree -j " + threads +
                                " --name car1.big -d " + out + " - <" + file + "; }");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string lines = r.out;
        for (size_t at; (at = lines.find(out)) != std::string::npos;)
            lines.replace(at, out.size(), dir.path + "/disk");
        EXPECT_EQ(lines, ondisk.out);
        EXPECT_EQ(files(out), files(dir.path + "/disk"));
    }
    EXPECT_FALSE(fs::exists(dir.path + "/-"));
    auto empty = fixture::runcommand("{ " + std::string(PIXTOOL_PATH) + " export --tree -d " +
                                     dir.path + "/none - </dev/null; }");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "pixtool: -: nothing on standard input\n");
}

// Many containers of many images, some failing, on 1, 3 and 8 threads: the same lines, the
// same failures in the same order, the same files with the same bytes.
TEST(PixtoolTree, AnyNumberOfThreadsGivesTheSameResult) {
    TempDir dir;
    dir.folder("game");
    for (int c = 0; c < 6; ++c) {
        std::vector<fixture::Item> records;
        for (int i = 0; i < 12; ++i) {
            const bool broken = (c * 12 + i) % 7 == 3;
            records.push_back({"i" + std::to_string(i),
                               broken ? shprecord(0x7B, 400, 400, {1})
                                      : image8((uint8_t)(c * 12 + i), (uint16_t)(4 + i))});
        }
        dir.file("game/c" + std::to_string(c) + ".shp", shp("GIMX", records));
    }
    fixture::CommandResult first;
    std::map<std::string, Bytes> firstfiles;
    for (const char* threads : {"1", "3", "8"}) {
        const std::string out = dir.path + "/out" + threads;
        auto r = pixtool("export --tree -j " + std::string(threads) + " -d " + out + " " +
                         dir.path + "/game");
        EXPECT_EQ(r.status, 1) << threads;
        // Paths differ only in the output folder's name.
        std::string lines = r.out, errors = r.err;
        for (std::string* text : {&lines, &errors})
            for (size_t at; (at = text->find(out)) != std::string::npos;)
                text->replace(at, out.size(), "OUT");
        const auto written = files(out);
        if (first.out.empty()) {
            first = {r.status, lines, errors};
            firstfiles = written;
            EXPECT_EQ(written.size(), 72u - 10u);
            continue;
        }
        EXPECT_EQ(lines, first.out) << threads;
        EXPECT_EQ(errors, first.err) << threads;
        EXPECT_EQ(written, firstfiles) << threads;
    }
}

TEST(PixtoolTree, NamesThatCleanAlikeGetSuffixesAndNoFileLandsOutsideDir) {
    TempDir dir;
    std::vector<fixture::Item> records = {{"a/b", image8(1)},  {"a_b", image8(2)},
                                          {"A\\B", image8(3)}, {"..", image8(4)},
                                          {".", image8(5)},    {"../x", image8(6)}};
    for (int start = 1; start < 256; start += 51) {
        std::string name;
        for (int b = start; b < start + 51 && b < 256; ++b)
            name += (char)b;
        records.push_back({name, image8((uint8_t)start)});
    }
    dir.folder("game");
    dir.file("game/names.big", fixture::bigf(records));
    dir.file("game/names.shp", shp("GIMX", {{"same", image8(1)}, {"SAME", image8(2)}}));
    const std::string out = dir.path + "/game/out";
    auto r = pixtool("export --tree -d " + out + " " + dir.path + "/game");
    auto again = pixtool("export --tree -d " + out + "2 " + dir.path + "/game");
    EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1),
              "2 files written, 0 failed, in " + out + "\n");
    // The BIGF items are no images (only SHP records are): only names.shp writes files, and
    // DIR inside PATH is never walked, so a second run writes no more.
    EXPECT_EQ(r.out, out + "/names.shp/same.png\n" + out + "/names.shp/SAME~2.png\n");
    EXPECT_EQ(again.out.size(), r.out.size() + 2);
    auto raw =
        pixtool("export --tree --raw -d " + dir.path + "/raw " + dir.path + "/game/names.big");
    EXPECT_EQ(raw.status, 0) << raw.err;
    const auto written = files(dir.path + "/raw");
    EXPECT_EQ(written.size(), records.size());
    for (const char* name : {"names.big/a_b", "names.big/A_B~2", "names.big/a_b~3", "names.big/_",
                             "names.big/__", "names.big/___x"})
        EXPECT_EQ(written.count(name), 1u) << name << "\n" << raw.out;
    // Everything written lies in DIR: the temporary folder holds nothing else.
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(dir.path))
        top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"game", "raw"}));
}

TEST(PixtoolTree, AContainerInsideItselfAndAFolderLinkedIntoItselfEnd) {
    TempDir dir;
    dir.folder("game");
    Bytes self =
        fixture::bigf({{"self.big", Bytes(16, 0)}, {"pic.shp", shp("GIMX", {{"p", image8(7)}})}});
    fixture::putbe32(self, 16, 0);                     // the first item starts at 0
    fixture::putbe32(self, 20, (uint32_t)self.size()); // and is the whole archive again
    dir.file("game/self.big", self);
    fs::create_directory_symlink(dir.path + "/game", dir.path + "/game/loop");
    auto r = pixtool("export --tree -d " + dir.path + "/out " + dir.path + "/game");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.path + "/out/self.big/pic.shp/p.png\n");
}

// The mirrored names come from the data, so links planted in DIR are never followed: a link
// under a file's name is replaced by the file and its target stays as it was; a link under a
// folder's name is a listed failure for the files in it, and nothing lands where it leads.
TEST(PixtoolTree, LinksInTheOutputFolderAreNeverFollowed) {
    TempDir dir, outside;
    dir.folder("game");
    dir.file("game/a.shp", shp("GIMX", {{"p", image8(1)}, {"q", image8(2)}}));
    dir.file("game/b.big", fixture::bigf({{"in.shp", shp("GIMX", {{"r", image8(3)}})}}));
    const std::string victim = outside.file("victim", Bytes{'k'});
    const std::string elsewhere = outside.folder("elsewhere");
    const std::string out = dir.folder("out");
    fs::create_directory(out + "/a.shp");
    fs::create_symlink(victim, out + "/a.shp/p.png");
    fs::create_symlink(outside.path + "/dangling", out + "/a.shp/q.png");
    fs::create_directory_symlink(elsewhere, out + "/b.big");
    auto r = pixtool("export --tree -j 1 -d " + out + " " + dir.path + "/game");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, out + "/a.shp/p.png\n" + out + "/a.shp/q.png\n");
    EXPECT_NE(r.err.find(out + "/b.big/in.shp/r.png: Too many levels of symbolic links\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("2 files written, 1 failed"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::is_symlink(out + "/a.shp/p.png"));
    EXPECT_EQ(readfile(victim), Bytes{'k'});
    EXPECT_FALSE(fs::exists(outside.path + "/dangling"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Walking PATH, a link to a folder is walked only with -L, as find does; a link to a file is
// read either way.
TEST(PixtoolTree, LinksToFoldersInPathAreWalkedOnlyWithL) {
    TempDir dir, outside;
    dir.folder("game");
    dir.file("game/a.shp", shp("GIMX", {{"p", image8(1)}}));
    outside.folder("more");
    const std::string more = outside.file("more/m.shp", shp("GIMX", {{"m", image8(2)}}));
    fs::create_directory_symlink(outside.path + "/more", dir.path + "/game/more");
    fs::create_symlink(more, dir.path + "/game/linked.shp");
    const std::string out = dir.path + "/out";
    auto r = pixtool("export --tree -d " + out + " " + dir.path + "/game");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "/a.shp/p.png\n" + out + "/linked.shp/m.png\n");
    r = pixtool("export --tree -L -d " + out + "2 " + dir.path + "/game");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, out + "2/a.shp/p.png\n" + out + "2/linked.shp/m.png\n" + out +
                         "2/more/m.shp/m.png\n");
    r = pixtool("export -L -d " + out + "3 " + dir.path + "/game/a.shp");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-L goes with --tree"), std::string::npos) << r.err;
}

TEST(PixtoolTree, BadArgumentsAreUsageErrors) {
    TempDir dir;
    buildgame(dir);
    const std::string game = dir.path + "/game", out = " -d " + dir.path + "/out ";
    struct Case {
        std::string words;
        std::string message;
    } cases[] = {
        {"export --tree -j 0" + out + game, "-j takes a whole number of threads from 1, not '0'"},
        {"export --tree -j x" + out + game, "-j takes a whole number of threads from 1, not 'x'"},
        {"export --tree" + out + game + " more", "--tree takes one PATH, a folder, a file or -"},
        {"export -j 2" + out + game, "-j goes with --tree"},
        {"export --tree -d " + game + "/. " + game,
         "-d DIR is PATH itself; the export needs a folder of its own"},
    };
    for (const Case& c : cases) {
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_EQ(r.err.rfind("pixtool: " + c.message + "\n", 0), 0u) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.path + "/out"));
    auto many = pixtool("export --tree -j 100000" + out + game);
    EXPECT_EQ(many.status, 1);
    EXPECT_NE(many.err.find("5 files written, 1 failed"), std::string::npos) << many.err;
}

// The export of the given files on 1, 3 and 8 threads (with --raw where raw is set): the same
// status, lines, failures and files each time, with the output folder's name taken out.
void expectsameonanythreads(const TempDir& dir, const std::string& game, bool raw) {
    fixture::CommandResult first;
    std::map<std::string, Bytes> firstfiles;
    for (const char* threads : {"1", "3", "8"}) {
        const std::string out = dir.path + "/out" + threads;
        auto r = pixtool(std::string("export --tree ") + (raw ? "--raw " : "") + "-j " + threads +
                         " -d " + out + " " + game);
        std::string lines = r.out, errors = r.err;
        for (std::string* text : {&lines, &errors})
            for (size_t at; (at = text->find(out)) != std::string::npos;)
                text->replace(at, out.size(), "OUT");
        const auto written = fs::exists(out) ? files(out) : std::map<std::string, Bytes>{};
        if (first.out.empty() && first.err.empty()) {
            first = {r.status, lines, errors};
            firstfiles = written;
            EXPECT_FALSE(written.empty());
            continue;
        }
        EXPECT_EQ(r.status, first.status) << threads;
        EXPECT_EQ(lines, first.out) << threads;
        EXPECT_EQ(errors, first.err) << threads;
        EXPECT_EQ(written, firstfiles) << threads;
    }
}

// On several threads the plan unpacks a level's packed containers a few at a time ahead of its
// walk: an archive of packed SHPs, among them one whose stream is cut short, a packed stream
// that holds no container, a container named twice and a packed archive of packed SHPs (whose
// SHPs are unpacked in their turn), gives what one thread gives; so does one whose packed SHPs
// unpack to more than the work budget, which stops at the same place.
TEST(PixtoolTree, ContainersUnpackedAheadGiveTheSameResult) {
    TempDir dir;
    std::vector<fixture::Item> items;
    for (int c = 0; c < 11; ++c) {
        std::vector<fixture::Item> records;
        for (int i = 0; i < 5; ++i)
            records.push_back(
                {"i" + std::to_string(i), image8((uint8_t)(c * 5 + i), (uint16_t)(3 + i))});
        Bytes packed = fixture::pack10fb(shp("GIMX", records));
        if (c == 4) packed.resize(packed.size() / 2);
        items.push_back({"c" + std::to_string(c) + ".shp", packed});
    }
    items.push_back({"notes.10fb", fixture::pack10fb(Bytes(500, 'n'))});
    items.push_back({"again.shp", items[2].data});
    items.push_back(
        {"inner.big", fixture::pack10fb(fixture::bigf({items[0], items[1], items[3]}))});
    dir.folder("game");
    dir.file("game/mod.big", fixture::bigf(items));
    expectsameonanythreads(dir, dir.path + "/game", false);
    expectsameonanythreads(dir, dir.path + "/game", true);

    const Bytes huge = fixture::pack10fb(
        shp("GIMX", {{"h", shprecord(0x7B, 4000, 4000, Bytes((size_t)4000 * 4000, 7))}}));
    std::vector<fixture::Item> many;
    for (int c = 0; c < 12; ++c)
        many.push_back({"h" + std::to_string(c) + ".shp", huge});
    fs::remove(dir.path + "/game/mod.big");
    dir.file("game/huge.big", fixture::bigf(many));
    expectsameonanythreads(dir, dir.path + "/game", false);
}

// The work budget (64 times the files' sizes and 64 MB) holds for the whole tree: images whose
// headers claim 16 M pixels each, and raw items that name one stream of 16 MB each, stop the
// run part way with one message.
TEST(PixtoolTree, TheWorkBudgetStopsAnExportThatWouldNeverEnd) {
    TempDir dir;
    dir.folder("game");
    std::vector<fixture::Item> huge;
    for (int i = 0; i < 12; ++i)
        huge.push_back({"h" + std::to_string(i), shprecord(0x7B, 4000, 4000, {1})});
    dir.file("game/huge.shp", shp("GIMX", huge));
    auto r = pixtool("export --tree -d " + dir.path + "/out " + dir.path + "/game");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("export stopped: work limit\n"), std::string::npos) << r.err;
    const size_t refused = (size_t)std::count(r.err.begin(), r.err.end(), '\n') - 2;
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, 12u) << r.err;

    const Bytes stream = fixture::pack10fb(Bytes(0xFFFFFF, 0));
    std::vector<fixture::Item> copies;
    for (int i = 0; i < 12; ++i)
        copies.push_back({"z" + std::to_string(i), stream});
    dir.file("game/huge.shp", {});
    dir.file("game/zeros.big", fixture::bigf(copies));
    auto raw = pixtool("export --tree --raw -d " + dir.path + "/raw " + dir.path + "/game");
    EXPECT_EQ(raw.status, 1);
    EXPECT_NE(raw.err.find("export stopped: work limit\n"), std::string::npos) << raw.err;
    const size_t written = (size_t)std::count(raw.out.begin(), raw.out.end(), '\n');
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 12u) << raw.out;
}

// The file the export reads is never replaced, even when DIR makes a file's own path its target.
TEST(PixtoolTree, TheFileBeingReadIsNeverReplaced) {
    TempDir dir;
    const Bytes stream = fixture::pack10fb({'a', 'b', 'c'});
    const std::string path = dir.file("x.10fb", stream);
    auto r = pixtool("export --tree --raw -j 2 -d " + dir.path + " " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              path +
                  ": Couldn't open file: Device or resource busy\n0 files written, 1 failed, in " +
                  dir.path + "\n");
    EXPECT_EQ(readfile(path), stream);
}

// A file that cannot be read is a listed failure; the rest of the tree is still written.
TEST(PixtoolTree, AnUnreadableFileIsAFailureNotTheEnd) {
    TempDir dir;
    buildgame(dir);
    fs::create_symlink(dir.path + "/nowhere", dir.path + "/game/broken.big");
    auto whole = pixtool("export --tree -d " + dir.path + "/out2 " + dir.path + "/game");
    EXPECT_EQ(whole.status, 1);
    EXPECT_EQ(whole.err.rfind(dir.path + "/game/broken.big: No such file or directory\n", 0), 0u)
        << whole.err;
    EXPECT_NE(whole.err.find("5 files written, 2 failed, in "), std::string::npos) << whole.err;
    auto file = pixtool("export --tree -d " + dir.path + "/out3 " + dir.path + "/game/broken.big");
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(file.err.find("No such file or directory"), std::string::npos) << file.err;
}

// A data file or folder whose path is too long to open is a listed failure, never cut and never
// passed over in silence; a long-named file that is no game data is not the export's concern.
TEST(PixtoolTree, PathsTooLongAreListedFailures) {
    TempDir dir;
    buildgame(dir);
    // A folder of a 120-byte path that holds names of 16 bytes and more.
    const std::string deep = "game/" + std::string(120 - dir.path.size() - 6, 'd');
    dir.folder(deep);
    dir.file(deep + "/deep-archive.big", fixture::bigf({{"x", {'x'}}}));
    dir.folder(deep + "/subfolder-long");
    dir.file(deep + "/long-notes.txt", Bytes{'h', 'i'});
    auto r = pixtool("export --tree -d " + dir.path + "/out " + dir.path + "/game");
    EXPECT_EQ(r.status, 1);
    for (const char* name : {"/deep-archive.big", "/subfolder-long"})
        EXPECT_NE(r.err.find(dir.path + "/" + deep + name + ": path too long\n"), std::string::npos)
            << r.err;
    EXPECT_EQ(r.err.find("long-notes.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("entries left out"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("5 files written, 3 failed, in "), std::string::npos) << r.err;
}

// On a terminal the run shows a progress line, cleared before the closing lines.
TEST(PixtoolTree, ATerminalSeesProgress) {
    TempDir dir;
    buildgame(dir);
    auto r =
        fixture::runcommand("script -qec '" + std::string(PIXTOOL_PATH) + " export --tree -d " +
                            dir.path + "/out " + dir.path + "/game >/dev/null' /dev/null");
    EXPECT_NE(r.out.find("/6 files, "), std::string::npos) << r.out;
    // A run this short shows no rate: the first half second would give a figure of no use.
    EXPECT_EQ(r.out.find(" files/s"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\033[K" + dir.path + "/out/title.shp/bad.png: Write error"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("5 files written, 1 failed"), std::string::npos) << r.out;

    // With the file lines on the same terminal, every one starts on a line of its own: the
    // progress line is cleared before it.
    auto both = fixture::runcommand("script -qec '" + std::string(PIXTOOL_PATH) +
                                    " export --tree -d " + dir.path + "/both " + dir.path +
                                    "/game' /dev/null");
    EXPECT_NE(both.out.find("/6 files, "), std::string::npos) << both.out;
    for (size_t at = 0; (at = both.out.find(dir.path + "/both/", at)) != std::string::npos;
         at += dir.path.size()) {
        const std::string before = both.out.substr(0, at);
        const bool clean = before.empty() || before.back() == '\n' ||
                           (before.size() >= 4 && before.substr(before.size() - 4) == "\r\033[K");
        EXPECT_TRUE(clean) << "a file line after: " << before.substr(before.rfind('\n') + 1);
    }
}

} // namespace
