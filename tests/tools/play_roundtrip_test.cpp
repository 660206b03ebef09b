// The viewer shows what pixtool replace put back: a scripted session on a replaced image item,
// checked against the view's own composition of the record's pixels.
#include <gtest/gtest.h>

#include <string>

#include "app/compose.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/tags.h"
#include "formats/tree.h"
#include "tests/support/builders.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/support/builders_tree.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

// The picture the view composes of the item at path in file, over backdrop: red, green and
// blue of each of its pixels, row by row; empty when it is not decoded.
Bytes composed(const Bytes& file, const std::vector<std::string>& path, const Backdrop& backdrop,
               int32_t* width, int32_t* height) {
    TreeItem root;
    root.name = "out.big";
    root.stored = ownpiece(file);
    TreeBudget budget;
    std::string error;
    EXPECT_TRUE(expandtree(root, true, budget, &error)) << error;
    TreeItem* level = &root;
    for (size_t i = 0; i + 1 < path.size() && level; ++i) {
        TreeItem* next = nullptr;
        for (TreeItem& c : level->inner->items)
            if (c.name == path[i]) next = &c;
        level = next;
    }
    if (!level || !level->inner) return {};
    MemoryFile file_;
    openlevelfile(&file_, *level);
    EntryList* list = opencontainer(&file_.top);
    Bytes out;
    for (int32_t i = 1; list && listentry(list, i)->name[0]; ++i) {
        Entry* entry = listentry(list, i);
        if (path.back() != entry->name || !decodeimage(entry)) continue;
        *width = decoded.imgwidth;
        *height = decoded.imgheight;
        out.resize((size_t)*width * *height * 3);
        Composer composer;
        startcompose(&composer, decoded, backdrop);
        composeregion(composer, {1, 0, 0, *width, *height}, out.data(), (size_t)*width * 3,
                      orderrgb);
        clearimage();
    }
    freelist(list);
    closememoryfile(&file_);
    return out;
}

TEST(PlayRoundTrip, TheViewShowsAReplacedImageAsItComposesItsPixels) {
    TempDir dir, work;
    const std::string original = work.file("mod.big", fixture::moddedtree());
    // Index 0 first: the RGB8 palette makes it the transparent index, which a grey background
    // shows through; index 8 repeats the colour of index 3.
    const Bytes indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 8, 3, 2, 2, 1, 0,
                           7, 7, 6, 6, 5, 5, 4, 4, 0, 0, 0, 0, 1, 2, 3, 8};
    const std::string png =
        work.file("new.png", fixture::pngfile(8, 4, 3, indices, fixture::moddedpalette()));
    const std::string out = dir.path + "/out.big";
    auto r =
        toolfixture::pixtool("replace " + original + " car.shp img1 --with " + png + " -o " + out);
    ASSERT_EQ(r.status, 0) << r.err;

    // Into out.big, into car.shp (its list: !pal, img1, img2, img3), onto img1; then the
    // background steps from black to grey.
    r = toolfixture::play(dir, "char enter\nchar enter\nkey down\nchar t\nshot view.png\n", ".");
    ASSERT_EQ(r.status, 0) << r.err;
    const fixture::PngFile shot = fixture::readpng(dir.path + "/view.png");
    ASSERT_TRUE(shot.ok);

    const Backdrop grey = {1, {170, 170, 170}};
    int32_t width = 0, height = 0;
    const Bytes expected =
        composed(fixture::readfile(out), {"car.shp", "img1"}, grey, &width, &height);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 4);
    // The transparent index shows the background as the view blends it at alpha 0 (the shift
    // by 8 rounds 170 down to 169), the others their palette colours.
    const int32_t behind = (170 * 255) >> 8;
    EXPECT_EQ(fixture::rgb(expected[0], expected[1], expected[2]),
              fixture::rgb(behind, behind, behind));
    const Bytes palette = fixture::moddedpalette();
    EXPECT_EQ(fixture::rgb(expected[3], expected[4], expected[5]),
              fixture::rgb(palette[3], palette[4], palette[5]));
    // The view centres the image at (426, 240) at zoom 1.
    const int32_t left = 426 - width / 2, top = 240 - height / 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &expected[3 * (size_t)(y * width + x)];
            EXPECT_EQ(fixture::shotpixel(shot, left + x, top + y), fixture::rgb(p[0], p[1], p[2]))
                << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(fixture::shotpixel(shot, left - 1, top), fixture::rgb(170, 170, 170));
}

} // namespace
