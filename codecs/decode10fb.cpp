// Decoder of the 10 FB compressed stream: literal runs and back-references into the output.
//
// Two paths share the command parsing. The fast path runs while the input has room for the
// largest command and the block has room for the command plus a margin: it copies in whole
// 16-byte chunks, letting the last chunk of a copy run past the command's end, and saves the
// original block bytes past the cursor before anything can write them, so that it can put them
// back when it ends. The exact path takes over near the ends of both buffers: it checks every
// access and writes only the bytes a command produces. Either way, a command that cannot be
// carried out whole (a reference before the start of the output, output past the block, input
// cut short) stops decoding before it writes anything, and the block past the output cursor is
// left as it was.
#include "codecs/decode10fb.h"

#include <cstring>

namespace {

// Header: two kind bytes, then the unpacked size in 24 bits, big-endian.
constexpr size_t headersize = 5;

// Width of the wide copies: one SSE2 register, available on every x86-64 without extra flags.
constexpr size_t chunk = 16;

// The most input one command can consume: a Literal run byte and its 112 literals. The other
// forms take at most 4 command bytes plus a 4-byte read for their 0-3 literals.
constexpr size_t fastinputmargin = 1 + 112;

uint32_t readbe24(const uint8_t* p) {
    return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
}

uint32_t readbe32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

// ---- Command fields.

// Command bytes of a back-reference (b0 below 0xE0): 2 for Short (b0 >> 6 is 0 or 1), 3 for
// Medium (2), 4 for Long (3). Arithmetic rather than a lookup, because the input cursor's
// advance is the loop's critical path and a table load would lengthen it.
inline size_t commandsize(uint32_t b0) {
    const uint32_t t = b0 >> 6;
    return 2 + (t >> 1) + (t & (t >> 1));
}

// Literals a back-reference carries: in b1 bits 6-7 for Medium, in b0 bits 0-1 otherwise.
inline size_t literalcount(uint32_t b0, uint32_t b1) {
    return b0 >> 6 == 2 ? b1 >> 6 : b0 & 3;
}

// Literals a Literal run (below 0xFC) or End command carries.
inline size_t runlength(uint32_t b0) {
    return b0 < 0xFC ? ((b0 & 0x1F) + 1) * 4 : b0 & 3;
}

// How to take a back-reference's length and distance out of its first four bytes read as one
// big-endian word w: length = lenbase + (w & lenmask), distance = distbase + (w >> distshift &
// distmask). One lookup by b0 in place of a three-way branch on the form, which text-like
// data makes unpredictable.
struct FieldRule {
    uint32_t distbase, distmask;
    uint16_t lenbase;
    uint8_t lenmask, distshift;
};

struct FieldTable {
    FieldRule rule[0xE0];
};

constexpr FieldTable makefieldtable() {
    FieldTable t{};
    for (uint32_t b0 = 0; b0 < 0xE0; ++b0) {
        if (b0 < 0x80) // Short: length in b0 bits 2-4, distance in b0 bits 5-6 and b1
            t.rule[b0] = {((b0 & 0x60) << 3) + 1, 0xFF, (uint16_t)(((b0 >> 2) & 7) + 3), 0, 16};
        else if (b0 < 0xC0) // Medium: length in b0 bits 0-5, distance in b1 bits 0-5 and b2
            t.rule[b0] = {1, 0x3FFF, (uint16_t)((b0 & 0x3F) + 4), 0, 8};
        else // Long: length in b0 bits 2-3 and b3, distance in b0 bit 4, b1 and b2
            t.rule[b0] = {((b0 & 0x10) << 12) + 1, 0xFFFF, (uint16_t)(((b0 & 0x0C) << 6) + 5), 0xFF,
                          8};
    }
    return t;
}

constexpr FieldTable fieldtable = makefieldtable();

struct Reference {
    size_t length, distance;
};

// Length and distance of a back-reference from its first four bytes (any past the command's
// own bytes are ignored).
inline Reference parsereference(const uint8_t* p) {
    const uint32_t w = readbe32(p);
    const FieldRule& r = fieldtable.rule[p[0]];
    return {r.lenbase + (w & r.lenmask), r.distbase + (w >> r.distshift & r.distmask)};
}

// ---- Exact copies: write precisely the bytes asked for.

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
inline void copyexact(uint8_t* dst, const uint8_t* src, size_t count) {
    if (count < chunk) {
        copysmall(dst, src, count);
        return;
    }
    for (size_t k = 0; k + chunk < count; k += chunk)
        memcpy(dst + k, src + k, chunk);
    memcpy(dst + count - chunk, src + count - chunk, chunk);
}

// Copies a back-reference with the effect of a byte-at-a-time copy: a distance shorter than
// the length repeats the last distance bytes.
inline void matchexact(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= chunk || distance >= length)
        copyexact(dst, src, length);
    else if (distance == 1)
        memset(dst, src[0], length);
    else
        for (size_t i = 0; i < length; ++i)
            dst[i] = src[i];
}

// ---- Wide copies: whole pieces, up to chunk - 1 bytes past the end.

inline void copychunk(uint8_t* dst, const uint8_t* src) {
    memcpy(dst, src, chunk);
}

// The smallest multiple of each distance below 8 that is at least 8: once 16 bytes of a short
// period are written, 8-byte copies from that far back read only final bytes.
constexpr uint8_t periodstep[8] = {0, 8, 8, 9, 8, 10, 12, 14};

inline void matchwide(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    if (distance >= chunk) {
        copychunk(dst, src);
        for (size_t k = chunk; k < length; k += chunk)
            copychunk(dst + k, src + k);
    } else if (distance >= 8) {
        for (size_t k = 0; k < length; k += 8)
            memcpy(dst + k, src + k, 8);
    } else if (distance == 1) {
        uint8_t fill[chunk];
        memset(fill, src[0], chunk);
        for (size_t k = 0; k < length; k += chunk)
            memcpy(dst + k, fill, chunk);
    } else {
        for (size_t i = 0; i < chunk; ++i)
            dst[i] = src[i];
        const size_t step = periodstep[distance];
        for (size_t k = chunk; k < length; k += 8)
            memcpy(dst + k, dst + k - step, 8);
    }
}

// ---- Exact path.

// Decoding state: both cursors and the ends they must stay inside.
struct Cursors {
    const uint8_t* in;
    const uint8_t* inend;
    uint8_t* out;
    uint8_t* outstart;
    uint8_t* outend;
};

// Literal run or End (b0 at 0xE0 or above). Returns false when decoding stops.
inline bool literalcommand(Cursors& c, uint32_t b0) {
    const size_t count = runlength(b0);
    const uint8_t* lit = c.in + 1;
    if (count > (size_t)(c.inend - lit) || count > (size_t)(c.outend - c.out)) return false;
    copyexact(c.out, lit, count);
    c.in = lit + count;
    c.out += count;
    return b0 < 0xFC;
}

// Any command, checking every access. Returns false at the End command and whenever the
// command cannot be carried out whole.
inline bool exactcommand(Cursors& c) {
    const uint32_t b0 = c.in[0];
    if (b0 >= 0xE0) return literalcommand(c, b0);
    const size_t size = commandsize(b0);
    if ((size_t)(c.inend - c.in) < size) return false;
    uint8_t bytes[4] = {};
    memcpy(bytes, c.in, size);
    const Reference r = parsereference(bytes);
    const size_t literals = literalcount(b0, bytes[1]);
    const uint8_t* lit = c.in + size;
    if (literals > (size_t)(c.inend - lit)) return false;
    if (literals + r.length > (size_t)(c.outend - c.out)) return false;
    if (r.distance > (size_t)(c.out - c.outstart) + literals) return false;
    for (size_t i = 0; i < literals; ++i)
        c.out[i] = lit[i];
    c.out += literals;
    matchexact(c.out, r.distance, r.length);
    c.out += r.length;
    c.in = lit + literals;
    return true;
}

void exactloop(Cursors c) {
    while (c.in < c.inend)
        if (!exactcommand(c)) return;
}

// ---- Fast path.

// The wide copies write up to chunk - 1 bytes past a command's end, and a command writes over
// all of its predecessor's overrun, so at any moment only the 16 bytes past the cursor can
// differ from the block's original contents. Their originals are saved before they can be
// written: seeing the output as 16-byte blocks, a ring of four blocks holds the original
// contents of the blocks from the cursor's block up to a frontier, copied in from the block
// ahead of everything written so far. When the fast path ends, the 16 bytes past the cursor
// are put back from the ring.
constexpr size_t ringsize = 64;

// Block bytes the fast path needs past a command's end: the frontier stays within three
// blocks of the block of the end, and the block at the frontier is read.
constexpr size_t fastoutputmargin = 4 * chunk;

inline void saveblock(uint8_t* ring, const uint8_t* outstart, size_t block) {
    memcpy(ring + (block & (ringsize - 1)), outstart + block, chunk);
}

// Before a command that ends at `end` (an output offset): makes sure the ring holds the block
// of the end and the one after it, by saving the block at the frontier. Commands are usually
// shorter than a block, so one block per command keeps the frontier ahead; only after a
// longer step does the frontier jump to the block of the end. The frontier stops three blocks
// past the block of the end, so the four ring slots never drop a block still needed; there,
// the block at the frontier is saved again to no effect, which keeps the step free of
// branches in the common case.
inline void saveblocks(uint8_t* ring, size_t& frontier, const uint8_t* outstart, size_t end) {
    const size_t first = end & ~(chunk - 1);
    if (frontier < first + chunk) {
        frontier = frontier > first ? frontier : first;
        saveblock(ring, outstart, frontier);
        frontier += chunk;
    }
    saveblock(ring, outstart, frontier);
    frontier = frontier + chunk < first + 3 * chunk ? frontier + chunk : first + 3 * chunk;
}

// Runs the fast path while the input has room for any command and the block has room for the
// next one; returns the cursors, with stop set when a command refers before the start of the
// output. The cursors live in locals so the compiler keeps them in registers: the output
// stores could otherwise alias them.
Cursors fastloop(Cursors c, bool& stop) {
    stop = false;
    if ((size_t)(c.outend - c.out) < fastoutputmargin || (size_t)(c.inend - c.in) < fastinputmargin)
        return c;
    const uint8_t* in = c.in;
    uint8_t* const outstart = c.out;
    const uint8_t* const inlimit = c.inend - fastinputmargin;
    const size_t outlimit = (size_t)(c.outend - outstart) - fastoutputmargin;
    size_t at = 0; // output cursor, as an offset
    uint8_t ring[ringsize];
    memcpy(ring, outstart, 2 * chunk);
    size_t frontier = 2 * chunk;
    while (in <= inlimit) {
        const uint32_t b0 = in[0];
        if (b0 >= 0xE0) {
            const size_t count = runlength(b0);
            if (b0 >= 0xFC || at + count > outlimit) break;
            saveblocks(ring, frontier, outstart, at + count);
            for (size_t k = 0; k < count; k += chunk)
                copychunk(outstart + at + k, in + 1 + k);
            in += 1 + count;
            at += count;
            continue;
        }
        const Reference r = parsereference(in);
        const size_t size = commandsize(b0), literals = literalcount(b0, in[1]);
        const size_t end = at + literals + r.length;
        if (end > outlimit) break;
        if (r.distance > at + literals) {
            stop = true;
            break;
        }
        saveblocks(ring, frontier, outstart, end);
        // Four literal bytes whatever the count: the extra ones land inside the
        // back-reference, which is written after them and never reads a byte before writing
        // it, or past the command's end.
        memcpy(outstart + at, in + size, 4);
        matchwide(outstart + at + literals, r.distance, r.length);
        in += size + literals;
        at = end;
    }
    for (size_t i = at; i < at + chunk; ++i)
        outstart[i] = ring[i & (ringsize - 1)];
    c.in = in;
    c.out = outstart + at;
    return c;
}

} // namespace

int32_t decode10fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    if (size < headersize) return 0;
    bool stop;
    const Cursors c =
        fastloop({stream + headersize, stream + size, output, output, output + capacity}, stop);
    if (!stop) exactloop(c);
    return (int32_t)readbe24(stream + 2);
}
