// Tests of the 30 FB encoder: round trips through the decoder over data of every shape and
// size (runs at the number code's limits, every byte value, frequencies that need the code
// lengths limited), the size limit, and sanity bounds on what it gains.
#include "codecs/encode30fb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bench/datasets.h"
#include "codecs/decode30fb.h"
#include "tests/support/builders_codecs.h"

namespace {

using fixture::Bytes;

Bytes roundtrip(const Bytes& data) {
    return fixture::roundtrip(encode30fb, decode30fb, 0x30, data);
}

Bytes run(size_t count, uint8_t value, uint8_t before = 'x') {
    Bytes b = {before};
    b.insert(b.end(), count, value);
    return b;
}

// Byte value i occurs about fib(i) times: plain Huffman codes would reach 24 bits.
Bytes fibonacci() {
    Bytes b;
    size_t f0 = 1, f1 = 1;
    for (int v = 0; v < 25; ++v) {
        b.insert(b.end(), f0, (uint8_t)(v * 9 + 1));
        size_t next = f0 + f1;
        f0 = f1;
        f1 = next;
    }
    std::shuffle(b.begin(), b.end(), std::mt19937(25));
    return b;
}

Bytes everyvalue(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b = fixture::randombytes(rng, size);
    for (int v = 0; v < 256; ++v)
        b[(size_t)v * (size / 256)] = (uint8_t)v;
    return b;
}

TEST(Encode30fb, RoundTripsDataOfEveryShape) {
    const fixture::Shape shapes[] = {
        {"two equal bytes",
         [] {
             return Bytes{0, 0};
         }},
        {"each byte value once", [] { return everyvalue(256, 1); }},
        {"every byte value, so the escape's own value occurs",
         [] { return everyvalue(100000, 2); }},
        {"runs of every short length",
         [] {
             Bytes b;
             for (int k = 1; k < 70; ++k)
                 b.insert(b.end(), (size_t)k, (uint8_t)(k % 3));
             return b;
         }},
        {"a run of 60,000", [] { return run(60000, 'a'); }},
        {"a run of 262,139, the largest number below the gap", [] { return run(262139, 'a'); }},
        {"a run of 262,140, the first number in the gap", [] { return run(262140, 'a'); }},
        {"a run of 524,283, the last number in the gap", [] { return run(524283, 'a'); }},
        {"a run of 600,000", [] { return run(600000, 'a'); }},
        {"a run of the escape's own value",
         [] {
             Bytes b = everyvalue(50000, 3);
             Bytes r(3000, b[0]);
             b.insert(b.begin(), r.begin(), r.end());
             return b;
         }},
        {"frequencies that need the lengths limited to 16 bits", fibonacci},
    };
    fixture::roundtripshapes(roundtrip, shapes);
}

TEST(Encode30fb, RoundTripsAssetsAndRandomData) {
    fixture::roundtripcommon(encode30fb, decode30fb, 0x30, 30);
}

TEST(Encode30fb, SizeLimit) {
    fixture::expectsizelimit(encode30fb, decode30fb, 0x30, 100);
}

TEST(Encode30fb, GainsWhereTheDataAllows) {
    const Bytes text = datasets::textlike(1 << 20);
    EXPECT_LT(roundtrip(text).size(), text.size() * 6 / 10);
    // A run is one escape and one number, however long.
    EXPECT_LT(roundtrip(run(1 << 20, 0x55)).size(), 32u);
    // Incompressible bytes cost their 8-bit codes and little more.
    const Bytes noise = datasets::incompressible(1 << 20);
    EXPECT_LT(roundtrip(noise).size(), noise.size() + noise.size() / 50);
}

} // namespace
