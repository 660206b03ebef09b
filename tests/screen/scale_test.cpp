#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/scale.h"

namespace {

// Surface rows of 3- and 4-byte pixels whose every byte differs, the top byte of a 4-byte pixel
// included, turned into words 0x00RRGGBB: checked pixel by pixel against the masks, at every
// length up to past the vector widths, in blocks of exactly their size for the sanitizers.
TEST(SurfaceToWords, EachPixelTakesItsChannelsFromTheMasks) {
    struct Case {
        int32_t bytes;
        uint32_t masks[3]; // red, green, blue
        int32_t rs, gs, bs;
    };
    const Case cases[] = {
        {4, {0xFF0000, 0xFF00, 0xFF}, 16, 8, 0},
        {4, {0xFF, 0xFF00, 0xFF0000}, 0, 8, 16},
        {4, {0xFF000000, 0xFF0000, 0xFF00}, 24, 16, 8},
        {3, {0xFF0000, 0xFF00, 0xFF}, 16, 8, 0},
    };
    for (const Case& c : cases) {
        for (int32_t count = 0; count <= 37; ++count) {
            std::vector<uint8_t> source((size_t)count * (size_t)c.bytes);
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = (uint8_t)(i * 53 + 7);
            std::vector<uint32_t> target((size_t)count, 0xAAAAAAAA);
            surfacetowords(source.data(), c.bytes, c.masks, target.data(), count);
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* p = source.data() + (size_t)i * (size_t)c.bytes;
                uint32_t v = p[0] | p[1] << 8 | (uint32_t)p[2] << 16;
                if (c.bytes == 4) v |= (uint32_t)p[3] << 24;
                const uint32_t want =
                    ((v >> c.rs) & 0xFF) << 16 | ((v >> c.gs) & 0xFF) << 8 | ((v >> c.bs) & 0xFF);
                ASSERT_EQ(target[(size_t)i], want)
                    << "pixel " << i << " of " << count << ", " << c.bytes << " bytes";
            }
        }
    }
}

} // namespace
