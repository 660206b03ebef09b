/*
 * Checks stream encoders and decoders against known blocks, malformed streams and generated data.
 * A decoder writes into a block prefilled with a marker byte, and expectblock then compares the
 * output and looks for writes beyond it. The round trips encode, check the header and decode again
 * through the same path. The bit helpers write code tables and numbers as strings of 0 and 1,
 * which stream30fb packs behind a header, so streams can be built without an encoder.
 */
#include "tests/support/builders_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bench/datasets.h"

namespace fixture {

// The size is three bytes, high byte first, after two leading bytes: 00 01 02 gives 258. A stream
// too short to hold it counts as 0.
size_t declaredsize(const Bytes& stream) {
    return stream.size() >= 5 ? (size_t)stream[2] << 16 | (size_t)stream[3] << 8 | stream[4] : 0;
}

Decoded decodeinto(StreamDecoder decoder, const Bytes& stream, long capacity) {
    // A negative capacity means the declared size plus 32 spare bytes, where writes past the end
    // show up.
    Bytes block(capacity < 0 ? declaredsize(stream) + 32 : (size_t)capacity, untouched);
    int32_t r = decoder(stream.data(), stream.size(), block.data(), block.size());
    return {r, block};
}

// pastoutput is 0 for the first byte after the output; zeros are tolerated only within clearedpast
// bytes of it.
bool untouchedpast(uint8_t byte, size_t pastoutput) {
    return byte == untouched || (byte == 0 && pastoutput < clearedpast);
}

void expectblock(const Bytes& block, const Bytes& expected) {
    // This stops the function before std::equal could read past a shorter block.
    ASSERT_GE(block.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
    for (size_t i = expected.size(); i < block.size(); ++i)
        ASSERT_TRUE(untouchedpast(block[i], i - expected.size()))
            << "stray write at " << i << ": " << (int)block[i];
}

void expectdecodes(StreamDecoder decoder, std::span<const Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectblock(decodeinto(decoder, c.stream).block, c.expected);
    }
}

void expectstops(StreamDecoder decoder, std::span<const Malformed> cases) {
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeinto(decoder, c.stream, c.capacity);
        EXPECT_EQ(d.n, c.n);
        expectblock(d.block, c.expected);
    }
}

void expectmodel(StreamDecoder decoder, const Bytes& stream, size_t capacity,
                 const Bytes& expected) {
    const Decoded d = decodeinto(decoder, stream, (long)capacity);
    EXPECT_EQ(d.n, (int32_t)declaredsize(stream));
    // capacity must be at least expected.size(), since this reads that many bytes of the block.
    // Comparing here first lets a failure name the offset.
    const auto diff = std::mismatch(expected.begin(), expected.end(), d.block.begin());
    ASSERT_TRUE(diff.first == expected.end())
        << "first difference at " << diff.first - expected.begin() << " of " << expected.size();
    expectblock(d.block, expected);
}

void roundtripshapes(const std::function<Bytes(const Bytes&)>& roundtrip,
                     std::span<const Shape> shapes) {
    {
        SCOPED_TRACE("empty");
        roundtrip(Bytes());
    }
    {
        SCOPED_TRACE("one byte");
        roundtrip(Bytes{0x41});
    }
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        roundtrip(s.make());
    }
}

Bytes roundtrip(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, const Bytes& data) {
    const Bytes s = encoder(data.data(), data.size());
    EXPECT_GE(s.size(), 6u);
    // ASSERT macros cannot be used in a function that returns a value, so a short stream leaves
    // here before its header is indexed.
    if (s.size() < 6) return s;
    EXPECT_EQ(s[0], kind);
    EXPECT_EQ(s[1], 0xFB);
    EXPECT_EQ(declaredsize(s), data.size());
    const Decoded d = decodeinto(decoder, s);
    EXPECT_EQ(d.n, (int32_t)data.size());
    const auto diff = std::mismatch(data.begin(), data.end(), d.block.begin());
    EXPECT_TRUE(diff.first == data.end())
        << "size " << data.size() << ": first difference at " << diff.first - data.begin();
    expectblock(d.block, data);
    return s;
}

void roundtripcommon(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, uint32_t seed) {
    // One generator feeds all the random data below, so adding or removing a draw changes every
    // later input.
    std::mt19937 rng(seed);
    {
        SCOPED_TRACE("text");
        roundtrip(encoder, decoder, kind, datasets::textlike(1 << 20));
    }
    {
        SCOPED_TRACE("pictures");
        roundtrip(encoder, decoder, kind, datasets::imagelike(1 << 20));
    }
    {
        SCOPED_TRACE("incompressible");
        roundtrip(encoder, decoder, kind, datasets::incompressible(300000));
    }
    {
        SCOPED_TRACE("structured, 3 MB");
        roundtrip(encoder, decoder, kind, structuredbytes(rng, 3 << 20));
    }
    // Every tenth round allows up to 200000 bytes, the others 3000. Those rounds are even, so the
    // large inputs are always structured ones.
    for (int round = 0; round < 200; ++round) {
        const size_t size =
            std::uniform_int_distribution<size_t>(0, round % 10 ? 3000 : 200000)(rng);
        const int alphabet = std::uniform_int_distribution<int>(1, 256)(rng);
        SCOPED_TRACE(round);
        roundtrip(encoder, decoder, kind,
                  round % 2 ? randombytes(rng, size, alphabet) : structuredbytes(rng, size));
    }
}

void expectsizelimit(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, size_t most) {
    // 16777216 is one more than the three size bytes can hold, and the encoder must answer with an
    // empty stream.
    const Bytes over(16777216, 0);
    EXPECT_TRUE(encoder(over.data(), over.size()).empty());
    const Bytes largest(16777215, 0x20);
    EXPECT_LT(roundtrip(encoder, decoder, kind, largest).size(), most);
}

// Fills bytes from the highest bit and pads the last with zeros: "101" gives 0xA0. Other
// characters are skipped, so spaces may separate fields.
Bytes packbits(const std::string& bits) {
    Bytes out;
    int used = 8;
    for (char c : bits) {
        if (c != '0' && c != '1') continue;
        if (used == 8) {
            out.push_back(0);
            used = 0;
        }
        if (c == '1') out.back() |= (uint8_t)(0x80 >> used);
        ++used;
    }
    return out;
}

std::string binary(uint32_t value, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; --i)
        s += (value >> i & 1) ? '1' : '0';
    return s;
}

// The count of zeros selects a range, and the offset within it follows the 1. For 5, one zero
// means width 3 and range 4 to 11, so the result is 0, 1, 001. A value in no range gives an empty
// string.
std::string numberbits(uint32_t value) {
    // Counted out by the ranges of each number of zeros, not by bit lengths.
    for (int zeros = 0; zeros < 29; ++zeros) {
        int width = zeros < 16 ? zeros + 2 : zeros + 3;
        uint64_t low = (1ull << width) - 4, high = (1ull << (width + 1)) - 4;
        if (value >= low && value < high) {
            return std::string((size_t)zeros, '0') + "1" + binary(value - (uint32_t)low, width);
        }
    }
    return {};
}

// Writes the count of symbols for each length, then each symbol as its distance from the previous
// one, wrapping at 256 and passing over symbols already listed. Symbols 3 and 5 give steps 3 and
// 1, since 4 is the one free value between them.
std::string CodeTable30::bits() const {
    std::string s;
    for (const Bytes& symbols : bylength)
        s += numberbits((uint32_t)symbols.size()) + " ";
    bool taken[256] = {};
    int previous = -1;
    for (const Bytes& symbols : bylength) {
        for (uint8_t v : symbols) {
            uint32_t step = 0;
            for (int u = (previous + 1) & 255; u != v; u = (u + 1) & 255)
                step += !taken[u];
            s += numberbits(step) + " ";
            taken[v] = true;
            previous = v;
        }
    }
    return s;
}

std::string CodeTable30::code(uint8_t symbol) const {
    uint32_t first = 0;
    for (size_t i = 0; i < bylength.size(); ++i) {
        const Bytes& symbols = bylength[i];
        for (size_t k = 0; k < symbols.size(); ++k) {
            if (symbols[k] == symbol) return binary(first + (uint32_t)k, (int)i + 1);
        }
        // Codes of one length are consecutive, and the next length starts at twice the first
        // unused one: one symbol of length 1 takes 0, so length 2 starts at 10.
        first = 2 * (first + (uint32_t)symbols.size());
    }
    return {};
}

Bytes stream30fb(uint32_t n, uint8_t escape, const std::string& bits) {
    Bytes s = {0x30, 0xFB, (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n, escape};
    Bytes b = packbits(bits);
    s.insert(s.end(), b.begin(), b.end());
    return s;
}

Bytes randombytes(std::mt19937& rng, size_t size, int alphabet) {
    Bytes b(size);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    for (uint8_t& x : b)
        x = (uint8_t)pick(rng);
    return b;
}

Bytes structuredbytes(std::mt19937& rng, size_t size) {
    auto pick = [&](size_t lo, size_t hi) {
        return std::uniform_int_distribution<size_t>(lo, hi)(rng);
    };
    // A skewed palette of byte values, different for every call.
    Bytes palette = randombytes(rng, pick(2, 64));
    Bytes b;
    b.reserve(size);
    while (b.size() < size) {
        size_t left = size - b.size();
        switch (pick(0, 3)) {
        case 0:
            b.insert(b.end(), std::min(left, pick(1, 300)),
                     palette[pick(0, 1) ? 0 : pick(0, palette.size() - 1)]);
            break;
        case 1:
            // With nothing written yet there is nothing to repeat, so the case falls through to
            // palette bytes.
            if (!b.empty()) {
                // The length stops at the present end of b, so the source never overlaps the bytes
                // being added.
                size_t from = pick(0, b.size() - 1),
                       length = std::min({left, pick(2, 200), b.size() - from});
                for (size_t i = 0; i < length; ++i)
                    b.push_back(b[from + i]);
                break;
            }
            [[fallthrough]];
        case 2:
            // The smaller of two draws favours the front of the palette, which skews the byte
            // frequencies.
            for (size_t i = std::min(left, pick(1, 60)); i > 0; --i)
                b.push_back(
                    palette[std::min(pick(0, palette.size() - 1), pick(0, palette.size() - 1))]);
            break;
        default:
            b.push_back((uint8_t)pick(0, 255));
            break;
        }
    }
    return b;
}

} // namespace fixture
