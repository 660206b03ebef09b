#include "app/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exportlines.h"
#include "app/layout.h"
#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "support/files.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/widgets/dialogfixture.h"

namespace {

using dialogtest::typed;
using fixture::Bytes;
using fixture::ContainerFile;
using fixture::Item;
using fixture::readfile;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using dialogtest::operator+;

Bytes ramp(int32_t count, uint8_t start) {
    Bytes b;
    for (int32_t i = 0; i < count; ++i)
        b.push_back((uint8_t)(start + i * 7));
    return b;
}

Bytes image8(uint8_t start) {
    return shprecord(0x7B, 4, 3, ramp(12, start));
}
Bytes image32() {
    return shprecord(0x7D, 2, 2, ramp(16, 9));
}
// The pixel bytes of a record: everything after its 16-byte header.
Bytes pixelsof(const Bytes& record) {
    return Bytes(record.begin() + 16, record.end());
}
Bytes broken() {
    return shprecord(0x30, 4, 3, ramp(12, 1));
} // no image code

// The names in a folder, sorted; folders end in "/".
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir, error))
        names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// What the writer itself makes of the entry's decoded image, for comparing bytes.
Bytes reference(Entry* entry, const std::string& dir, bool pcx) {
    EXPECT_EQ(decodeimage(entry), 1);
    const std::string path = dir + "/reference";
    if (pcx)
        writepcx(path.c_str(), decoded.pixels, decoded.imgwidth, decoded.imgheight,
                 decoded.palette);
    else
        writepng(path.c_str(), decoded.pixels, decoded.imgwidth, decoded.imgheight, decoded.depth,
                 decoded.palette, decoded.alpha);
    Bytes bytes = readfile(path);
    std::filesystem::remove(path);
    return bytes;
}

// A sorted list of a container, freed when it goes.
struct Listed {
    EntryList* list;
    explicit Listed(Entry* container) : list(makelist(container->path, container)) {}
    ~Listed() { freelist(list); }
    Entry* first() { return listentry(list, 1); }
};

// pixtool's form of the export: no screen, messages and written files as lines.
class ExportLines : public ::testing::Test {
  protected:
    TempDir out;
    std::string prefix;
    bool png = true;
    ExportTally tally = {0, 0}; // over every export of the test
    void SetUp() override { prefix = out.path + "/"; }
    void TearDown() override { clearimage(); }
    // Runs the export of the list and returns what it printed: standard output, then error.
    std::pair<std::string, std::string> exportlist(Entry* first, int16_t raw, std::string dir) {
        char text[exportdirsize] = {0};
        snprintf(text, sizeof text, "%s", dir.c_str());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const ExportTally one = exportlines(first, raw != 0, png, text);
        tally.written += one.written;
        tally.failed += one.failed;
        fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        return {printed, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(ExportLines, WholeContainerWritesEveryImageWithTheWritersOwnBytes) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"FACE", image8(40)}}));
    for (bool pcx : {false, true}) {
        png = !pcx;
        Listed items(&file.entry);
        const std::string ext = pcx ? ".pcx" : ".png";
        const auto [printed, errors] = exportlist(items.first(), 0, prefix);
        EXPECT_EQ(printed, prefix + "A0" + ext + "\n" + prefix + "FACE" + ext + "\n");
        EXPECT_EQ(errors, "");
        for (const char* name : {"A0", "FACE"}) {
            const Bytes written = readfile(prefix + name + ext);
            ASSERT_FALSE(written.empty()) << name;
            EXPECT_EQ(written, reference(fixture::findentry(items.list, name), out.path, pcx))
                << name << ext;
        }
    }
    EXPECT_EQ(tally.written, 4);
    EXPECT_EQ(tally.failed, 0);
}

TEST_F(ExportLines, NestedContainersPutTheirNamesInFront) {
    const Bytes inner = fixture::bigf({{"X.SHP", shp("GIMX", {{"A0", image8(3)}})}});
    ContainerFile file(
        "top.big", fixture::bigf({{"IN.SHP", shp("GIMX", {{"A0", image8(1)}, {"B1", image8(2)}})},
                                  {"NOTES.TXT", {'h', 'i', 0, 0}},
                                  {"INNER.BIG", inner}}));
    Listed items(&file.entry);
    const auto [printed, errors] = exportlist(items.first(), 0, prefix);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(listing(out.path), (std::vector<std::string>{"IN.SHP_A0.png", "IN.SHP_B1.png",
                                                           "INNER.BIG_X.SHP_A0.png"}));
    EXPECT_EQ(tally.written, 3);
}

TEST_F(ExportLines, NamesFromTheDataNeverLeaveTheDirectory) {
    const std::string target = out.folder("a/b/target");
    ContainerFile file("top.big",
                       fixture::bigf({{"../../up.shp", shp("GIMX", {{"../a", image8(1)}})},
                                      {"..\\x/..", shp("GIMX", {{"..", image8(2)}})}}));
    Listed items(&file.entry);
    const auto [printed, errors] = exportlist(items.first(), 0, target + "/");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(listing(target),
              (std::vector<std::string>{"______up.shp____a.png", "___x_____.png"}));
    EXPECT_EQ(listing(out.path + "/a/b"), std::vector<std::string>{"target/"});
    EXPECT_EQ(listing(out.path + "/a"), std::vector<std::string>{"b/"});
    EXPECT_EQ(listing(out.path), std::vector<std::string>{"a/"});
    // The raw form names its files the same way.
    exportlist(items.first(), 1, target + "/");
    EXPECT_EQ(listing(target).size(), 4u);
    EXPECT_EQ(listing(out.path), std::vector<std::string>{"a/"});
}

TEST_F(ExportLines, FailedDecodesAndPcxRefusalsWriteNothing) {
    ContainerFile file("pics.shp",
                       shp("GIMX", {{"GOOD", image8(1)}, {"BAD", broken()}, {"RGBA", image32()}}));
    struct Case {
        int16_t png;
        std::vector<std::string> files;
        std::string errors;
    };
    const Case cases[] = {
        {1, {"GOOD.png", "RGBA.png"}, prefix + "BAD.png: Write error\n"},
        {0,
         {"GOOD.pcx"},
         prefix + "BAD.pcx: Write error\n" + prefix +
             "RGBA.pcx: Only PNG supports 24 bit images\n"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : listing(out.path))
            std::filesystem::remove(prefix + name);
        png = c.png != 0;
        Listed items(&file.entry);
        const auto [printed, errors] = exportlist(items.first(), 0, prefix);
        EXPECT_EQ(listing(out.path), c.files) << c.png;
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(ExportLines, MissingTargetDirectoryFailsEveryImageAndCreatesNothing) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"B0", image8(2)}}));
    Listed items(&file.entry);
    const std::string missing = out.path + "/none/";
    const auto [printed, errors] = exportlist(items.first(), 0, missing);
    EXPECT_EQ(printed, "");
    const std::string why = ": No such file or directory\n";
    EXPECT_EQ(errors,
              missing + "A0.png: Write error" + why + missing + "B0.png: Write error" + why);
    EXPECT_TRUE(listing(out.path).empty());
    const auto [rawprinted, rawerrors] = exportlist(items.first(), 1, missing);
    EXPECT_EQ(rawerrors,
              missing + "A0: Couldn't open file" + why + missing + "B0: Couldn't open file" + why);
}

// A disk that takes no byte (the failure hook from the first byte on) is a write error with
// the system's reason for each writer.
TEST_F(ExportLines, FullDiskIsAWriteErrorForEveryWriter) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}}));
    struct Case {
        int16_t png, raw;
        const char* name;
    };
    for (const Case& c : {Case{1, 0, "A0.png"}, Case{0, 0, "A0.pcx"}, Case{1, 1, "A0"}}) {
        png = c.png != 0;
        Listed items(&file.entry);
        setwritefailure(0);
        const auto [printed, errors] = exportlist(items.first(), c.raw, prefix);
        setwritefailure(-1);
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_NE(errors.find(prefix + c.name + ": Write error: No space left on device\n"),
                  std::string::npos)
            << c.name << ": " << errors;
    }
}

// The batch's names come from the archive's data, so a symbolic link planted under one of them
// is never written through: the file replaces the link, whose target (a file outside, or none
// for a dangling link) stays as it was. A linked folder in the way is a failure.
TEST_F(ExportLines, LinksUnderTheBatchsNamesAreReplacedNotFollowed) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"B0", image8(2)}}));
    TempDir outside;
    const std::string victim = outside.file("victim", Bytes{'k', 'e', 'e', 'p'});
    const std::string folder = outside.folder("folder");
    struct Case {
        int16_t png, raw;
        const char* a;
        const char* b;
    };
    for (const Case& c :
         {Case{1, 0, "A0.png", "B0.png"}, Case{0, 0, "A0.pcx", "B0.pcx"}, Case{1, 1, "A0", "B0"}}) {
        png = c.png != 0;
        std::filesystem::create_symlink(victim, prefix + c.a);
        std::filesystem::create_symlink(outside.path + "/dangling", prefix + c.b);
        Listed items(&file.entry);
        const auto [printed, errors] = exportlist(items.first(), c.raw, prefix);
        EXPECT_EQ(printed, prefix + c.a + "\n" + prefix + c.b + "\n") << c.a << errors;
        for (const char* name : {c.a, c.b}) {
            EXPECT_FALSE(std::filesystem::is_symlink(prefix + name)) << name;
            EXPECT_GT(std::filesystem::file_size(prefix + name), 0u) << name;
            std::filesystem::remove(prefix + name);
        }
        EXPECT_EQ(readfile(victim), (Bytes{'k', 'e', 'e', 'p'})) << c.a;
        EXPECT_FALSE(std::filesystem::exists(outside.path + "/dangling")) << c.b;
        // A link to a folder is no file to replace.
        std::filesystem::create_directory_symlink(folder, prefix + c.a);
        Listed again(&file.entry);
        const auto [written, failed] = exportlist(again.first(), c.raw, prefix);
        EXPECT_NE(failed.find(prefix + c.a + ": "), std::string::npos) << c.a << failed;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.a;
        std::filesystem::remove(prefix + c.a);
        std::filesystem::remove(prefix + c.b);
    }
}

// A write that fails part way (the files layer's failure hook in place of a full disk) is a
// write error that leaves no file behind, and an existing file as it was.
TEST_F(ExportLines, FailedWritesLeaveNoPartFile) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"B0", image8(2)}}));
    const Bytes old = {1, 2, 3};
    struct Case {
        int16_t png, raw;
        const char* name;
    };
    for (const Case& c : {Case{1, 0, "A0.png"}, Case{0, 0, "A0.pcx"}, Case{1, 1, "A0"}}) {
        png = c.png != 0;
        fixture::writefile(prefix + "B0" + (c.name + 2), old);
        Listed items(&file.entry);
        setwritefailure(20);
        const auto [printed, errors] = exportlist(items.first(), c.raw, prefix);
        setwritefailure(-1);
        EXPECT_EQ(printed, "") << c.name;
        const std::string why = ": Write error: No space left on device\n";
        EXPECT_EQ(errors, prefix + c.name + why + prefix + "B0" + (c.name + 2) + why) << c.name;
        EXPECT_EQ(listing(out.path), std::vector<std::string>{std::string("B0") + (c.name + 2)});
        EXPECT_EQ(readfile(prefix + "B0" + (c.name + 2)), old) << c.name;
        std::filesystem::remove(prefix + "B0" + (c.name + 2));
    }
}

// An export whose file would land on the container it reads from is refused, and the container
// stays byte for byte: the open archive itself, and a packed file that is not held open while
// its unpacked bytes are in memory. Raw exports say so as for a file that cannot be created.
TEST_F(ExportLines, TheFileBeingReadIsNeverReplaced) {
    const Bytes plain = fixture::bigf({{"top.big", {'a', 'b'}}, {"A0.png", image8(1)}});
    const Bytes packed = fixture::pack10fb(fixture::bigf({{"n.10fb", {'c', 'd'}}}));
    struct Case {
        const char* file;
        Bytes contents;
        int16_t raw;
        std::string errors;
    };
    const Case cases[] = {
        {"top.big", plain, 1, "top.big: Couldn't open file: Device or resource busy\n"},
        {"n.10fb", packed, 1, "n.10fb: Couldn't open file: Device or resource busy\n"},
        {"A0.png", fixture::shp("GIMX", {{"A0", image8(1)}}), 0,
         "A0.png: Write error: Device or resource busy\n"},
    };
    for (const Case& c : cases) {
        ContainerFile file(c.file, c.contents);
        Listed items(&file.entry);
        const std::string folder = file.dir.path + "/";
        const auto [printed, errors] = exportlist(items.first(), c.raw, folder);
        EXPECT_NE(errors.find(folder + c.errors), std::string::npos) << c.file << ": " << errors;
        EXPECT_EQ(readfile(folder + c.file), c.contents) << c.file;
        EXPECT_EQ(listing(file.dir.path).size(), c.raw && c.contents == plain ? 2u : 1u) << c.file;
    }
}

// Two items of one name, names equal but for case, and names that cleaning makes equal: each
// file gets a name of its own, "~N" before the added extension (or at the end of a raw name),
// given in list order; the report names the files written.
TEST_F(ExportLines, ClashingNamesNeverOverwriteEachOther) {
    ContainerFile file(
        "top.big",
        fixture::bigf(
            {{"P.SHP", shp("GIMX", {{"A0", image8(1)}, {"A0", image8(2)}, {"a0", image8(3)}})},
             {"p.shp", shp("GIMX", {{"A0", image8(4)}})},
             {"T\x01", {'1'}},
             {"T\x02", {'2'}}}));
    Listed items(&file.entry);
    auto [printed, errors] = exportlist(items.first(), 0, prefix);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(printed, prefix + "P.SHP_A0.png\n" + prefix + "P.SHP_A0~2.png\n" + prefix +
                           "P.SHP_a0~3.png\n" + prefix + "p.shp_A0~4.png\n");
    const std::pair<const char*, uint8_t> images[] = {
        {"P.SHP_A0.png", 1}, {"P.SHP_A0~2.png", 2}, {"P.SHP_a0~3.png", 3}, {"p.shp_A0~4.png", 4}};
    for (const auto& [name, start] : images)
        EXPECT_EQ(fixture::readpng(prefix + name).samples, pixelsof(image8(start))) << name;

    std::filesystem::remove_all(out.path);
    std::filesystem::create_directory(out.path);
    std::tie(printed, errors) = exportlist(items.first(), 1, prefix);
    EXPECT_EQ(printed,
              prefix + "P.SHP\n" + prefix + "p.shp~2\n" + prefix + "T_\n" + prefix + "T_~2\n");
    EXPECT_EQ(readfile(prefix + "T_"), Bytes{'1'});
    EXPECT_EQ(readfile(prefix + "T_~2"), Bytes{'2'});
}

// A 36-byte BIGF whose two items each cover the whole file, and a C0 FB list built the same
// way, would be entered again and again down the whole chain of 32 levels: neither item is
// entered, and the export ends at once with nothing to write. Items that only share their
// bytes with a sibling are still exported, each under its own name.
TEST_F(ExportLines, ContainersThatRepeatThemselvesAreNotEntered) {
    for (const bool wide : {true, false}) {
        const uint32_t total = wide ? 36 : 22;
        ContainerFile file("self.big",
                           fixture::archiveplaces(wide, {{"A", 0, total}, {"B", 0, total}}, total));
        ASSERT_EQ(file.entry.size, (int32_t)total);
        Listed items(&file.entry);
        const auto [printed, errors] = exportlist(items.first(), 0, prefix);
        EXPECT_EQ(printed + errors, "") << wide;
    }
    const Bytes pics = shp("GIMX", {{"A0", image8(1)}});
    const uint32_t start = 16 + 2 * 8 + 4 + 4;
    Bytes shared = fixture::archiveplaces(
        true, {{"P1", start, (uint32_t)pics.size()}, {"P2", start, (uint32_t)pics.size()}}, start);
    shared.insert(shared.end(), pics.begin(), pics.end());
    ContainerFile file("shared.big", shared);
    Listed items(&file.entry);
    const auto [printed, errors] = exportlist(items.first(), 0, prefix);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(printed, prefix + "P1_A0.png\n" + prefix + "P2_A0.png\n");
}

// Eight items that all name one packed stream of 16 MB of zeros: a raw export handles 16 MB
// for each, and the budget of 64 times the file plus 64 MB runs out part way. The batch stops
// with one message, counts as failed, and keeps the files it wrote.
TEST_F(ExportLines, AWorkLimitStopsTheBatchAndKeepsWhatItWrote) {
    const int64_t unpacked = 0xFFFFFF;
    const Bytes stream = fixture::pack10fb(Bytes((size_t)unpacked, 0));
    std::vector<fixture::ArchivePlace> places;
    for (int i = 0; i < 8; ++i)
        places.push_back({"Z" + std::to_string(i), 0, (uint32_t)stream.size()});
    Bytes archive = fixture::archiveplaces(true, places, 0);
    const uint32_t at = (uint32_t)archive.size();
    for (auto& place : places)
        place.offset = at;
    archive = fixture::archiveplaces(true, places, 0);
    archive.insert(archive.end(), stream.begin(), stream.end());
    ContainerFile file("zeros.big", archive);
    Listed items(&file.entry);
    const auto [printed, errors] = exportlist(items.first(), 1, prefix);
    const int64_t budget = 64 * (int64_t)archive.size() + (64 << 20);
    const size_t expected = (size_t)(budget / unpacked + 1);
    ASSERT_LT(expected, 8u);
    EXPECT_EQ(errors, "export stopped: work limit\n");
    EXPECT_EQ(listing(out.path).size(), expected);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), (long)expected);
    EXPECT_EQ(tally.failed, 1);
    EXPECT_EQ(std::filesystem::file_size(prefix + "Z0"), (uintmax_t)unpacked);
}

TEST_F(ExportLines, RawWholeWritesEveryItemsUnpackedBytes) {
    const Bytes text = {'s', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't', ' ', 't', 'e', 'x', 't'};
    const Bytes pics = shp("GIMX", {{"A0", image8(1)}});
    ContainerFile file(
        "top.big", fixture::bigf({{"PACKED.TXT", fixture::pack10fb(text)}, {"PICS.SHP", pics}}));
    Listed items(&file.entry);
    const auto [printed, errors] = exportlist(items.first(), 1, prefix);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(printed, prefix + "PACKED.TXT\n" + prefix + "PICS.SHP\n");
    EXPECT_EQ(readfile(prefix + "PACKED.TXT"), text);
    EXPECT_EQ(readfile(prefix + "PICS.SHP"), pics) << "a nested container as it is stored";
    EXPECT_EQ(listing(out.path).size(), 2u);
}

TEST_F(ExportLines, LongNamesAreWrittenOrRefusedWhole) {
    // A 300-character directory path works like any other.
    const std::string deep = out.folder(std::string(200, 'd') + "/" + std::string(90, 'e'));
    ASSERT_GE(deep.size(), 300u);
    ContainerFile file("top.big",
                       fixture::bigf({{std::string(60, 'N'), shp("GIMX", {{"A0", image8(1)}})},
                                      {"S.SHP", shp("GIMX", {{"A0", image8(1)}})}}));
    Listed items(&file.entry);
    auto [printed, errors] = exportlist(items.first(), 0, deep + "/");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(listing(deep),
              (std::vector<std::string>{std::string(60, 'N') + "_A0.png", "S.SHP_A0.png"}));
    // A prefix of 508 characters leaves no room for the names: every image fails, and no file
    // with a name cut short appears in the directory.
    const std::string full = deep + "/" + std::string(507 - deep.size(), 'f');
    std::tie(printed, errors) = exportlist(items.first(), 0, full);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_EQ(listing(deep).size(), 2u);
}

// The viewer's form: dialogs and the view on the headless display.
class ExportScreen : public ::testing::Test {
  protected:
    TempDir out;
    std::string home;
    fixture::AppScreen* screen = nullptr;
    dialogtest::Feed feed;
    void SetUp() override {
        screen = new fixture::AppScreen();
        exportpng = 1;
        exportreport = {};
        exportdir[0] = 0;
        input.pointerx = 320;
        input.pointery = 240;
        home = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(out.path.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home.c_str()), 0);
        headlessfeed(nullptr, nullptr);
        delete screen;
        exportpng = 1;
        exportreport = {};
    }
    void run(std::vector<dialogtest::Step> steps) { feed.attach(std::move(steps)); }
};

TEST_F(ExportScreen, SingleImageExportAsksForTheNameAndAddsTheExtension) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}}));
    Listed items(&file.entry);
    Entry* entry = items.first();
    const Bytes png = reference(entry, out.path, false);
    const Bytes pcx = reference(entry, out.path, true);
    struct Case {
        const char* name;
        const char* entryname;
        int16_t png;
        std::vector<dialogtest::Step> steps;
        std::vector<std::string> files;
    };
    const std::vector<dialogtest::Step> erase = typed("\b\b\b\b\b\b\b\b");
    const Case cases[] = {
        {"too short for the extension", "A0", 1, typed("\r"), {"A0"}},
        {"extension added", "FACE1", 1, typed("\r"), {"FACE1.png"}},
        {"extension typed in capitals", "FACE1", 1, erase + typed("x.PNG\r"), {"x.PNG"}},
        {"other extension kept and added to", "FACE1", 1, erase + typed("x.pcx\r"), {"x.pcx.png"}},
        {"pcx mode", "FACE1", 0, typed("\r"), {"FACE1.pcx"}},
        {"Esc writes nothing", "FACE1", 1, typed("\x1b"), {}},
        {"a name from the data is offered in its safe form",
         "../up",
         1,
         typed("\r"),
         {"___up.png"}},
    };
    for (const Case& c : cases) {
        for (const std::string& name : listing(out.path))
            std::filesystem::remove(name);
        exportpng = c.png;
        SETTEXT(entry->name, c.entryname);
        ASSERT_EQ(showimage(entry, viewkeep), 1);
        run(c.steps);
        exportentry(entry, 0, 0);
        EXPECT_EQ(listing(out.path), c.files) << c.name;
        if (!c.files.empty()) {
            EXPECT_EQ(readfile(c.files[0]), c.png ? png : pcx) << c.name;
        }
    }
}

// "Filename" with the pointer at (320, 240): the field's text row starts at y 235 and "A0" is
// centred at x 112 + (379 - 12) / 2.
TEST_F(ExportScreen, FilenameDialogShowsTheEntrysNameAndRestoresTheScreen) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}}));
    Listed items(&file.entry);
    ASSERT_EQ(showimage(items.first(), viewkeep), 1);
    const std::vector<uint8_t> before = dialogtest::shownpicture();
    run({dialogtest::probe([] {
             EXPECT_EQ(fixture::textdiff(295, 235, "A0", rgbof(1), rgbof(2), 294, 12), "");
             EXPECT_EQ(fixture::textdiff(278, 220, "Filename", rgbof(1), rgbof(2), 277, 48), "");
         }),
         dialogtest::character('\r')});
    exportentry(items.first(), 0, 0);
    EXPECT_EQ(dialogtest::shownpicture(), before) << "the screen under the dialog is back";
    EXPECT_EQ(listing(out.path), std::vector<std::string>{"A0"});
}

TEST_F(ExportScreen, RawSingleExportWritesTheUnpackedBytes) {
    const Bytes text = {'p', 'l', 'a', 'i', 'n', ' ', 'p', 'l', 'a', 'i', 'n'};
    const Bytes pics = shp("GIMX", {{"A0", image8(1)}});
    ContainerFile packed("text.dat", fixture::pack10fb(text));
    ContainerFile archive("pics.shp", pics);
    Listed items(&archive.entry);
    struct Case {
        Entry* entry;
        int16_t raw;
        Bytes bytes;
    };
    const Case cases[] = {
        {&packed.entry, 1, text},
        {&archive.entry, 1, pics},
        {&archive.entry, 0, pics}, // no image item: its bytes whatever the key
        {items.first(), 1, image8(1)},
    };
    for (const Case& c : cases) {
        run(typed("\b\b\b\b\b\b\b\bcopy\r"));
        exportentry(c.entry, c.raw, 0);
        EXPECT_EQ(readfile("copy"), c.bytes) << c.entry->name;
        std::filesystem::remove("copy");
    }
}

TEST_F(ExportScreen, WholeExportAsksForTheDirectoryAndKeepsIt) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"B0", image8(2)}}));
    const std::string dir = out.folder("o");
    run(typed(dir + "\r"));
    exportentry(&file.entry, 0, 1);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"A0.png", "B0.png"}));
    EXPECT_EQ(std::string(exportdir), dir + "/") << "kept, ended by a separator";
    EXPECT_EQ(decoded.display, nullptr) << "the view is cleared afterwards";
    // Esc in the dialog exports nothing and keeps the directory.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    run(typed("\x1b"));
    exportentry(&file.entry, 0, 1);
    EXPECT_TRUE(listing(dir).empty());
    EXPECT_EQ(std::string(exportdir), dir + "/");
}

// Item 100 of 200 cannot be decoded: its "Write error" box takes Enter, and the Esc typed with
// it is seen by the batch at the next item.
TEST_F(ExportScreen, EscStopsABatchAndEmptiesTheDirectory) {
    std::vector<Item> records;
    for (int i = 0; i < 200; ++i) {
        char name[8];
        snprintf(name, sizeof name, "%04d", i);
        records.push_back({name, i == 99 ? broken() : image8((uint8_t)i)});
    }
    ContainerFile file("many.shp", shp("GIMX", records));
    const std::string dir = out.folder("o");
    run(typed(dir + "\r") +
        std::vector<dialogtest::Step>{{{{msgchar, 13, 0}, {msgchar, 27, 0}}, nullptr}});
    exportentry(&file.entry, 0, 1);
    EXPECT_EQ(listing(dir).size(), 99u);
    EXPECT_EQ(exportdir[0], 0) << "Esc at the first level empties the directory";
    EXPECT_EQ(exportreport.failed, 1);
}

// Esc ends the level where it is seen and the level around it; a level further out goes on with
// its next entry, and only Esc seen at the first level empties the directory. The broken item's
// box takes Enter, and the Esc typed with it is seen before the next entry.
TEST_F(ExportScreen, EscInsideANestedContainerEndsItAndTheOneAroundIt) {
    struct Case {
        const char* what;
        Bytes archive;
        std::vector<std::string> files;
    };
    const Bytes deep = fixture::bigf(
        {{"IN.BIG",
          fixture::bigf(
              {{"P.SHP", shp("GIMX", {{"p0", image8(1)}, {"p1", broken()}, {"p2", image8(2)}})},
               {"Q.SHP", shp("GIMX", {{"q0", image8(3)}})}})},
         {"Z.SHP", shp("GIMX", {{"z0", image8(4)}})}});
    const Bytes shallow = fixture::bigf(
        {{"A.SHP", shp("GIMX", {{"a0", image8(1)}, {"a1", broken()}, {"a2", image8(2)}})},
         {"B.SHP", shp("GIMX", {{"b0", image8(3)}})}});
    const Case cases[] = {
        {"seen two levels down: the first level goes on",
         deep,
         {"IN.BIG_P.SHP_p0.png", "Z.SHP_z0.png"}},
        {"seen one level down: the first level ends too", shallow, {"A.SHP_a0.png"}},
    };
    for (const Case& c : cases) {
        ContainerFile file("top.big", c.archive);
        const std::string dir = out.folder(std::string("o") + (c.files.size() == 2 ? "2" : "1"));
        exportdir[0] = 0;
        exportreport = {};
        run(typed(dir + "\r") +
            std::vector<dialogtest::Step>{{{{msgchar, 13, 0}, {msgchar, 27, 0}}, nullptr}});
        exportentry(&file.entry, 0, 1);
        EXPECT_EQ(listing(dir), c.files) << c.what;
        EXPECT_EQ(std::string(exportdir), dir + "/") << c.what << ": kept";
        EXPECT_EQ(exportreport.failed, 1) << c.what;
    }
}

// Every write fails (the failure hook): Esc on the first "Write error" box stops the batch,
// where Enter goes on to the next item and its box.
TEST_F(ExportScreen, EscOnAMessageBoxStopsTheBatch) {
    ContainerFile file("pics.shp",
                       shp("GIMX", {{"A0", image8(1)}, {"B0", image8(2)}, {"C0", image8(3)}}));
    const std::string dir = out.folder("o");
    setwritefailure(0);
    run(typed(dir + "\r") + std::vector<dialogtest::Step>{dialogtest::character(27)});
    exportentry(&file.entry, 0, 1);
    EXPECT_EQ(exportreport.failed, 1);
    EXPECT_TRUE(feed.usedup());
    exportreport = {};
    exportdir[0] = 0;
    run(typed(dir + "\r") + std::vector<dialogtest::Step>{dialogtest::character(13),
                                                          dialogtest::character(13),
                                                          dialogtest::character(13)});
    exportentry(&file.entry, 0, 1);
    setwritefailure(-1);
    EXPECT_EQ(exportreport.failed, 3);
    EXPECT_TRUE(listing(dir).empty());
}

// "S" into a folder that does not exist makes it, and its parents, first.
TEST_F(ExportScreen, WholeExportMakesAMissingFolder) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}}));
    const std::string dir = out.path + "/new/deeper";
    run(typed(dir + "\r"));
    exportentry(&file.entry, 0, 1);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"A0.png"});
}

TEST_F(ExportScreen, PendingEscStopsBeforeTheFirstItem) {
    ContainerFile file("pics.shp", shp("GIMX", {{"A0", image8(1)}}));
    Listed items(&file.entry);
    char prefix[exportdirsize];
    snprintf(prefix, sizeof prefix, "%s/", out.path.c_str());
    headlesspost(msgchar, 'x', 0);
    headlesspost(msgchar, 27, 0);
    exportall(items.first(), 0, prefix);
    EXPECT_EQ(prefix[0], 0);
    EXPECT_TRUE(listing(out.path).empty());
}

// In PCX mode every 32-bit image brings its own refusal box, and nothing is written for it.
TEST_F(ExportScreen, PcxModeRefusesEach32BitImageWithAMessageBox) {
    ContainerFile file("pics.shp",
                       shp("GIMX", {{"A0", image32()}, {"B0", image8(3)}, {"C0", image32()}}));
    exportpng = 0;
    const std::string dir = out.folder("o");
    // "Only PNG supports 24 bit images" at (320, 240): 196 wide, at x 320 - (83 + 11) = 226;
    // its text row starts 224.
    const auto refusal = dialogtest::probe([] {
        EXPECT_EQ(fixture::textdiff(230, 224, "Only PNG supports 24 bit images", rgbof(1), rgbof(2),
                                    231, 184),
                  "");
    });
    run(typed(dir + "\r") + std::vector<dialogtest::Step>{refusal, dialogtest::character('\r'),
                                                          refusal, dialogtest::character('\r')});
    exportentry(&file.entry, 0, 1);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"B0.pcx"});
    EXPECT_EQ(exportreport.failed, 2);
    EXPECT_TRUE(feed.usedup());
}

} // namespace
