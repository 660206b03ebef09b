// Tests of pixtool png: an image item written with the palette the viewer would use (the
// container's, or a palette file's), as PNG or PCX, and the one-line errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::paletterecord;
using fixture::shprecord;
using fixture::TempDir;
using toolfixture::pixtool;

// An SHP container of image records: a 2 x 1 8-bit image, a 32-bit one, a record of an
// unknown code, and the container's palette.
std::string container(const TempDir& dir) {
    return dir.file(
        "art.shp",
        fixture::shp("GIMX", {{"img", shprecord(0x7B, 2, 1, {0, 1})},
                              {"rgba", shprecord(0x7D, 1, 1, {9, 8, 7, 6})},
                              {"bad", shprecord(0x30, 1, 1, {0})},
                              {"!pal", paletterecord(0x24, 2, {10, 20, 30, 40, 50, 60})}}));
}

// ImageMagick's reading of a PCX file, as red, green, blue bytes.
Bytes pcxrgb(const std::string& path) {
    fixture::CommandResult r = fixture::runcommand("convert '" + path + "' -depth 8 rgb:-");
    EXPECT_EQ(r.status, 0) << r.err;
    return Bytes(r.out.begin(), r.out.end());
}

TEST(PixtoolPng, WritesTheItemWithTheContainersPalette) {
    TempDir dir;
    const std::string out = dir.path + "/img.png";
    auto r = pixtool("png " + container(dir) + " img -o " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string report;
    EXPECT_TRUE(fixture::passespngcheck(out, &report)) << report;
    // RGB8 (code 0x24) and a first pixel of index 0: index 0 is the transparent index.
    EXPECT_EQ(fixture::pngrgba(fixture::readpng(out)), (Bytes{10, 20, 30, 0, 40, 50, 60, 255}));
}

TEST(PixtoolPng, APaletteFileReplacesTheImagesOwnPalette) {
    TempDir dir;
    const std::string pal = dir.file("GREEN.PAL", paletterecord(0x22, 1, {0, 0x3F, 0}));
    const std::string out = dir.path + "/img.png";
    auto r = pixtool("png " + container(dir) + " img -o " + out + " --palette " + pal);
    ASSERT_EQ(r.status, 0) << r.err;
    // Entries the file does not define are zero: black and fully transparent; the file's code
    // (RGB6) makes index 0, the first pixel's, the transparent index.
    EXPECT_EQ(fixture::pngrgba(fixture::readpng(out)), (Bytes{0, 252, 0, 0, 0, 0, 0, 0}));
}

TEST(PixtoolPng, PcxAndColourImages) {
    TempDir dir;
    const std::string shp = container(dir);
    auto r = pixtool("png " + shp + " img --pcx -o " + dir.path + "/img.pcx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pcxrgb(dir.path + "/img.pcx"), (Bytes{10, 20, 30, 40, 50, 60}));
    r = pixtool("png " + shp + " rgba -o " + dir.path + "/rgba.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fixture::pngrgba(fixture::readpng(dir.path + "/rgba.png")), (Bytes{9, 8, 7, 6}));
}

// Every 8-bit PNG export writes the transparent index the view uses (an RGB6 or RGB8 palette
// and a first pixel of 0 or 255) with alpha 0, as unpack does; an image without one keeps an
// opaque palette and its bKGD chunk.
TEST(PixtoolPng, EveryExportWritesTheTransparentIndexSeeThrough) {
    TempDir dir;
    Bytes grey;
    for (int i = 0; i < 256; ++i)
        grey.insert(grey.end(), {(uint8_t)(i / 4), (uint8_t)(i / 4), (uint8_t)(i / 4)});
    dir.file("game/art.shp",
             fixture::shp("GIMX", {{"zero", shprecord(0x7B, 2, 2, {0, 7, 7, 0})},
                                   {"last", shprecord(0x7B, 2, 2, {255, 7, 0, 255})},
                                   {"none", shprecord(0x7B, 2, 2, {5, 0, 255, 5})},
                                   {"!pal", paletterecord(0x22, 256, grey)}}));
    const std::string shp = dir.path + "/game/art.shp";
    const int transparent[3] = {0, 255, -1};
    const char* names[3] = {"zero", "last", "none"};
    // Each command once, then the folder its pictures are in.
    const std::string script = "move 320 240\nchar S\ntext " + dir.path + "/view\nchar enter\n";
    fixture::writefile(dir.path + "/s.txt", Bytes(script.begin(), script.end()));
    const std::string tool = PIXTOOL_PATH;
    const std::string pngof = tool + " png " + shp;
    struct Command {
        const char* what;
        std::string words;
        std::string folder;
    } commands[] = {
        {"png",
         "mkdir png && " + pngof + " zero -o png/zero.png && " + pngof +
             " last -o png/last.png && " + pngof + " none -o png/none.png",
         "/png/"},
        {"export", tool + " export -d ex " + shp, "/ex/"},
        {"export --tree", tool + " export --tree -d tree game", "/tree/art.shp/"},
        {"unpack", tool + " unpack -d un " + shp, "/un/"},
        {"the viewer's S", tool + " play s.txt game", "/view/"},
    };
    for (const Command& c : commands) {
        auto r = fixture::runcommand("cd " + dir.path + " && " + c.words);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(c.what) + " " + names[k]);
            const fixture::PngFile png = fixture::readpng(dir.path + c.folder + names[k] + ".png");
            ASSERT_TRUE(png.ok);
            const fixture::PngChunk* trns = png.chunk("tRNS");
            EXPECT_EQ(trns != nullptr, transparent[k] >= 0);
            EXPECT_EQ(png.chunk("bKGD") != nullptr, transparent[k] < 0);
            if (!trns) continue;
            ASSERT_EQ(trns->data.size(), 256u);
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(trns->data[(size_t)i], i == transparent[k] ? 0 : 255) << i;
        }
    }
}

TEST(PixtoolPng, ErrorsAreOneLineWithExitCodeOne) {
    TempDir dir;
    const std::string shp = container(dir), out = " -o " + dir.path + "/x.png";
    struct Case {
        std::string words;
        std::string message;
    } cases[] = {
        {"png " + shp + " !pal" + out, "is no image item"},
        {"png " + shp + out, "is no image item"},
        {"png " + shp + " bad" + out, "could not be decoded"},
        {"png " + shp + " rgba --pcx" + out, "Only PNG supports 24 bit images"},
        {"png " + shp + " nothing" + out, "no such item 'nothing'"},
        {"png " + shp + " img -o " + dir.path + "/no/such/x.png",
         dir.path + "/no/such/x.png: No such file or directory"},
        {"png " + shp + " img" + out + " --palette " + dir.path + "/missing.PAL",
         dir.path + "/missing.PAL: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        auto r = pixtool(c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    }
}

} // namespace
