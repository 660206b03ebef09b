// Tests of the 10 FB encoder: round trips through the decoder over data of every shape and
// size, the use of every command form where the data calls for it, the stream's form, the
// size limit and sanity bounds on what it gains.
#include "codecs/encode10fb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bench/datasets.h"
#include "codecs/decode10fb.h"
#include "tests/support/builders_codecs.h"

namespace {

using fixture::Bytes;

// How often each command form occurs in a stream, with the Long commands that reach beyond
// 65,536 bytes counted apart, and whether one End command closes the stream at its last byte.
struct Forms {
    size_t shorts = 0, mediums = 0, longs = 0, farlongs = 0, runs = 0;
    int endliterals = -1;
    bool endsright = false;
};

Forms parse(const Bytes& s) {
    Forms f;
    size_t in = 5;
    while (in < s.size()) {
        const uint8_t b0 = s[in];
        if (b0 < 0x80) {
            ++f.shorts, in += 2 + (b0 & 3);
        } else if (b0 < 0xC0) {
            if (in + 1 >= s.size()) break;
            ++f.mediums, in += 3 + (s[in + 1] >> 6);
        } else if (b0 < 0xE0) {
            if (in + 2 >= s.size()) break;
            const size_t distance =
                (size_t)(b0 >> 4 & 1) << 16 | (size_t)s[in + 1] << 8 | s[in + 2];
            ++f.longs, f.farlongs += distance >= 65536, in += 4 + (b0 & 3);
        } else if (b0 < 0xFC) {
            ++f.runs, in += 1 + ((b0 & 31) + 1) * 4;
        } else {
            f.endliterals = b0 & 3;
            f.endsright = in + 1 + (b0 & 3) == s.size();
            break;
        }
    }
    return f;
}

Bytes roundtrip(const Bytes& data) {
    const Bytes s = fixture::roundtrip(encode10fb, decode10fb, 0x10, data);
    if (s.size() >= 6) {
        EXPECT_TRUE(parse(s).endsright);
    }
    return s;
}

// Copies from earlier in the buffer at every reach the forms have (16 bytes to 128 KB), with
// runs and noise between them.
Bytes repeatsatallreaches(std::mt19937& rng, size_t size) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    Bytes b = fixture::randombytes(rng, std::min<size_t>(size, 64));
    while (b.size() < size) {
        const size_t kind = pick(0, 9);
        const size_t length = std::min(size - b.size(), kind < 7 ? pick(3, 80) : pick(80, 3000));
        if (kind == 0) {
            b.insert(b.end(), length, (uint8_t)pick(0, 255));
        } else if (kind == 1) {
            const Bytes noise = fixture::randombytes(rng, length);
            b.insert(b.end(), noise.begin(), noise.end());
        } else {
            const size_t reaches[] = {16, 1024, 16384, 131072};
            const size_t distance = pick(1, std::min(b.size(), reaches[pick(0, 3)]));
            for (size_t i = 0; i < length; ++i)
                b.push_back(b[b.size() - distance]);
        }
    }
    return b;
}

TEST(Encode10fb, RoundTripsDataOfEveryShape) {
    fixture::roundtripcommon(encode10fb, decode10fb, 0x10, 10);
    std::mt19937 rng(99);
    for (size_t size = 0; size < 300; ++size) {
        SCOPED_TRACE(size);
        roundtrip(fixture::randombytes(rng, size));
        roundtrip(fixture::randombytes(rng, size, 2));
        roundtrip(Bytes(size, 7));
    }
    const size_t sizes[] = {65536 + 17, 131072 + 5, 3u << 20};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        roundtrip(repeatsatallreaches(rng, size));
    }
}

TEST(Encode10fb, UsesEveryCommandForm) {
    std::mt19937 rng(17);
    Forms f = parse(roundtrip(repeatsatallreaches(rng, 1 << 20)));
    EXPECT_GT(f.shorts, 0u);
    EXPECT_GT(f.mediums, 0u);
    EXPECT_GT(f.longs, 0u);
    EXPECT_GT(f.runs, 0u);
    // A random block repeated 100,000 bytes later can only be reached by far Long commands,
    // each at most 1,028 bytes long.
    Bytes far = fixture::randombytes(rng, 100000);
    far.insert(far.end(), far.begin(), far.begin() + 50000);
    f = parse(roundtrip(far));
    EXPECT_GE(f.farlongs, 50000u / 1028);
    // The End command carries the 0-3 literals that the Literal runs leave over.
    for (int tail = 0; tail < 4; ++tail) {
        f = parse(roundtrip(fixture::randombytes(rng, 1000 + (size_t)tail)));
        EXPECT_EQ(f.endliterals, tail);
    }
}

// Repeats shorter than 8 bytes, or too near the end of the input for 8 bytes to follow them,
// are found through the tables of recent 3-byte and 4-byte prefixes rather than the chains.
TEST(Encode10fb, FindsShortRepeatsAndRepeatsAtTheInputEnd) {
    struct Case {
        size_t length, distance;
        bool attheend; // the repeat ends the input; otherwise 100 random bytes follow it
        size_t savesatleast; // bytes its back-reference saves over literals
    };
    const Case cases[] = {
        {3, 100, true, 1},    {4, 100, true, 2},    {7, 100, true, 5},   {8, 100, true, 6},
        {9, 100, true, 7},    {12, 3000, true, 9},  {4, 3000, false, 1}, {5, 3000, false, 2},
        {7, 3000, false, 4},  {6, 30000, false, 2}, {8, 30000, false, 4},
        {5, 100000, false, 1}, {40, 100000, false, 36},
    };
    std::mt19937 rng(23);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes " << c.distance << " back"
                                        << (c.attheend ? " at the end" : ""));
        // Random bytes, then zeros up to the distance: the zeros fill one table entry only, so
        // the places of the random bytes' prefixes are still in the tables at the repeat.
        Bytes head = fixture::randombytes(rng, 16);
        head.resize(c.distance, 0);
        const Bytes tail = fixture::randombytes(rng, c.attheend ? 0 : 100);
        // The same bytes with fresh random ones in place of the repeat, as the yardstick.
        Bytes data = head, control = head;
        data.insert(data.end(), head.begin(), head.begin() + (long)c.length);
        const Bytes fresh = fixture::randombytes(rng, c.length);
        control.insert(control.end(), fresh.begin(), fresh.end());
        for (Bytes* b : {&data, &control})
            b->insert(b->end(), tail.begin(), tail.end());
        const Bytes s = roundtrip(data), yardstick = roundtrip(control);
        EXPECT_GT(parse(s).shorts + parse(s).mediums + parse(s).longs,
                  parse(yardstick).shorts + parse(yardstick).mediums + parse(yardstick).longs);
        EXPECT_LE(s.size() + c.savesatleast, yardstick.size());
    }
}

// Picture noise: 256-wide rows of 8-pixel steps with two random bits on each pixel, whose
// repeats are short and save a byte or two each.
Bytes picturenoise(std::mt19937& rng, size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = (uint8_t)(i % 256 / 8 + (rng() & 3));
    return b;
}

size_t commands(const Forms& f) {
    return f.shorts + f.mediums + f.longs + f.runs + 1;
}

// Blocks of picture noise are parsed for the fewest commands: the parse hands over between
// the two ways of parsing with 0 to 7 literals pending, and cuts matches at its blocks' ends.
TEST(Encode10fb, ParsesPictureNoiseForFewCommands) {
    std::mt19937 rng(31);
    Bytes data;
    for (int piece = 0; data.size() < 300000; ++piece) {
        const Bytes noise = picturenoise(rng, 3000 + (size_t)piece * 1237 % 9000);
        data.insert(data.end(), noise.begin(), noise.end());
        // A long repeat, then a few random bytes that stay pending at the next change.
        const size_t from = data.size() - 2000;
        for (size_t i = 0; i < 1500 + (size_t)piece * 7; ++i)
            data.push_back(data[from + i]);
        const Bytes tail = fixture::randombytes(rng, (size_t)piece % 8);
        data.insert(data.end(), tail.begin(), tail.end());
    }
    roundtrip(data);
    // The lazy parse alone takes a command per 5.3 bytes of such noise.
    const Bytes noise = picturenoise(rng, 1 << 20);
    EXPECT_LE(commands(parse(roundtrip(noise))) * 6, noise.size());
}

// Rows of a small sprite in a few colours: spans of 1 to 8 pixels, each row the one above with a
// short span repainted, and now and then a new row; short repeats a row back and a few bytes
// back, as in real pixel art.
Bytes spriterows(std::mt19937& rng, size_t size) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const size_t width = 48;
    const uint8_t colours[] = {0x00, 0x13, 0x27, 0x8A, 0xC4, 0xF0};
    Bytes b, row(width);
    while (b.size() < size) {
        if (b.empty() || pick(0, 7) == 0) {
            for (size_t x = 0; x < width;) {
                const uint8_t c = colours[pick(0, 5)];
                for (size_t n = pick(1, 8); n > 0 && x < width; --n)
                    row[x++] = c;
            }
        } else {
            const uint8_t c = colours[pick(0, 5)];
            for (size_t x = pick(0, width - 1), n = pick(1, 4); n > 0 && x < width; --n)
                row[x++] = c;
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    b.resize(size);
    return b;
}

// Pictures whose repeats are short take the parse for few commands too, and where such a
// picture gives way to flat areas whose rows repeat, those are still found as whole rows.
TEST(Encode10fb, ParsesPicturesOfShortRepeatsForFewCommands) {
    std::mt19937 rng(41);
    // The lazy parse alone takes a command per 21.6 bytes of these rows, the parse for few
    // commands one per 25.0 (29.9 when it searched inside matches of 9 to 31 bytes too).
    const Bytes sprite = spriterows(rng, 1 << 20);
    EXPECT_LE(commands(parse(roundtrip(sprite))) * 24, sprite.size());
    // 256-wide rows, the left half in one colour and the right in another, both changing every
    // 16 or 32 rows, behind 64 KB of sprite rows: a command per 300 bytes or so (the lazy parse
    // alone: 330), not one per row half (125).
    Bytes flat = spriterows(rng, 1 << 16);
    const Bytes lead = flat;
    for (size_t y = 0; y < 4096; ++y)
        for (size_t x = 0; x < 256; ++x)
            flat.push_back((uint8_t)(x < 128 ? 0x80 + y / 32 % 64 : 0xC0 + y / 16 % 64));
    const size_t leadcommands = commands(parse(roundtrip(lead)));
    EXPECT_LE((commands(parse(roundtrip(flat))) - leadcommands) * 250, flat.size() - lead.size());
}

TEST(Encode10fb, SizeLimitOfTheHeader) {
    // 16,777,215 equal bytes: Long commands of 1,028 bytes, 4 bytes each.
    fixture::expectsizelimit(encode10fb, decode10fb, 0x10, 16777215 / 1028 * 4 + 64);
}

TEST(Encode10fb, CompressesRedundantDataAndBarelyGrowsNoise) {
    struct Ratio {
        const char* name;
        Bytes data;
        double most; // packed size over data size
    };
    const size_t size = 1 << 20;
    const Ratio cases[] = {
        {"text", datasets::textlike(size), 0.40},
        {"pictures", datasets::imagelike(size), 0.30},
        {"zeros", Bytes(size, 0), 0.005},
        {"noise", datasets::incompressible(size), 1.01},
    };
    for (const Ratio& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes s = roundtrip(c.data);
        EXPECT_LE((double)s.size() / (double)c.data.size(), c.most);
    }
}

} // namespace
