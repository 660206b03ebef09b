// pixtool thumbnail: the PNG it writes, the files it refuses, and its option errors. The
// pictures' pixels are checked against the view's in tests/app/filethumb_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;
using toolfixture::pixtool;

// One 32-bit image of 2 x 1 pixels: an opaque red one and a half-transparent blue one.
Bytes twopixels(uint8_t secondalpha) {
    // Each pixel is four bytes: red, green, blue, alpha. The first has alpha 255 whatever the
    // argument, so even with 0 for the second there is something to show.
    return fixture::shp(
        "GIMX",
        {{"pair", fixture::shprecord(0x7D, 2, 1, {255, 0, 0, 255, 0, 0, 255, secondalpha})}});
}

// An odd size for an even image tests both the whole-number enlargement and the rounding of the
// centring. The factor is 5 / 2 = 2, giving 4 x 2 pixels; the spare column goes to the right, and
// of the three spare rows one lies above and two below.
TEST(Thumbnail, WritesAnRgbaPngOfTheSizeAskedWithTheImageEnlargedAndCentred) {
    TempDir dir;
    const std::string in = dir.file("pair.shp", twopixels(128));
    auto r = pixtool("thumbnail -s 5 " + in + " " + dir.path + "/out.png");
    ASSERT_EQ(r.status, 0) << r.err;
    // Success is silent here, unlike the sheet command, which prints the paths it wrote.
    EXPECT_EQ(r.out, "");
    std::string report;
    EXPECT_TRUE(fixture::passespngcheck(dir.path + "/out.png", &report)) << report;
    fixture::PngFile png = fixture::readpng(dir.path + "/out.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 5u);
    const Bytes rgba = fixture::pngrgba(png);
    // Enlarged twice (4 x 2) and centred in 5 x 5: columns 0 to 3 of rows 1 and 2.
    auto pixel = [&](int x, int y) {
        // Rows are 5 pixels of four bytes without padding, so pixel (3, 2) starts at byte 52.
        const size_t at = ((size_t)y * 5 + x) * 4;
        return Bytes(rgba.begin() + at, rgba.begin() + at + 4);
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool image = x < 4 && (y == 1 || y == 2);
            // Around the image just the alpha is fixed. The expected colour is copied from the
            // pixel under test, so whatever colour lies beneath full transparency passes.
            const Bytes want = !image  ? Bytes{pixel(x, y)[0], pixel(x, y)[1], pixel(x, y)[2], 0}
                               : x < 2 ? Bytes{255, 0, 0, 255}
                                       : Bytes{0, 0, 255, 128};
            EXPECT_EQ(pixel(x, y), want) << x << "," << y;
        }
    // -A also lists names that start with a dot, and -x matches whole names, so a leftover such as
    // .out.png with a suffix would be printed and make grep succeed.
    EXPECT_NE(
        fixture::runcommand("ls -A " + dir.path + " | grep -v -x -e pair.shp -e out.png").status, 0)
        << "no temporary file left behind";
}

// Status 1 covers an input without a visible picture as well as files that cannot be read or
// written. The refused inputs run first, while out.png does not exist yet, so its absence can be
// tested.
TEST(Thumbnail, WithoutAVisibleImageExitsWithOneAndWritesNothing) {
    TempDir dir;
    // This file holds a name and no image at all; clearer.shp has an image whose pixels are all
    // transparent.
    const std::string none = dir.file("names.orip", fixture::orip("NAMES.ORI", {"car"}));
    const std::string clear = dir.file("clear.shp", twopixels(0));
    // The first pixel alone is opaque; with alpha 0 everywhere nothing would show.
    const std::string clearer = dir.file(
        "clearer.shp",
        fixture::shp("GIMX", {{"pair", fixture::shprecord(0x7D, 2, 1, {1, 2, 3, 0, 4, 5, 6, 0})}}));
    for (const std::string& in : {none, clearer}) {
        auto r = pixtool("thumbnail " + in + " " + dir.path + "/out.png");
        EXPECT_EQ(r.status, 1) << in;
        EXPECT_NE(r.err.find(in), std::string::npos) << r.err;
        EXPECT_NE(fixture::runcommand("test -e " + dir.path + "/out.png").status, 0) << in;
    }
    // One opaque pixel is enough to count as visible. This run also leaves the out.png that the
    // next check expects to survive a failure.
    EXPECT_EQ(pixtool("thumbnail " + clear + " " + dir.path + "/out.png").status, 0);
    // An earlier picture stays as it was when the next file has none.
    const Bytes before = fixture::readfile(dir.path + "/out.png");
    EXPECT_EQ(pixtool("thumbnail " + none + " " + dir.path + "/out.png").status, 1);
    EXPECT_EQ(fixture::readfile(dir.path + "/out.png"), before);
    auto missing = pixtool("thumbnail " + dir.path + "/missing.big " + dir.path + "/m.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.big"), std::string::npos) << missing.err;
    // The input is good here, so the failure comes from the output, and the message names that
    // path with the system's reason.
    auto unwritable = pixtool("thumbnail " + clear + " " + dir.path + "/no/such/out.png");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("out.png: No such file or directory"), std::string::npos)
        << unwritable.err;
}

// Wrong command lines end with status 2, a message that names the fault, and the usage text. The
// sizes 0 and 2049 lie just outside the range; the loop at the end takes both of its ends.
TEST(Thumbnail, RefusesSizesOutsideOneTo2048AndMissingOperands) {
    TempDir dir;
    const std::string in = dir.file("pair.shp", twopixels(255));
    struct Case {
        std::string words;
        std::string message;
    };
    const Case cases[] = {
        {"-s 0 " + in + " out.png", "-s takes a whole number from 1 to 2048, not '0'"},
        {"-s 2049 " + in + " out.png", "-s takes a whole number from 1 to 2048, not '2049'"},
        {"--size=big " + in + " out.png", "not 'big'"},
        {in, "missing INPUT or OUTPUT"},
        {in + " a.png b.png", "too many operands: 'b.png'"},
        {"-x " + in + " out.png", "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        // The command runs inside the temporary folder because the cases name their outputs
        // without a path; the check for out.png after the loop relies on that.
        auto r =
            fixture::runcommand("cd " + dir.path + " && " + PIXTOOL_PATH + " thumbnail " + c.words);
        EXPECT_EQ(r.status, 2) << c.words;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.words << ": " << r.err;
        EXPECT_NE(r.err.find("usage: pixtool thumbnail"), std::string::npos) << c.words;
    }
    EXPECT_NE(fixture::runcommand("test -e " + dir.path + "/out.png").status, 0);
    // The largest and smallest sizes are taken (a 1 x 1 image: reduced, a 2 x 1 one would
    // keep no row).
    const std::string dot =
        dir.file("dot.shp", fixture::shp("GIMX", {{"dot", toolfixture::image32()}}));
    // These runs also cover the long option with its value as a separate word, where the case
    // above joins them with an equals sign.
    for (const char* size : {"1", "2048"}) {
        auto r = pixtool(std::string("thumbnail --size ") + size + " " + dot + " " + dir.path +
                         "/s" + size + ".png");
        EXPECT_EQ(r.status, 0) << size << ": " << r.err;
        fixture::PngFile png = fixture::readpng(dir.path + "/s" + size + ".png");
        // The thumbnail is as wide as asked even though the image is a single pixel, so 2048 gives
        // a PNG 2048 wide.
        EXPECT_EQ(png.width, (uint32_t)std::stoi(size));
    }
}

} // namespace
