// Decoder of the 10 FB compressed stream: literal runs and back-references into the output.
//
// The loop is split the usual way for fast byte-oriented LZ decoders: a fast loop that runs
// while the input has room for the largest command, so it reads without checks, and a checked
// loop for the last bytes of the input. Output is bounded per command in both. Every copy
// writes exactly the bytes the command produces (wide copies overlap their own tail instead of
// running past it), so bytes after the point where decoding stops are never touched.
#include "codecs/decode10fb.h"

#include <cstring>

namespace {

// Header: two kind bytes, then the unpacked size in 24 bits, big-endian.
constexpr size_t headersize = 5;

// The most input one command can consume: a Literal run byte and its 112 literals. The other
// forms take at most 4 command bytes plus a 4-byte read for their 0-3 literals.
constexpr size_t fastinputmargin = 1 + 112;

// Width of the wide copies: one SSE2 register, available on every x86-64 without extra flags.
constexpr size_t chunk = 16;

uint32_t readbe24(const uint8_t* p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }

// Copies 0 to 15 bytes when no source byte lies in the target range. Two overlapping pieces
// cover every length in their range without a loop.
inline void copysmall(uint8_t* dst, const uint8_t* src, size_t count) {
    if (count >= 8) {
        memcpy(dst, src, 8);
        memcpy(dst + count - 8, src + count - 8, 8);
    } else if (count >= 4) {
        memcpy(dst, src, 4);
        memcpy(dst + count - 4, src + count - 4, 4);
    } else if (count > 0) {
        dst[0] = src[0];
        dst[count / 2] = src[count / 2];
        dst[count - 1] = src[count - 1];
    }
}

// Copies count bytes forward when the target starts at least one chunk after the source (or
// the two do not overlap): each chunk then reads only bytes that are already final. The last
// chunk is placed to end exactly at count, overlapping the one before it.
inline void copyfar(uint8_t* dst, const uint8_t* src, size_t count) {
    if (count < chunk) {
        copysmall(dst, src, count);
        return;
    }
    for (size_t k = 0; k + chunk < count; k += chunk) memcpy(dst + k, src + k, chunk);
    memcpy(dst + count - chunk, src + count - chunk, chunk);
}

// Copies a back-reference of `length` bytes taken `distance` bytes before dst, with the result
// of a byte-at-a-time copy: a distance shorter than the length repeats the last distance bytes.
inline void copymatch(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= chunk || distance >= length) {
        copyfar(dst, src, length);
    } else if (distance == 1) {
        memset(dst, src[0], length);
    } else if (length < chunk) {
        // Short overlapping references are too short to repay building a pattern.
        for (size_t i = 0; i < length; ++i) dst[i] = src[i];
    } else {
        // Repeat the period into a 32-byte pattern, then store it in steps of a whole number
        // of periods so that every store starts at the same phase; the last store is placed
        // to end exactly at length, with the pattern read from the matching phase (below
        // distance, so the 16 bytes read stay inside the pattern).
        uint8_t pattern[2 * chunk];
        for (size_t i = 0; i < distance; ++i) pattern[i] = src[i];
        for (size_t i = distance; i < sizeof pattern; ++i) pattern[i] = pattern[i - distance];
        const size_t step = chunk - chunk % distance;
        size_t k = 0;
        for (; k + chunk < length; k += step) memcpy(dst + k, pattern, chunk);
        memcpy(dst + length - chunk, pattern + (length - chunk) % distance, chunk);
    }
}

// Decoding state: both cursors and the ends they must stay inside.
struct Cursors {
    const uint8_t* in;
    const uint8_t* inend;
    uint8_t* out;
    uint8_t* outstart;
    uint8_t* outend;
};

// Literal run or End: b0 alone, then its literals. Returns false when decoding stops.
template <bool checked> inline bool literalcommand(Cursors& c, uint32_t b0) {
    const size_t count = b0 < 0xFC ? ((b0 & 0x1F) + 1) * 4 : b0 & 3;
    ++c.in;
    if (checked && count > (size_t)(c.inend - c.in)) return false;
    if (count > (size_t)(c.outend - c.out)) return false;
    copyfar(c.out, c.in, count);
    c.in += count;
    c.out += count;
    return b0 < 0xFC;
}

// Decodes one command. With `checked` false the caller guarantees fastinputmargin bytes of
// input. Returns false at the End command and whenever the command cannot be carried out
// whole; a command that stops decoding writes nothing.
template <bool checked> inline bool decodecommand(Cursors& c) {
    const uint8_t* p = c.in;
    const uint32_t b0 = p[0];
    size_t commandsize, literals, length, distance;
    if (b0 < 0x80) { // Short
        commandsize = 2;
        if (checked && (size_t)(c.inend - p) < commandsize) return false;
        literals = b0 & 3;
        length = ((b0 >> 2) & 7) + 3;
        distance = ((size_t)(b0 & 0x60) << 3 | p[1]) + 1;
    } else if (b0 < 0xC0) { // Medium
        commandsize = 3;
        if (checked && (size_t)(c.inend - p) < commandsize) return false;
        literals = p[1] >> 6;
        length = (b0 & 0x3F) + 4;
        distance = ((size_t)(p[1] & 0x3F) << 8 | p[2]) + 1;
    } else if (b0 < 0xE0) { // Long
        commandsize = 4;
        if (checked && (size_t)(c.inend - p) < commandsize) return false;
        literals = b0 & 3;
        length = ((size_t)(b0 & 0x0C) << 6 | p[3]) + 5;
        distance = ((size_t)(b0 & 0x10) << 12 | (size_t)p[1] << 8 | p[2]) + 1;
    } else {
        return literalcommand<checked>(c, b0);
    }
    const uint8_t* lit = p + commandsize;
    if (checked && literals > (size_t)(c.inend - lit)) return false;
    if (literals + length > (size_t)(c.outend - c.out)) return false;
    if (distance > (size_t)(c.out - c.outstart) + literals) return false;
    if (checked) {
        for (size_t i = 0; i < literals; ++i) c.out[i] = lit[i];
    } else if (literals > 0) {
        // One 4-byte store for 1 to 3 literals: the bytes past them lie inside the
        // back-reference (at least 3 bytes) that is written over them next, and it reads
        // them only after writing them.
        memcpy(c.out, lit, 4);
    }
    c.out += literals;
    copymatch(c.out, distance, length);
    c.out += length;
    c.in = lit + literals;
    return true;
}

} // namespace

int32_t decode10fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    if (size < headersize) return 0;
    const int32_t n = (int32_t)readbe24(stream + 2);
    Cursors c{stream + headersize, stream + size, output, output, output + capacity};
    while ((size_t)(c.inend - c.in) >= fastinputmargin)
        if (!decodecommand<false>(c)) return n;
    while (c.in < c.inend)
        if (!decodecommand<true>(c)) return n;
    return n;
}
