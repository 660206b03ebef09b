// Tests of the byte writers that the parser tests do not already cover: run-length coding read
// back by the image decoder, and numbers too large for their fields.
#include "formats/makers.h"

#include <gtest/gtest.h>

#include "formats/image.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;

constexpr uint8_t runlengthitem = 3; // an SHP image item of a .qpp/.ppv-named container

// The indices the image decoder reads back from makerunlength(indices), as one row.
Bytes decodedrow(const Bytes& indices) {
    const Bytes record = makeshprecord(0x7B, (uint16_t)indices.size(), 1, makerunlength(indices));
    fixture::MemoryList list({{"img", record, runlengthitem}});
    if (!decodeimage(list.item("img"))) return {};
    return Bytes(decoded.pixels, decoded.pixels + decoded.imgwidth);
}

TEST(MakeRunLength, DecodesBackToTheSameIndices) {
    Bytes mixed;
    for (int i = 0; i < 700; ++i)
        mixed.push_back((uint8_t)(i % 97 < 40 ? 7 : i * 13));
    Bytes pairs; // runs of two stay copies, never cut a copy into wrong runs
    for (int i = 0; i < 300; ++i)
        pairs.push_back((uint8_t)(i / 2));
    const struct {
        const char* what;
        Bytes indices;
    } cases[] = {
        {"one index", {42}},
        {"a run longer than one control holds", Bytes(1000, 3)},
        {"copies longer than one control holds",
         [] {
             Bytes b;
             for (int i = 0; i < 400; ++i)
                 b.push_back((uint8_t)i);
             return b;
         }()},
        {"runs and copies mixed", mixed},
        {"pairs", pairs},
        {"a run of exactly three after a copy", {1, 2, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodedrow(c.indices), c.indices);
    }
}

TEST(MakeRunLength, LongRunsTakeTwoBytesPerControl) {
    // 1000 equal indices: seven full runs of 127 and one of 111.
    EXPECT_EQ(makerunlength(Bytes(1000, 3)).size(), 16u);
    EXPECT_TRUE(makerunlength({}).empty());
}

TEST(Makers, NumbersThatDoNotFitTheirFieldsGiveNoBytes) {
    const Bytes big(0x1000000, 0); // one byte more than 24 bits can count
    EXPECT_TRUE(makec0fb({{"big", big}}).empty());
    EXPECT_FALSE(makec0fb({{"fits", Bytes(0xFFFF00, 0)}}).empty());
    EXPECT_TRUE(makeshprecord(0x7B, 1, 1, {0}, 0x1000000).empty());
    EXPECT_TRUE(makeimagewithattached(0x7B, 1, 1, big, {0x22}).empty());
    EXPECT_TRUE(makeqpp(std::vector<NamedBytes>(0x8000, {"pic", {}})).empty());
    EXPECT_TRUE(makec0fb(std::vector<NamedBytes>(0x10000, {"", {}})).empty());
}

} // namespace
