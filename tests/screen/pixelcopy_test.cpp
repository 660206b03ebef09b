#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pixelcopy.h"

namespace {

// Pixels that differ in every byte, so that a byte taken from the wrong pixel or channel shows.
std::vector<uint8_t> rowof(int32_t count) {
    std::vector<uint8_t> row((size_t)count * 3);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = (uint8_t)(i * 37 + 11);
    return row;
}

// The pixel of convertrow's rule, taken one pixel at a time.
uint32_t expected(const uint8_t* p, int32_t rs, int32_t gs, int32_t bs) {
    return (uint32_t)p[2] << rs | (uint32_t)p[1] << gs | (uint32_t)p[0] << bs;
}

// Rows of every length around the widths the fast rounds take (4 pixel pairs, one pixel
// after them), each in blocks of exactly their size, so that a read or write past a row's end
// is caught by the sanitizers, and the words checked against the rule pixel by pixel.
TEST(ConvertRow, EveryLengthGivesEachPixelsWordInBothLayouts) {
    struct Layout {
        int32_t rs, gs, bs;
    };
    const Layout layouts[] = {{16, 8, 0}, {0, 8, 16}};
    for (const Layout& l : layouts) {
        for (int32_t count = 0; count <= 41; ++count) {
            const std::vector<uint8_t> source = rowof(count);
            std::vector<uint8_t> target((size_t)count * 4, 0xAA);
            convertrow(source.data(), target.data(), count, 4, l.rs, l.gs, l.bs);
            for (int32_t i = 0; i < count; ++i) {
                const uint32_t want = expected(source.data() + i * 3, l.rs, l.gs, l.bs);
                const uint8_t* got = target.data() + i * 4;
                const uint32_t word = got[0] | got[1] << 8 | got[2] << 16 | (uint32_t)got[3] << 24;
                ASSERT_EQ(word, want) << "pixel " << i << " of " << count << ", red at " << l.rs;
            }
        }
    }
}

TEST(ConvertRow, ThreeByteTargetsKeepOrSwapTheChannels) {
    const std::vector<uint8_t> source = rowof(19);
    std::vector<uint8_t> same(source.size()), swapped(source.size());
    convertrow(source.data(), same.data(), 19, 3, 16, 8, 0);
    convertrow(source.data(), swapped.data(), 19, 3, 0, 8, 16);
    EXPECT_EQ(same, source);
    for (size_t i = 0; i < source.size(); i += 3) {
        EXPECT_EQ(swapped[i], source[i + 2]);
        EXPECT_EQ(swapped[i + 1], source[i + 1]);
        EXPECT_EQ(swapped[i + 2], source[i]);
    }
}

} // namespace
