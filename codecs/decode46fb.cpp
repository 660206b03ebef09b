// Decoder of the 46 FB stream: byte values that stand for pairs of bytes (either half may be
// a pair code itself), one escape byte for literal values and the end mark.
//
// Every pair code's expansion is worked out once per stream, so the coded bytes are decoded by
// copying short byte strings. Expansions that never end (a definition that reaches itself) are
// found first and stop the decoding where they are met; very long ones are not stored but
// written by walking their definitions with a bounded stack.
#include "codecs/decode46fb.h"

#include <cstring>
#include <initializer_list>

#include "codecs/streamheader.h"
#include "support/memory.h"

namespace {

enum Role : uint8_t { plain, escape, paircode };

// Expansions up to this length are stored as byte strings; 256 codes of 4 KB bound the store
// to 1 MB. Text and picture data use pairs of a few to a few hundred bytes.
constexpr uint64_t maxstored = 4096;

// Pieces up to this length are copied by one fixed-size move (see `Stage`).
constexpr size_t widecopy = 16;

// Any length above the largest output block; lengths saturate here instead of doubling on.
constexpr uint64_t endlesslength = 1ull << 40;

// Without a cycle a definition chain passes each of the 256 values at most once, so the walk
// of one expansion never holds more than one pending half per value.
constexpr int maxpending = 2 * 256 + 2;

constexpr size_t headersize = 7; // kind bytes, 24-bit size, escape byte, definition count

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
};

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
    // The fixed-size copy of a short piece reads on past its end. At most 256 + 256 * 4096.
    g.store = (uint8_t*)allocblock((int32_t)(total + widecopy));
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
struct Stage {
    uint8_t bytes[stagesize + maxstored + widecopy];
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

// The state lives in locals: every byte store could alias the grammar's fields, which would
// reload them after each byte.
void decodedata(const Grammar& g, const uint8_t* in, const uint8_t* inend, Output& o) {
    const Piece* coded = g.coded;
    const uint8_t* store = g.store;
    Stage st;
    size_t used = 0;
    for (;;) {
        // The common case in tight loops: short pieces and a stage with room, two at a time
        // while both are short (a length of 1 to 16, less one, is below 16, and the "or" of
        // two such is below 16 exactly when both are).
        while (inend - in >= 2 && used < stagesize) {
            Piece p = coded[in[0]], q = coded[in[1]];
            if (((p.length - 1) | (q.length - 1)) >= widecopy) break;
            in += 2;
            memcpy(st.bytes + used, store + p.offset, widecopy);
            used += p.length;
            memcpy(st.bytes + used, store + q.offset, widecopy);
            used += q.length;
        }
        while (in < inend && used < stagesize) {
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

} // namespace

int32_t decode46fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    int32_t n = unpackedsize(stream, size);
    if (size < headersize) return n;
    Grammar g;
    if (!readgrammar(stream, size, capacity, g)) return n;
    Output o{output, output + capacity};
    decodedata(g, stream + headersize + 3 * stream[6], stream + size, o);
    freeblock(g.store);
    return n;
}
