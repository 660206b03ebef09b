/*
 * Checks that picture regions are composed over a backdrop into 3-byte pixels, for sampled,
 * unscaled and magnified zooms and both byte orders. Most tests build a record, decode it into an
 * Own, start a Composer on that image and ask for a region, then compare the bytes with a whole
 * picture composed earlier or with the blend formula. A Composer has to be started before a region
 * is asked of it, and the decoded image has to outlive that use. The shuffle test skips images and
 * compares row loops directly.
 */
#include "app/compose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::MemoryList;

// An image of its own, decoded without touching the program's decoded image.
struct Own {
    // Declared before the image, so the record exists when the constructor body decodes from it.
    MemoryList items;
    DecodedImage image = {};
    explicit Own(const Bytes& record) : items({{"pic", record}}) {
        decodeimageinto(items.item("pic"), &image);
    }
    // The image is freed here, so an Own must not be copied: two of them would free the same
    // image.
    ~Own() { freeimage(&image); }
};

// 7 shares no factor with 256, so any 256 bytes in a row are all different and a pixel read from
// the wrong place rarely matches by chance.
Bytes pattern(int32_t width, int32_t height, int32_t channels) {
    Bytes b;
    for (int32_t i = 0; i < width * height * channels; ++i)
        b.push_back((uint8_t)(i * 7 % 256));
    return b;
}

// RGB6 palette of ramps, with index 0 first in the picture so that it is transparent.
Bytes indexed(int32_t width, int32_t height) {
    Bytes entries;
    // Each channel is the same ramp shifted by 20, kept below 64: index 0 gives 0, 20, 40 and
    // index 50 gives 50, 6, 26.
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t c = 0; c < 3; ++c)
            entries.push_back((uint8_t)((i + 20 * c) % 64));
    Bytes pixels = pattern(width, height, 1);
    pixels[0] = 0;
    return fixture::imagewithattached(0x7B, (uint16_t)width, (uint16_t)height, pixels,
                                      fixture::paletterecord(0x22, 256, entries));
}

// Rows are packed without padding, so pixel (x, y) of the result starts at (y * width + x) * 3. A
// refused region is reported, but the buffer still comes back, filled with 0xEE.
std::vector<uint8_t> composed(const DecodedImage& image, const Backdrop& backdrop,
                              const ComposeRegion& region, int16_t order) {
    Composer composer;
    startcompose(&composer, image, backdrop);
    std::vector<uint8_t> out((size_t)region.width * region.height * 3, 0xEE);
    EXPECT_EQ(composeregion(composer, region, out.data(), (size_t)region.width * 3, order), 1);
    return out;
}

TEST(Compose, SampledRegionsKeepEveryKthPixelOfTheWholePicture) {
    struct Case {
        std::string what;
        Bytes record;
    };
    const Case cases[] = {
        {"8-bit with a transparent index", indexed(37, 23)},
        {"32-bit with alpha", fixture::shprecord(0x7D, 37, 23, pattern(37, 23, 4))},
    };
    const Backdrop backdrops[] = {{0, {0, 0, 0}}, {1, {170, 170, 170}}, {4, {0, 0, 255}}};
    for (const Case& c : cases)
        for (const Backdrop& backdrop : backdrops) {
            Own own(c.record);
            // The constructor reports nothing, so a record that did not decode is caught here.
            ASSERT_NE(own.image.pixels, nullptr) << c.what;
            std::vector<uint8_t> whole = composed(own.image, backdrop, {1, 0, 0, 37, 23}, orderrgb);
            for (int32_t k : {2, 3, 5}) {
                // A region inside the sampled picture, away from its corner.
                ComposeRegion region = {-k, 1, 2, 37 / k - 1, 23 / k - 2};
                std::vector<uint8_t> part = composed(own.image, backdrop, region, orderrgb);
                for (int32_t j = 0; j < region.height; ++j)
                    for (int32_t i = 0; i < region.width; ++i)
                        for (int32_t ch = 0; ch < 3; ++ch) {
                            // Undoes the sampling: for k 2 the region's first pixel is column 2 of
                            // row 4, so its bytes start at (4 * 37 + 2) * 3 = 450.
                            size_t source = ((size_t)k * (j + 2) * 37 + (size_t)k * (i + 1)) * 3;
                            ASSERT_EQ(part[((size_t)j * region.width + i) * 3 + ch],
                                      whole[source + ch])
                                << c.what << " k " << k << " at " << i << "," << j;
                        }
            }
            // Magnified: each pixel a square; the framebuffer order reverses the bytes.
            std::vector<uint8_t> big = composed(own.image, backdrop, {3, 0, 0, 111, 69}, orderbgr);
            // Both sides of the first square's edge and the far edge: x 2 still shows source
            // column 0, x 3 shows column 1, and x 110 shows column 36, the last.
            for (int32_t y : {0, 2, 3, 68})
                for (int32_t x : {0, 2, 3, 110})
                    for (int32_t ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(big[((size_t)y * 111 + x) * 3 + ch],
                                  whole[((size_t)(y / 3) * 37 + x / 3) * 3 + 2 - ch])
                            << c.what << " zoom 3 at " << x << "," << y;
        }
}

TEST(Compose, WideRowsAtZoomOneBlendEveryPixelByItsAlpha) {
    // 67 pixels: the vector loops' whole steps and a tail; every alpha from 0 to 255 occurs.
    const int32_t width = 67, height = 4;
    Bytes rgba;
    for (int32_t i = 0; i < width * height; ++i)
        for (int32_t c = 0; c < 4; ++c)
            rgba.push_back((uint8_t)(c == 3 ? i * 5 % 256 : i * 3 + c * 80));
    rgba[3] = 0;
    // Pixel 1 is the first one composed, since the region leaves out column 0. Its own alpha of 5
    // comes back at pixel 257.
    rgba[7] = 255;
    Own own(fixture::shprecord(0x7D, width, height, rgba));
    ASSERT_NE(own.image.alpha, nullptr);
    const Backdrop backdrop = {4, {30, 140, 255}};
    for (int16_t order : {orderrgb, orderbgr}) {
        // From column 1 on: a row that starts inside the picture.
        const std::vector<uint8_t> out =
            composed(own.image, backdrop, {1, 1, 0, width - 1, height}, order);
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < width - 1; ++i)
                for (int32_t c = 0; c < 3; ++c) {
                    const size_t p = (size_t)j * width + i + 1;
                    const uint32_t a = rgba[4 * p + 3];
                    // The picture and the backdrop are both in RGB order, so only the output
                    // position is mirrored.
                    const int32_t channel = order == orderbgr ? 2 - c : c;
                    // The shift divides by 256, not 255, and drops the fraction, so an opaque
                    // nonzero value comes out one lower: pixel 1 has red 3 and alpha 255, which
                    // gives 765 >> 8 = 2.
                    const uint32_t expect =
                        (rgba[4 * p + channel] * a + backdrop.rgb[channel] * (255 - a)) >> 8;
                    ASSERT_EQ(out[((size_t)j * (width - 1) + i) * 3 + c], expect)
                        << "order " << order << " at " << i << "," << j << " channel " << c;
                }
    }
}

TEST(Compose, EveryShufflePathWritesTheRowsOfThePlainLoop) {
    // Lengths around the 16- and 32-byte steps of the vector loops, and a long row; the input
    // starts one byte past an aligned place so that no path relies on alignment.
    std::vector<uint8_t> rgb(3 * 1100 + 1), alpha(1100 + 1);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (uint8_t)(i * 37 + i / 7);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = (uint8_t)(i * 11 % 256);
    // The rows start at element 1, so these are the alphas of the first two pixels.
    alpha[1] = 0;
    alpha[2] = 255;
    const uint8_t background[3] = {30, 140, 255};
    // Both lengths leave a remainder after steps of 16 or 32: 1033 is 32 * 32 + 9. The longest,
    // 1099, still fits the inputs after the skipped first element.
    std::vector<size_t> counts = {1033, 1099};
    for (size_t n = 0; n <= 70; ++n)
        counts.push_back(n);
    // Stops at the widest path reported, so wider ones are not called.
    for (int path = 1; path <= (int)widestshuffle(); ++path)
        for (int16_t order : {orderrgb, orderbgr})
            for (size_t n : counts) {
                SCOPED_TRACE("path " + std::to_string(path) + " order " +
                             std::to_string(order) + " pixels " + std::to_string(n));
                // A byte past the row shows a loop that writes too far.
                std::vector<uint8_t> plain(3 * n + 1, 0xA5), fast(3 * n + 1, 0xA5);
                blendrowon(ShufflePath::plain, &rgb[1], &alpha[1], background, plain.data(), n,
                           order);
                blendrowon((ShufflePath)path, &rgb[1], &alpha[1], background, fast.data(), n,
                           order);
                ASSERT_EQ(fast, plain) << "blend";
                // Refilled so that the copy is not compared against bytes left by the blend.
                std::fill(plain.begin(), plain.end(), 0xA5);
                std::fill(fast.begin(), fast.end(), 0xA5);
                copyrowon(ShufflePath::plain, &rgb[1], plain.data(), n, order);
                copyrowon((ShufflePath)path, &rgb[1], fast.data(), n, order);
                ASSERT_EQ(fast, plain) << "copy";
                // Equal buffers would also result if both loops wrote the same stray byte, so the
                // guard byte is checked by itself.
                ASSERT_EQ(fast.back(), 0xA5);
            }
}

TEST(Compose, TransparentIndexShowsTheBackgroundWithoutChangingThePalette) {
    Own own(indexed(4, 1));
    // An opaque palette entry must not hide the backdrop. The pixel is blended as alpha 0, giving
    // (170 * 255) >> 8 = 169, and the entry must still hold 255 afterwards.
    own.image.palette[0].alpha = 255;
    std::vector<uint8_t> out = composed(own.image, {1, {170, 170, 170}}, {1, 0, 0, 1, 1}, orderrgb);
    EXPECT_EQ(out, (std::vector<uint8_t>{169, 169, 169}));
    EXPECT_EQ(own.image.palette[0].alpha, 255);
    EXPECT_EQ(transparentindex(own.image), 0);
}

TEST(Compose, RefusesRegionsPastTheScaledPicture) {
    Own own(fixture::shprecord(0x7B, 10, 10, pattern(10, 10, 1)));
    Composer composer;
    startcompose(&composer, own.image, {0, {0, 0, 0}});
    uint8_t out[64 * 3] = {0};
    // At zoom -3 the 10 by 10 picture is 3 by 3, so width 4 and top 3 are both too far. The others
    // are 9 + 2 past column 10, a negative left, an empty width, and a zoom of -1.
    const ComposeRegion bad[] = {{-3, 0, 0, 4, 1}, {-3, 0, 3, 1, 1}, {1, 9, 0, 2, 1},
                                 {1, -1, 0, 1, 1}, {1, 0, 0, 0, 1},  {-1, 0, 0, 1, 1}};
    for (const ComposeRegion& r : bad)
        EXPECT_EQ(composeregion(composer, r, out, sizeof out, orderrgb), 0)
            << r.zoom << " " << r.left << " " << r.top << " " << r.width << "x" << r.height;
    // A refusal must leave the buffer untouched, so this runs before the accepted region below
    // writes to it.
    for (uint8_t b : out)
        ASSERT_EQ(b, 0);
    // The last sampled pixel, column 2 of row 2, is still accepted, which fixes the limit exactly.
    EXPECT_EQ(composeregion(composer, {-3, 2, 2, 1, 1}, out, sizeof out, orderrgb), 1);
}

} // namespace
