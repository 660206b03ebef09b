// Tests of the 46 FB decoder: the documented example, roles and definitions, depth-first
// expansion down long and doubling chains, definition sets that never end, malformed streams
// that must stop inside the blocks, and a differential test against a recursive model.
#include "codecs/decode46fb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/builders_codecs.h"

namespace {

using fixture::Bytes;

struct Definition {
    uint8_t code, first, second;
};

// A whole stream: header, escape, definitions, then the coded bytes as they are.
Bytes stream(uint32_t n, uint8_t escape, const std::vector<Definition>& definitions,
             const Bytes& coded) {
    Bytes s = {0x46,       0xFB,   (uint8_t)(n >> 16),         (uint8_t)(n >> 8),
               (uint8_t)n, escape, (uint8_t)definitions.size()};
    for (const Definition& d : definitions)
        s.insert(s.end(), {d.code, d.first, d.second});
    s.insert(s.end(), coded.begin(), coded.end());
    return s;
}

fixture::Decoded decode(const Bytes& s, long capacity = -1) {
    return fixture::decodeinto(decode46fb, s, capacity);
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes repeated(const std::string& s, size_t times) {
    Bytes b;
    for (size_t i = 0; i < times; ++i)
        b.insert(b.end(), s.begin(), s.end());
    return b;
}

// Codes 0x80 + i, each the one before it twice, from 0x80 = 'a' 'b'.
std::vector<Definition> doubling(int count) {
    std::vector<Definition> d = {{0x80, 'a', 'b'}};
    for (int i = 1; i < count; ++i) {
        d.push_back({(uint8_t)(0x80 + i), (uint8_t)(0x7F + i), (uint8_t)(0x7F + i)});
    }
    return d;
}

TEST(Decode46fb, WorkedExample) {
    const Bytes s = {0x46, 0xFB, 0x00, 0x00, 0x09, 0xFE, 0x03, 0x80, 0x61, 0x62, 0x81, 0x80, 0x80,
                     0x82, 0x81, 0x63, 0x78, 0x82, 0xFE, 0x80, 0xFE, 0xFE, 0x79, 0xFE, 0x00};
    const fixture::Decoded d = decode(s);
    EXPECT_EQ(d.n, 9);
    fixture::expectblock(d.block, {0x78, 0x61, 0x62, 0x61, 0x62, 0x63, 0x80, 0xFE, 0x79});
}

TEST(Decode46fb, RolesDefinitionsAndExpansion) {
    const uint8_t e = 0xFE;
    // 254 codes 0x01 to 0xFE, each the one before it and a zero byte: a chain 254 deep.
    std::vector<Definition> chain = {{0x01, 0x00, 0x00}};
    for (int c = 2; c <= 0xFE; ++c)
        chain.push_back({(uint8_t)c, (uint8_t)(c - 1), 0x00});
    const fixture::Case cases[] = {
        {"no definitions: every byte but the escape is plain",
         stream(4, e, {}, {'a', 'b', e, e, 'c', e, 0}),
         {'a', 'b', e, 'c'}},
        {"depth first, the first half whole before the second",
         stream(8, e, {{0x80, 'a', 'b'}, {0x81, 'c', 'd'}, {0x82, 0x80, 0x81}, {0x83, 0x82, 0x80}},
                {0x83, 0x81, e, 0}),
         text("abcdabcd")},
        {"the escape followed by the escape writes it once",
         stream(3, e, {}, {e, e, 'x', e, e, e, 0}),
         {e, 'x', e}},
        {"the escape followed by a pair code writes the code's value",
         stream(3, e, {{0x80, 'a', 'b'}}, {e, 0x80, 0x80, e, 0}),
         {0x80, 'a', 'b'}},
        {"a value without a definition between pair codes is plain",
         stream(5, e, {{0x80, 'a', 'b'}, {0x82, 'c', 'd'}}, {0x80, 0x81, 0x82, e, 0}),
         {'a', 'b', 0x81, 'c', 'd'}},
        {"a later definition replaces an earlier one",
         stream(2, e, {{0x80, 'a', 'b'}, {0x80, 'c', 'd'}}, {0x80, e, 0}), text("cd")},
        {"a definition may use a code defined after it",
         stream(4, e, {{0x80, 0x81, 0x81}, {0x81, 'a', 'b'}}, {0x80, e, 0}), text("abab")},
        {"a definition for the escape's value makes it a pair code",
         stream(3, e, {{e, 'a', 'b'}}, {e, 'c', e, 0}),
         {'a', 'b', 'c', 'a', 'b', 0x00}},
        {"inside an expansion the escape is a pair code with halves never defined",
         stream(3, e, {{0x80, e, 'a'}}, {0x80, e, 0}),
         {0x00, 0x00, 'a'}},
        {"a chain 254 definitions deep", stream(255, 0xFF, chain, {0xFE, 0xFF, 0}), Bytes(255, 0)},
        {"a doubling chain longer than any stored expansion",
         stream(1 << 20, e, doubling(20), {'x', 0x93, 'y', e, 0}),
         [] {
             Bytes b = {'x'};
             Bytes middle = repeated("ab", 1 << 19);
             b.insert(b.end(), middle.begin(), middle.end());
             b.push_back('y');
             return b;
         }()},
    };
    fixture::expectdecodes(decode46fb, cases);
}

TEST(Decode46fb, MalformedStreamsStopInsideTheBlocks) {
    const uint8_t e = 0xFE;
    const fixture::Malformed cases[] = {
        {"a definition that refers to itself",
         stream(9, e, {{0x80, 0x80, 'a'}}, {'a', 0x80, 'b'}),
         -1,
         {'a'},
         9},
        {"definitions that refer to each other",
         stream(9, e, {{0x80, 0x81, 'a'}, {0x81, 'b', 0x80}, {0x82, 'c', 'd'}}, {0x82, 0x81, 0x82}),
         -1, text("cd"), 9},
        {"a cycle through the escape's undefined halves",
         stream(9, e, {{0x00, e, e}, {0x80, 'a', 0x00}}, {'b', 0x80}),
         -1,
         {'b'},
         9},
        {"a code that uses a never-ending code",
         stream(9, e, {{0x80, 0x80, 0x80}, {0x81, 'a', 0x80}}, {0x81}),
         -1,
         {},
         9},
        {"an expansion far beyond the block", stream(9, e, doubling(40), {'x', 0xA7}), 1000,
         [] {
             Bytes b = {'x'};
             Bytes middle = repeated("ab", 500);
             b.insert(b.end(), middle.begin(), middle.end() - 1);
             return b;
         }(),
         9},
        {"a stored expansion past the block's end",
         stream(4, e, {{0x80, 'a', 'b'}}, {0x80, 0x80, 0x80}), 5, text("ababa"), 4},
        {"plain bytes past the block's end", stream(4, e, {}, text("abcdef")), 3, text("abc"), 4},
        {"a literal into a full block", stream(2, e, {}, {'a', e, 'b', e, 0}), 1, text("a"), 2},
        {"no room at all", stream(2, e, {{0x80, 'a', 'b'}}, {0x80, e, 0}), 0, {}, 2},
        {"input that ends without the end mark", stream(9, e, {{0x80, 'a', 'b'}}, {0x80, 'c'}), -1,
         text("abc"), 9},
        {"input that ends after the escape", stream(9, e, {}, {'a', e}), -1, text("a"), 9},
        {"definitions cut short",
         [] {
             Bytes s = stream(9, 0xFE, {{0x80, 'a', 'b'}, {0x81, 'c', 'd'}}, {});
             s.pop_back();
             return s;
         }(),
         -1,
         {},
         9},
        {"only the header and the escape", {0x46, 0xFB, 0x00, 0x01, 0x00, 0xFE}, 8, {}, 256},
        {"only the header", {0x46, 0xFB, 0x00, 0x01, 0x00}, 8, {}, 256},
        {"shorter than the header", {0x46, 0xFB, 0x00}, 8, {}, 0},
        {"empty", {}, 8, {}, 0},
    };
    fixture::expectstops(decode46fb, cases);
}

// Recursive model of the format with the decoder's rule for definition sets without end: a
// pair code whose expansion reaches a code still being expanded stops the decoding before
// it writes anything. Returns the first `capacity` bytes.
struct Model {
    enum Role { plain, escape, pair };
    Role role[256] = {};
    uint8_t first[256] = {}, second[256] = {};
    int state[256] = {}; // 0 not yet known, 1 being checked, 2 ends, 3 never ends
    Bytes out;
    size_t capacity = 0;

    bool ends(uint8_t v) {
        if (role[v] == plain || state[v] == 2) return true;
        if (state[v] != 0) return false;
        state[v] = 1;
        const bool finite = ends(first[v]) && ends(second[v]);
        state[v] = finite ? 2 : 3;
        return finite;
    }
    bool put(uint8_t v) {
        if (out.size() == capacity) return false;
        out.push_back(v);
        return true;
    }
    bool expand(uint8_t v) {
        if (role[v] == plain) return put(v);
        return expand(first[v]) && expand(second[v]);
    }
};

Bytes model(const Bytes& s, size_t capacity) {
    Model m;
    m.capacity = capacity;
    if (s.size() < 7 || s.size() < 7 + 3 * (size_t)s[6]) return {};
    m.role[s[5]] = Model::escape;
    size_t in = 7;
    for (int i = 0; i < s[6]; ++i, in += 3) {
        m.role[s[in]] = Model::pair;
        m.first[s[in]] = s[in + 1];
        m.second[s[in]] = s[in + 2];
    }
    while (in < s.size()) {
        const uint8_t c = s[in++];
        if (m.role[c] == Model::escape) {
            if (in == s.size() || s[in] == 0 || !m.put(s[in++])) break;
        } else if (!m.ends(c) || !m.expand(c)) {
            break;
        }
    }
    return m.out;
}

// Random definition sets (nested, redefined, now and then cyclic) and coded bytes of every
// role, mostly closed with the end mark.
Bytes randomstream(std::mt19937& rng) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    const uint8_t e = (uint8_t)pick(0, 255);
    const size_t count = pick(0, 3) ? pick(0, 40) : pick(0, 255);
    std::vector<Definition> defs;
    Bytes codes;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t code = !codes.empty() && pick(0, 9) == 0 ? codes[pick(0, codes.size() - 1)]
                                                               : (uint8_t)pick(0, 255);
        auto half = [&]() -> uint8_t {
            // Mostly plain values or earlier codes; a later or the same code may close a cycle.
            if (!codes.empty() && pick(0, 2) == 0) return codes[pick(0, codes.size() - 1)];
            if (pick(0, 60) == 0) return code;
            return (uint8_t)pick(0, 255);
        };
        defs.push_back({code, half(), half()});
        codes.push_back(code);
    }
    Bytes coded;
    for (size_t i = pick(0, 2000); i > 0; --i) {
        switch (pick(0, 5)) {
        case 0:
            coded.insert(coded.end(), {e, (uint8_t)pick(1, 255)});
            break;
        case 1:
        case 2:
            if (!codes.empty()) {
                coded.push_back(codes[pick(0, codes.size() - 1)]);
                break;
            }
            [[fallthrough]];
        default:
            coded.push_back((uint8_t)pick(0, 255));
            break;
        }
    }
    if (pick(0, 7)) coded.insert(coded.end(), {e, 0});
    return stream((uint32_t)pick(0, 100000), e, defs, coded);
}

TEST(Decode46fb, MatchesRecursiveModel) {
    std::mt19937 rng(4646);
    for (int round = 0; round < 1500; ++round) {
        Bytes s = randomstream(rng);
        if (round % 5 == 1) s.resize(std::uniform_int_distribution<size_t>(5, s.size())(rng));
        size_t capacity = fixture::declaredsize(s) + 32;
        if (round % 4 == 3) capacity = std::uniform_int_distribution<size_t>(0, 5000)(rng);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode46fb, s, capacity, model(s, capacity)));
    }
}

} // namespace

// The decoder's vector path takes 64 coded bytes at a time and always moves on by 64: an escape
// in a block's last byte carries its literal into the next block, which may be the end mark's
// 0; codes of three to 64 bytes are copied in between the vector's bytes, longer ones and
// those not stored stop the block; blocks with more than a few such codes take them 8 at a
// time, and a group of 8 with a code of more than 8 bytes copies code by code. Each edge below
// is put at every position around the first and the second block boundary, between plain
// bytes and pairs of two and between codes of up to eight bytes, and the stream is decoded
// with and without the vector path into a block of its size, into blocks cut short, and with
// the input cut short.
TEST(Decode46fb, BlockEdgesMatchTheModel) {
    const uint8_t e = 0xF0;
    // 0x80 two bytes, 0x81 three, 0x84 to 0x8F doubling from 4 to 8192 (too long to store),
    // 0x90 8193, 0x91 65, 0x92 endless, 0x93 to 0x95 five to seven, 0x96 nine.
    std::vector<Definition> defs = {{0x80, 'a', 'b'}, {0x81, 0x80, 'c'}, {0x84, 0x80, 0x80}};
    for (uint8_t c = 0x85; c <= 0x8F; ++c)
        defs.push_back({c, (uint8_t)(c - 1), (uint8_t)(c - 1)});
    defs.insert(defs.end(), {{0x90, 0x8F, 'z'},
                             {0x91, 0x88, 'q'},
                             {0x92, 0x92, 'w'},
                             {0x93, 0x81, 0x80},
                             {0x94, 0x84, 0x80},
                             {0x95, 0x93, 0x80},
                             {0x96, 0x85, 'r'}});
    struct Edge {
        const char* name;
        Bytes coded;
    };
    const Edge edges[] = {
        {"an escaped plain byte", {e, 'x'}},
        {"an escaped pair code", {e, 0x80}},
        {"an escaped longer code", {e, 0x86}},
        {"an escaped escape", {e, e}},
        {"three escape values", {e, e, e, 'y'}},
        {"four escape values", {e, e, e, e, 'y'}},
        {"five escape values", {e, e, e, e, e, 'y'}},
        {"the end mark, bytes after it", {e, 0, 'j', 0x80, e, 'k'}},
        {"an escaped escape before the end mark", {e, e, e, 0, 'j'}},
        {"a pair of three bytes", {0x81}},
        {"nine bytes", {0x96}},
        {"two longer codes in a row", {0x81, 0x86}},
        {"a literal and a nine-byte code in a group of 8", {e, 0x80, 0x96, e, e}},
        {"sixteen bytes", {0x86}},
        {"65 bytes", {0x91}},
        {"4096 bytes", {0x8E}},
        {"8193 bytes, not stored", {0x90}},
        {"an endless code", {0x92}},
    };
    // Plain bytes with a pair of two now and then; codes of two to eight bytes, a few plain.
    const Bytes fillers[] = {text("defghijklmnopqrstuvw\x80"),
                             {0x80, 0x81, 0x84, 0x85, 0x93, 0x94, 0x95, 'd', 0x81, 0x85, 0x95}};
    auto fill = [](const Bytes& from, size_t count, uint32_t seed) {
        Bytes b;
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            b.push_back(from[(seed >> 16) % from.size()]);
        }
        return b;
    };
    std::vector<size_t> positions;
    for (size_t at = 0; at < 72; ++at)
        positions.push_back(at);
    for (size_t at = 120; at < 132; ++at)
        positions.push_back(at);
    int decodes = 0;
    for (const Bytes& filler : fillers) {
        for (const Edge& edge : edges) {
            for (size_t at : positions) {
                Bytes coded = fill(filler, at, (uint32_t)at);
                coded.insert(coded.end(), edge.coded.begin(), edge.coded.end());
                const Bytes after = fill(filler, 100, (uint32_t)at + 7);
                coded.insert(coded.end(), after.begin(), after.end());
                coded.insert(coded.end(), {e, 0});
                Bytes s = stream(0, e, defs, coded);
                const size_t n = model(s, 1 << 20).size();
                s[2] = (uint8_t)(n >> 16), s[3] = (uint8_t)(n >> 8), s[4] = (uint8_t)n;
                const size_t start = s.size() - coded.size();
                const size_t inputs[] = {s.size(), start + at + edge.coded.size(), start + at + 40};
                const size_t capacities[] = {n + 32, n, at + 1, at / 2 + 30, at + 70};
                for (size_t input : inputs) {
                    const Bytes cut(s.begin(), s.begin() + std::min(input, s.size()));
                    for (size_t capacity : capacities) {
                        SCOPED_TRACE(testing::Message()
                                     << edge.name << " after " << at << " bytes, " << cut.size()
                                     << " bytes in, block of " << capacity);
                        const Bytes expected = model(cut, capacity);
                        ASSERT_NO_FATAL_FAILURE(
                            fixture::expectmodel(decode46fb, cut, capacity, expected));
                        ASSERT_NO_FATAL_FAILURE(
                            fixture::expectmodel(decode46fbgeneral, cut, capacity, expected));
                        ++decodes;
                    }
                }
            }
        }
    }
    EXPECT_EQ(decodes, 2 * 18 * 84 * 15);
}

// Long stretches of plain bytes, escapes and pairs of two, as picture data has, in the
// proportions that take the vector path through full blocks, cut blocks and the general path.
TEST(Decode46fb, VectorAndGeneralPathsAgree) {
    std::mt19937 rng(4647);
    for (int round = 0; round < 200; ++round) {
        auto pick = [&](size_t lo, size_t hi) {
            return std::uniform_int_distribution<size_t>(lo, hi)(rng);
        };
        const uint8_t e = (uint8_t)pick(0, 255);
        std::vector<Definition> defs;
        for (size_t i = pick(0, 60); i > 0; --i)
            defs.push_back({(uint8_t)pick(0, 255), (uint8_t)pick(0, 255), (uint8_t)pick(0, 255)});
        const size_t escapes = pick(0, 30), longer = pick(0, 10);
        Bytes coded;
        for (size_t i = pick(0, 6000); i > 0; --i) {
            const size_t r = pick(0, 99);
            if (r < escapes) {
                coded.insert(coded.end(), {e, (uint8_t)pick(1, 255)});
            } else if (r < escapes + longer && !defs.empty()) {
                coded.push_back(defs[pick(0, defs.size() - 1)].code);
            } else {
                coded.push_back((uint8_t)pick(0, 255));
            }
        }
        if (pick(0, 3)) coded.insert(coded.end(), {e, 0});
        const Bytes s = stream((uint32_t)pick(0, 20000), e, defs, coded);
        const size_t capacity = pick(0, 3) ? fixture::declaredsize(s) + 32 : pick(0, 20000);
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(fixture::expectmodel(decode46fb, s, capacity, model(s, capacity)));
        ASSERT_NO_FATAL_FAILURE(
            fixture::expectmodel(decode46fbgeneral, s, capacity, model(s, capacity)));
    }
}
