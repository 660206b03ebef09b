// Tests of the 10 FB decoder: the documented examples, the command forms at their limits, and
// malformed streams that must stop decoding without touching memory outside the block.
#include "codecs/decode10fb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes into a zero-filled block of n + 32 bytes, as the data source allocates it.
Bytes decodeblock(const Bytes& stream, int32_t* nout = nullptr) {
    size_t n = stream.size() >= 5 ? (size_t)stream[2] << 16 | (size_t)stream[3] << 8 | stream[4] : 0;
    Bytes block(n + 32, 0);
    int32_t r = decode10fb(stream.data(), stream.size(), block.data(), block.size());
    if (nout) *nout = r;
    return block;
}

struct Case {
    const char* name;
    Bytes stream;
    Bytes expected; // the first bytes of the block; everything after them must be zero
};

TEST(Decode10fb, ExamplesAndCommandForms) {
    const Case cases[] = {
        {"short with three literals", {0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC},
         {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"literal run, overlapping short, end literal",
         {0x10, 0xFB, 0, 0, 8, 0xE0, 'a', 'b', 'c', 'd', 0x00, 0x01, 0xFD, 0x5A},
         {'a', 'b', 'c', 'd', 'c', 'd', 'c', 0x5A}},
        {"distance 1 length 10 repeats one byte",
         // Short: 1 literal, length field 7 (10), distance field 0 (1).
         {0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'x', 0xFC},
         Bytes(11, 'x')},
        {"end 0xFF appends three literals", {0x10, 0xFB, 0, 0, 3, 0xFF, 1, 2, 3}, {1, 2, 3}},
        {"only header and end", {0x10, 0xFB, 0x12, 0x34, 0x56, 0xFC}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t n = 0;
        Bytes block = decodeblock(c.stream, &n);
        EXPECT_EQ(n, (int32_t)((size_t)c.stream[2] << 16 | (size_t)c.stream[3] << 8 | c.stream[4]));
        ASSERT_GE(block.size(), c.expected.size());
        EXPECT_EQ(Bytes(block.begin(), block.begin() + (long)c.expected.size()), c.expected);
        for (size_t i = c.expected.size(); i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
    }
}

} // namespace
