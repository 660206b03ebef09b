// Fixture builders for the stream codec tests: output blocks checked for stray writes, 30 FB
// streams written as texts of bits (so that a test shows every field of the stream it
// decodes), and data to pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/support/builders.h"

namespace fixture {

// Block bytes a decoder has no reason to write: anything else there is a stray write.
constexpr uint8_t untouched = 0xA5;
// Past its output a decoder may set this many bytes to zero, where its wide copies ran on (10
// FB's fast path writes three chunks past a command's end): inside the data source's block these
// are its 32 spare bytes, which it fills with zeros, so they stay as they were.
constexpr size_t clearedpast = 48;

// A byte past the output that only an overrun cleared back to zero may hold: `untouched`, or
// zero within `clearedpast` bytes of the output's end.
bool untouchedpast(uint8_t byte, size_t pastoutput);

using StreamDecoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

struct Decoded {
    int32_t n;
    Bytes block;
};

// The n a stream's header declares (bytes 2 to 4); 0 for a stream shorter than the header.
size_t declaredsize(const Bytes& stream);

// Decodes into a block of `capacity` bytes filled with `untouched`; -1 sizes it as the data
// source does, n from the header plus 32.
Decoded decodeinto(StreamDecoder decoder, const Bytes& stream, long capacity = -1);

// The block starts with `expected` and holds `untouched` everywhere after it (or the zeros
// `untouchedpast` allows).
void expectblock(const Bytes& block, const Bytes& expected);

struct Case {
    const char* name;
    Bytes stream;
    Bytes expected;
};

// Each stream decodes, into a block sized as the data source sizes it, to exactly `expected`.
void expectdecodes(StreamDecoder decoder, std::span<const Case> cases);

struct Malformed {
    const char* name;
    Bytes stream;
    long capacity;  // -1: n + 32
    Bytes expected; // what was decoded before the stop
    int32_t n;
};

// Each stream returns `n` and leaves `expected` in the block, nothing after it.
void expectstops(StreamDecoder decoder, std::span<const Malformed> cases);

// Decodes into a block of `capacity` bytes and compares it with what a model of the format
// wrote there: the decoder returns the declared n, writes `expected` and nothing after it.
void expectmodel(StreamDecoder decoder, const Bytes& stream, size_t capacity,
                 const Bytes& expected);

using StreamEncoder = std::vector<uint8_t> (*)(const uint8_t*, size_t);

// Data to pack, made only when its case runs.
struct Shape {
    const char* name;
    std::function<Bytes()> make;
};

// Round-trips empty data, one byte, then every shape, through the test's own `roundtrip`
// (which adds its checks of the stream's form).
void roundtripshapes(const std::function<Bytes(const Bytes&)>& roundtrip,
                     std::span<const Shape> shapes);

// Packs the data, checks the header (the two kind bytes, then the size), decodes into an
// n + 32 block and checks the data and the untouched spare bytes. Returns the stream.
Bytes roundtrip(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, const Bytes& data);

// Round trips every encoder must pass: the benchmark data sets (text, pictures, noise), 3 MB
// of structured bytes, and 200 random sizes (most small, some up to 200 KB) of uniform bytes
// over random alphabets and of structured bytes.
void roundtripcommon(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, uint32_t seed);

// Data above 16,777,215 bytes gives no stream; 16,777,215 equal bytes pack below `most`.
void expectsizelimit(StreamEncoder encoder, StreamDecoder decoder, uint8_t kind, size_t most);

// Bytes of a text of '0' and '1' read most significant bit first; any other character (a
// space between fields) is skipped, and the last byte is padded with zero bits.
Bytes packbits(const std::string& bits);

// `value` in `width` bits.
std::string binary(uint32_t value, int width);

// A number in the 30 FB variable-length code: z zeros, then value + 4 in z + 3 bits, or in
// z + 4 bits from 16 zeros on. Values from 262,140 to 524,283 have no code: empty text.
std::string numberbits(uint32_t value);

// A 30 FB code table: bylength[L - 1] lists the symbols of length L in code order, up to the
// longest length. It yields the table's bits (counts, then symbol steps) and each symbol's
// canonical code.
struct CodeTable30 {
    std::vector<Bytes> bylength;
    std::string bits() const;
    std::string code(uint8_t symbol) const; // empty when the symbol has no code
};

// A whole 30 FB stream: the header with n and the escape symbol, then the packed bits.
Bytes stream30fb(uint32_t n, uint8_t escape, const std::string& bits);

// Data to pack: uniform bytes over an alphabet, and bytes with the redundancy of real assets
// (runs, repeated stretches, skewed byte values, a little noise).
Bytes randombytes(std::mt19937& rng, size_t size, int alphabet = 256);
Bytes structuredbytes(std::mt19937& rng, size_t size);

} // namespace fixture
