// Decoder of the 46 FB stream: byte values that stand for pairs of bytes (either half may be
// a pair code itself), one escape byte for literal values and the end mark.
//
// Every pair code's expansion is worked out once per stream, so the coded bytes are decoded by
// copying short byte strings. Expansions that never end (a definition that reaches itself) are
// found first and stop the decoding where they are met; very long ones are not stored but
// written by walking their definitions with a bounded stack. Where the processor has the
// byte-shuffling vector instructions, the coded bytes are decoded 64 at a time instead: plain
// bytes, escapes and two-byte pairs, the bulk of picture data and of real text, as vectors
// with the longer codes' expansions copied in between, and blocks with many longer codes, as
// made-up text has, 8 codes of up to eight bytes at a time.
#include "codecs/decode46fb.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "codecs/streamheader.h"
#include "support/cpu.h"
#include "support/memory.h"

namespace {

enum Role : uint8_t { plain, escape, paircode };

// Expansions up to this length are stored as byte strings; 256 codes of 4 KB bound the store
// to 1 MB. Text and picture data use pairs of a few to a few hundred bytes.
constexpr uint64_t maxstored = 4096;

// Pieces up to this length are copied by one fixed-size move (see `Stage`).
constexpr size_t widecopy = 16;

// The block path copies longer pieces in moves of this size, and writes a block's bytes with
// one move of this size; what the moves read past a piece and write past the staged bytes is
// never used.
constexpr size_t widestmove = 64;

// Any length above the largest output block; lengths saturate here instead of doubling on.
constexpr uint64_t endlesslength = 1ull << 40;

// Without a cycle a definition chain passes each of the 256 values at most once, so the walk
// of one expansion never holds more than one pending half per value.
constexpr int maxpending = 2 * 256 + 2;

constexpr size_t headersize = streamheadersize + 2; // then the escape byte, the definition count

enum Visit : uint8_t { unseen, open, done, endless };

struct Piece {
    uint32_t offset; // into the store
    uint32_t length; // 0: not stored
};

struct Grammar {
    Role role[256];
    uint8_t first[256];
    uint8_t second[256];
    Visit visit[256];
    uint64_t length[256];
    uint8_t order[256]; // pair codes with a finite expansion, each after both of its halves
    int ordered;
    Piece piece[256]; // stored expansion of every value as a half (a plain value: itself)
    Piece coded[256]; // what a byte of the coded data writes; 0 for the escape and the rest
    uint8_t* store;   // a block of the data side's memory, freed when the stream is decoded
    // For the block path (see `decodeblocks`), per value met as a coded byte: its class (see
    // `BlockClass`) and, for a plain value or a pair code of two bytes, the bytes it writes.
    alignas(64) uint8_t blockclass[256];
    alignas(64) uint8_t blockfirst[256];
    alignas(64) uint8_t blocksecond[256];
    // For the wide form of a block: how many bytes a value met as a coded byte writes, or
    // `widelong` when it writes more than 8 (or is not stored), and the first 8 bytes of its
    // expansion.
    alignas(64) uint8_t widelength[256];
    alignas(64) uint64_t wideexpansion[256];
    int escapevalue; // the escape's value, or -1 when a definition took it over
};

// What a value met as a coded byte is to the block path: the escape, a plain value, a pair
// code of two bytes, one of three to 8 bytes, a longer one whose stored expansion one move
// copies, or one that the block leaves to a copy of its own (stored but longer than a move) or
// to the general path.
enum BlockClass : uint8_t { escapeclass, plainclass, twobytes, uptowidest, onemove, ownclass };

constexpr size_t widest = 8;
constexpr uint8_t widelong = widest + 1;

inline uint64_t halflength(const Grammar& g, uint8_t v) {
    return g.role[v] == plain ? 1 : g.length[v];
}

// Depth-first over the definitions with an explicit stack: the length of every pair code's
// expansion, saturated, or `endless` for a code that reaches a code still being expanded.
void measure(Grammar& g, uint8_t start) {
    uint8_t stack[256];
    int top = 0;
    stack[top++] = start;
    g.visit[start] = open;
    while (top > 0) {
        uint8_t v = stack[top - 1];
        bool descended = false;
        for (uint8_t half : {g.first[v], g.second[v]}) {
            if (g.role[half] != plain && g.visit[half] == unseen) {
                g.visit[half] = open;
                stack[top++] = half; // at most one entry per value: never beyond 256
                descended = true;
                break;
            }
        }
        if (descended) continue;
        --top;
        uint8_t a = g.first[v], b = g.second[v];
        auto finite = [&](uint8_t h) { return g.role[h] == plain || g.visit[h] == done; };
        if (!finite(a) || !finite(b)) {
            g.visit[v] = endless;
            continue;
        }
        uint64_t n = halflength(g, a) + halflength(g, b);
        g.length[v] = n < endlesslength ? n : endlesslength;
        g.visit[v] = done;
        g.order[g.ordered++] = v;
    }
}

// Stores the plain values and every short expansion, halves before the codes built on them.
void storeexpansions(Grammar& g, uint64_t storelimit) {
    size_t total = 256;
    for (int i = 0; i < g.ordered; ++i) {
        uint64_t n = g.length[g.order[i]];
        if (n <= storelimit) total += n;
    }
    // The fixed-size copies of a piece read on past its end. At most 256 + 256 * 4096.
    g.store = (uint8_t*)allocblock((int32_t)(total + widestmove));
    for (int v = 0; v < 256; ++v) {
        g.store[v] = (uint8_t)v;
        g.piece[v] = g.role[v] == plain ? Piece{(uint32_t)v, 1} : Piece{0, 0};
    }
    size_t at = 256;
    for (int i = 0; i < g.ordered; ++i) {
        uint8_t v = g.order[i];
        if (g.length[v] > storelimit) continue;
        // A stored code's halves are shorter than it, so both are stored already.
        Piece a = g.piece[g.first[v]], b = g.piece[g.second[v]];
        uint8_t* dst = g.store + at;
        memcpy(dst, g.store + a.offset, a.length);
        memcpy(dst + a.length, g.store + b.offset, b.length);
        g.piece[v] = Piece{(uint32_t)at, a.length + b.length};
        at += a.length + b.length;
    }
    for (int v = 0; v < 256; ++v)
        g.coded[v] = g.role[v] == escape ? Piece{0, 0} : g.piece[v];
    g.escapevalue = -1;
    for (int v = 0; v < 256; ++v) {
        Piece p = g.coded[v];
        BlockClass c = ownclass;
        uint8_t first = 0, second = 0;
        if (g.role[v] == plain) {
            c = plainclass;
            first = (uint8_t)v;
        } else if (g.role[v] == escape) {
            c = escapeclass;
            g.escapevalue = v;
        } else if (p.length == 2) {
            c = twobytes;
            first = g.store[p.offset];
            second = g.store[p.offset + 1];
        } else if (p.length != 0 && p.length <= widest) {
            c = uptowidest;
        } else if (p.length != 0 && p.length <= widestmove) {
            c = onemove;
        }
        g.blockclass[v] = c;
        g.blockfirst[v] = first;
        g.blocksecond[v] = second;
        g.widelength[v] = g.role[v] == escape     ? 0
                          : p.length - 1 < widest ? (uint8_t)p.length
                                                  : widelong;
        memcpy(&g.wideexpansion[v], g.store + p.offset, sizeof g.wideexpansion[v]);
    }
}

bool readgrammar(const uint8_t* stream, size_t size, size_t capacity, Grammar& g) {
    uint32_t pairs = stream[6];
    if (size < headersize + 3 * pairs) return false;
    for (int v = 0; v < 256; ++v) {
        g.role[v] = plain;
        g.first[v] = g.second[v] = 0;
        g.visit[v] = unseen;
        g.length[v] = 0;
    }
    g.role[stream[5]] = escape;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t* def = stream + headersize + 3 * i;
        g.role[def[0]] = paircode;
        g.first[def[0]] = def[1];
        g.second[def[0]] = def[2];
    }
    // Inside an expansion the escape value is a pair code like any other non-plain value.
    g.ordered = 0;
    for (int v = 0; v < 256; ++v) {
        if (g.role[v] != plain && g.visit[v] == unseen) measure(g, (uint8_t)v);
    }
    storeexpansions(g, capacity < maxstored ? capacity : maxstored);
    return true;
}

struct Output {
    uint8_t* at;
    uint8_t* end;
};

// Writes as much of the piece as fits; false when it did not fit whole.
inline bool putpiece(const Grammar& g, Output& o, Piece p) {
    size_t room = (size_t)(o.end - o.at);
    size_t fit = p.length < room ? p.length : room;
    if (fit > 0) memcpy(o.at, g.store + p.offset, fit);
    o.at += fit;
    return fit == p.length;
}

// An expansion too long to store: depth first over its definitions, halves in order.
bool putlong(const Grammar& g, Output& o, uint8_t code) {
    uint8_t pending[maxpending];
    int top = 0;
    pending[top++] = code;
    while (top > 0) {
        uint8_t v = pending[--top];
        Piece p = g.piece[v];
        if (p.length != 0) {
            if (!putpiece(g, o, p)) return false;
            continue;
        }
        if (top + 2 > maxpending) return false;
        pending[top++] = g.second[v];
        pending[top++] = g.first[v];
    }
    return true;
}

// Output goes through a staging area first: there every piece of up to 16 bytes is copied
// with one fixed 16-byte move, however long it is, and what lands past its end is simply
// overwritten by the next piece. The staged bytes then go to the output block in one exact
// copy, so the block never sees a byte beyond the decoded data.
// Flushed when this full. Small enough to stay in the first-level cache and for the copy out
// to be a plain vector loop: 1 KB measured about 15% faster than 4 KB on 16 MB of output.
constexpr size_t stagesize = 1024;

// A block of 64 codes writes at most 128 bytes of plain values and pairs of two and 64 moves
// of 64 bytes, or in its wide form 64 codes of at most 8 bytes, each form with a move's
// overshoot; then at most one stored expansion in 64-byte moves. The general path writes at
// most one stored expansion and a fixed move's overshoot.
constexpr size_t blockmost = 128 + 64 * 64 + 64;
constexpr size_t stageroom = stagesize + blockmost + maxstored + 64;

struct Stage {
    uint8_t bytes[stageroom];
    size_t used;
};

// Moves the staged bytes to the output; false when they did not all fit.
bool flush(Stage& st, Output& o) {
    size_t room = (size_t)(o.end - o.at);
    size_t n = st.used < room ? st.used : room;
    if (n > 0) memcpy(o.at, st.bytes, n);
    o.at += n;
    bool whole = n == st.used;
    st.used = 0;
    return whole;
}

#if defined(__x86_64__)
#define BLOCKTARGET                                                                                \
    __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

// The block path takes 64 coded bytes at a time and always moves on by 64, so that the next
// block's load and lookups never wait for this block's masks; an escape in a block's last
// byte carries its literal over into the next block. Plain values, escapes and pairs of two
// bytes, the bulk of picture data and of most text, are looked up and packed as vectors, two
// halves of 32 codes with at most 64 bytes each; a longer code's stored expansion is copied
// in between with one 64-byte move. A block stops only at a code of its own class (stored,
// but longer than a move) or one the general path must take, and at the end mark.
constexpr size_t blockcodes = 64;
// A block reads one 64-byte vector from its start.
constexpr size_t blockreach = 64;

constexpr uint64_t evenbits = 0x5555555555555555ull;
constexpr uint64_t oddbits = ~evenbits;

// Where the block path stopped: the next coded byte and the stage's fill. Returned by value,
// because a fill passed by reference would keep the general path's count in memory.
struct BlockEnd {
    const uint8_t* in;
    size_t used;
};

// The escapes among the escape values of a block that starts at a code (a run of escape
// values is escape, literal, escape, ...): runs that start on an even bit are told from those
// on an odd bit by one addition, since adding a run's lowest bit clears the whole run.
inline uint64_t trueescapes(uint64_t equal) {
    uint64_t starts = equal & ~(equal << 1);
    uint64_t evenruns = equal & ~(equal + (starts & evenbits));
    return (evenruns & evenbits) | (equal & ~evenruns & oddbits);
}

struct Table {
    __m512i part[4];
};

BLOCKTARGET inline Table loadtable(const uint8_t* t) {
    return {{_mm512_load_si512(t), _mm512_load_si512(t + 64), _mm512_load_si512(t + 128),
             _mm512_load_si512(t + 192)}};
}

// Each byte of v looked up in a 256-byte table: two 128-byte lookups, chosen by the top bit.
BLOCKTARGET inline __m512i lookup(const Table& t, __m512i v, __mmask64 top) {
    return _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t.part[0], v, t.part[1]),
                                  _mm512_permutex2var_epi8(t.part[2], v, t.part[3]));
}

// Fixed byte orders of the vector path, made once. The interleave of a half takes the first
// and second bytes of its 32 codes in turn.
struct ByteOrder {
    alignas(64) uint8_t at[64];
};
constexpr ByteOrder interleaveorder(int from) {
    ByteOrder o{};
    for (int i = 0; i < 32; ++i) {
        o.at[2 * i] = (uint8_t)(from + i);
        o.at[2 * i + 1] = (uint8_t)(64 + from + i);
    }
    return o;
}
constexpr ByteOrder halfinterleave[2] = {interleaveorder(0), interleaveorder(32)};
// Bytes 0 to 7 of one vector, each widened to 8 bytes with the zeros of another.
constexpr ByteOrder wideningorder() {
    ByteOrder o{};
    for (int i = 0; i < 64; ++i)
        o.at[i] = (uint8_t)(i % 8 == 0 ? i / 8 : 64);
    return o;
}
constexpr ByteOrder widening = wideningorder();
// For each length up to 8 in every 16-byte lane, the byte of that many low bits.
constexpr ByteOrder lowbitsorder() {
    ByteOrder o{};
    for (int i = 0; i < 64; ++i)
        o.at[i] = (uint8_t)(i % 16 < 8 ? (1u << (i % 16)) - 1 : 0xFF);
    return o;
}
constexpr ByteOrder lowbits = lowbitsorder();

// A longer code's stored expansion, of any length, in 64-byte moves; false when nothing is
// stored for it (an expansion too long to store or endless).
BLOCKTARGET inline bool stagepiece(Piece p, const uint8_t* store, uint8_t* stage, size_t& used) {
    if (p.length == 0) return false;
    for (size_t at = 0; at < p.length; at += widestmove)
        memcpy(stage + used + at, store + p.offset + at, widestmove);
    used += p.length;
    return true;
}

// The next longer code of a half, `longs` those still to come: the plain values and pairs of
// two before it (packed from `bytes` by `keep`, which loses them), then its stored expansion,
// in one move.
BLOCKTARGET inline size_t putlonger(const Piece* coded, const uint8_t* store, const uint8_t* in,
                                    __m512i bytes, uint64_t& keep, uint64_t& longs,
                                    uint8_t* stage, size_t used) {
    const size_t j = (size_t)_tzcnt_u64(longs);
    const uint64_t before = _bzhi_u64(keep, (unsigned)(2 * j));
    keep ^= before;
    _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(before, bytes));
    used += (size_t)__builtin_popcountll(before);
    const Piece p = coded[in[j]];
    memcpy(stage + used, store + p.offset, widestmove);
    longs = _blsr_u64(longs);
    return used + p.length;
}

// The codes of a block that the masks take (all 64, or those before a stop): per half, its
// first and second bytes interleaved, packed by which of them the codes write, with the longer
// codes' expansions in between.
BLOCKTARGET inline size_t putblock(const Piece* coded, const uint8_t* store, const uint8_t* in,
                                   __m512i first, __m512i second, const __m512i interleave[2],
                                   uint64_t firstbytes, uint64_t secondbytes, uint64_t longs,
                                   uint8_t* stage, size_t used) {
    for (int h = 0; h < 2; ++h) {
        uint64_t keep = _pdep_u64(firstbytes >> 32 * h, evenbits) |
                        _pdep_u64(secondbytes >> 32 * h, oddbits);
        uint64_t halflongs = (uint32_t)(longs >> 32 * h);
        const __m512i bytes = _mm512_permutex2var_epi8(first, interleave[h], second);
        while (halflongs)
            used = putlonger(coded, store, in + 32 * h, bytes, keep, halflongs, stage, used);
        _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(keep, bytes));
        used += (size_t)__builtin_popcountll(keep);
    }
    return used;
}

// The wide form of a block, for blocks where more than `widefrom` codes write 3 to 8 bytes,
// as in real text and even more in made-up text: 8 codes at a time, their expansions' first 8
// bytes put together in one vector (a literal: its own value) and packed to their lengths, the
// bytes to keep made for all 64 codes by one byte shuffle. Eight loads measured 2.7 times as
// fast as the processor's gather. A code of more than 8 bytes (`longer`, its length 0 in
// `lengths`) is copied in between, as in a half. Blocks without a literal, most of them where
// escapes are rare, skip the literals' values.
constexpr int widefrom = 4;


template <bool withliterals>
BLOCKTARGET inline size_t putwide(const Grammar& g, const uint8_t* in, __m512i v,
                                  uint64_t literal, __m512i lengths, uint64_t longer,
                                  uint8_t* stage, size_t used) {
    // Which bytes of each code's 8 to keep, for all 64 codes: byte i is (1 << length i) - 1.
    alignas(64) uint64_t kept[blockcodes / widest];
    _mm512_store_si512(kept, _mm512_shuffle_epi8(_mm512_load_si512(lowbits.at), lengths));
    const uint64_t* expansion = g.wideexpansion;
    const __m512i widen = _mm512_load_si512(widening.at);
    for (size_t k = 0; k < blockcodes; k += widest) {
        const uint8_t* c = in + k;
        const __m128i b01 = _mm_set_epi64x((long long)expansion[c[1]], (long long)expansion[c[0]]);
        const __m128i b23 = _mm_set_epi64x((long long)expansion[c[3]], (long long)expansion[c[2]]);
        const __m128i b45 = _mm_set_epi64x((long long)expansion[c[5]], (long long)expansion[c[4]]);
        const __m128i b67 = _mm_set_epi64x((long long)expansion[c[7]], (long long)expansion[c[6]]);
        __m512i bytes = _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_inserti32x4(_mm512_castsi128_si512(b01), b23, 1), b45, 2),
            b67, 3);
        // A literal writes its own value, whatever the value's role.
        if constexpr (withliterals) {
            const __m512i codes = _mm512_permutex2var_epi8(
                v, _mm512_add_epi8(widen, _mm512_set1_epi8((char)k)), _mm512_setzero_si512());
            bytes = _mm512_mask_mov_epi64(bytes, (__mmask8)(literal >> k), codes);
        }
        uint64_t keep = kept[k / widest];
        uint64_t longest = longer >> k & 0xFF;
        while (longest) {
            const size_t j = (size_t)_tzcnt_u64(longest);
            const uint64_t before = _bzhi_u64(keep, (unsigned)(widest * j));
            keep ^= before;
            _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(before, bytes));
            used += (size_t)__builtin_popcountll(before);
            const Piece p = g.coded[c[j]];
            memcpy(stage + used, g.store + p.offset, widestmove);
            used += p.length;
            longest = _blsr_u64(longest);
        }
        _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(keep, bytes));
        used += (size_t)__builtin_popcountll(keep);
    }
    return used;
}

// Decodes blocks of coded bytes into the stage while at least 64 coded bytes remain and the
// stage has room. It returns where the general path takes over: at an escape whose literal
// lies beyond the block, at a code it must take (an expansion not stored, the end mark), or at
// the input's or the stage's limit.
BLOCKTARGET BlockEnd decodeblocks(const Grammar& g, const uint8_t* in, const uint8_t* inend,
                                  uint8_t* stage, size_t used) {
    const Table classes = loadtable(g.blockclass);
    const Table firsts = loadtable(g.blockfirst);
    const Table seconds = loadtable(g.blocksecond);
    const __m512i interleave[2] = {_mm512_load_si512(halfinterleave[0].at),
                                   _mm512_load_si512(halfinterleave[1].at)};
    const __m512i escapevalue = _mm512_set1_epi8((char)g.escapevalue);
    const __m512i one = _mm512_set1_epi8(1), widestlength = _mm512_set1_epi8((char)widest);
    const __m512i plains = _mm512_set1_epi8(plainclass), twos = _mm512_set1_epi8(twobytes);
    const __m512i uptowide = _mm512_set1_epi8(uptowidest), moves = _mm512_set1_epi8(onemove);
    const __m512i owns = _mm512_set1_epi8(ownclass);
    const bool hasescape = g.escapevalue >= 0;
    const Piece* coded = g.coded;
    const uint8_t* store = g.store;
    uint64_t carry = 0; // the block's first byte is the literal of an escape before it
    while ((size_t)(inend - in) >= blockreach && used < stagesize) {
        const __m512i v = _mm512_loadu_si512(in);
        const __mmask64 top = _mm512_movepi8_mask(v);
        // A literal is never an escape, so the runs of escape values start after it.
        const uint64_t escapes =
            hasescape ? trueescapes(_mm512_cmpeq_epi8_mask(v, escapevalue) & ~carry) : 0;
        const uint64_t literal = escapes << 1 | carry;
        const __m512i classof = _mm512_mask_mov_epi8(lookup(classes, v, top), literal, plains);
        const __m512i first = _mm512_mask_mov_epi8(lookup(firsts, v, top), literal, v);
        const __m512i second = lookup(seconds, v, top);
        const uint64_t ends = _mm512_mask_testn_epi8_mask(literal, v, v);
        const uint64_t stops = _mm512_cmpeq_epi8_mask(classof, owns);
        const uint64_t firstbytes = _mm512_mask_cmple_epu8_mask(
            _mm512_test_epi8_mask(classof, classof), classof, twos);
        const uint64_t secondbytes = _mm512_cmpeq_epi8_mask(classof, twos);
        const uint64_t widecodes = _mm512_cmpeq_epi8_mask(classof, uptowide);
        const uint64_t longs = widecodes | _mm512_cmpeq_epi8_mask(classof, moves);
        if (__builtin_expect((stops | ends) == 0, 1)) {
            if (__builtin_popcountll(widecodes) > widefrom) {
                // Loaded here, not kept in registers: the wide form is the rarer one.
                const __m512i lengths =
                    _mm512_mask_mov_epi8(lookup(loadtable(g.widelength), v, top), literal, one);
                const uint64_t longer = _mm512_cmpgt_epu8_mask(lengths, widestlength);
                const __m512i kept = _mm512_maskz_mov_epi8(~longer, lengths);
                used = literal ? putwide<true>(g, in, v, literal, kept, longer, stage, used)
                               : putwide<false>(g, in, v, literal, kept, longer, stage, used);
            } else {
                used = putblock(coded, store, in, first, second, interleave, firstbytes,
                                secondbytes, longs, stage, used);
            }
            carry = escapes >> 63;
            in += blockcodes;
            continue;
        }
        // The block stops at the first code it leaves to others: an end mark's escape (one
        // before the literal 0, maybe the block before's last byte) or a code of its own
        // class. The codes before it go first.
        const size_t end = ends ? (size_t)_tzcnt_u64(ends) : blockcodes;
        const size_t stop = stops ? (size_t)_tzcnt_u64(stops) : blockcodes;
        const size_t upto = end <= stop ? (end == 0 ? 0 : end - 1) : stop;
        const uint64_t taken = _bzhi_u64(~0ull, (unsigned)upto);
        used = putblock(coded, store, in, first, second, interleave, firstbytes & taken,
                        secondbytes & taken, longs & taken, stage, used);
        carry = 0;
        if (end <= stop) {
            in += end;
            --in; // at the end mark's escape: the general path ends the stream
            break;
        }
        in += stop;
        if (!stagepiece(coded[*in], store, stage, used)) break;
        ++in;
    }
    return {in - carry, used};
}
#endif

// The general path takes at most this many coded bytes before it lets the block path try
// again: long enough that data the block path does not suit pays little for the tries.
constexpr size_t generalspan = 256;

// The state lives in locals: every byte store could alias the grammar's fields, which would
// reload them after each byte.
void decodedata(const Grammar& g, const uint8_t* in, const uint8_t* inend, Output& o, bool blocks) {
    const Piece* coded = g.coded;
    const uint8_t* store = g.store;
    Stage st;
    size_t used = 0;
    for (;;) {
#if defined(__x86_64__)
        if (blocks) {
            BlockEnd e = decodeblocks(g, in, inend, st.bytes, used);
            in = e.in;
            used = e.used;
        }
#else
        (void)blocks;
#endif
        const uint8_t* stop = (size_t)(inend - in) > generalspan ? in + generalspan : inend;
        // The common case in tight loops: short pieces and a stage with room, two at a time
        // while both are short (a length of 1 to 16, less one, is below 16, and the "or" of
        // two such is below 16 exactly when both are).
        while (stop - in >= 2 && used < stagesize) {
            Piece p = coded[in[0]], q = coded[in[1]];
            if (((p.length - 1) | (q.length - 1)) >= widecopy) break;
            in += 2;
            memcpy(st.bytes + used, store + p.offset, widecopy);
            used += p.length;
            memcpy(st.bytes + used, store + q.offset, widecopy);
            used += q.length;
        }
        while (in < stop && used < stagesize) {
            Piece p = coded[*in];
            if (p.length - 1 >= widecopy) break;
            ++in;
            memcpy(st.bytes + used, store + p.offset, widecopy);
            used += p.length;
        }
        if (in == inend) break;
        if (used >= stagesize) {
            st.used = used;
            if (!flush(st, o)) return;
            used = 0;
            continue;
        }
        if (in == stop) continue;
        uint8_t c = *in++;
        Piece p = coded[c];
        if (p.length != 0) {
            memcpy(st.bytes + used, store + p.offset, p.length);
        } else if (g.role[c] == escape) {
            if (in == inend || *in == 0) break; // the end mark, or a stream cut short
            st.bytes[used] = *in++;
            p.length = 1;
        } else {
            st.used = used;
            // Staged bytes go out first: the long expansion is written straight to the block.
            if (!flush(st, o) || g.visit[c] != done || !putlong(g, o, c)) return;
            used = 0;
            continue;
        }
        used += p.length;
    }
    st.used = used;
    flush(st, o);
}

int32_t decodestream(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity,
                     bool blocks) {
    int32_t n = unpackedsize(stream, size);
    if (size < headersize) return n;
    Grammar g;
    if (!readgrammar(stream, size, capacity, g)) return n;
    Output o{output, output + capacity};
    decodedata(g, stream + headersize + 3 * stream[6], stream + size, o, blocks);
    freeblock(g.store);
    return n;
}

} // namespace

int32_t decode46fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    return decodestream(stream, size, output, capacity, cpufeatures().avx512vbmi2);
}

int32_t decode46fbgeneral(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    return decodestream(stream, size, output, capacity, false);
}
