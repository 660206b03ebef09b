// Whole export sessions of the viewer under `pixtool play`: what a person types and sees in the
// export dialogs, and the files that end up on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::shotpixel;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::image32;
using toolfixture::pixtool;
using toolfixture::play;

constexpr int32_t white = 0xFFFFFF, grey = 0x888888;

Bytes image8(uint8_t start) {
    Bytes pixels;
    for (int i = 0; i < 12; ++i)
        pixels.push_back((uint8_t)(start + 5 * i));
    return shprecord(0x7B, 4, 3, pixels);
}
// The pixel bytes of a record: everything after its 16-byte header.
Bytes pixelsof(const Bytes& record) {
    return Bytes(record.begin() + 16, record.end());
}

// The text band at (x, y) in the export dialogs: white text on grey.
std::string dialogtextdiff(const fixture::PngFile& shot, int32_t x, int32_t y,
                           const std::string& text, int32_t left, int32_t width) {
    return fixture::textdiff(fixture::shotpixels(shot), x, y, text, white, grey, left, width);
}

// "s" on FACE, with the pointer at (320, 240): the "Filename" dialog (388 x 47 at (108, 218))
// shows the entry's name centred in its field; "1" typed and Enter write FACE1.png, and the
// screen is the same before the dialog opened and after it closed.
TEST(PlayExport, SingleExportThroughTheFilenameDialog) {
    TempDir dir;
    dir.file("pics.shp", shp("GIMX", {{"A0", image8(1)}, {"FACE", image8(60)}}));
    auto r = play(dir,
                  "move 320 240\n"
                  "char enter\n"
                  "key down\n"
                  "shot before.png\n"
                  "char s\n"
                  "shot dialog.png\n"
                  "text 1\n"
                  "char enter\n"
                  "shot after.png\n",
                  ".");
    ASSERT_EQ(r.status, 0) << r.err;
    const fixture::PngFile dialog = fixture::readpng(dir.path + "/dialog.png");
    ASSERT_TRUE(dialog.ok);
    EXPECT_EQ(shotpixel(dialog, 108, 218), white) << "box corner next to the pointer";
    EXPECT_EQ(dialogtextdiff(dialog, 278, 220, "Filename", 277, 48), "");
    EXPECT_EQ(dialogtextdiff(dialog, 112 + (379 - 24) / 2, 235, "FACE", 288, 24), "");
    EXPECT_EQ(readfile(dir.path + "/before.png"), readfile(dir.path + "/after.png"));

    const fixture::PngFile written = fixture::readpng(dir.path + "/FACE1.png");
    ASSERT_TRUE(written.ok);
    EXPECT_EQ(written.width, 4u);
    EXPECT_EQ(written.height, 3u);
    EXPECT_EQ(written.colourtype, 3);
    EXPECT_EQ(written.samples, pixelsof(image8(60)));
}

TEST(PlayExport, WholeExportIntoADirectoryWithNestedContainers) {
    TempDir dir;
    const std::string out = dir.folder("out");
    dir.file("game.big",
             fixture::bigf({{"CARS.SHP", shp("GIMX", {{"CAR0", image8(1)}, {"CAR1", image8(2)}})},
                            {"SKY.SHP", shp("GIMX", {{"SKY", image32()}})}}));
    ASSERT_LE(out.size(), 63u) << "the dialog takes 63 characters";
    auto r = play(dir, "move 320 240\nchar S\ntext " + out + "\nchar enter\n", ".");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"CARS.SHP_CAR0.png", "CARS.SHP_CAR1.png", "SKY.SHP_SKY.png"}) {
        std::string report;
        EXPECT_TRUE(fixture::passespngcheck(out + "/" + name, &report)) << name << report;
    }
    EXPECT_EQ(fixture::readpng(out + "/CARS.SHP_CAR1.png").samples, pixelsof(image8(2)));
}

// Esc pressed while a batch of 200 images is being written (the batch looks for a key between
// items without waiting) stops it: the images before the key are written, none after it.
TEST(PlayExport, EscDuringABatchExportStopsIt) {
    TempDir dir;
    const std::string out = dir.folder("out");
    std::vector<fixture::Item> records;
    for (int i = 0; i < 200; ++i)
        records.push_back({"I" + std::to_string(i), image8((uint8_t)i)});
    dir.file("many.shp", shp("GIMX", records));
    auto r =
        play(dir, "move 320 240\nchar S\ntext " + out + "\nchar enter\nbusy 40 char esc\n", ".");
    ASSERT_EQ(r.status, 0) << r.err;
    size_t written = 0;
    for (const auto& file : std::filesystem::directory_iterator(out)) {
        (void)file;
        ++written;
    }
    EXPECT_GE(written, 30u);
    EXPECT_LT(written, 60u);
    EXPECT_TRUE(std::filesystem::exists(out + "/I0.png"));
    EXPECT_FALSE(std::filesystem::exists(out + "/I199.png"));
}

TEST(PlayExport, BusyEventsAreCheckedLikeAnyOther) {
    TempDir dir;
    dir.folder("sub");
    for (const char* line :
         {"busy 0 char esc", "busy x char esc", "busy 3", "busy 2 shot a.png", "busy 2 frob"}) {
        auto r = play(dir, std::string(line) + "\n", ".");
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_NE(r.err.find("session.txt:1"), std::string::npos) << line << ": " << r.err;
    }
}

// In PCX mode a 32-bit image is refused with the message box ("Only PNG supports 24 bit
// images", 196 x 36 at (226, 218) for the pointer at (320, 240)); nothing is written, and the
// screen comes back as it was.
TEST(PlayExport, PcxModeRefusesA32BitImageWithTheMessageBox) {
    TempDir dir;
    dir.file("sky.shp", shp("GIMX", {{"SKY", image32()}, {"SUN", image32()}}));
    auto r = play(dir,
                  "move 320 240\n"
                  "char enter\n"
                  "shot before.png\n"
                  "char s\n"
                  "char enter\n"
                  "shot refusal.png\n"
                  "char enter\n"
                  "shot after.png\n"
                  "char esc\n"
                  "char S\n"
                  "text out\n"
                  "char enter\n"
                  "shot second.png\n"
                  "char enter\n"
                  "shot third.png\n"
                  "char enter\n",
                  ". -pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = "Only PNG supports 24 bit images";
    for (const char* name : {"refusal.png", "second.png", "third.png"}) {
        const fixture::PngFile shot = fixture::readpng(dir.path + "/" + name);
        EXPECT_EQ(shotpixel(shot, 226, 218), white) << name;
        EXPECT_EQ(dialogtextdiff(shot, 230, 224, text, 231, 184), "") << name;
    }
    EXPECT_EQ(readfile(dir.path + "/before.png"), readfile(dir.path + "/after.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/SKY"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/SKY.pcx"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/out")) << "made, but nothing in it";
}

// Every file under a folder (hidden ones too) with its bytes, by path inside it; the play
// script is left out.
std::map<std::string, Bytes> treeof(const std::string& root) {
    std::map<std::string, Bytes> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(e.path(), root).string();
        if (e.is_regular_file() && name != "session.txt") files[name] = readfile(e.path());
    }
    return files;
}

// Inside a BIGF with the count 0, and inside a 4-byte file "BIGF", "S" and "F" do nothing and
// open no dialog (the viewer used to end with the fatal banner "couldn't open ''").
TEST(PlayExport, EmptyContainersExportNothing) {
    TempDir dir;
    dir.file("count0.big", fixture::archiveplaces(true, {}, 16));
    dir.file("four.big", Bytes{'B', 'I', 'G', 'F'});
    std::string script = "move 320 240\n";
    for (const char* level : {"a", "b"})
        script += std::string(level[0] == 'b' ? "char esc\nkey down\n" : "") +
                  "char enter\nshot in" + level + ".png\nchar S\nchar F\nshot after" + level +
                  ".png\n";
    const auto r = play(dir, script, ".");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* level : {"a", "b"}) {
        const Bytes in = readfile(dir.path + "/in" + level + ".png");
        EXPECT_FALSE(in.empty());
        EXPECT_EQ(readfile(dir.path + "/after" + level + ".png"), in) << level;
    }
}

// A copy of the sample tree as the working folder of a default session (no start path): "f"
// and "s" on every top-level data file with the offered name confirmed; and, in a second
// session, inside archive.big a raw export of an item under the name archive.big. Each write
// is refused with a message box (dismissed here with Enter), and the tree stays byte for byte.
TEST(PlayExport, TheFilesBeingReadAreNeverReplaced) {
    // archive.big, checker.shp, lists.c0fb, nested.10fb, palettes.shp, pictures.shp,
    // scene.orip, sprites.qpp, streams/, tiles.ppv, title.shp
    std::string everyfile = "move 320 240\n";
    for (int row = 0; row < 11; ++row) {
        if (row != 8)
            everyfile +=
                std::string("char ") + (row % 2 ? "s" : "f") + "\nchar enter\nchar enter\n";
        everyfile += "key down\n";
    }
    // notes.txt, the fourth item of archive.big, offered under its own name of 9 characters.
    std::string intoarchive = "move 320 240\nchar enter\nkey down\nkey down\nkey down\nchar f\n";
    for (int i = 0; i < 9; ++i)
        intoarchive += "char backspace\n";
    intoarchive += "text archive.big\nchar enter\nchar enter\n";
    TempDir reference;
    ASSERT_EQ(pixtool("samples " + reference.path + " >/dev/null").status, 0);
    const auto before = treeof(reference.path);
    for (const std::string& script : {everyfile, intoarchive}) {
        TempDir dir;
        ASSERT_EQ(pixtool("samples " + dir.path + " >/dev/null").status, 0);
        const auto r = play(dir, script, "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto after = treeof(dir.path);
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : before) {
            ASSERT_TRUE(after.count(name)) << name;
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
        }
    }
}

// "S" on the memory bomb (entries that all name one small stream of 16 MB) under a limit of
// 1 GB of address space: the batch stops with the work-limit box (166 x 36 at (241, 218) for
// the pointer at (320, 240)), and the viewer goes on.
TEST(PlayExport, AMemoryBombStopsAtTheWorkLimitBox) {
    if (!toolfixture::limitsmemory) GTEST_SKIP() << "no memory limit under the sanitizer";
    for (int entries : {64, 2998}) {
        TempDir dir;
        const std::string out = dir.folder("out");
        dir.file("bomb.big", fixture::streambomb(entries));
        const std::string script =
            "move 320 240\nchar S\ntext " + out + "\nchar enter\nshot box.png\nchar enter\n";
        fixture::writefile(dir.path + "/session.txt", Bytes(script.begin(), script.end()));
        const auto r = fixture::runcommand("cd " + dir.path + " && prlimit --as=1073741824 " +
                                           PIXTOOL_PATH + " play session.txt .");
        ASSERT_EQ(r.status, 0) << entries << r.err;
        const fixture::PngFile shot = fixture::readpng(dir.path + "/box.png");
        EXPECT_EQ(shotpixel(shot, 241, 218), white) << entries;
        EXPECT_EQ(dialogtextdiff(shot, 245, 224, "export stopped: work limit", 246, 154), "")
            << entries;
    }
}

} // namespace
