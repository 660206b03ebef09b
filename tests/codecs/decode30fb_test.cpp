// Tests of the 30 FB decoder: the documented example, the escape's forms with short and long
// codes, the number code at its widths, symbol lists that wrap, tables of every shape,
// malformed streams that must stop inside the blocks, and a differential test against a
// bit-at-a-time model of the format.
#include "codecs/decode30fb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codecs/encode30fb.h"
#include "tests/support/builders_codecs.h"

namespace {

using fixture::binary;
using fixture::Bytes;
using fixture::CodeTable30;
using fixture::numberbits;
using fixture::stream30fb;

fixture::Decoded decode(const Bytes& s, long capacity = -1) {
    return fixture::decodeinto(decode30fb, s, capacity);
}

const std::string endcode = numberbits(0) + "1";

std::string literal(uint8_t byte) {
    return numberbits(0) + "0" + binary(byte, 8);
}

// 'a' 0, escape 0x00 10, 'b' 11: the escape coded in 2 bits.
const CodeTable30 shortescape = {{{'a'}, {0x00, 'b'}}};

// One code of each length from 1 to 15 and two of 16 bits; the escape takes `escapelength`.
CodeTable30 chaintable(int escapelength) {
    CodeTable30 t;
    uint8_t next = 'A';
    for (int length = 1; length <= 16; ++length) {
        t.bylength.push_back({});
        for (int k = 0; k < (length == 16 ? 2 : 1); ++k) {
            t.bylength.back().push_back(length == escapelength && k == 0 ? 0x00 : next++);
        }
    }
    return t;
}

Bytes repeat(size_t count, uint8_t value) {
    return Bytes(count, value);
}

size_t bitcount(const std::string& bits) {
    return (size_t)std::count_if(bits.begin(), bits.end(),
                                 [](char c) { return c == '0' || c == '1'; });
}

TEST(Decode30fb, WorkedExample) {
    const Bytes s = {0x30, 0xFB, 0x00, 0x00, 0x05, 0x00, 0xC1, 0x14, 0x18, 0x47, 0xE4};
    const fixture::Decoded d = decode(s);
    EXPECT_EQ(d.n, 5);
    fixture::expectblock(d.block, repeat(5, 0x41));
    // The same stream spelt out field by field.
    EXPECT_EQ(stream30fb(5, 0x00,
                         numberbits(2) + numberbits(65) + numberbits(190) + "0 0" + "1" +
                             numberbits(3) + "1" + endcode),
              s);
}

TEST(Decode30fb, EscapeForms) {
    const CodeTable30 t = shortescape, mid = chaintable(12), deep = chaintable(16);
    const std::string a = t.code('a'), e = t.code(0x00);
    const fixture::Case cases[] = {
        {"an escape of 2 bits ends the stream",
         stream30fb(2, 0, t.bits() + a + a + e + endcode),
         {'a', 'a'}},
        {"an escape of 12 bits ends the stream",
         stream30fb(2, 0, mid.bits() + mid.code('A') + mid.code('B') + mid.code(0) + endcode),
         {'A', 'B'}},
        {"an escape of 16 bits ends the stream",
         stream30fb(1, 0, deep.bits() + deep.code('O') + deep.code(0) + endcode),
         {'O'}},
        {"escape, 0, 0 and eight bits write the escape's own value",
         stream30fb(2, 0, t.bits() + a + e + literal(0x00) + e + endcode),
         {'a', 0x00}},
        {"a literal can write any byte, also first",
         stream30fb(2, 0, t.bits() + e + literal(0xC3) + a + e + endcode),
         {0xC3, 'a'}},
        {"a run repeats the byte before it k more times",
         stream30fb(4, 0, t.bits() + a + e + numberbits(3) + e + endcode), repeat(4, 'a')},
        {"a run continues a literal",
         stream30fb(3, 0, t.bits() + e + literal(0x7F) + e + numberbits(2) + e + endcode),
         repeat(3, 0x7F)},
        {"a run continues a run",
         stream30fb(9, 0,
                    t.bits() + t.code('b') + e + numberbits(4) + e + numberbits(4) + e + endcode),
         repeat(9, 'b')},
        {"a run of 60,000",
         stream30fb(60001, 0, t.bits() + a + e + numberbits(60000) + e + endcode),
         repeat(60001, 'a')},
        {"a run of 600,000",
         stream30fb(600001, 0, t.bits() + a + e + numberbits(600000) + e + endcode),
         repeat(600001, 'a')},
        {"a run of 262,139, the largest below the gap",
         stream30fb(262140, 0, t.bits() + a + e + numberbits(262139) + e + endcode),
         repeat(262140, 'a')},
    };
    // The two runs the number code treats specially.
    ASSERT_EQ(numberbits(60000).find('1'), 13u);
    ASSERT_EQ(numberbits(600000), std::string(16, '0') + "1" + binary(600000 + 4 - (1 << 19), 19));
    fixture::expectdecodes(decode30fb, cases);
}

TEST(Decode30fb, SymbolListStepsWrapAndSkipTakenValues) {
    struct Steps {
        const char* name;
        uint32_t steps[4];
        Bytes symbols; // all four, the last one is the escape
    };
    const Steps cases[] = {
        {"steps from 0, then from after the previous", {5, 234, 0, 0}, {0x05, 0xF0, 0xF1, 0xF2}},
        {"a step past 255 wraps to 0 and skips taken values",
         {5, 234, 20, 0},
         {0x05, 0xF0, 0x06, 0x07}},
        {"a step beyond the free values goes round again",
         {261, 0, 0, 0},
         {0x05, 0x06, 0x07, 0x08}},
        {"going round skips the taken values too", {0, 256, 0, 0}, {0x00, 0x02, 0x03, 0x04}},
    };
    for (const Steps& c : cases) {
        SCOPED_TRACE(c.name);
        // Four codes of 2 bits: 00, 01, 10 and the escape 11.
        std::string bits = numberbits(0) + numberbits(4);
        for (uint32_t step : c.steps)
            bits += numberbits(step);
        bits += "00 01 10 11" + endcode;
        fixture::expectblock(decode(stream30fb(3, c.symbols[3], bits)).block,
                             Bytes(c.symbols.begin(), c.symbols.begin() + 3));
    }
}

TEST(Decode30fb, TablesOfEveryShape) {
    Bytes all(256);
    for (int v = 0; v < 256; ++v)
        all[v] = (uint8_t)(255 - v);
    struct Shape {
        const char* name;
        CodeTable30 table;
        uint8_t escape;
    };
    const Shape shapes[] = {
        {"no codes of 1 bit, 1 of 2, 3 of 3, 6 of 4",
         {{{}, {'p'}, {'q', 'r', 's'}, {'t', 'u', 'v', 'w', 'x', 0x01}}},
         0x01},
        {"lengths 1 to 16: the long codes go through the limits", chaintable(9), 0x00},
        {"256 codes of 8 bits", {{{}, {}, {}, {}, {}, {}, {}, all}}, 0x80},
        {"one code of each length to 8, then 31 of 13 bits and 2 of 14",
         [] {
             CodeTable30 t;
             uint8_t next = 0x10;
             const int counts[] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 31, 2};
             for (int n : counts) {
                 t.bylength.push_back({});
                 for (int k = 0; k < n; ++k)
                     t.bylength.back().push_back(next++);
             }
             return t;
         }(),
         0x10 + 8 + 31},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        // Every symbol with a code once, in code order, then the end.
        std::string bits = s.table.bits();
        Bytes expected;
        for (const Bytes& symbols : s.table.bylength) {
            for (uint8_t v : symbols) {
                if (v == s.escape) continue;
                bits += s.table.code(v) + " ";
                expected.push_back(v);
            }
        }
        bits += s.table.code(s.escape) + endcode;
        ASSERT_FALSE(s.table.code(s.escape).empty());
        fixture::expectblock(decode(stream30fb((uint32_t)expected.size(), s.escape, bits)).block,
                             expected);
    }
}

// A stream of `before` and then a field longer than 8 bits, cut after the byte that holds
// the field's first bit: the input ends inside the field.
Bytes cutinside(uint32_t n, const std::string& before, const std::string& field) {
    Bytes s = stream30fb(n, 0, before + field);
    s.resize(6 + bitcount(before) / 8 + 1);
    return s;
}

TEST(Decode30fb, MalformedStreamsStopInsideTheBlocks) {
    const CodeTable30 t = shortescape;
    const std::string a = t.code('a'), b = t.code('b'), e = t.code(0x00);
    auto counts = [](std::initializer_list<uint32_t> list) {
        std::string s;
        for (uint32_t n : list)
            s += numberbits(n);
        return s;
    };
    const std::string ones = counts({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const fixture::Malformed cases[] = {
        {"a table that does not fill its code space with codes of 16 bits",
         stream30fb(4, 0, ones + numberbits(2) + std::string(200, '1')),
         -1,
         {},
         4},
        {"an over-full table",
         stream30fb(4, 0, counts({3}) + counts({0, 1, 2}) + "0000"),
         -1,
         {},
         4},
        {"a table of more than 256 symbols",
         stream30fb(4, 0, counts({0, 0, 0, 0, 0, 0, 0, 0, 512}) + std::string(600, '1')),
         -1,
         {},
         4},
        {"a number with more zeros than any number needs",
         stream30fb(4, 0, std::string(25, '0') + "1" + std::string(27, '1')),
         -1,
         {},
         4},
        {"input that ends inside the table", stream30fb(4, 0, counts({0, 4})), -1, {}, 4},
        {"a run before the first byte",
         stream30fb(4, 0, t.bits() + e + numberbits(3) + a + endcode),
         -1,
         {},
         4},
        {"a run past the block's end",
         stream30fb(4, 0, t.bits() + a + e + numberbits(100) + e + endcode), 10, repeat(10, 'a'),
         4},
        {"symbols past the block's end",
         stream30fb(2, 0, t.bits() + a + b + a + b + e + endcode),
         3,
         {'a', 'b', 'a'},
         2},
        {"a literal into a full block",
         stream30fb(2, 0, t.bits() + a + a + e + literal(7) + e + endcode),
         2,
         {'a', 'a'},
         2},
        {"no room at all", stream30fb(2, 0, t.bits() + a + e + endcode), 0, {}, 2},
        // The zero bits that fill the last byte are real bits: 'a' codes.
        {"input that ends without the end code", stream30fb(9, 0, t.bits() + a + b), -1,
         [&] {
             Bytes expected = {'a', 'b'};
             expected.insert(expected.end(), (8 - bitcount(t.bits() + a + b) % 8) % 8, 'a');
             return expected;
         }(),
         9},
        {"input that ends inside a run's number",
         cutinside(9, t.bits() + a + e, numberbits(5000)),
         -1,
         {'a'},
         9},
        {"input that ends inside a literal",
         cutinside(9, t.bits() + a + e, literal(0xFF)),
         -1,
         {'a'},
         9},
        {"only the header", {0x30, 0xFB, 0x00, 0x01, 0x00}, 64, {}, 256},
        {"the header and the escape", {0x30, 0xFB, 0x00, 0x01, 0x00, 0x00}, 64, {}, 256},
        {"shorter than the header", {0x30, 0xFB, 0x00}, 8, {}, 0},
        {"empty", {}, 8, {}, 0},
    };
    fixture::expectstops(decode30fb, cases);
}

// Bit-at-a-time model of the format with the decoder's rules for malformed streams: a table
// that does not exactly fill its code space with codes of at most 16 bits is refused, a
// number with more than 24 zeros stops, and nothing is written for a code, run or literal
// that needs bits past the end of the input. Returns the first `capacity` bytes.
Bytes model(const Bytes& s, size_t capacity) {
    Bytes out;
    if (s.size() < 6) return out;
    const uint8_t escape = s[5];
    size_t pos = 48;
    bool over = false;
    auto bit = [&]() -> uint32_t {
        if (pos >= s.size() * 8) {
            over = true;
            return 0;
        }
        uint32_t b = s[pos >> 3] >> (7 - (pos & 7)) & 1;
        ++pos;
        return b;
    };
    auto bits = [&](int n) {
        uint32_t v = 0;
        while (n-- > 0)
            v = v << 1 | bit();
        return v;
    };
    auto number = [&](uint32_t& v) {
        int zeros = 0;
        while (bit() == 0) {
            if (over || ++zeros > 24) return false;
        }
        int width = zeros < 16 ? zeros + 2 : zeros + 3;
        v = bits(width) + (1u << width) - 4;
        return !over;
    };
    uint32_t count[17] = {}, first[17] = {}, total = 0;
    int longest = 0;
    for (int length = 1; length <= 16 && longest == 0; ++length) {
        first[length] = length == 1 ? 0 : 2 * (first[length - 1] + count[length - 1]);
        if (!number(count[length])) return out;
        if (count[length] > (1u << length) - first[length]) return out;
        total += count[length];
        if (total > 256) return out;
        if (count[length] != 0 && first[length] + count[length] == 1u << length) longest = length;
    }
    if (longest == 0) return out;
    Bytes list;
    bool taken[256] = {};
    int previous = -1;
    for (uint32_t i = 0; i < total; ++i) {
        uint32_t m;
        if (!number(m)) return out;
        m %= 256 - i;
        int v = previous;
        for (uint32_t seen = 0;;) {
            v = (v + 1) & 255;
            if (!taken[v] && seen++ == m) break;
        }
        taken[v] = true;
        list.push_back((uint8_t)v);
        previous = v;
    }
    for (;;) {
        uint32_t code = 0, before = 0;
        int symbol = -1;
        for (int length = 1; length <= longest && symbol < 0; ++length) {
            code = code << 1 | bit();
            if (code >= first[length] && code - first[length] < count[length])
                symbol = list[before + code - first[length]];
            before += count[length];
        }
        if (over || symbol < 0) return out;
        if (symbol != escape) {
            if (out.size() == capacity) return out;
            out.push_back((uint8_t)symbol);
            continue;
        }
        uint32_t k;
        if (!number(k)) return out;
        if (k > 0) {
            if (out.empty()) return out;
            const uint8_t last = out.back();
            for (uint32_t i = 0; i < k; ++i) {
                if (out.size() == capacity) return out;
                out.push_back(last);
            }
            continue;
        }
        if (bit() == 1) return out;
        const uint32_t byte = bits(8);
        if (over || out.size() == capacity) return out;
        out.push_back((uint8_t)byte);
    }
}

// A random complete code (leaves split at random, now and then down one deep branch), a
// random symbol list and escape, and random symbols, runs, literals and the end. With
// `repeats`, most events are a symbol and a run of one or two (a table entry can hold both),
// and the output is long enough for the widest tables. With `runs` the escape takes
// one of the shortest codes and most events are runs of 1 to 10 after a symbol or after
// another run (a run of up to 8 right after the escape is one table entry), of output sizes
// that get every table width; a quarter of the streams open with a run.
Bytes randomstream(std::mt19937& rng, bool repeats = false, bool runs = false) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    std::vector<int> lengths = {1, 1};
    const size_t target = pick(0, 3) ? pick(2, 40) : pick(2, 256);
    const bool deep = pick(0, 3) == 0;
    while (lengths.size() < target) {
        size_t leaf = deep ? lengths.size() - 1 : pick(0, lengths.size() - 1);
        if (lengths[leaf] >= 16) leaf = pick(0, lengths.size() - 1);
        if (lengths[leaf] >= 16) continue;
        ++lengths[leaf];
        lengths.push_back(lengths[leaf]);
    }
    std::sort(lengths.begin(), lengths.end());
    Bytes values(256);
    for (int v = 0; v < 256; ++v)
        values[v] = (uint8_t)v;
    std::shuffle(values.begin(), values.end(), rng);
    CodeTable30 t;
    t.bylength.resize((size_t)lengths.back());
    for (size_t i = 0; i < lengths.size(); ++i)
        t.bylength[lengths[i] - 1].push_back(values[i]);
    const uint8_t escape = runs         ? values[0]
                           : pick(0, 9) ? values[pick(0, lengths.size() - 1)]
                                        : values[255];
    std::vector<uint8_t> plain;
    for (size_t i = 0; i < lengths.size(); ++i) {
        if (values[i] != escape) plain.push_back(values[i]);
    }
    std::string bits = t.bits();
    const std::string e = t.code(escape);
    size_t out = 0;
    if (pick(0, runs ? 3 : 50) == 0 && !e.empty())
        bits += e + numberbits((uint32_t)pick(1, 9)); // a run with nothing before
    const size_t band = pick(0, 2);                   // for `runs`: short, medium and long outputs
    size_t events = repeats ? 40000
                    : runs  ? (band == 0   ? pick(1, 500)
                               : band == 1 ? pick(500, 4000)
                                           : pick(8000, 40000))
                            : pick(1, 3000);
    for (; events > 0 && out < 300000; --events) {
        if (runs && pick(0, 2) != 0) {
            const uint32_t k = (uint32_t)pick(1, 10);
            if (pick(0, 2) != 0 || out == 0) {
                bits += t.code(plain[pick(0, plain.size() - 1)]);
                ++out;
            }
            bits += e + numberbits(k);
            out += k;
            continue;
        }
        if (repeats && !e.empty() && pick(0, 4) != 0) {
            const uint32_t k = (uint32_t)pick(1, 2);
            bits += t.code(plain[pick(0, plain.size() - 1)]) + e + numberbits(k);
            out += 1 + k;
            continue;
        }
        const size_t kind = e.empty() ? 0 : pick(0, runs ? 18 : 19); // 19: the end
        if (kind < 14) {
            bits += t.code(plain[pick(0, plain.size() - 1)]);
            ++out;
        } else if (kind < 17 && out > 0) {
            uint32_t k = (uint32_t)(pick(0, 9) ? pick(1, 40) : pick(0, 9) ? pick(41, 5000) : 70000);
            bits += e + numberbits(k);
            out += k;
        } else if (kind < 19) {
            bits += e + literal((uint8_t)pick(0, 255));
            ++out;
        } else {
            bits += e + endcode;
            break;
        }
    }
    return stream30fb((uint32_t)out, escape, bits);
}

TEST(Decode30fb, MatchesBitAtATimeModel) {
    std::mt19937 rng(3046);
    for (int round = 0; round < 1500; ++round) {
        Bytes s = randomstream(rng);
        const size_t n = fixture::declaredsize(s);
        if (round % 5 == 1) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        if (round % 9 == 2 && s.size() > 6) {
            for (int flips = 0; flips < 3; ++flips) {
                s[std::uniform_int_distribution<size_t>(6, s.size() - 1)(rng)] ^=
                    (uint8_t)(1 << (rng() & 7));
            }
        }
        size_t capacity = n + 32;
        if (round % 7 == 3) capacity = std::uniform_int_distribution<size_t>(0, n + 32)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, capacity, model(s, capacity)));
    }
}

TEST(Decode30fb, MatchesBitAtATimeModelOnSymbolsWithShortRuns) {
    std::mt19937 rng(3047);
    for (int round = 0; round < 60; ++round) {
        Bytes s = randomstream(rng, true);
        const size_t n = fixture::declaredsize(s);
        if (round % 5 == 1) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, n + 32, model(s, n + 32)));
    }
}

TEST(Decode30fb, MatchesBitAtATimeModelOnRunsAfterAShortEscape) {
    std::mt19937 rng(3048);
    int sizes[3] = {}; // outputs below 4 KB, below 32 KB and above: every table width
    for (int round = 0; round < 150; ++round) {
        Bytes s = randomstream(rng, false, true);
        const size_t n = fixture::declaredsize(s);
        ++sizes[n < 4096 ? 0 : n < 32768 ? 1 : 2];
        if (round % 5 == 1) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        size_t capacity = n + 32;
        if (round % 7 == 3) capacity = std::uniform_int_distribution<size_t>(0, n + 32)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, capacity, model(s, capacity)));
    }
    EXPECT_GT(sizes[0], 10);
    EXPECT_GT(sizes[1], 10);
    EXPECT_GT(sizes[2], 10);
}

// Flips `flips` bits of the packed bytes after the header, at places rng picks.
void flipbits(Bytes& s, int flips, std::mt19937& rng) {
    for (int f = 0; f < flips; ++f)
        s[std::uniform_int_distribution<size_t>(6, s.size() - 1)(rng)] ^=
            (uint8_t)(1 << (rng() & 7));
}

// Streams of more than 24 KB of packed bytes (three segments of 8 KB) with an output of 32 KB
// or more decode in two lanes, the second starting 8 KB ahead of the first at a byte that is
// rarely a code start. Packed text, pictures, noise and a repeating pattern; streams whose end code
// comes early, with packed or random bytes after it (a second lane past the end must not be taken);
// cut streams, flipped bits and small blocks, which stop the lanes at every point of a round.
Bytes longstream(std::mt19937& rng, int kind) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const size_t size = pick(40000, 400000);
    Bytes data;
    switch (kind % 5) {
    case 0:
        data = fixture::structuredbytes(rng, size);
        break;
    case 1:
        data = fixture::randombytes(rng, size, (int)pick(2, 256));
        break;
    case 2: // symbols with runs of one or two, as image rows have them
        for (size_t i = 0; i < size; i += 3) {
            const uint8_t v = (uint8_t)pick(0, pick(0, 3) ? 40 : 255);
            data.insert(data.end(), pick(1, 3), v);
        }
        break;
    case 3: // blocks of 16 of two values: a short pattern of codes that the second lane may
            // read out of step for ever, and more output than its room
        for (size_t i = 0; i < size; ++i)
            data.push_back((i / 16) % 2 ? 200 : 17);
        break;
    default: // words, as text has them
        while (data.size() < size) {
            static const char* words[] = {"the", "of", "and", "player", "track", "lap", "e"};
            for (const char* c = words[pick(0, 6)]; *c; ++c)
                data.push_back((uint8_t)*c);
            data.push_back(pick(0, 9) ? ' ' : '\n');
        }
        break;
    }
    Bytes s = encode30fb(data.data(), data.size());
    if (kind % 3 == 0) { // more bytes after the end code: another stream's, or noise
        const Bytes more = pick(0, 1) ? encode30fb(data.data(), data.size() / 2)
                                      : fixture::randombytes(rng, pick(20000, 60000));
        s.insert(s.end(), more.begin() + (more.size() > 6 ? 6 : 0), more.end());
    }
    return s;
}

TEST(Decode30fb, TwoLanesMatchTheBitAtATimeModel) {
    std::mt19937 rng(3049);
    int twolanes = 0;
    for (int round = 0; round < 120; ++round) {
        Bytes s = longstream(rng, round);
        const size_t n = fixture::declaredsize(s);
        if (s.size() >= 6 + 3 * 8192 && n >= 32768) ++twolanes;
        if (round % 5 == 1) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        if (round % 4 == 2) flipbits(s, (int)(rng() % 4) + 1, rng);
        size_t capacity = n + 32;
        if (round % 7 == 3) capacity = std::uniform_int_distribution<size_t>(0, n + 32)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << s.size() << " bytes");
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, capacity, model(s, capacity)));
    }
    EXPECT_GT(twolanes, 60);
}

// Outputs of 4 MB or more get the widest table. Text, image rows with runs, a skewed
// alphabet whose rare bytes take codes of 15 and 16 bits (longer than the index, found
// through the limits right after up to three entries of a group), and long runs that pack
// into fewer bytes than two lanes need; then cut, flipped and into small blocks.
Bytes widestream(std::mt19937& rng, int kind) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const size_t size = pick(4u << 20, (4u << 20) + 300000);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        switch (kind % 4) {
        case 0:
            for (const char* c = pick(0, 1) ? "track " : "the lap, "; *c; ++c)
                data.push_back((uint8_t)*c);
            data.push_back((uint8_t)('a' + pick(0, 25)));
            break;
        case 1:
            data.insert(data.end(), pick(1, 3), (uint8_t)pick(0, pick(0, 3) ? 40 : 255));
            break;
        case 2:
            data.push_back((uint8_t)(pick(0, 999) ? pick(0, 19) : pick(20, 255)));
            break;
        default:
            data.insert(data.end(), pick(1000, 100000), (uint8_t)pick(0, 255));
            break;
        }
    }
    data.resize(size);
    return encode30fb(data.data(), data.size());
}

TEST(Decode30fb, WidestTableMatchesTheBitAtATimeModel) {
    std::mt19937 rng(3050);
    for (int round = 0; round < 8; ++round) {
        Bytes s = widestream(rng, round);
        const size_t n = fixture::declaredsize(s);
        ASSERT_GE(n, 4u << 20);
        if (round == 4) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        if (round == 5 || round == 6) {
            s[std::uniform_int_distribution<size_t>(6, s.size() - 1)(rng)] ^=
                (uint8_t)(1 << (rng() & 7));
        }
        size_t capacity = n + 32;
        if (round == 7) capacity = std::uniform_int_distribution<size_t>(0, n + 32)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << s.size() << " bytes");
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, capacity, model(s, capacity)));
    }
}

// Picture data whose codes often start with a repeat of the byte before (noise rows, where
// one byte in four repeats the last, mixed with gradients, checkerboards and long runs, as in
// tiles of one picture): the decoder then takes entries that repeat the byte before them in
// the quick path, switching between rounds of two lanes. Tiles of 1 to 64 KB in any order,
// or symbols each followed by a run of one to three bytes half of the time; then cut, with
// bytes after an early end code, flipped and into small blocks, so that a lane stops on such
// an entry and the block ends among them.
Bytes leadstream(std::mt19937& rng, int kind) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const size_t size = pick(60000, kind % 4 == 3 ? (4u << 20) + 100000 : 600000);
    Bytes data;
    data.reserve(size);
    while (data.size() < size) {
        if (kind % 2 == 1) {
            const uint8_t v = (uint8_t)pick(0, 47);
            data.insert(data.end(), pick(0, 1) ? 1 : pick(2, 4), v);
            continue;
        }
        const size_t tile = pick(1024, 65536);
        const size_t shape = pick(0, 5) < 3 ? 3 : pick(0, 2);
        for (size_t i = 0; i < tile; ++i) {
            const size_t x = i % 256, y = i / 256;
            switch (shape) {
            case 0: // gradient
                data.push_back((uint8_t)((x + y) / 2));
                break;
            case 1: // checkerboard
                data.push_back(((x / 16) ^ (y / 16)) & 1 ? 200 : 17);
                break;
            case 2: // two long runs a row
                data.push_back((uint8_t)(x < 128 ? 40 : 90 + y / 32));
                break;
            default: // noise with two bits a byte
                data.push_back((uint8_t)(x / 8 + pick(0, 3)));
                break;
            }
        }
    }
    data.resize(size);
    Bytes s = encode30fb(data.data(), data.size());
    if (kind % 5 == 2) { // more bytes after the end code
        const Bytes more = encode30fb(data.data(), data.size() / 3);
        s.insert(s.end(), more.begin() + 6, more.end());
    }
    return s;
}

TEST(Decode30fb, RepeatsAtEntryStartsMatchTheBitAtATimeModel) {
    std::mt19937 rng(3051);
    for (int round = 0; round < 40; ++round) {
        Bytes s = leadstream(rng, round);
        const size_t n = fixture::declaredsize(s);
        if (round % 6 == 1) s.resize(std::uniform_int_distribution<size_t>(6, s.size())(rng));
        if (round % 6 == 4) flipbits(s, (int)(rng() % 3) + 1, rng);
        size_t capacity = n + 32;
        if (round % 6 == 5) capacity = std::uniform_int_distribution<size_t>(n / 2, n + 32)(rng);
        if (round % 12 == 11) capacity = std::uniform_int_distribution<size_t>(0, 40000)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << s.size() << " bytes");
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode30fb, s, capacity, model(s, capacity)));
    }
}

} // namespace

namespace {

// The stream decoded piece by piece, each read into a piece of a size `sizes` gives in turn;
// the pieces' bytes one after another. Every piece but the last must come back full, and
// the reads after the end must give nothing.
Bytes inpieces(const Bytes& s, size_t capacity, const std::vector<size_t>& sizes) {
    Stream30fb* decoding = open30fb(s.data(), s.size(), capacity);
    EXPECT_NE(decoding, nullptr);
    Bytes out;
    if (!decoding) return out;
    for (size_t i = 0;; ++i) {
        const size_t room = sizes[i % sizes.size()];
        Bytes piece(room, fixture::untouched);
        const size_t got = read30fb(decoding, piece.data(), room);
        EXPECT_LE(got, room);
        out.insert(out.end(), piece.begin(), piece.begin() + (long)got);
        for (size_t k = got; k < room; ++k)
            EXPECT_EQ(piece[k], fixture::untouched) << "stray write in a piece at " << k;
        if (got == 0) break;
        if (got < room) {
            EXPECT_EQ(read30fb(decoding, piece.data(), room), 0u);
            break;
        }
    }
    EXPECT_EQ(read30fb(decoding, out.data(), 0), 0u);
    close30fb(decoding);
    return out;
}

// Decoding in pieces gives exactly the bytes of the whole-block decoding, and stops where it
// stops, on well-formed, cut and flipped streams and with blocks too small: pieces of one
// byte (every staged byte, run and takeover waits), of odd sizes around the stage's size, of
// the second lane's room and larger, and of sizes that change from read to read.
TEST(Decode30fb, PiecesMatchTheWholeBlock) {
    const std::vector<std::vector<size_t>> sizes = {{1},        {7, 1},   {1023, 1025},   {4099},
                                                    {32769, 3}, {262144}, {5, 70001, 600}};
    std::mt19937 rng(3052);
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    struct Source {
        const char* name;
        std::function<Bytes(int)> make;
        int rounds;
    };
    const Source sources[] = {
        {"random", [&](int) { return randomstream(rng); }, 120},
        {"short runs", [&](int) { return randomstream(rng, false, true); }, 60},
        {"two lanes", [&](int round) { return longstream(rng, round); }, 40},
        {"repeats at entry starts", [&](int round) { return leadstream(rng, round); }, 12},
        {"widest table", [&](int round) { return widestream(rng, round); }, 4},
    };
    for (const Source& source : sources) {
        for (int round = 0; round < source.rounds; ++round) {
            Bytes s = source.make(round);
            const size_t n = fixture::declaredsize(s);
            if (round % 4 == 1) s.resize(pick(6, s.size()));
            if (round % 4 == 2 && s.size() > 6) flipbits(s, (int)pick(1, 3), rng);
            const size_t capacity = round % 4 == 3 ? pick(0, n + 32) : n + 32;
            const fixture::Decoded whole = decode(s, (long)capacity);
            const Bytes expected = model(s, capacity);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), whole.block.begin()));
            const auto& piecesizes = sizes[(size_t)round % sizes.size()];
            if (piecesizes[0] == 1 && expected.size() > 300000) continue; // byte by byte is slow
            SCOPED_TRACE(testing::Message() << source.name << ", round " << round << ", "
                                            << s.size() << " bytes, pieces of " << piecesizes[0]);
            const Bytes pieces = inpieces(s, capacity, piecesizes);
            ASSERT_EQ(pieces.size(), expected.size());
            const auto diff = std::mismatch(expected.begin(), expected.end(), pieces.begin());
            ASSERT_TRUE(diff.first == expected.end())
                << "first difference at " << diff.first - expected.begin();
        }
    }
}

// Streams too short for a header or with a broken code table give no bytes, as the block
// keeps none.
TEST(Decode30fb, PiecesOfStreamsWithoutOutput) {
    const std::vector<Bytes> streams = {
        {}, {0x30, 0xFB, 0x00, 0x00, 0x05}, {0x30, 0xFB, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}};
    for (const Bytes& s : streams) {
        EXPECT_TRUE(inpieces(s, 37, {16}).empty());
    }
}

} // namespace
