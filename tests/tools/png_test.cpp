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
    EXPECT_EQ(fixture::pngrgba(fixture::readpng(out)), (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(PixtoolPng, APaletteFileReplacesTheImagesOwnPalette) {
    TempDir dir;
    const std::string pal = dir.file("GREEN.PAL", paletterecord(0x22, 1, {0, 0x3F, 0}));
    const std::string out = dir.path + "/img.png";
    auto r = pixtool("png " + container(dir) + " img -o " + out + " --palette " + pal);
    ASSERT_EQ(r.status, 0) << r.err;
    // Entries the file does not define are zero: black and fully transparent.
    EXPECT_EQ(fixture::pngrgba(fixture::readpng(out)), (Bytes{0, 252, 0, 255, 0, 0, 0, 0}));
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
