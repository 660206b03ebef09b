// Tests of the 46 FB encoder: round trips through the decoder over data of every shape and
// size, the choice of escape and pair codes when few or no byte values are free, nesting,
// the stream's form, the size limit, and sanity bounds on what it gains.
#include "codecs/encode46fb.h"

#include <gtest/gtest.h>

#include <functional>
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
    if (s.size() >= 7) EXPECT_TRUE(form(s).endsright);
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
    struct Shape {
        const char* name;
        std::function<Bytes()> make;
    };
    const Shape shapes[] = {
        {"empty", [] { return Bytes(); }},
        {"one byte", [] { return Bytes{0x41}; }},
        {"a long run, nested pairs of pairs", [] { return Bytes(100000, 'z'); }},
        {"every byte value, so pair codes must be freed", [] { return allbut(256, 200000, 1); }},
        {"every value but 0: the escape is 0", [] { return allbut(0, 200000, 2); }},
        {"every value but one", [] { return allbut(0x9C, 200000, 3); }},
        {"text", [] { return datasets::textlike(1 << 20); }},
        {"pictures", [] { return datasets::imagelike(1 << 20); }},
        {"incompressible", [] { return datasets::incompressible(300000); }},
        {"structured, 3 MB",
         [] {
             std::mt19937 rng(7);
             return fixture::structuredbytes(rng, 3 << 20);
         }},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        roundtrip(s.make());
    }
}

TEST(Encode46fb, RoundTripsRandomData) {
    std::mt19937 rng(46);
    for (int round = 0; round < 200; ++round) {
        const size_t size =
            std::uniform_int_distribution<size_t>(0, round % 10 ? 3000 : 200000)(rng);
        const int alphabet = std::uniform_int_distribution<int>(1, 256)(rng);
        SCOPED_TRACE(round);
        roundtrip(round % 2 ? fixture::randombytes(rng, size, alphabet)
                            : fixture::structuredbytes(rng, size));
    }
}

TEST(Encode46fb, ChoosesEscapeAndCodes) {
    // With a free value the escape is one: the data needs no escapes but the end.
    const Bytes text = datasets::textlike(200000);
    const Bytes packed = roundtrip(text);
    const Form f = form(packed);
    EXPECT_EQ(std::count(text.begin(), text.end(), f.escape), 0);
    EXPECT_GT(f.pairs, 100u);
    EXPECT_TRUE(f.nested);
    // With none free, pairs that gain more than their escapes cost still get codes.
    const Bytes crowded = allbut(256, 200000, 4);
    const Form g = form(roundtrip(crowded));
    EXPECT_GT(g.pairs, 0u);
    EXPECT_NE(g.escape, 0); // the escape and 0 would read as the end mark
    // No pair repeats often enough in noise to pay for its definition and escapes.
    EXPECT_EQ(form(roundtrip(datasets::incompressible(100000))).pairs, 0u);
}

TEST(Encode46fb, SizeLimit) {
    const Bytes over(16777216, 0);
    EXPECT_TRUE(encode46fb(over.data(), over.size()).empty());
    const Bytes largest(16777215, 0x20);
    EXPECT_LT(roundtrip(largest).size(), 1000u);
}

TEST(Encode46fb, GainsWhereTheDataAllows) {
    const Bytes text = datasets::textlike(1 << 20);
    EXPECT_LT(roundtrip(text).size(), text.size() * 35 / 100);
    const Bytes noise = datasets::incompressible(1 << 20);
    EXPECT_LT(roundtrip(noise).size(), noise.size() + noise.size() / 100);
}

} // namespace
