// Tests of the 10 FB decoder: the documented examples, every command form at its limits,
// malformed streams that must stop without touching memory outside the block, and
// differential tests of the wide-copy decoder against a byte-at-a-time model of the format,
// on short streams and on streams long enough for the fast path, cut at every place near the
// ends of the input and of the block.
#include "codecs/decode10fb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/builders_codecs.h"

namespace {

using fixture::Bytes;
using fixture::expectblock;

Bytes header(size_t n) {
    return {0x10, 0xFB, (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n};
}

// Command builders; `lit` holds the literals the command carries.
void addshort(Bytes& s, const Bytes& lit, size_t length, size_t distance) {
    const size_t d = distance - 1;
    s.push_back((uint8_t)((d >> 8) << 5 | (length - 3) << 2 | lit.size()));
    s.push_back((uint8_t)d);
    s.insert(s.end(), lit.begin(), lit.end());
}
void addmedium(Bytes& s, const Bytes& lit, size_t length, size_t distance) {
    const size_t d = distance - 1;
    s.insert(s.end(),
             {(uint8_t)(0x80 | (length - 4)), (uint8_t)(lit.size() << 6 | d >> 8), (uint8_t)d});
    s.insert(s.end(), lit.begin(), lit.end());
}
void addlong(Bytes& s, const Bytes& lit, size_t length, size_t distance) {
    const size_t d = distance - 1, l = length - 5;
    s.insert(s.end(), {(uint8_t)(0xC0 | (d >> 16) << 4 | (l >> 8) << 2 | lit.size()),
                       (uint8_t)(d >> 8), (uint8_t)d, (uint8_t)l});
    s.insert(s.end(), lit.begin(), lit.end());
}
void addrun(Bytes& s, const Bytes& lit) {
    s.push_back((uint8_t)(0xE0 | (lit.size() / 4 - 1)));
    s.insert(s.end(), lit.begin(), lit.end());
}
void addend(Bytes& s, const Bytes& lit) {
    s.push_back((uint8_t)(0xFC | lit.size()));
    s.insert(s.end(), lit.begin(), lit.end());
}

Bytes counting(size_t count, uint8_t first = 0) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = (uint8_t)(first + i * 7);
    return b;
}

// Decodes into a block of `capacity` bytes (n + 32 when -1, as the data source sizes it).
fixture::Decoded decode(const Bytes& s, long capacity = -1) {
    return fixture::decodeinto(decode10fb, s, capacity);
}

fixture::Case concat(const char* name, Bytes a, const Bytes& b, Bytes expected) {
    a.insert(a.end(), b.begin(), b.end());
    return {name, a, expected};
}

TEST(Decode10fb, ExamplesAndCommandForms) {
    Bytes farstream = header(70000), farexpected;
    // 69,888 bytes of literals in runs, then a Long reaching 69,000 back.
    for (int i = 0; i < 624; ++i) {
        const Bytes lit = counting(112, (uint8_t)i);
        addrun(farstream, lit);
        farexpected.insert(farexpected.end(), lit.begin(), lit.end());
    }
    addlong(farstream, {}, 112, 69000);
    for (size_t i = 0; i < 112; ++i)
        farexpected.push_back(farexpected[farexpected.size() - 69000]);
    addend(farstream, {});

    Bytes maxlong = header(1100), maxlongexpected = counting(64);
    addrun(maxlong, maxlongexpected);
    addlong(maxlong, {9}, 1028, 3);
    maxlongexpected.push_back(9);
    for (size_t i = 0; i < 1028; ++i)
        maxlongexpected.push_back(maxlongexpected[maxlongexpected.size() - 3]);
    addend(maxlong, {});

    Bytes mediumfar = header(16534), mediumfarexpected;
    for (int i = 0; i < 147; ++i) {
        const Bytes lit = counting(112, (uint8_t)(3 * i));
        addrun(mediumfar, lit);
        mediumfarexpected.insert(mediumfarexpected.end(), lit.begin(), lit.end());
    }
    addmedium(mediumfar, {1, 2, 3}, 67, 16384);
    mediumfarexpected.insert(mediumfarexpected.end(), {1, 2, 3});
    for (size_t i = 0; i < 67; ++i)
        mediumfarexpected.push_back(mediumfarexpected[mediumfarexpected.size() - 16384]);
    addend(mediumfar, {});

    const fixture::Case cases[] = {
        {"short with three literals",
         {0x10, 0xFB, 0, 0, 6, 0x03, 0x02, 'a', 'b', 'c', 0xFC},
         {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"literal run, overlapping short, end literal",
         {0x10, 0xFB, 0, 0, 8, 0xE0, 'a', 'b', 'c', 'd', 0x00, 0x01, 0xFD, 0x5A},
         {'a', 'b', 'c', 'd', 'c', 'd', 'c', 0x5A}},
        {"distance 1 length 10 repeats one byte",
         {0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'x', 0xFC},
         Bytes(11, 'x')},
        {"end 0xFF appends three literals", {0x10, 0xFB, 0, 0, 3, 0xFF, 1, 2, 3}, {1, 2, 3}},
        {"only header and end returns the header size", {0x10, 0xFB, 0x12, 0x34, 0x56, 0xFC}, {}},
        concat(
            "literal run 0xFB copies 112 bytes", header(112),
            [] {
                Bytes s;
                addrun(s, counting(112));
                addend(s, {});
                return s;
            }(),
            counting(112)),
        {"long reaching past 65,536", farstream, farexpected},
        {"long of 1,028 bytes at distance 3", maxlong, maxlongexpected},
        {"medium of 67 bytes at distance 16,384 with 3 literals", mediumfar, mediumfarexpected},
        {"short at distance 1,024",
         [] {
             Bytes s = header(1040);
             for (int i = 0; i < 9; ++i)
                 addrun(s, counting(112, (uint8_t)i));
             addrun(s, counting(16));
             addshort(s, {}, 10, 1024);
             addend(s, {});
             return s;
         }(),
         [] {
             Bytes e;
             for (int i = 0; i < 9; ++i) {
                 const Bytes b = counting(112, (uint8_t)i);
                 e.insert(e.end(), b.begin(), b.end());
             }
             const Bytes b = counting(16);
             e.insert(e.end(), b.begin(), b.end());
             for (int i = 0; i < 10; ++i)
                 e.push_back(e[e.size() - 1024]);
             return e;
         }()},
    };
    for (const fixture::Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixture::Decoded d = decode(c.stream);
        EXPECT_EQ(d.n, (int32_t)fixture::declaredsize(c.stream));
        expectblock(d.block, c.expected);
    }
}

TEST(Decode10fb, MalformedStreamsStopWithoutStrayAccess) {
    const Bytes abcd = {'a', 'b', 'c', 'd'};
    auto stream = [](size_t n, auto build) {
        Bytes s = header(n);
        build(s);
        return s;
    };
    const fixture::Malformed cases[] = {
        {"distance before the start",
         stream(10,
                [&](Bytes& s) {
                    addrun(s, abcd);
                    addshort(s, {'e'}, 3, 6);
                    addend(s, {});
                }),
         -1, abcd, 10},
        {"distance reaching exactly the start is fine",
         stream(8,
                [&](Bytes& s) {
                    addrun(s, abcd);
                    addshort(s, {'e'}, 3, 5);
                    addend(s, {});
                }),
         -1,
         {'a', 'b', 'c', 'd', 'e', 'a', 'b', 'c'},
         8},
        {"first command refers back", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00, 0xFC}, -1, {}, 3},
        {"input ends without end", stream(8, [&](Bytes& s) { addrun(s, abcd); }), -1, abcd, 8},
        {"input ends inside a command",
         stream(8,
                [&](Bytes& s) {
                    addrun(s, abcd);
                    s.insert(s.end(), {0xC0, 0x00, 0x00});
                }),
         -1, abcd, 8},
        {"input ends inside literals",
         stream(8,
                [&](Bytes& s) {
                    addrun(s, abcd);
                    s.insert(s.end(), {0xE1, 1, 2, 3});
                }),
         -1, abcd, 8},
        {"end literals missing", {0x10, 0xFB, 0, 0, 3, 0xFF, 1, 2}, -1, {}, 3},
        {"output past capacity",
         stream(4,
                [&](Bytes& s) {
                    addrun(s, abcd);
                    addlong(s, {}, 200, 4);
                    addend(s, {});
                }),
         40, abcd, 4},
        {"literal run past a small capacity",
         stream(112,
                [](Bytes& s) {
                    addrun(s, counting(112));
                    addend(s, {});
                }),
         100,
         {},
         112},
        {"declared 16,777,215 with no commands", {0x10, 0xFB, 0xFF, 0xFF, 0xFF}, -1, {}, 16777215},
        {"shorter than the header", {0x10, 0xFB, 0x00, 0x10}, 16, {}, 0},
        {"empty", {}, 16, {}, 0},
    };
    fixture::expectstops(decode10fb, cases);
}

// Byte-at-a-time model of the format with the same rule for a command that cannot be carried
// out whole: decoding stops before it writes anything. Returns how many bytes it wrote.
size_t modeldecode(const Bytes& s, Bytes& block) {
    size_t in = 5, out = 0;
    while (in < s.size()) {
        const uint8_t b0 = s[in];
        size_t command = b0 < 0x80 ? 2 : b0 < 0xC0 ? 3 : b0 < 0xE0 ? 4 : 1;
        if (s.size() - in < command) return out;
        size_t lit = 0, len = 0, dist = 0;
        const uint8_t* p = &s[in];
        if (b0 < 0x80) {
            lit = b0 & 3, len = (b0 >> 2 & 7) + 3, dist = ((b0 >> 5 & 3) << 8 | p[1]) + 1;
        } else if (b0 < 0xC0) {
            lit = p[1] >> 6, len = (b0 & 63) + 4, dist = ((p[1] & 63) << 8 | p[2]) + 1;
        } else if (b0 < 0xE0) {
            lit = b0 & 3, len = ((b0 >> 2 & 3) << 8 | p[3]) + 5;
            dist = ((size_t)(b0 >> 4 & 1) << 16 | p[1] << 8 | p[2]) + 1;
        } else {
            lit = b0 < 0xFC ? ((b0 & 31) + 1) * 4 : b0 & 3;
        }
        in += command;
        if (s.size() - in < lit || block.size() - out < lit + len) return out;
        if (len > 0 && dist > out + lit) return out;
        for (size_t i = 0; i < lit; ++i)
            block[out++] = s[in++];
        for (size_t i = 0; i < len; ++i, ++out)
            block[out] = block[out - dist];
        if (b0 >= 0xFC) return out;
    }
    return out;
}

// Random streams of every form with distances biased to the short, overlapping ones where
// the wide-copy paths differ most; some reach too far back, some have bytes after the End
// command, and the caller cuts some short.
Bytes randomstream(std::mt19937& rng) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const size_t maxdistance[] = {1024, 16384, 131072};
    const size_t minlength[] = {3, 4, 5}, maxlength[] = {10, 67, 1028};
    Bytes s = header(0);
    size_t out = 0;
    const size_t commands = pick(1, 400);
    // Some streams are mostly the shortest commands (3 bytes, no literals), which let the
    // fast path's saved bytes run furthest ahead of the cursor.
    const bool tiny = pick(0, 3) == 0;
    for (size_t c = 0; c < commands; ++c) {
        if (tiny && out > 0 && pick(0, 7)) {
            addshort(s, {}, 3, pick(1, std::min<size_t>(out, 1024)));
            out += 3;
            continue;
        }
        const size_t form = pick(0, 3);
        Bytes lit = counting(form == 3 ? pick(1, 28) * 4 : pick(0, 3), (uint8_t)pick(0, 255));
        for (uint8_t& b : lit)
            b ^= (uint8_t)pick(0, 3);
        const size_t reach = std::min(out + lit.size(), maxdistance[form < 3 ? form : 0]);
        if (form == 3 || reach == 0) {
            if (lit.size() < 4) lit.resize(4, 0x33);
            addrun(s, lit);
            out += lit.size();
            continue;
        }
        size_t dist = pick(0, 1) ? pick(1, std::min<size_t>(reach, 40)) : pick(1, reach);
        if (pick(0, 200) == 0) dist = std::min(reach + 1, maxdistance[form]); // before the start
        size_t length = pick(minlength[form], maxlength[form]);
        if (form == 2 && pick(0, 3)) length = pick(5, 80);
        if (form == 0) addshort(s, lit, length, dist);
        if (form == 1) addmedium(s, lit, length, dist);
        if (form == 2) addlong(s, lit, length, dist);
        out += lit.size() + length;
    }
    if (pick(0, 7)) addend(s, counting(pick(0, 3)));
    // Bytes after the End command are never read; with enough of them, the End command is
    // met by the fast path.
    if (pick(0, 3) == 0) s.resize(s.size() + pick(0, 200), 0x42);
    const size_t n = out + pick(0, 3);
    s[2] = (uint8_t)(n >> 16), s[3] = (uint8_t)(n >> 8), s[4] = (uint8_t)n;
    return s;
}

TEST(Decode10fb, MatchesByteAtATimeModel) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        Bytes s = randomstream(rng);
        const size_t n = fixture::declaredsize(s);
        if (round % 5 == 0) s.resize(std::uniform_int_distribution<size_t>(5, s.size())(rng));
        size_t capacity = n + 32;
        if (round % 7 == 0) capacity = std::uniform_int_distribution<size_t>(0, n + 32)(rng);
        Bytes expected(capacity);
        expected.resize(modeldecode(s, expected));
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode10fb, s, capacity, expected));
    }
}

// ---- Streams long enough for the fast path, which needs well over 1 KB of room in the block.

// Bytes of many values, so that a byte copied from a wrong place shows.
Bytes varied(size_t count, uint32_t seed) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = (uint8_t)(seed >> 16);
    }
    return b;
}

// Random commands for at least `output` bytes, then (with `end`) End with 0-3 literals: mostly
// back-references with short, overlapping distances (1, 2, 3 ... 20) or far ones up to the
// limit of each form, every literal count, some long copies and literal runs.
// With `switchevery`, every other stretch of that much output has only Short references
// (lengths up to 10), so that the decoder meets lengths that keep below a chunk and lengths
// that mix, each for long enough to copy the two ways.
Bytes longstream(std::mt19937& rng, size_t output, bool end = true, size_t switchevery = 0) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    Bytes s = header(0);
    addrun(s, varied(16, (uint32_t)pick(0, 1000)));
    size_t out = 16;
    while (out < output) {
        const size_t kind = pick(0, 15);
        if (kind == 0) {
            const Bytes lit = varied(pick(1, 28) * 4, (uint32_t)out);
            addrun(s, lit);
            out += lit.size();
            continue;
        }
        const Bytes lit = varied(pick(0, 3), (uint32_t)out);
        const size_t reach = out + lit.size();
        const bool shortonly = switchevery && out / switchevery % 2 == 1;
        const size_t far = kind < 8 || shortonly ? 20
                           : kind < 13           ? 1024
                           : kind == 13          ? 16384
                                                 : 131072;
        const size_t dist = pick(1, std::min(reach, far));
        size_t length;
        if (shortonly) {
            length = pick(3, 10);
            addshort(s, lit, length, dist);
        } else if (dist > 16384 || kind == 14) {
            length = pick(5, pick(0, 3) ? 40 : 1028);
            addlong(s, lit, length, dist);
        } else if (dist > 1024 || kind % 3 == 0) {
            length = pick(4, 67);
            addmedium(s, lit, length, dist);
        } else {
            length = pick(3, 10);
            addshort(s, lit, length, dist);
        }
        out += lit.size() + length;
    }
    if (end) {
        const Bytes last = varied(pick(0, 3), 99);
        addend(s, last);
        out += last.size();
    }
    s[2] = (uint8_t)(out >> 16), s[3] = (uint8_t)(out >> 8), s[4] = (uint8_t)out;
    return s;
}

using Decoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);
void expectmodelfilledby(Decoder decode, const Bytes& s, size_t capacity);

// Decodes with both decoders (decode10fb takes byte-shuffle copies on processors that have
// them) and checks each as expectmodelfilledby does.
void expectmodelfilled(const Bytes& s, size_t capacity) {
    for (auto decode : {decode10fb, decode10fbgeneral}) {
        SCOPED_TRACE(decode == decode10fb ? "decode10fb" : "decode10fbgeneral");
        ASSERT_NO_FATAL_FAILURE(expectmodelfilledby(decode, s, capacity));
    }
}

// Decodes into a block of `capacity` bytes filled with bytes of many values and checks it
// against the model: the model's output, then the original fill (or the zeros the fast path
// may leave right after the output), so that a byte past the cursor written from anywhere
// else shows too.
void expectmodelfilledby(Decoder decode, const Bytes& s, size_t capacity) {
    Bytes expected(capacity);
    expected.resize(modeldecode(s, expected));
    const Bytes fill = varied(capacity, 7);
    Bytes block = fill;
    EXPECT_EQ(decode(s.data(), s.size(), block.data(), block.size()),
              (int32_t)fixture::declaredsize(s));
    const auto diff = std::mismatch(expected.begin(), expected.end(), block.begin());
    ASSERT_TRUE(diff.first == expected.end())
        << "first difference at " << diff.first - expected.begin() << " of " << expected.size();
    for (size_t i = expected.size(); i < capacity; ++i)
        ASSERT_TRUE(block[i] == fill[i] ||
                    (block[i] == 0 && i - expected.size() < fixture::clearedpast))
            << "byte " << i << " past the output changed to " << (int)block[i];
}

TEST(Decode10fb, LongStreamsMatchModel) {
    std::mt19937 rng(99);
    // Up to 300 KB of output, past the length after which no distance can reach before the
    // start; capacities from exactly the output to the n + 32 of the data source.
    for (int round = 0; round < 60; ++round) {
        const size_t output = round % 10 == 0 ? 300000 : 2000 + round * 700;
        const Bytes s = longstream(rng, output);
        const size_t n = fixture::declaredsize(s);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " bytes");
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n + 32));
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n));
    }
}

// Past the first 128 KB the fast path copies back-references in one of two ways, chosen from
// samples of the lengths; stretches of 150 KB of only short lengths and of mixed lengths take
// both, and the stream must decode the same either way.
TEST(Decode10fb, StretchesOfShortAndMixedLengthsMatchModel) {
    std::mt19937 rng(31);
    const Bytes s = longstream(rng, 1200000, true, 150000);
    const size_t n = fixture::declaredsize(s);
    ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n + 32));
    ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n));
}

// Past the first 128 KB, stretches of short lengths, where the copies branch on the length
// and write one chunk, and now and then a long reference from fewer than 16 bytes back, whose
// chunks after the first repeat its period without copying from the output; and the same
// references among mixed lengths, copied two chunks at a time.
TEST(Decode10fb, LongCopiesOfShortPeriodsAmongShortAndMixedLengths) {
    for (const bool mixed : {false, true}) {
        std::mt19937 rng(mixed ? 8 : 7);
        auto pick = [&](size_t lo, size_t hi) {
            return std::uniform_int_distribution<size_t>(lo, hi)(rng);
        };
        Bytes s = header(0);
        addrun(s, varied(16, 1));
        size_t out = 16;
        while (out < 140000) {
            addlong(s, {}, 1028, 16);
            out += 1028;
        }
        while (out < 400000) {
            const Bytes lit = varied(pick(0, 3), (uint32_t)out);
            out += lit.size();
            const size_t kind = pick(0, 39);
            if (kind == 0) {
                const size_t length = pick(17, 300), distance = pick(1, 15);
                if (length <= 67)
                    addmedium(s, lit, length, distance);
                else
                    addlong(s, lit, length, distance);
                out += length;
            } else if (mixed && kind < 16) {
                const size_t length = pick(17, 67);
                addmedium(s, lit, length, pick(16, 16384));
                out += length;
            } else {
                const size_t length = pick(3, 10);
                addshort(s, lit, length, pick(1, 1024));
                out += length;
            }
        }
        addend(s, {});
        s[2] = (uint8_t)(out >> 16), s[3] = (uint8_t)(out >> 8), s[4] = (uint8_t)out;
        SCOPED_TRACE(mixed ? "mixed lengths" : "short lengths");
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, out + 32));
    }
}

TEST(Decode10fb, ShortDistancesAroundOneChunk) {
    // Every distance from 1 to 49 (the masked chunk repeats the first distance bytes up to
    // 15, keeps them from 16; the second and third chunks, written whatever the length, read
    // from the first two up to 48) with lengths inside one chunk, exactly one, just past it,
    // around two and three and longer, after 0 to 3 literals; enough input follows for the
    // wide path to take the command, and the output ends right after it or 32 bytes further.
    const size_t lengths[] = {4, 10, 15, 16, 17, 31, 32, 33, 47, 48, 49, 67, 300};
    constexpr size_t before = 52; // bytes ahead of the reference
    for (size_t distance = 1; distance <= 49; ++distance)
        for (size_t length : lengths)
            for (size_t literals = 0; literals <= 3; ++literals) {
                Bytes s = header(0);
                addrun(s, varied(before, (uint32_t)(distance * 31 + length)));
                const Bytes lit = varied(literals, 5);
                if (length <= 10)
                    addshort(s, lit, length, distance);
                else if (length <= 67)
                    addmedium(s, lit, length, distance);
                else
                    addlong(s, lit, length, distance);
                addrun(s, varied(112, 3));
                addrun(s, varied(112, 4));
                addend(s, {});
                const size_t n = before + literals + length + 224;
                s[2] = (uint8_t)(n >> 16), s[3] = (uint8_t)(n >> 8), s[4] = (uint8_t)n;
                SCOPED_TRACE(testing::Message() << "distance " << distance << ", length " << length
                                                << ", " << literals << " literals");
                ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n + 32));
                ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n));
                // The block ending right after the reference: the exact path takes it.
                ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, before + literals + length));
            }
}

TEST(Decode10fb, LongStreamsCutAtEveryPlaceNearTheEnds) {
    std::mt19937 rng(5);
    const Bytes s = longstream(rng, 6000);
    const size_t n = fixture::declaredsize(s);
    // Every block size from well short of the output (the fast path's room runs out at each
    // place in turn) to n + 32: commands end exactly at the block's end, one byte past it,
    // and anywhere between.
    for (size_t capacity = n - 2200; capacity <= n + 32; ++capacity) {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, capacity));
    }
    // Every input length over the last 300 bytes: commands and literals end exactly at the
    // input's end or are cut by it, as the fast path hands over to the checked one.
    for (size_t size = s.size() - 300; size <= s.size(); ++size) {
        SCOPED_TRACE(testing::Message() << "input of " << size << " bytes");
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(Bytes(s.begin(), s.begin() + size), n + 32));
    }
}

TEST(Decode10fb, LongStreamsStopAtAReferenceBeforeTheStart) {
    // After hundreds or thousands of bytes from the fast path, a command of each form that
    // reaches one byte before the start, then more commands: decoding stops before it.
    const size_t outputs[] = {800, 5000, 20000};
    for (int form = 0; form < 3; ++form) {
        std::mt19937 rng(form);
        Bytes s = longstream(rng, outputs[form], false);
        const size_t n = fixture::declaredsize(s) + 3000;
        s[2] = (uint8_t)(n >> 16), s[3] = (uint8_t)(n >> 8), s[4] = (uint8_t)n;
        Bytes decoded(n);
        decoded.resize(modeldecode(s, decoded));
        const size_t reach = decoded.size() + 2; // two literals come first
        if (form == 0) addshort(s, {1, 2}, 3, reach + 1);
        if (form == 1) addmedium(s, {1, 2}, 4, reach + 1);
        if (form == 2) addlong(s, {1, 2}, 5, reach + 1);
        addrun(s, varied(112, 1));
        addend(s, {});
        SCOPED_TRACE(testing::Message() << "form " << form);
        Bytes expected(n + 32);
        expected.resize(modeldecode(s, expected));
        EXPECT_EQ(expected.size(), decoded.size());
        ASSERT_NO_FATAL_FAILURE(expectmodelfilled(s, n + 32));
    }
}

} // namespace
