// Tests of the 46 FB encoder: round trips through the decoder over data of every shape and
// size, the choice of escape and pair codes when few or no byte values are free, nesting,
// the stream's form, the size limit, and sanity bounds on what it gains.
#include "codecs/encode46fb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bench/datasets.h"
#include "codecs/decode46fb.h"
#include "tests/support/builders_codecs.h"

namespace {

using fixture::Bytes;

struct Form {
    uint8_t escape;
    size_t pairs;
    bool nested;    // some definition has a pair code as a half
    bool endsright; // the coded bytes end with the end mark, and only there
};

Form form(const Bytes& s) {
    Form f{s[5], s[6], false, false};
    bool iscode[256] = {};
    for (size_t i = 0; i < f.pairs; ++i)
        iscode[s[7 + 3 * i]] = true;
    for (size_t i = 0; i < f.pairs; ++i) {
        f.nested = f.nested || iscode[s[8 + 3 * i]] || iscode[s[9 + 3 * i]];
    }
    for (size_t in = 7 + 3 * f.pairs; in + 1 < s.size(); ++in) {
        if (s[in] != f.escape) continue;
        if (s[in + 1] == 0) {
            f.endsright = in + 2 == s.size();
            break;
        }
        ++in; // the escaped byte
    }
    return f;
}

Bytes roundtrip(const Bytes& data) {
    const Bytes s = fixture::roundtrip(encode46fb, decode46fb, 0x46, data);
    if (s.size() >= 7) {
        EXPECT_TRUE(form(s).endsright);
    }
    return s;
}

// Every value but `missing` (none when it is 256), shuffled, with "the " repeated through it.
Bytes allbut(int missing, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < size) {
        uint8_t v = (uint8_t)rng();
        if (v == missing) continue;
        b.push_back(v);
        if (rng() % 4 == 0) b.insert(b.end(), {'t', 'h', 'e', ' '});
    }
    for (int v = 0; v < 256; ++v) {
        if (v != missing && (uint8_t)v != 't') b[(size_t)v * 7] = (uint8_t)v;
    }
    return b;
}

TEST(Encode46fb, RoundTripsDataOfEveryShape) {
    const fixture::Shape shapes[] = {
        {"a long run, nested pairs of pairs", [] { return Bytes(100000, 'z'); }},
        {"every byte value, so pair codes must be freed", [] { return allbut(256, 200000, 1); }},
        {"every value but 0: the escape is 0", [] { return allbut(0, 200000, 2); }},
        {"every value but one", [] { return allbut(0x9C, 200000, 3); }},
    };
    fixture::roundtripshapes(roundtrip, shapes);
}

TEST(Encode46fb, RoundTripsAssetsAndRandomData) {
    fixture::roundtripcommon(encode46fb, decode46fb, 0x46, 46);
}

TEST(Encode46fb, SizeLimit) {
    fixture::expectsizelimit(encode46fb, decode46fb, 0x46, 1000);
}

// Rounds that touch few tokens adjust the pair counts in place of counting them afresh; the
// counts, and so every choice of pair and code, must come out the same either way.
TEST(Encode46fb, AdjustedPairCountsChooseAsCountingAfreshDoes) {
    std::mt19937 rng(46);
    Bytes walk(300000);
    for (size_t i = 1; i < walk.size(); ++i)
        walk[i] = (uint8_t)(walk[i - 1] + (rng() % 3 == 0 ? (int)(rng() % 5) - 2 : 0));
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"pictures", datasets::imagelike(300000)},
        {"text", datasets::textlike(300000)},
        {"a random walk of runs", walk},
        {"every byte value", allbut(256, 200000, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes s = roundtrip(c.data);
        EXPECT_EQ(s, encode46fbrecounting(c.data.data(), c.data.size()));
    }
}

TEST(Encode46fb, GainsWhereTheDataAllows) {
    const Bytes text = datasets::textlike(1 << 20);
    EXPECT_LT(roundtrip(text).size(), text.size() * 35 / 100);
    const Bytes noise = datasets::incompressible(1 << 20);
    EXPECT_LT(roundtrip(noise).size(), noise.size() + noise.size() / 100);
}

} // namespace
