// Decoder of the 10 FB compressed stream: literal runs and back-references into the output.
//
// Two paths share the command fields. The fast path runs while the input has room for the
// largest command and the block has room for three chunks past the command's end: it copies in
// whole 16-byte chunks, letting the last chunks of a copy run past the command's end, and sets
// the three chunks past the cursor back to zero when it ends. Its commands follow one another
// through a table of steps (command bytes plus literals) worked out for every input position of a
// stretch in one pass, so that finding the next command costs one load. On processors with a
// byte shuffle it copies every back-reference's first chunk the same way, short distances
// included (see matchshuffle). The exact path takes over near the ends of both buffers: it
// checks every access and writes only the bytes a command produces. Either way, a command that
// cannot be carried out whole (a reference before the start of the output, output past the block,
// input cut short) stops decoding before it writes anything, and the zero-filled block stays zero
// past the output cursor.
#include "codecs/decode10fb.h"

#include <cstring>
#include <tmmintrin.h>

#include "codecs/streamheader.h"
#include "support/cpu.h"

namespace {

// Width of the wide copies: one SSE2 register, available on every x86-64 without extra flags.
constexpr size_t chunk = 16;

// The most input one command can consume: a Literal run byte and its 112 literals. The other
// forms take at most 4 command bytes plus a 4-byte read for their 0-3 literals.
constexpr size_t fastinputmargin = 1 + 112;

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
//
// The entries of the other forms (b0 at 0xE0 or above) give a length of `notreference`, which
// takes any command past the fast path's output limit, so that one check there both stops at
// those forms and keeps the output inside the block.
//
// The fields lie in one array each, so that every load takes b0 as a scaled index from the
// one table address (entries of 16 bytes would need the index multiplied first).
struct FieldTable {
    uint32_t distbase[256], distmask[256], lenbase[256];
    uint8_t lenmask[256], distshift[256];
    uint8_t size[256]; // command bytes
};

// Past any output limit the fast path works with: it clamps its limit to this much output.
constexpr uint32_t notreference = 1u << 30;

constexpr FieldTable makefieldtable() {
    FieldTable t{};
    auto set = [&t](uint32_t b0, uint32_t distbase, uint32_t distmask, uint32_t lenbase,
                    uint8_t lenmask, uint8_t distshift, uint8_t size) {
        t.distbase[b0] = distbase;
        t.distmask[b0] = distmask;
        t.lenbase[b0] = lenbase;
        t.lenmask[b0] = lenmask;
        t.distshift[b0] = distshift;
        t.size[b0] = size;
    };
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        if (b0 >= 0xE0) // not a back-reference: no command bytes, so no literals either
            set(b0, 1, 0, notreference, 0, 0, 0);
        else if (b0 < 0x80) // Short: length in b0 bits 2-4, distance in b0 bits 5-6 and b1
            set(b0, ((b0 & 0x60) << 3) + 1, 0xFF, ((b0 >> 2) & 7) + 3, 0, 16, 2);
        else if (b0 < 0xC0) // Medium: length in b0 bits 0-5, distance in b1 bits 0-5 and b2
            set(b0, 1, 0x3FFF, (b0 & 0x3F) + 4, 0, 8, 3);
        else // Long: length in b0 bits 2-3 and b3, distance in b0 bit 4, b1 and b2
            set(b0, ((b0 & 0x10) << 12) + 1, 0xFFFF, ((b0 & 0x0C) << 6) + 5, 0xFF, 8, 4);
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
    const FieldTable& t = fieldtable;
    const uint32_t b0 = p[0];
    return {t.lenbase[b0] + (w & t.lenmask[b0]),
            t.distbase[b0] + (w >> t.distshift[b0] & t.distmask[b0])};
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

// ---- Wide copies: whole pieces, past the end by up to chunk - 1 bytes (the shuffle copies:
// 3 * chunk - 1).

inline void copychunk(uint8_t* dst, const uint8_t* src) {
    memcpy(dst, src, chunk);
}

// The smallest multiple of each distance below 16 that is at least 8: once 16 bytes of a short
// period are written, 8-byte copies from that far back read only final bytes.
constexpr uint8_t periodstep[16] = {0, 8, 8, 9, 8, 10, 12, 14, 8, 9, 10, 11, 12, 13, 14, 15};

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

// ---- Wide copies by byte shuffle, where the processor has one (nearly every x86-64).
//
// One path for every distance: the chunk at the distance is loaded and its bytes are picked by
// a mask, which for a distance below 16 repeats the first distance bytes and otherwise keeps
// them in place. A branch on the distance would miss for the few short distances in data like
// picture noise (about one command in forty), and their copies from the bytes just written
// would wait on those stores; this loads the chunk once and writes it once.

// The smallest multiple of each distance below 16 that is at least 16.
constexpr uint8_t periodchunk[16] = {0, 16, 16, 18, 16, 20, 18, 21, 16, 18, 20, 22, 24, 26, 28, 30};

// Masks by distance: entry d (1 to 15) holds i mod d, entry 0 (any distance of 16 or more)
// holds i.
struct PeriodMasks {
    alignas(chunk) uint8_t mask[chunk][chunk];
    // Entry d (1 to 15): (16 + i) mod d, which turns a chunk of a period of d bytes into the
    // chunk that follows it.
    alignas(chunk) uint8_t next[chunk][chunk];
};

constexpr PeriodMasks makeperiodmasks() {
    PeriodMasks t{};
    for (size_t d = 0; d < chunk; ++d)
        for (size_t i = 0; i < chunk; ++i) {
            t.mask[d][i] = (uint8_t)(d == 0 ? i : i % d);
            t.next[d][i] = (uint8_t)(d == 0 ? i : (chunk + i) % d);
        }
    return t;
}

constexpr PeriodMasks periodmasks = makeperiodmasks();

// The chunks of a period shorter than a chunk from `from` on, each from the one before (x) by
// the distance's `next` mask: no chunk waits on the bytes just stored, as copies from the
// output did (a run of one byte took a load and a store per chunk in a chain; other periods,
// whose copies straddled two stores, waited longer still).
__attribute__((target("ssse3"))) inline void periodchunks(uint8_t* dst, __m128i x, __m128i next,
                                                          size_t from, size_t length) {
    for (size_t k = from; k < length; k += chunk) {
        x = _mm_shuffle_epi8(x, next);
        _mm_storeu_si128((__m128i*)(dst + k), x);
    }
}

template <bool threechunks>
__attribute__((target("ssse3"))) inline void matchshuffle(uint8_t* dst, size_t distance,
                                                          size_t length) {
    // Reads up to 15 bytes past dst when the distance is short, inside the wide path's margin;
    // the mask leaves those bytes out.
    const __m128i x = _mm_loadu_si128((const __m128i*)(dst - distance));
    size_t entry = distance < chunk ? distance : 0;
    // Hides the entry's value and the distance from the optimiser, which would otherwise split
    // the path back into a branch on the distance (entry 0 keeps the bytes in place).
    asm("" : "+r"(entry), "+r"(distance));
    const __m128i mask = _mm_load_si128((const __m128i*)periodmasks.mask[entry]);
    const __m128i first = _mm_shuffle_epi8(x, mask);
    _mm_storeu_si128((__m128i*)dst, first);
    // With `threechunks` the second and third chunks go out whatever the length (the wide
    // path's margin has room for them), from `far` back: the distance itself, or for a short
    // period the smallest multiple of it that reaches back a whole chunk, so that each reads
    // only bytes already written. Real text mixes lengths up to 16 and above evenly, and the
    // branch on them missed so often that it decodes in 0.72 of the time without it; the
    // branch past two chunks still missed for the tenth of its references longer than 32
    // (real text and real sprites decode about 1.1 times as fast with the third chunk
    // written too). Where lengths keep to one side the branch costs nothing and the extra
    // chunks a tenth (see lengthsmix). A short period's chunks from the fourth on come by
    // shuffles (periodchunks): taking the second that way too, with the choice made without a
    // branch, cost real text 6 %.
    if constexpr (threechunks) {
        const size_t far = distance < chunk ? periodchunk[distance] : distance;
        copychunk(dst + chunk, dst + chunk - far);
        copychunk(dst + 2 * chunk, dst + 2 * chunk - far);
        if (__builtin_expect(entry != 0 && length > 3 * chunk, 0)) {
            const __m128i next = _mm_load_si128((const __m128i*)periodmasks.next[entry]);
            periodchunks(dst, _mm_shuffle_epi8(first, next), next, 2 * chunk, length);
            return;
        }
        for (size_t k = 3 * chunk; k < length; k += chunk)
            copychunk(dst + k, dst + k - far);
        return;
    }
    if (length <= chunk) return;
    if (distance >= chunk)
        for (size_t k = chunk; k < length; k += chunk)
            copychunk(dst + k, dst + k - distance);
    else
        periodchunks(dst, first, _mm_load_si128((const __m128i*)periodmasks.next[distance]), chunk,
                     length);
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

// The wide copies write up to 3 * chunk - 1 bytes past a command's end, and a command writes
// over all of its predecessor's overrun, so at any moment only the 3 * chunk bytes past the
// cursor can differ from what the block held. The block comes zero-filled, so when the fast path
// ends it sets those bytes to zero again. (Keeping a copy of the block's bytes ahead of the cursor,
// so that any contents could be put back, cost about a tenth of the decoding time.)
//
// Block bytes the fast path needs past a command's end: its overrun.
constexpr size_t fastoutputmargin = 3 * chunk;

// Input positions whose steps are worked out in one pass: 512 keeps the table and the input it
// covers well inside the first-level cache (2048 measured slower), and a stretch lasts for
// about 100 to 250 commands.
constexpr size_t stepstretch = 512;

// Back-references reach at most this far, so past this much output no distance needs a check.
constexpr size_t maxdistance = 131072;

// A back-reference's step from its first two bytes: command bytes plus literals. Meaningless
// for the other forms, which the fast path handles before it looks at the step.
inline uint8_t referencestep(uint8_t b0, uint8_t b1) {
    const uint8_t form = b0 >> 6;
    const uint8_t size = 2 + (form >> 1) + (form & (form >> 1));
    return size + (form == 2 ? b1 >> 6 : b0 & 3);
}

struct Fast {
    const uint8_t* in;
    const uint8_t* inlimit;    // the fast path runs while in <= inlimit
    const uint8_t* stretchend; // steps are known for the input below this
    uintptr_t stepbias;        // the step of the command at p is the byte at p + stepbias
    uint8_t* out;
    uint8_t* outstart;
    uint8_t* outlimit;  // no command may end past this
    bool stop;          // a reference before the start of the output was met
    bool threechunks;   // the back-references' copies (see lengthsmix)
    uint32_t stretches; // planned so far
    alignas(16) uint8_t step[stepstretch];
};

// The steps of 16 positions from the bytes at p and p + 1 by byte shuffles: the top two bits
// and the literal bits of b0 pick the step from a table of 16; a Medium command (top bits 10)
// adds its literals from b1.
__attribute__((target("ssse3"))) inline void planshuffle(uint8_t* step, const uint8_t* p) {
    // Key (b0 >> 6) * 4 + (b0 & 3): Short and Long steps with their literals, Medium's size.
    const __m128i steps = _mm_setr_epi8(2, 3, 4, 5, 2, 3, 4, 5, 3, 3, 3, 3, 4, 5, 6, 7);
    const __m128i medium = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 0, 0, 0, 0);
    const __m128i b0 = _mm_loadu_si128((const __m128i*)p);
    const __m128i b1 = _mm_loadu_si128((const __m128i*)(p + 1));
    // 16-bit shifts: the bits that cross from the neighbouring byte are masked off.
    const __m128i key = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b0, 4), _mm_set1_epi8(0x0C)),
                                     _mm_and_si128(b0, _mm_set1_epi8(3)));
    const __m128i mediumliterals =
        _mm_and_si128(_mm_srli_epi16(b1, 6), _mm_shuffle_epi8(medium, key));
    _mm_store_si128((__m128i*)step, _mm_add_epi8(_mm_shuffle_epi8(steps, key), mediumliterals));
}

// Works out the steps of the stretch of input that starts at f.in, in whole groups of 16
// positions (by shuffles, or by a loop that vectorises); either reads at most 16 bytes past
// the stretch, inside the input margin.
template <bool shuffle> __attribute__((always_inline)) inline void planstretch(Fast& f) {
    size_t count = (size_t)(f.inlimit - f.in) + 1;
    if (count > stepstretch) count = stepstretch;
    const uint8_t* p = f.in;
    if constexpr (shuffle)
        for (size_t k = 0; k < count; k += 16)
            planshuffle(f.step + k, p + k);
    else
        for (size_t k = 0; k < ((count + 15) & ~(size_t)15); ++k)
            f.step[k] = referencestep(p[k], p[k + 1]);
    f.stretchend = p + count;
    // An address difference, not a pointer: the step is then found from the input cursor
    // alone, with no subtraction on the way from one command to the next.
    f.stepbias = (uintptr_t)f.step - (uintptr_t)p;
}

// Carries out back-references until the input leaves the planned stretch, a command would end
// past the output limit, or a command of another form comes. With `nearstart` it also
// checks each distance against the start of the output, and returns once the output is too
// long for any distance to reach before it. The cursors live in locals so that the compiler
// keeps them in registers: the output stores could otherwise alias them.
template <bool nearstart, bool shuffle, bool threechunks>
__attribute__((always_inline)) inline void backreferences(Fast& f) {
    const uint8_t* in = f.in;
    uint8_t* out = f.out;
    const uint8_t* const stretchend = f.stretchend;
    const uintptr_t stepbias = f.stepbias;
    uint8_t* const outlimit = f.outlimit;
    uint8_t* const outstart = f.outstart;
    while (in < stretchend) {
        const FieldTable& t = fieldtable;
        const uint32_t b0 = in[0];
        const uint32_t w = readbe32(in);
        const size_t step = *(const uint8_t*)((uintptr_t)in + stepbias);
        const size_t size = t.size[b0];
        const size_t literals = step - size;
        const size_t length = t.lenbase[b0] + (w & t.lenmask[b0]);
        const size_t distance = t.distbase[b0] + (w >> t.distshift[b0] & t.distmask[b0]);
        // Also the stop at a Literal run or End, whose length is notreference (their step is
        // meaningless but at most 7, their size 0). Compared as addresses, which cannot wrap:
        // no address comes within 2^30 of the top.
        if ((uintptr_t)out + literals + length > (uintptr_t)outlimit) break;
        uint8_t* const end = out + literals + length;
        if (nearstart && distance > (size_t)(out - outstart) + literals) {
            f.stop = true;
            break;
        }
        // Four literal bytes whatever the count: the extra ones land inside the
        // back-reference, which is written after them and never reads a byte before writing
        // it, or past the command's end.
        memcpy(out, in + size, 4);
        if constexpr (shuffle)
            matchshuffle<threechunks>(out + literals, distance, length);
        else
            matchwide(out + literals, distance, length);
        out = end;
        in += step;
        if (nearstart && (size_t)(out - outstart) >= maxdistance) break;
    }
    f.in = in;
    f.out = out;
}

// Whether the back-references of the stretch just planned mix lengths up to a chunk and above,
// so that the copies should write three chunks each without a branch on the length: more than
// one in 16 longer than a chunk (real text: about a third; pictures: made-up ones one in 25,
// real ones one in 9, where the two ways cost alike). It walks the stretch's commands by their
// steps, which costs about as much as decoding them, so one stretch in `samplestretches` is
// walked and decides for those after it: the way was right for nearly all of them on the
// benchmark sets, and the walks cost about 1 %.
constexpr uint32_t samplestretches = 64;

__attribute__((noinline)) bool lengthsmix(const Fast& f) {
    uint32_t references = 0, longreferences = 0;
    for (const uint8_t* p = f.in; p < f.stretchend;) {
        const uint32_t b0 = p[0];
        if (b0 >= 0xE0) {
            if (b0 >= 0xFC) break;
            p += 1 + runlength(b0);
            continue;
        }
        references += 1;
        longreferences += parsereference(p).length > chunk;
        p += *(const uint8_t*)((uintptr_t)p + f.stepbias);
    }
    return 16 * longreferences > references;
}

// Runs the fast path while the input has room for any command and the block has room for
// each command's overrun; returns the cursors, with stop set when a command refers before the
// start of the output.
template <bool shuffle>
__attribute__((always_inline)) inline Cursors fastloop(Cursors c, bool& stop) {
    stop = false;
    if ((size_t)(c.outend - c.out) < fastoutputmargin || (size_t)(c.inend - c.in) < fastinputmargin)
        return c;
    Fast f;
    f.in = f.stretchend = c.in;
    f.inlimit = c.inend - fastinputmargin;
    f.stepbias = 0;
    f.out = f.outstart = c.out;
    f.outlimit = c.outend - fastoutputmargin;
    if ((size_t)(f.outlimit - f.out) >= notreference) f.outlimit = f.out + (notreference - 1);
    f.stop = false;
    f.threechunks = false;
    f.stretches = 0;
    for (;;) {
        if (f.in >= f.stretchend) {
            if (f.in > f.inlimit) break;
            planstretch<shuffle>(f);
            if (shuffle && f.stretches++ % samplestretches == 0) f.threechunks = lengthsmix(f);
        }
        const uint32_t b0 = f.in[0];
        if (b0 >= 0xE0) {
            const size_t count = runlength(b0);
            if (b0 >= 0xFC || count > (size_t)(f.outlimit - f.out)) break;
            for (size_t k = 0; k < count; k += chunk)
                copychunk(f.out + k, f.in + 1 + k);
            f.in += 1 + count;
            f.out += count;
            continue;
        }
        const uint8_t* const from = f.in;
        if ((size_t)(f.out - f.outstart) < maxdistance)
            backreferences<true, shuffle, true>(f); // before the first sample counts
        else if (f.threechunks)
            backreferences<false, shuffle, true>(f);
        else
            backreferences<false, shuffle, false>(f);
        // Not even one command done: it would end past the output limit.
        if (f.stop || f.in == from) break;
    }
    memset(f.out, 0, fastoutputmargin);
    stop = f.stop;
    c.in = f.in;
    c.out = f.out;
    return c;
}

// The fast path with the shuffle copies, compiled as a whole for processors with the byte
// shuffle (SSSE3) so that the copy is inlined into the loop; the plain one for the others.
// Placed at a multiple of 64 bytes, so that its loop lies across the processor's fetch blocks
// the same way in every program: left to the linker, which places it at any multiple of 16,
// the same code decoded real text at 1.08 or 1.11 times lz4's speed depending on what was
// linked before it.
__attribute__((target("ssse3"), aligned(64))) Cursors fastloopshuffle(Cursors c, bool& stop) {
    return fastloop<true>(c, stop);
}

Cursors fastloopplain(Cursors c, bool& stop) {
    return fastloop<false>(c, stop);
}

int32_t decodewith(bool shuffle, const uint8_t* stream, size_t size, uint8_t* output,
                   size_t capacity) {
    if (size < streamheadersize) return 0;
    bool stop;
    const Cursors start{stream + streamheadersize, stream + size, output, output,
                        output + capacity};
    const Cursors c = shuffle ? fastloopshuffle(start, stop) : fastloopplain(start, stop);
    if (!stop) exactloop(c);
    return unpackedsize(stream, size);
}

} // namespace

int32_t decode10fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    return decodewith(cpufeatures().ssse3, stream, size, output, capacity);
}

int32_t decode10fbgeneral(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    return decodewith(false, stream, size, output, capacity);
}
