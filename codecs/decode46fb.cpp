// Decoder of the 46 FB stream: byte values that stand for pairs of bytes (either half may be
// a pair code itself), one escape byte for literal values and the end mark.
//
// Every pair code's expansion is worked out once per stream, so the coded bytes are decoded by
// copying short byte strings. Expansions that never end (a definition that reaches itself) are
// found first and stop the decoding where they are met; very long ones are not stored but
// written by walking their definitions with a bounded stack. Where the processor has the
// byte-shuffling vector instructions, stretches of plain bytes, escapes and two-byte pairs,
// the bulk of picture data, are decoded 32 coded bytes at a time instead, and stretches of
// codes of up to eight bytes, as text has, 64 at a time.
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
    // For the block path (see `decodeblocks`), per value met as a coded byte: how many bytes
    // it writes (1 plain, 2 a pair code of two bytes, 0 the escape, `otherlength` any other
    // pair code) and the first and second of them.
    alignas(64) uint8_t blocklength[256];
    alignas(64) uint8_t blockfirst[256];
    alignas(64) uint8_t blocksecond[256];
    // For the wide step of the block path: how many bytes a value met as a coded byte writes,
    // or `widelong` when it is the escape or writes more than 8 (or is not stored), and the
    // first 8 bytes of its expansion.
    alignas(64) uint8_t widelength[256];
    alignas(64) uint64_t wideexpansion[256];
    int escapevalue; // the escape's value, or -1 when a definition took it over
};

constexpr uint8_t otherlength = 3;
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
        uint8_t length = otherlength, first = 0, second = 0;
        if (g.role[v] == plain) {
            length = 1;
            first = (uint8_t)v;
        } else if (g.role[v] == escape) {
            length = 0;
            g.escapevalue = v;
        } else if (p.length == 2) {
            length = 2;
            first = g.store[p.offset];
            second = g.store[p.offset + 1];
        }
        g.widelength[v] = g.role[v] == escape     ? 0
                          : p.length - 1 < widest ? (uint8_t)p.length
                                                  : widelong;
        memcpy(&g.wideexpansion[v], g.store + p.offset, sizeof g.wideexpansion[v]);
        g.blocklength[v] = length;
        g.blockfirst[v] = first;
        g.blocksecond[v] = second;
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

// A block writes at most 64 bytes in one move, a wide step 64 codes of at most 8 bytes, and
// then at most one stored expansion, copied in 64-byte moves; the general path at most one
// stored expansion and a fixed move's overshoot.
constexpr size_t widebytes = 64 * widest;
constexpr size_t stageroom = stagesize + widebytes + widestmove + maxstored + widestmove;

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

// The block path takes 32 coded bytes at a time: each writes at most two bytes, so the block's
// output, at most 64 bytes, is one vector. It stops a block before a code that writes more
// (and copies that code's expansion by itself), so it suits data where most codes are plain
// bytes, escapes and pairs of two bytes. Above this many longer codes of 32 the general path,
// which costs the same for every code, takes over: of 1, 2, 4 and 8, 8 decoded picture data
// fastest, and text, where nearly every code is longer, goes to the general path at once.
constexpr int otherlimit = 8;
constexpr size_t blockcodes = 32;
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

// The wide step: where a block has more than one longer code, the next 64 coded bytes are
// taken as codes of at most 8 bytes each and escapes with their literals, 8 codes at a time:
// their expansions' first 8 bytes are gathered into one vector and packed to their lengths.
// It stops before the first code that writes more, before an end mark and before an escape in
// the last byte; that code goes by itself (see `stagecode`), or, when the step took nothing,
// to the block. On separately packed noise-like picture data (pairs of two to eight bytes, a
// few of them in each block) taking it from two longer codes on decoded 1.8 times as fast as
// from three, and text-like data, with longer codes nearly everywhere, about 1.1 times as fast
// as the general path. Taking the escapes too (real pictures: one code in 15, real text one in
// 80), where it stopped before them and left the bytes to the block or to the general path,
// decoded real sprites 1.44 and real text 1.23 times as fast; steps without an escape skip the
// literals' work, which otherwise cost made-up text a tenth.
constexpr size_t widecodes = 64;
constexpr size_t widefrom = 1;

struct WideStep {
    Table lengths;
    __m512i codeof, placeof, widestlength;
};

// Fixed byte orders of the vector path, made once. placeorder(8, true): a wide vector's byte, its
// code (i / 8); placeorder(8, false): its place in the code (i % 8). The interleave takes the
// first and second bytes of a block's 32 codes in turn.
struct ByteOrder {
    alignas(64) uint8_t at[64];
};
constexpr ByteOrder placeorder(size_t width, bool code) {
    ByteOrder o{};
    for (size_t i = 0; i < 64; ++i)
        o.at[i] = (uint8_t)(code ? i / width : i % width);
    return o;
}
constexpr ByteOrder interleaveorder() {
    ByteOrder o{};
    for (int i = 0; i < 32; ++i) {
        o.at[2 * i] = (uint8_t)i;
        o.at[2 * i + 1] = (uint8_t)(64 + i);
    }
    return o;
}
constexpr ByteOrder widecodeof = placeorder(widest, true);
constexpr ByteOrder wideplaceof = placeorder(widest, false);
constexpr ByteOrder blockinterleave = interleaveorder();

BLOCKTARGET inline WideStep startwide(const Grammar& g) {
    return {loadtable(g.widelength), _mm512_load_si512(widecodeof.at),
            _mm512_load_si512(wideplaceof.at), _mm512_set1_epi8((char)widest)};
}

// The wide step over the 64 coded bytes of v, whose true escapes are `escapes`: the number of
// codes taken, 0 for none. An escape writes nothing and its literal itself; the step stops
// before an end mark and before an escape in the last byte, whose literal lies beyond.
template <bool withescapes>
BLOCKTARGET inline size_t widestep(const Grammar& g, const WideStep& w, const uint8_t* in,
                                   __m512i v, __mmask64 top, uint64_t escapes, uint8_t* stage,
                                   size_t& used) {
    const uint64_t literal = escapes << 1;
    __m512i wide = lookup(w.lengths, v, top);
    uint64_t stops;
    if constexpr (withescapes) {
        wide = _mm512_mask_mov_epi8(wide, literal, _mm512_set1_epi8(1));
        const uint64_t ends = (literal & _mm512_testn_epi8_mask(v, v)) >> 1;
        stops = _mm512_cmpgt_epu8_mask(wide, w.widestlength) | ends | (escapes & 1ull << 63);
    } else {
        stops = _mm512_cmpgt_epu8_mask(wide, w.widestlength);
    }
    const size_t n = stops ? (size_t)__builtin_ctzll(stops) : widecodes;
    if (n < widecodes) wide = _mm512_maskz_mov_epi8((1ull << n) - 1, wide);
    for (size_t k = 0; k < n; k += widest) {
        // The masked forms, all lanes on: the plain ones start from an undefined vector,
        // which g++ 12 reports as uninitialised.
        __m512i codes = _mm512_maskz_cvtepu8_epi64(0xFF, _mm_loadl_epi64((const __m128i*)(in + k)));
        __m512i bytes =
            _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), 0xFF, codes, g.wideexpansion, 8);
        // A literal writes its own value, whatever the value's role.
        if (withescapes) bytes = _mm512_mask_mov_epi64(bytes, (__mmask8)(literal >> k), codes);
        __m512i lengthof = _mm512_maskz_permutexvar_epi8(
            ~0ull, _mm512_add_epi8(w.codeof, _mm512_set1_epi8((char)k)), wide);
        __mmask64 kept = _mm512_cmplt_epu8_mask(w.placeof, lengthof);
        _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(kept, bytes));
        used += (size_t)__builtin_popcountll(kept);
    }
    return n;
}

// A longer code's stored expansion, of any length, in 64-byte moves; false when nothing is
// stored for it (the escape, an expansion too long to store or endless).
BLOCKTARGET inline bool stagepiece(Piece p, const uint8_t* store, uint8_t* stage, size_t& used) {
    if (p.length == 0) return false;
    for (size_t at = 0; at < p.length; at += widestmove)
        memcpy(stage + used + at, store + p.offset + at, widestmove);
    used += p.length;
    return true;
}

// The code at `in` where the wide step stopped: a longer code's stored expansion, or an escape
// in the step's last byte with its literal. Past the code on success; false for what the
// general path must take (an expansion not stored, the end mark, input that ends).
BLOCKTARGET inline bool stagecode(const Piece* coded, int escapevalue, const uint8_t*& in,
                                  const uint8_t* inend, const uint8_t* store, uint8_t* stage,
                                  size_t& used) {
    if (*in == escapevalue) {
        if (inend - in < 2 || in[1] == 0) return false;
        stage[used++] = in[1];
        in += 2;
        return true;
    }
    if (!stagepiece(coded[*in], store, stage, used)) return false;
    ++in;
    return true;
}

// Decodes blocks of coded bytes into the stage while at least 64 coded bytes remain and the
// stage has room. It returns where the general path takes over: at a code it needs (an
// expansion not stored, the end mark), before a block with too many longer codes that the
// wide step does not take, or at the input's or the stage's limit. A block ends before an escape
// in its last byte, so every block starts at a code.
BLOCKTARGET BlockEnd decodeblocks(const Grammar& g, const uint8_t* in, const uint8_t* inend,
                                  uint8_t* stage, size_t used) {
    const Table lengths = loadtable(g.blocklength);
    const Table firsts = loadtable(g.blockfirst);
    const Table seconds = loadtable(g.blocksecond);
    const __m512i interleave = _mm512_load_si512(blockinterleave.at);
    const WideStep wide = startwide(g);
    const __m512i escapevalue = _mm512_set1_epi8((char)g.escapevalue);
    const __m512i one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2);
    const __m512i other = _mm512_set1_epi8((char)otherlength);
    const uint64_t blockmask = (1ull << blockcodes) - 1;
    const bool hasescape = g.escapevalue >= 0;
    const int escapevalue8 = g.escapevalue;
    const Piece* coded = g.coded;
    const uint8_t* store = g.store;
    while ((size_t)(inend - in) >= blockreach && used < stagesize) {
        __m512i v = _mm512_loadu_si512(in);
        __mmask64 top = _mm512_movepi8_mask(v);
        // The true escapes of all 64 bytes for the wide step; the block takes the first 32.
        uint64_t allescapes = hasescape ? trueescapes(_mm512_cmpeq_epi8_mask(v, escapevalue)) : 0;
        uint64_t escapes = allescapes & blockmask;
        uint64_t literal = escapes << 1; // bit 32 when the last byte is an escape
        __m512i length = _mm512_mask_mov_epi8(lookup(lengths, v, top), literal, one);
        __m512i first = _mm512_mask_mov_epi8(lookup(firsts, v, top), literal, v);
        __m512i second = lookup(seconds, v, top);
        uint64_t others = _mm512_cmpeq_epi8_mask(length, other) & blockmask;
        size_t othercount = (size_t)__builtin_popcountll(others);
        if (othercount > widefrom) {
            size_t n = allescapes ? widestep<true>(g, wide, in, v, top, allescapes, stage, used)
                                  : widestep<false>(g, wide, in, v, top, 0, stage, used);
            if (n == widecodes) {
                in += widecodes;
                continue;
            }
            if (n != 0) {
                in += n;
                if (!stagecode(coded, escapevalue8, in, inend, store, stage, used)) break;
                continue;
            }
        }
        if (othercount > otherlimit) break;
        // The block takes the codes before the first longer code, before an end mark (an
        // escape whose literal is 0) and before an escape in its last byte.
        uint64_t ends = (literal & _mm512_testn_epi8_mask(v, v)) >> 1;
        uint64_t cut = others | ends | (escapes & 1ull << (blockcodes - 1)) | 1ull << blockcodes;
        size_t n = (size_t)__builtin_ctzll(cut);
        uint64_t taken = (1ull << n) - 1;
        uint64_t firstbytes = _mm512_cmpge_epu8_mask(length, one) & taken;
        uint64_t secondbytes = _mm512_cmpeq_epi8_mask(length, two) & taken;
        uint64_t keep = _pdep_u64(firstbytes, evenbits) | _pdep_u64(secondbytes, oddbits);
        __m512i bytes = _mm512_permutex2var_epi8(first, interleave, second);
        _mm512_storeu_si512(stage + used, _mm512_maskz_compress_epi8(keep, bytes));
        used += (size_t)__builtin_popcountll(keep);
        if (n == blockcodes) {
            // A constant step: the next block's load need not wait for this one's masks.
            in += blockcodes;
            continue;
        }
        in += n;
        if (escapes >> n & 1) {
            if (ends >> n & 1) break; // the general path ends the stream
            continue;                 // the escape in the last byte starts the next block
        }
        // A longer code: its stored expansion, or the general path for one not stored.
        if (!stagepiece(coded[*in], store, stage, used)) break;
        ++in;
    }
    return {in, used};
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
