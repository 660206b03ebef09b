// Whole export sessions of the viewer under `pixtool play`: what a person types and sees in the
// export dialogs, and the files that end up on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screen/font.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::shp;
using fixture::shprecord;
using fixture::TempDir;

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
Bytes image32() {
    return shprecord(0x7D, 1, 1, {10, 20, 30, 40});
}

// Runs the script in dir (so that single exports land there) with the viewer's words.
fixture::CommandResult play(const TempDir& dir, const std::string& script,
                            const std::string& words) {
    fixture::writefile(dir.path + "/session.txt", Bytes(script.begin(), script.end()));
    return fixture::runcommand("cd " + dir.path + " && " + PIXTOOL_PATH + " play session.txt " +
                               words);
}

int32_t shotpixel(const fixture::PngFile& shot, int32_t x, int32_t y) {
    if (!shot.ok || x < 0 || y < 0 || (uint32_t)x >= shot.width || (uint32_t)y >= shot.height)
        return -1;
    const uint8_t* p = &shot.samples[((size_t)y * shot.width + (size_t)x) * 3];
    return p[0] << 16 | p[1] << 8 | p[2];
}

// How many pixels of the text band (rows y + 1 to y + 8, columns left to left + width - 1)
// differ from text drawn at (x, y) in ink on paper.
int32_t textmismatches(const fixture::PngFile& shot, int32_t x, int32_t y, const std::string& text,
                       int32_t left, int32_t width) {
    int32_t mismatches = 0;
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t col = left; col < left + width; ++col) {
            const int32_t offset = col - (x - 1);
            bool set = false;
            if (offset >= 0 && offset / 6 < (int32_t)text.size()) {
                const uint8_t c = (uint8_t)text[offset / 6];
                set = c < 128 && (smallfont[c * 8 + row] >> (6 - offset % 6) & 1);
            }
            mismatches += shotpixel(shot, col, y + 1 + row) != (set ? white : grey);
        }
    return mismatches;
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
    EXPECT_EQ(textmismatches(dialog, 278, 220, "Filename", 277, 48), 0);
    EXPECT_EQ(textmismatches(dialog, 112 + (379 - 24) / 2, 235, "FACE", 288, 24), 0);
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
        EXPECT_EQ(textmismatches(shot, 230, 224, text, 231, 184), 0) << name;
    }
    EXPECT_EQ(readfile(dir.path + "/before.png"), readfile(dir.path + "/after.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/SKY"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/SKY.pcx"));
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/out"));
}

} // namespace
