#include "app/filethumb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/compose.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/source.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::Item;
using fixture::TempDir;

// An RGB8 palette record of 256 entries, index i a colour of its own.
Item paletteitem() {
    Bytes entries;
    for (int i = 0; i < 256; ++i) {
        entries.push_back((uint8_t)i);
        entries.push_back((uint8_t)(255 - i));
        entries.push_back((uint8_t)(i * 7));
    }
    return {"!pal", fixture::paletterecord(0x24, 256, entries)};
}

// An 8-bit image whose first pixel is 0 (the transparent index of an RGB8 palette), the rest a
// pattern that tells rows and columns apart.
Item indexed(const std::string& name, uint16_t width, uint16_t height) {
    Bytes pixels((size_t)width * height);
    for (size_t i = 1; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(1 + (i % width) * 3 + (i / width) * 5);
    return {name, fixture::shprecord(0x7B, width, height, pixels)};
}

// A 32-bit image (blue, green, red, alpha) with alpha running across each row.
Item colour(const std::string& name, uint16_t width, uint16_t height) {
    Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pixels.push_back((uint8_t)(x * 5));
            pixels.push_back((uint8_t)(y * 5));
            pixels.push_back((uint8_t)(x + y));
            pixels.push_back((uint8_t)(x * 255 / (width - 1)));
        }
    return {name, fixture::shprecord(0x7D, width, height, pixels)};
}

// Where one image is drawn: the cell's corner and side, the zoom and where its picture starts.
struct Placement {
    std::string item;
    int32_t zoom;
    int32_t x, y; // the picture's top left corner in the thumbnail
};

struct Case {
    const char* what;
    std::vector<Item> items;
    int32_t side;
    std::vector<Placement> drawn; // every image drawn; all else is transparent
};

// The image as the view shows it over a grey background at zoom, and the thumbnail's pixels
// blended over the same background by the view's own rule: they must agree exactly, and
// where the thumbnail holds no image it must be transparent.
void expectview(const FilePicture& picture, Entry* item, const Placement& p,
                std::vector<bool>& covered) {
    DecodedImage record = {};
    ASSERT_TRUE(decodeimageinto(item, &record)) << p.item;
    memcpy(record.palette, record.ownpalette, sizeof record.palette);
    record.palettecode = record.owncode;
    const Backdrop grey = backdropof(1);
    Composer composer;
    startcompose(&composer, record, grey);
    const int32_t w = scaledsize(p.zoom, record.imgwidth), h = scaledsize(p.zoom, record.imgheight);
    std::vector<uint8_t> view((size_t)w * h * 3);
    ASSERT_TRUE(
        composeregion(composer, {p.zoom, 0, 0, w, h}, view.data(), (size_t)w * 3, orderrgb));
    int32_t wrong = 0;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const size_t at = (size_t)(p.y + j) * picture.side + (size_t)(p.x + i);
            covered[at] = true;
            const uint32_t a = picture.alpha[at];
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = picture.rgb[3 * at + c], g = grey.rgb[c];
                const uint32_t shown =
                    record.depth == 1 && a == 255 ? v : (v * a + g * (255 - a)) >> 8;
                if (shown != view[((size_t)j * w + i) * 3 + c] && wrong++ < 3)
                    ADD_FAILURE() << p.item << " at (" << i << "," << j << ") channel " << c;
            }
        }
    EXPECT_EQ(wrong, 0) << p.item;
    freeimage(&record);
}

TEST(FileThumbnail, DrawsTheFirstImageFittedOrTheFirstFourInAGrid) {
    const Case cases[] = {
        // 300 / 2 fits 256: every second pixel, centred.
        {"a large image reduced",
         {paletteitem(), indexed("big", 300, 200)},
         256,
         {{"big", -2, 53, 78}}},
        {"a tall image reduced by 3",
         {paletteitem(), indexed("tall", 90, 520)},
         256,
         {{"tall", -3, 113, 41}}},
        // 256 / 20 = 12 times.
        {"a small image enlarged",
         {paletteitem(), indexed("tiny", 20, 10)},
         256,
         {{"tiny", 12, 8, 68}}},
        {"an image that fits as it is", {colour("soft", 50, 50)}, 64, {{"soft", 1, 7, 7}}},
        {"a 32-bit image's alpha kept", {colour("soft", 40, 30)}, 256, {{"soft", 6, 8, 38}}},
        // Names in list order: a, b, c, d; e is the fifth and not drawn. Cells of 128.
        {"five images: the first four in a grid",
         {paletteitem(), indexed("e", 16, 16), indexed("c", 300, 100), indexed("a", 64, 32),
          colour("d", 128, 128), indexed("b", 129, 10)},
         256,
         {{"a", 2, 0, 32}, {"b", -2, 128 + 32, 61}, {"c", -3, 14, 128 + 47}, {"d", 1, 128, 128}}},
        {"two images: two cells",
         {paletteitem(), indexed("x", 10, 10), indexed("y", 10, 20)},
         64,
         {{"x", 3, 1, 1}, {"y", 1, 32 + 11, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.file("art.shp", fixture::shp("GIMX", c.items));
        EntryList* folder = makelist(dir.path.c_str(), nullptr);
        ASSERT_NE(folder, nullptr);
        Entry* file = listentry(folder, 1);
        FilePicture picture = {};
        ASSERT_EQ(drawfilethumbnail(file, c.side, &picture), 1);
        EXPECT_EQ(picture.side, c.side);
        EXPECT_EQ(picture.images, (int32_t)std::min<size_t>(c.drawn.size(), 4));
        std::vector<bool> covered((size_t)c.side * c.side);
        ASSERT_TRUE(openlist(file));
        EntryList* inner = makelist("", file);
        ASSERT_NE(inner, nullptr);
        for (const Placement& p : c.drawn)
            expectview(picture, fixture::findentry(inner, p.item), p, covered);
        int32_t stray = 0;
        for (size_t i = 0; i < covered.size(); ++i)
            if (!covered[i] && picture.alpha[i] != 0) ++stray;
        EXPECT_EQ(stray, 0) << "pixels outside the images are not transparent";
        freelist(inner);
        closeentry(file);
        freefilepicture(&picture);
        freelist(folder);
    }
}

TEST(FileThumbnail, FindsImagesInsideNestedContainersAndStreams) {
    TempDir dir;
    const Bytes shp = fixture::shp("GIMX", {paletteitem(), indexed("deep", 32, 32)});
    dir.file("game.big",
             fixture::bigf({{"notes.txt", Bytes{'h', 'i'}},
                            {"inner.big", fixture::bigf({{"art.10fb", fixture::pack10fb(shp)}})}}));
    EntryList* folder = makelist(dir.path.c_str(), nullptr);
    ASSERT_NE(folder, nullptr);
    FilePicture picture = {};
    ASSERT_EQ(drawfilethumbnail(listentry(folder, 1), 64, &picture), 1);
    EXPECT_EQ(picture.images, 1);
    // Enlarged twice, it fills the picture; its first pixel is the transparent index.
    EXPECT_EQ(picture.alpha[0], 0);
    EXPECT_EQ(picture.alpha[2], 255);
    EXPECT_EQ(picture.alpha[63 * 64 + 63], 255);
    freefilepicture(&picture);
    freelist(folder);
}

// Streams that hold no container are unpacked to be looked into, and that work is charged: past
// the budget (64 times the file plus 64 MB) the search ends before the image after them.
TEST(FileThumbnail, UnpackingStreamsWithoutContainersSpendsTheBudget) {
    const Bytes zeros = fixture::pack10fb(Bytes(4 << 20, 0));
    const Bytes art = fixture::shp("GIMX", {paletteitem(), indexed("last", 8, 8)});
    for (const int32_t streams : {4, 60}) {
        SCOPED_TRACE(streams);
        std::vector<Item> items;
        for (int32_t i = 0; i < streams; ++i)
            items.push_back({"s" + std::to_string(1000 + i) + ".10fb", zeros});
        items.push_back({"z.shp", art});
        TempDir dir;
        const Bytes archive = fixture::bigf(items);
        const int64_t budget = 64 * (int64_t)archive.size() + (64 << 20);
        const bool within = (int64_t)streams * (4 << 20) < budget;
        ASSERT_EQ(within, streams == 4) << "the case no longer tests what it says";
        dir.file("many.big", archive);
        EntryList* folder = makelist(dir.path.c_str(), nullptr);
        ASSERT_NE(folder, nullptr);
        FilePicture picture = {};
        EXPECT_EQ(drawfilethumbnail(listentry(folder, 1), 32, &picture), within ? 1 : 0);
        freefilepicture(&picture);
        freelist(folder);
    }
}

TEST(FileThumbnail, FilesWithoutImagesGiveNoPicture) {
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"palette.shp", fixture::shp("GIMX", {paletteitem()})},
        {"text.big", fixture::bigf({{"readme.txt", Bytes{'h', 'i'}}})},
        {"names.orip", fixture::orip("NAMES.ORI", {"car", "track"})},
        {"cut.shp", Bytes{'S', 'H', 'P', 'X', 0xFF, 0xFF}},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        TempDir dir;
        dir.file(name, bytes);
        EntryList* folder = makelist(dir.path.c_str(), nullptr);
        ASSERT_NE(folder, nullptr);
        FilePicture picture = {};
        EXPECT_EQ(drawfilethumbnail(listentry(folder, 1), 128, &picture), 0);
        EXPECT_EQ(picture.rgb, nullptr);
        EXPECT_EQ(picture.images, 0);
        freelist(folder);
    }
}

TEST(FileThumbnail, FitZoomTakesTheLargestEnlargementOrTheSmallestReduction) {
    struct Zoom {
        int32_t width, height, side, zoom;
    };
    const Zoom zooms[] = {{256, 256, 256, 1}, {257, 10, 256, -2}, {512, 512, 256, -2},
                          {513, 1, 256, -2},  {514, 1, 256, -3},  {1, 1, 256, 256},
                          {1, 1, 2048, 2048}, {100, 30, 256, 2},  {3000, 2, 1, -1501},
                          {0, 5, 256, 0},     {5, 5, 0, 0}};
    for (const Zoom& z : zooms)
        EXPECT_EQ(fitzoom(z.width, z.height, z.side), z.zoom)
            << z.width << "x" << z.height << " in " << z.side;
}

} // namespace
