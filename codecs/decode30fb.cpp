// Decoder of the 30 FB stream: a canonical prefix code carried in the stream itself, and one
// escape symbol that stands for a run of the previous byte, a literal byte or the end.
//
// Speed comes from a first-level table indexed by the next 8 to 13 bits. An entry holds up
// to three bytes of whole symbols and the short runs that follow them (as many consecutive
// codes as fit in the index), or a whole short run (the escape's code and its number), so one
// lookup usually writes several bytes. Codes longer
// than the index go through per-length 16-bit limits; the escape's other uses (long runs,
// literal bytes, the end) have an entry kind of their own.
#include "codecs/decode30fb.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "codecs/streamheader.h"

namespace {

// Bits of the first-level index. With the short codes of text (3 to 9 bits) 13 bits fit about
// three symbols an entry and measured 8% faster than 12; with codes of about 8 bits, where an
// entry holds one symbol either way, the smaller table (16 KB of 32-bit entries, well inside
// the first-level cache) is faster. Codes averaging this many bits or fewer get 13.
constexpr int widebits = 13;
constexpr int narrowbits = 12;
constexpr double widebelow = 6.0;
// Streams of `hugesize` bytes of output or more get a 14-bit index for every code shape: an
// entry then holds more codes (text about 2.8 bytes, against 2.7 with 13 bits; image rows 2.8
// against 2.3, a symbol and a short run fitting one entry), and the lookup that the next one
// waits for reads only the one-byte half of the entry, a 16 KB table that stays in the
// first-level cache; the symbol bytes come from a 64 KB table that nothing else waits for.
// Image-like data decodes about 10 % faster than with 12 bits, text-like a few %. Building
// it takes about 17 cycles an entry, some 100 microseconds: a few % of decoding 4 MB.
// 15 and 16 bits (three entries a refill, the one-byte half no longer in the first-level
// cache) measured no faster on image-like data and slower on text-like.
constexpr int hugebits = 14;
constexpr uint32_t hugesize = 1u << 22;
constexpr uint32_t maxtablesize = 1u << hugebits;

// Building the table costs about 17 cycles an entry, 60 microseconds for 13 bits: more than
// decoding a stream of a few kilobytes. Short streams get a smaller table; the codes it does
// not cover go through the limits. Below `smallsize` bytes of output 8 bits, below
// `mediumsize` 10 bits.
constexpr int smallbits = 8;
constexpr int mediumbits = 10;
constexpr uint32_t smallsize = 1u << 12;
constexpr uint32_t mediumsize = 1u << 15;
constexpr int maxcodelength = 16;

// More leading zeros than this would give a number above 2^27, more than any run, count or
// symbol step of a stream whose output fits in 24 bits can use.
constexpr int maxzeros = 24;

// Runs up to this length get table entries of their own and are staged like symbols.
constexpr uint32_t shortrun = 32;

// The header: the common stream header, then the escape symbol.
constexpr size_t headersize = streamheadersize + 1;

// Entry layout: bits consumed in bits 0-5 (so that a shift by the entry takes them as they
// are), bytes written (1 to 3) in 6-7, three symbol bytes A, B, C in 8-31. The bytes go to
// positions 0, n / 2 and n - 1, so B and C repeat a symbol when there are fewer than three.
// No bytes marks a special entry, whose kind is in bits 8-15 (a run entry keeps its repeat
// count in bits 16-31).
enum Special : uint32_t { kindlong, kindescape, kindrun };

inline uint32_t entrybytes(uint32_t e) {
    return (e >> 6) & 3;
}
inline int entrybits(uint32_t e) {
    return (int)(e & 63);
}
inline uint32_t entrykind(uint32_t e) {
    return (e >> 8) & 0xFF;
}
inline uint32_t entryrun(uint32_t e) {
    return e >> 16;
}
inline uint32_t makeentry(uint32_t high, uint32_t bits, uint32_t bytes) {
    return high << 8 | bits | bytes << 6;
}
// The lead of an entry's high half (see `buildtable`): how many of its bytes repeat the byte
// before it.
inline uint32_t entrylead(uint32_t high) {
    return high >> 24;
}
inline uint32_t symbola(uint32_t e) {
    return (e >> 8) & 0xFF;
}

// Unread bits sit at the top of `window`; `count` of them are valid. Bits below those are
// either zero or the stream's own following bits, so loading a byte twice is harmless.
// Past the end of the packed bytes the reader loads zero bytes and counts them in `padding`.
struct BitReader {
    uint64_t window;
    int count;
    const uint8_t* next;
    const uint8_t* end;
    uint32_t padding;
};

inline uint64_t loadbe64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Tops the window up to at least 56 valid bits: eight bytes in one load while they exist,
// else byte by byte with zeros past the end.
inline void refill(BitReader& r) {
    if (r.end - r.next >= 8) {
        r.window |= loadbe64(r.next) >> r.count;
        r.next += (63 - r.count) >> 3;
        r.count |= 56;
        return;
    }
    while (r.count < 56) {
        uint64_t b = 0;
        if (r.next < r.end) {
            b = *r.next++;
        } else {
            ++r.padding;
        }
        r.window |= b << (56 - r.count);
        r.count += 8;
    }
}

inline void consume(BitReader& r, int n) {
    r.window <<= n;
    r.count -= n;
}

// Takes n (1 to 32) bits; the caller has made sure they are in the window.
inline uint32_t takebits(BitReader& r, int n) {
    uint32_t v = (uint32_t)(r.window >> (64 - n));
    consume(r, n);
    return v;
}

// True while every bit consumed so far came from the packed bytes, not from the zero padding.
inline bool allreal(const BitReader& r) {
    return (uint32_t)r.count >= r.padding * 8;
}

// The same, after n more bits.
inline bool allreal(const BitReader& r, int n) {
    return (uint32_t)(r.count - n) >= r.padding * 8;
}

// One variable-length number: z zero bits, a 1 bit, then z + 2 value bits (z + 3 from 16
// zeros on). False when the zeros run longer than any number of this format needs.
bool readnumber(BitReader& r, uint32_t& value) {
    refill(r);
    int zeros = r.window ? __builtin_clzll(r.window) : 64;
    if (zeros > maxzeros) return false;
    consume(r, zeros + 1);
    int width = zeros < 16 ? zeros + 2 : zeros + 3;
    value = takebits(r, width) + (1u << width) - 4;
    return allreal(r);
}

struct CodeTable {
    uint8_t symbols[256]; // in code order
    uint32_t total;
    int longest;
    uint32_t firstcode[maxcodelength + 1];
    uint32_t count[maxcodelength + 1];
    uint32_t before[maxcodelength + 1]; // codes shorter than the length
    uint32_t limit[maxcodelength + 1];  // end of the length's codes, left-aligned to 16 bits
};

// The counts per length, up to the length that fills the code space. Refuses a table that
// over-fills it, holds more than 256 symbols or needs codes longer than 16 bits.
bool readcounts(BitReader& r, CodeTable& t) {
    uint32_t first = 0;
    t.total = 0;
    for (int length = 1; length <= maxcodelength; ++length) {
        if (length > 1) first = 2 * (t.firstcode[length - 1] + t.count[length - 1]);
        uint32_t n;
        if (!readnumber(r, n)) return false;
        uint32_t space = 1u << length;
        if (n > space || first + n > space) return false;
        t.firstcode[length] = first;
        t.count[length] = n;
        t.before[length] = t.total;
        t.limit[length] = (first + n) << (maxcodelength - length);
        t.total += n;
        if (t.total > 256) return false;
        if (n != 0 && first + n == space) {
            t.longest = length;
            return true;
        }
    }
    return false;
}

// Each symbol is a step through the byte values not yet taken, upward from the previous
// symbol and wrapping from 255 to 0.
bool readsymbols(BitReader& r, CodeTable& t) {
    bool taken[256] = {};
    uint32_t previous = 255; // so that the first step starts at 0
    for (uint32_t i = 0; i < t.total; ++i) {
        uint32_t step;
        if (!readnumber(r, step)) return false;
        step %= 256 - i; // going round the free values more than once lands at the same place
        uint32_t v = previous;
        for (;;) {
            v = (v + 1) & 255;
            if (taken[v]) continue;
            if (step == 0) break;
            --step;
        }
        taken[v] = true;
        t.symbols[i] = (uint8_t)v;
        previous = v;
    }
    return true;
}

// One code per entry: its symbol, the escape marker or the long-code marker.
void fillsingles(const CodeTable& t, uint8_t escape, int tablebits, uint32_t* single) {
    const uint32_t tablesize = 1u << tablebits;
    for (uint32_t i = 0; i < tablesize; ++i)
        single[i] = makeentry(kindlong, 0, 0);
    int shortlimit = t.longest < tablebits ? t.longest : tablebits;
    for (int length = 1; length <= shortlimit; ++length) {
        uint32_t span = 1u << (tablebits - length);
        for (uint32_t k = 0; k < t.count[length]; ++k) {
            uint32_t sym = t.symbols[t.before[length] + k];
            uint32_t e = sym == escape ? makeentry(kindescape, length, 0)
                                       : makeentry(sym * 0x010101u, length, 1);
            uint32_t start = (t.firstcode[length] + k) * span;
            for (uint32_t j = 0; j < span; ++j)
                single[start + j] = e;
        }
    }
}

// The escape's code followed by a whole number k (1 to `shortrun`) inside the index: a run
// entry.
uint32_t runentry(uint32_t index, int escapebits, int tablebits) {
    uint32_t rest = (index << escapebits) & ((1u << tablebits) - 1);
    int room = tablebits - escapebits;
    int zeros = rest ? __builtin_clz(rest) - (32 - tablebits) : tablebits;
    int used = 2 * zeros + 3; // zeros, the 1 bit and zeros + 2 value bits
    if (zeros >= 16 || used > room) return 0;
    uint32_t width = (uint32_t)zeros + 2;
    uint32_t k = ((rest >> (tablebits - used)) & ((1u << width) - 1)) + (1u << width) - 4;
    if (k == 0 || k > shortrun) return 0;
    return makeentry(kindrun | k << 8, (uint32_t)(escapebits + used), 0);
}

// The average code length if each code's symbol is as frequent as its length implies (a code
// of L bits standing for a share of 2^-L).
double averagelength(const CodeTable& t) {
    double bits = 0;
    for (int length = 1; length <= t.longest; ++length) {
        bits += t.count[length] * (double)length / (double)(1u << length);
    }
    return bits;
}

// In the quick paths the whole low byte of an entry comes off `count`: its byte count sits at
// 64 and 128, so only the bit count changes the lowest 6 bits, which are all a group's count
// needs (at most 56 after a refill). Counts are cut to those 6 bits after each group and
// before anything else reads them.
//
// The first-level table in two halves: the low byte of each entry (bits and byte count, all
// that the next lookup waits for) and the rest (symbol bytes or a special entry's fields).
struct Table {
    uint8_t low[maxtablesize];
    uint32_t high[maxtablesize];
    void set(uint32_t i, uint32_t e) {
        low[i] = (uint8_t)e;
        high[i] = e >> 8;
    }
    uint32_t entry(uint32_t i) const { return high[i] << 8 | low[i]; }
};

// Fills the first-level table: up to three bytes of symbols and short runs where their codes
// fit one after another in the index, longer runs, and the markers.
//
// With `leads`, an entry may also start with a run of up to three bytes. It repeats the byte
// before the entry, which the table cannot know, so its count sits in the high half's top
// byte (`entrylead`) and the entry's symbol bytes are those after it. Image rows with noise
// start many entries with such a repeat, each of which would otherwise leave the quick path;
// the price is a second store and a load for every entry (see `stageentry`).
void buildtable(const CodeTable& t, uint8_t escape, int tablebits, bool leads, Table& table) {
    const uint32_t tablesize = 1u << tablebits;
    uint32_t single[maxtablesize];
    fillsingles(t, escape, tablebits, single);
    for (uint32_t i = 0; i < tablesize; ++i) {
        uint32_t e = single[i];
        table.set(i, e);
        // The bytes the entry writes: a repeat of the byte before it (`lead` bytes, whose
        // places in `bytes` stay unused), symbols, and short runs of the byte before them.
        uint32_t bytes[3] = {0, 0, 0};
        uint32_t n = 1, lead = 0;
        int used = entrybits(e);
        if (entrybytes(e) != 0) {
            bytes[0] = symbola(e);
        } else {
            if (entrykind(e) != kindescape) continue;
            const uint32_t run = runentry(i, entrybits(e), tablebits);
            if (run == 0) continue;
            table.set(i, run);
            if (!leads || entryrun(run) > 3) continue;
            n = lead = entryrun(run);
            used = entrybits(run);
        }
        while (n < 3) {
            const uint32_t rest = (i << used) & (tablesize - 1);
            const uint32_t next = single[rest];
            if (entrybytes(next) != 0) {
                if (used + entrybits(next) > tablebits) break;
                bytes[n++] = symbola(next);
                used += entrybits(next);
                continue;
            }
            // The escape with a run that fits the index and the entry: image rows are full of
            // a byte and one or two repeats, which would otherwise take two entries.
            if (entrykind(next) != kindescape) break;
            const uint32_t run = runentry(rest, entrybits(next), tablebits);
            if (run == 0 || used + entrybits(run) > tablebits || n + entryrun(run) > 3) break;
            if (lead == n) lead += entryrun(run); // a repeat of the repeat
            for (uint32_t k = 0; k < entryrun(run); ++k, ++n)
                bytes[n] = bytes[n - 1];
            used += entrybits(run);
        }
        // The symbol bytes after the lead: the first, the second (or the first again) and the
        // last, so that one 4-byte store at the lead's end writes them all.
        const uint32_t* s = bytes + lead;
        const uint32_t m = n - lead;
        uint32_t a = m == 0 ? 0 : s[0];
        uint32_t b = m <= 1 ? a : s[1];
        uint32_t c = m == 0 ? 0 : s[m - 1];
        table.set(i, makeentry(a | b << 8 | c << 16, (uint32_t)used, n));
        table.high[i] |= lead << 24;
    }
}

// The share of the indices of a `tablebits` table that start with the escape and a run of up to
// three bytes: the share of lookups that would, were the codes as frequent as their lengths
// say.
double shortrunshare(const CodeTable& t, uint8_t escape, int tablebits) {
    uint32_t single[maxtablesize];
    fillsingles(t, escape, tablebits, single);
    const uint32_t tablesize = 1u << tablebits;
    uint32_t n = 0;
    for (uint32_t i = 0; i < tablesize; ++i) {
        if (entrybytes(single[i]) != 0 || entrykind(single[i]) != kindescape) continue;
        const uint32_t run = runentry(i, entrybits(single[i]), tablebits);
        n += run != 0 && entryrun(run) <= 3;
    }
    return (double)n / tablesize;
}

// Decoded bytes are staged before they go to the output block. In the stage every entry is
// written with one 4-byte store and a short run with four 8-byte stores, whatever their
// length; what a store writes past the entry's end is overwritten by the next entry. The
// stage goes to the block in exact copies, so the block never sees a byte beyond the decoded
// data. Staged bytes start at bytes[1]; bytes[0] keeps the byte before them for runs.
//
// The stage is flushed when this full: small enough to stay in the first-level cache and for
// the copy out to be a plain vector loop. 1 KB measured about 10% faster than 4 KB on 16 MB.
constexpr size_t stagesize = 1024;
// Room past `stagesize` for what the fast loop writes between two checks: four entries of at
// most one short run each.
constexpr size_t stageslack = 4 * shortrun;

enum Step { carryon, finished, paused };

// The worse of two steps: a finished one stays finished.
inline Step worse(Step a, Step b) {
    return a == finished || b == finished ? finished : a == paused ? a : b;
}

// What a piece of output could not take yet: staged bytes (copied), then a run, then bytes of
// the second lane (which stay where they are until the next round). They go to the next piece
// first, in that order; a piece only ends so when it is full.
struct Pending {
    uint8_t bytes[stagesize + stageslack];
    size_t count; // of `bytes`, from `sent` on
    size_t sent;
    uint8_t runbyte;
    size_t runleft;
    const uint8_t* copy;
    size_t copyleft;
};

struct Stage {
    uint8_t* out; // the piece of output: next byte and end
    uint8_t* end;
    uint64_t budget; // bytes the whole output still takes, in this piece and those after it
    uint64_t sent;   // bytes that went out so far, pending ones included
    bool started;    // a byte went out already
    uint8_t* at;
    Pending pending;
    uint8_t bytes[1 + stagesize + stageslack];
};

inline bool haspending(const Pending& p) {
    return p.count > p.sent || p.runleft > 0 || p.copyleft > 0;
}

// Takes n bytes of output, or a run of n copies of `runbyte` when `from` is null: what the
// budget allows goes to the piece, what the piece cannot take to `pending` (copied when
// `keep` is clear). Finished when the budget ran out, paused when the piece did.
Step emit(Stage& st, const uint8_t* from, uint8_t runbyte, size_t n, bool keep) {
    const size_t fit = n < st.budget ? n : (size_t)st.budget;
    st.budget -= fit;
    st.sent += fit;
    const size_t room = (size_t)(st.end - st.out);
    const size_t now = haspending(st.pending) ? 0 : fit < room ? fit : room;
    if (from) {
        if (now > 0) memcpy(st.out, from, now);
    } else if (now > 0) {
        memset(st.out, runbyte, now);
    }
    st.out += now;
    const Step step = fit < n ? finished : now < fit ? paused : carryon;
    if (now == fit) return step;
    // Later kinds of pending output come after earlier ones; each is taken once a piece, and a
    // piece stops at the first that does not fit, so a kind is never wanted twice.
    Pending& p = st.pending;
    const size_t rest = fit - now;
    if (!from) {
        if (p.runleft > 0 || p.copyleft > 0) return finished;
        p.runbyte = runbyte;
        p.runleft = rest;
    } else if (keep) {
        if (p.copyleft > 0) return finished;
        p.copy = from + now;
        p.copyleft = rest;
    } else {
        if (p.count > p.sent || p.runleft > 0 || p.copyleft > 0 || rest > sizeof p.bytes)
            return finished;
        memcpy(p.bytes, from + now, rest);
        p.count = rest;
        p.sent = 0;
    }
    return step;
}

// Moves the pending output to the piece, as much as fits; true when none is left.
bool drain(Stage& st) {
    Pending& p = st.pending;
    size_t room = (size_t)(st.end - st.out);
    size_t n = std::min(p.count - p.sent, room);
    if (n > 0) memcpy(st.out, p.bytes + p.sent, n);
    p.sent += n;
    st.out += n;
    room -= n;
    n = std::min(p.runleft, room);
    if (n > 0) memset(st.out, p.runbyte, n);
    p.runleft -= n;
    st.out += n;
    room -= n;
    n = std::min(p.copyleft, room);
    if (n > 0) memcpy(st.out, p.copy, n);
    p.copy += n;
    p.copyleft -= n;
    st.out += n;
    return !haspending(p);
}

// Sends the staged bytes out.
Step flush(Stage& st) {
    uint8_t* first = st.bytes + 1;
    size_t n = (size_t)(st.at - first);
    if (n == 0) return carryon;
    const Step step = emit(st, first, 0, n, false);
    st.bytes[0] = st.at[-1];
    st.started = true;
    st.at = first;
    return step;
}

inline bool stagefull(const Stage& st) {
    return st.at >= st.bytes + 1 + stagesize;
}

// Flushes a full stage. Whatever the step, the stage has room afterwards.
inline Step makeroom(Stage& st) {
    return stagefull(st) ? flush(st) : carryon;
}

inline bool hasprevious(const Stage& st) {
    return st.started || st.at > st.bytes + 1;
}

inline void stagebytes(uint8_t* at, uint32_t bytes) {
    memcpy(at, &bytes, 4);
}

inline void stagesymbols(uint8_t* at, uint32_t e) {
    stagebytes(at, e >> 8);
}

// An entry of a table with leads, from its high half: the byte before it four times (the
// lead, if any), then its symbol bytes from the lead's end. Both stores are made whatever the
// lead, so that nothing waits on a branch; the second overwrites what the first wrote past
// the lead.
inline void stageentry(uint8_t* at, uint32_t high) {
    stagebytes(at, at[-1] * 0x01010101u);
    stagebytes(at + entrylead(high), high);
}

// The entry's bytes, for a quick path with or without leads.
template <bool leads> inline void stagequick(uint8_t* at, uint32_t high) {
    if (leads) {
        stageentry(at, high);
    } else {
        stagebytes(at, high);
    }
}

inline void stagerun(uint8_t* at) {
    uint64_t pattern = 0x0101010101010101ull * at[-1];
    for (uint32_t i = 0; i < shortrun; i += 8)
        memcpy(at + i, &pattern, 8);
}

// A short run from the table, staged like symbols. Without leads it counts the runs of up to
// three bytes that the table with leads would have taken in the quick path.
template <bool leads>
inline void stageshortrun(uint8_t*& at, BitReader& r, uint32_t e, uint32_t& misses) {
    if (!leads) misses += entryrun(e) <= 3;
    stagerun(at);
    at += entryrun(e);
    consume(r, entrybits(e));
}

struct Decoder {
    const uint8_t* stream;
    BitReader r;
    CodeTable t;
    uint8_t escape;
    Stage st;
    int tablebits;
    Table table; // without leads
    // With leads, built the first time a round of two lanes wants it; `leadmisses` counts the
    // short runs that the quick paths of `table` left to their slow branch.
    bool leadsbuilt;
    uint32_t leadmisses;
    Table leadtable;
};

// k more copies of the previous byte. A long run goes straight out after a flush.
Step run(Stage& st, uint32_t k) {
    if (!hasprevious(st)) return finished; // nothing to repeat
    const Step step = makeroom(st);
    if (step == finished) return finished;
    if (k <= shortrun) {
        stagerun(st.at);
        st.at += k;
        return step;
    }
    uint8_t b = st.at[-1];
    const Step flushed = flush(st);
    if (flushed == finished) return finished;
    return worse(worse(step, flushed), emit(st, nullptr, b, k, false));
}

// After the escape's code: a run, a literal byte or the end.
Step escapecode(Decoder& d) {
    uint32_t k;
    if (!readnumber(d.r, k)) return finished;
    if (k > 0) return run(d.st, k);
    refill(d.r);
    if (takebits(d.r, 1) == 1) return finished; // the end code
    uint32_t byte = takebits(d.r, 8);
    if (!allreal(d.r)) return finished;
    const Step step = makeroom(d.st);
    if (step == finished) return finished;
    *d.st.at++ = (uint8_t)byte;
    return step;
}

// The symbol list's index of the code at the reader, found through the limits: the first
// length from `shortest` on whose limit lies above the next 16 bits is the code's length, put
// in *length. An index of t.total or more matches no code.
uint32_t codeindex(const CodeTable& t, const BitReader& r, int shortest, int* length) {
    uint32_t top = (uint32_t)(r.window >> 48);
    int l = shortest;
    while (l < t.longest && top >= t.limit[l])
        ++l;
    *length = l;
    return (top >> (maxcodelength - l)) - t.firstcode[l] + t.before[l];
}

// One code found through the limits.
Step codeatlimits(Decoder& d, int shortest) {
    int length;
    uint32_t index = codeindex(d.t, d.r, shortest, &length);
    if (index >= d.t.total) return finished;
    consume(d.r, length);
    if (!allreal(d.r)) return finished;
    uint8_t sym = d.t.symbols[index];
    if (sym == d.escape) return escapecode(d);
    const Step step = makeroom(d.st);
    if (step == finished) return finished;
    *d.st.at++ = sym;
    return step;
}

// Any entry that is not plain symbols, with every check.
Step special(Decoder& d, uint32_t e) {
    if (entrykind(e) == kindlong) { // the 16 bits of the limits may be past a group's bits
        refill(d.r);
        return codeatlimits(d, d.tablebits + 1);
    }
    if (!allreal(d.r, entrybits(e))) return finished;
    consume(d.r, entrybits(e));
    if (entrykind(e) == kindrun) return run(d.st, entryrun(e));
    return escapecode(d);
}

// Bits read so far, counted from the first byte of the stream.
inline uint64_t bitpos(const BitReader& r, const uint8_t* stream) {
    return (uint64_t)(r.next - stream) * 8 + (uint64_t)r.padding * 8 - (uint64_t)r.count;
}

// While eight packed bytes remain, four entries (at most 4 × 14 bits) fit in one refill and
// need no checks of their own; a long code refills before its 16 bits are read. The state lives in
// locals: every byte store could alias the decoder's fields, which would reload them after each
// byte. With `stop`, a group starts only while its four entries end at or before that bit.
//
// `leads` picks the table with leads; without, the short runs that that table would have
// taken in the quick path are counted in `leadmisses`.
template <int tablebits, bool leads> Step fastloop(Decoder& d, uint64_t stop = UINT64_MAX) {
    const Table& table = leads ? d.leadtable : d.table;
    uint32_t misses = 0;
    BitReader r = d.r;
    uint8_t* at = d.st.at;
    uint8_t* const stagelimit = d.st.bytes + 1 + stagesize;
    while (r.end - r.next >= 8 && bitpos(r, d.stream) + 4 * tablebits <= stop) {
        if (at >= stagelimit) {
            d.st.at = at;
            const Step step = flush(d.st);
            at = d.st.at;
            if (step != carryon) {
                d.r = r;
                d.leadmisses += misses;
                return step;
            }
        }
        refill(r);
        for (int i = 0; i < 4; ++i) {
            const uint32_t index = (uint32_t)(r.window >> (64 - tablebits));
            const uint32_t low = table.low[index];
            if (__builtin_expect(entrybytes(low) != 0, 1)) {
                stagequick<leads>(at, table.high[index]);
                at += low >> 6;        // the byte count is the top of the low byte
                r.window <<= low & 63; // the bits field, without a separate extraction
                r.count -= (int)low;   // the whole low byte: see above `Table`
                continue;
            }
            r.count &= 63;
            const uint32_t e = table.entry(index);
            if (entrykind(e) == kindrun && (d.st.started || at > d.st.bytes + 1)) {
                stageshortrun<leads>(at, r, e, misses);
                continue;
            }
            d.r = r;
            d.st.at = at;
            const Step step = special(d, e);
            if (step != carryon) {
                d.leadmisses += misses;
                return step;
            }
            r = d.r;
            at = d.st.at;
            break; // the escape may have used the window up; refill first
        }
        r.count &= 63;
    }
    d.r = r;
    d.st.at = at;
    d.leadmisses += misses;
    return carryon;
}

// ---- Two lanes ----
//
// One lane of table lookups is a chain: each lookup waits for the one before it to say how
// many bits it took. The stream marks no code starts, but a prefix code read from an
// arbitrary bit falls into step with the true code boundaries after a few codes. So a second
// lane starts `segmentbytes` ahead of the first, writes into bytes of its own and notes where
// its first entries start. When the first lane gets there, stepping one code at a time, and
// lands on one of those starts, everything the second lane decoded from that start on is the
// stream's own output: it is copied to the block and the first lane takes over the second
// lane's place. The two chains are independent, so the processor runs them side by side.
// When the first lane meets none of the noted starts, the second lane's work is dropped.
// With the widest table, a third lane starts a segment ahead of the second (`trioloop`), the
// second then stopping at the third's first start; the first lane takes the second's output,
// then the third's. Three lanes with the readers of two (window, count and next place each)
// measured 0.89 times as fast: the quick path spilled them. With each lane only its place in
// bits and a window for the group (see `trioloop`), three lanes decode real text, real sprites
// and the text-like set 1.05 to 1.07 times as fast as two; streams whose table would start 1 %
// or more of its lookups with a short run (picture noise such as the image-like set, 0.95
// times as fast with three) keep two, as each lane's special entries stop all three. Two
// lanes with such readers measured 0.8 times as fast as with windows.
//
// The second lane never finishes the stream or decides that it is broken: anything it cannot
// do at once (the end code, a run longer than its room, a malformed code) stops it before
// that entry, and the first lane does that entry with every check, as a single lane would.

// The first lane's distance to the second at the start of a round, in packed bytes: 8 KB is
// about 6,000 lookups per lane on text, against the few hundred a round costs in noting
// starts and stepping code by code (under 3 %). Shorter streams than `duomin` packed bytes
// decode in one lane.
constexpr size_t segmentbytes = 8192;
constexpr size_t segmentleast = 1024;
constexpr size_t alonesegments = 4;
constexpr size_t duomin = 3 * segmentbytes;
// Rounds that may take a third lane (streams of 4 MB of output or more) go up to 32 KB
// segments: fewer rounds, each noting starts and stepping code by code, and fewer meets
// where the lanes' windows are loaded afresh. 32 KB measured 1.04 times as fast as 8 KB on
// real text and sprites, 64 KB 1.06 and 1.04 times for twice the lanes' room.
constexpr size_t widesegment = 32768;
// Codes averaging more bits than this (bytes that hardly pack, whose entries hold one code
// each) keep two lanes: three measured 0.97 times as fast there.
constexpr double threeshorter = 7.0;
// A side lane's room: a segment of text is about 2.5 times its bytes of output; image rows
// with long runs may give more, which only ends that round early.
constexpr size_t sidesize = 4 * widesegment;
// Entry starts the second lane notes. Streams fall into step within ten or twenty codes; the
// first lane steps code by code through at most this many entries of the second lane.
constexpr int startsmost = 48;

struct Start {
    uint64_t bit;   // bitpos of the entry
    uint32_t bytes; // the lane's output before it
};

struct Lane {
    BitReader r;
    uint8_t* at;
    uint8_t* limit; // a group of entries starts only below this
    int starts;
    Start start[startsmost];
    uint8_t bytes[1 + sidesize + stageslack]; // bytes[0] stands before the first, for runs
};

enum LaneStep { laneon, lanestop, laneend };

// A special entry in the lane's own bytes; `lanestop` when the lane stops before it. The end
// code is `laneend`, with the lane past it and nothing written.
LaneStep lanespecial(const Decoder& d, Lane& b, uint32_t e) {
    const CodeTable& t = d.t;
    BitReader r = b.r;
    uint32_t sym = d.escape;
    if (entrykind(e) == kindlong) {
        refill(r);
        int length;
        uint32_t index = codeindex(t, r, d.tablebits + 1, &length);
        if (index >= t.total) return lanestop;
        consume(r, length);
        sym = t.symbols[index];
    } else {
        consume(r, entrybits(e));
        if (entrykind(e) == kindrun) {
            stagerun(b.at);
            b.at += entryrun(e);
            b.r = r;
            return laneon;
        }
    }
    if (!allreal(r)) return lanestop;
    uint32_t k = 1;
    if (sym == d.escape) {
        if (!readnumber(r, k)) return lanestop;
        if (k == 0) {
            refill(r);
            if (takebits(r, 1) == 1) {
                if (!allreal(r)) return lanestop;
                b.r = r;
                return laneend;
            }
            sym = takebits(r, 8);
            k = 1;
            if (!allreal(r)) return lanestop;
        } else {
            if (k > (size_t)(b.limit + stageslack - b.at)) return lanestop;
            sym = b.at[-1];
        }
    }
    memset(b.at, (int)sym, k);
    b.at += k;
    b.r = r;
    return laneon;
}

// The lane's first entries, one at a time, noting where those that begin with a symbol
// start (a run at a start would repeat a byte from before the start). False when it stopped.
// Read from the wrong bits, the end code is a short pattern that turns up often; output
// after a real end code must never be taken, so the starts before it are forgotten and the
// lane reads on.
template <int tablebits> bool notestarts(const Decoder& d, Lane& b) {
    uint8_t* const first = b.bytes + 1;
    b.starts = 0;
    while (b.starts < startsmost) {
        if (b.r.end - b.r.next < 8 || b.at >= b.limit) return false;
        refill(b.r);
        const uint32_t e = d.table.entry((uint32_t)(b.r.window >> (64 - tablebits)));
        if (entrybytes(e) != 0) {
            b.start[b.starts++] = Start{bitpos(b.r, d.stream), (uint32_t)(b.at - first)};
            stagesymbols(b.at, e);
            b.at += entrybytes(e);
            consume(b.r, entrybits(e));
        } else {
            const LaneStep step = lanespecial(d, b, e);
            if (step == lanestop) return false;
            if (step == laneend) b.starts = 0;
        }
    }
    return true;
}

// Where duoloop stops: the first lane's reader, the second lane's reader and end.
inline Step leavelanes(Decoder& d, const BitReader& r, Lane& b, const BitReader& rb, uint8_t* bt,
                       uint32_t misses, Step step) {
    d.r = r;
    b.r = rb;
    b.at = bt;
    d.leadmisses += misses;
    return step;
}

// Both lanes, a group of up to four entries each per refill, while the first lane's group
// ends at or before `stop` and the second lane has room. The second lane's plain entries and
// short runs go without checks, as the first lane's do.
template <int tablebits, bool leads> Step duoloop(Decoder& d, Lane& b, uint64_t stop) {
    const Table& table = leads ? d.leadtable : d.table;
    uint32_t misses = 0;
    BitReader r = d.r;
    uint8_t* at = d.st.at;
    uint8_t* const stagelimit = d.st.bytes + 1 + stagesize;
    BitReader rb = b.r;
    uint8_t* bt = b.at;
    while (r.end - r.next >= 8 && bitpos(r, d.stream) + 4 * tablebits <= stop &&
           rb.end - rb.next >= 8 && bt < b.limit) {
        if (at >= stagelimit) {
            d.st.at = at;
            const Step step = flush(d.st);
            at = d.st.at;
            if (step != carryon) return leavelanes(d, r, b, rb, bt, misses, step);
        }
        refill(r);
        refill(rb);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const uint32_t index = (uint32_t)(r.window >> (64 - tablebits));
            const uint32_t indexb = (uint32_t)(rb.window >> (64 - tablebits));
            const uint32_t low = table.low[index], lowb = table.low[indexb];
            if (__builtin_expect(entrybytes(low) != 0 && entrybytes(lowb) != 0, 1)) {
                stagequick<leads>(at, table.high[index]);
                at += low >> 6;
                r.window <<= low & 63;
                r.count -= (int)low;
                stagequick<leads>(bt, table.high[indexb]);
                bt += lowb >> 6;
                rb.window <<= lowb & 63;
                rb.count -= (int)lowb;
                continue;
            }
            r.count &= 63;
            rb.count &= 63;
            const uint32_t e = table.entry(index), eb = table.entry(indexb);
            bool plain = true; // neither lane left the group's bits
            if (entrybytes(e) != 0) {
                stagequick<leads>(at, table.high[index]);
                at += entrybytes(e);
                consume(r, entrybits(e));
            } else if (entrykind(e) == kindrun && (d.st.started || at > d.st.bytes + 1)) {
                stageshortrun<leads>(at, r, e, misses);
            } else {
                d.r = r;
                d.st.at = at;
                const Step step = special(d, e);
                if (step != carryon) return leavelanes(d, d.r, b, rb, bt, misses, step);
                r = d.r;
                at = d.st.at;
                plain = false;
            }
            if (entrybytes(eb) != 0) {
                stagequick<leads>(bt, table.high[indexb]);
                bt += entrybytes(eb);
                consume(rb, entrybits(eb));
            } else if (entrykind(eb) == kindrun) {
                stageshortrun<leads>(bt, rb, eb, misses);
            } else {
                b.r = rb;
                b.at = bt;
                if (lanespecial(d, b, eb) != laneon) {
                    b.r = rb; // before the entry, an end code too
                    d.r = r;
                    d.st.at = at;
                    d.leadmisses += misses;
                    return carryon;
                }
                rb = b.r;
                bt = b.at;
                plain = false;
            }
            if (!plain) break;
        }
        r.count &= 63;
        rb.count &= 63;
    }
    d.r = r;
    d.st.at = at;
    b.r = rb;
    b.at = bt;
    d.leadmisses += misses;
    return carryon;
}

// A reader at bit `pos` of the stream, as the slow paths take it.
inline BitReader readerat(const uint8_t* stream, const uint8_t* end, uint64_t pos) {
    BitReader r{0, 0, stream + (pos >> 3), end, 0};
    refill(r);
    consume(r, (int)(pos & 7));
    return r;
}

// A group's bits at bit `pos`, as a window: the 56 bits from `pos` at the top (of the 57 or
// more the load holds), then a marker 1 bit, then zeros. A group's four lookups take at most
// 4 x 14 bits, so the marker never leaves the window, and each bit taken moves it up one
// place: the bits a group took are the zeros below it less 7 (`groupbits`), and the quick
// path needs no count of its own.
constexpr int groupreach = 56;
inline uint64_t groupwindow(const uint8_t* stream, uint64_t pos) {
    return (loadbe64(stream + (pos >> 3)) << (pos & 7) & ~(uint64_t)0xFF) | 0x80;
}
inline uint64_t groupbits(uint64_t w) {
    return (uint64_t)__builtin_ctzll(w) - 7;
}

// The bits after the window of a group at `pos`: those from pos + 56 on (57 or more), at the
// top. Loaded while the group's lookups go on, they make the next group's window without a
// load that waits for the group's end (`nextwindow`).
inline uint64_t groupnext(const uint8_t* stream, uint64_t pos) {
    return loadbe64(stream + (pos >> 3) + 7) << (pos & 7);
}

// The next group's window from what is left of `w` after a group and the bits after it: the
// marker gives way to them, its place being where they begin, and comes back below them.
inline uint64_t nextwindow(uint64_t w, uint64_t next) {
    const int marker = __builtin_ctzll(w);
    return (((w & (w - 1)) | next >> (63 - marker)) & ~(uint64_t)0xFF) | 0x80;
}

// The three lanes' places in bits and their outputs, as the slow path of `trioloop` takes them.
struct Trio {
    uint64_t pos[3];
    uint8_t* at[3];
    uint32_t misses;
};

// Where trioloop stops: each lane's reader at its place.
Step leavetrio(Decoder& d, Lane& b, Lane& c, const Trio& s, Step step) {
    const uint8_t* const stream = d.stream;
    const uint8_t* const end = d.r.end;
    d.r = readerat(stream, end, s.pos[0]);
    d.st.at = s.at[0];
    b.r = readerat(stream, end, s.pos[1]);
    b.at = s.at[1];
    c.r = readerat(stream, end, s.pos[2]);
    c.at = s.at[2];
    d.leadmisses += s.misses;
    return step;
}

// A second or third lane's entry with checks; false when the lanes stop before it.
template <bool leads>
bool trioside(const Decoder& d, const Table& table, Lane& lane, Trio& s, int k, uint32_t index) {
    const uint32_t e = table.entry(index);
    if (entrybytes(e) != 0) {
        stagequick<leads>(s.at[k], table.high[index]);
        s.at[k] += entrybytes(e);
        s.pos[k] += (uint64_t)entrybits(e);
        return true;
    }
    if (entrykind(e) == kindrun) {
        if (!leads) s.misses += entryrun(e) <= 3;
        stagerun(s.at[k]);
        s.at[k] += entryrun(e);
        s.pos[k] += (uint64_t)entrybits(e);
        return true;
    }
    lane.r = readerat(d.stream, d.r.end, s.pos[k]);
    lane.at = s.at[k];
    if (lanespecial(d, lane, e) != laneon) return false;
    s.pos[k] = bitpos(lane.r, d.stream);
    s.at[k] = lane.at;
    return true;
}

// The entries at the three lanes' places when any of them is not plain symbols: the first
// lane's with every check, then the others'. False when the lanes stop, with the step.
template <bool leads>
[[gnu::noinline]] bool trioslow(Decoder& d, const Table& table, Lane& b, Lane& c, Trio& s,
                                const uint32_t* index, Step* step) {
    const uint32_t e = table.entry(index[0]);
    *step = carryon;
    if (entrybytes(e) != 0) {
        stagequick<leads>(s.at[0], table.high[index[0]]);
        s.at[0] += entrybytes(e);
        s.pos[0] += (uint64_t)entrybits(e);
    } else if (entrykind(e) == kindrun && (d.st.started || s.at[0] > d.st.bytes + 1)) {
        if (!leads) s.misses += entryrun(e) <= 3;
        stagerun(s.at[0]);
        s.at[0] += entryrun(e);
        s.pos[0] += (uint64_t)entrybits(e);
    } else {
        d.r = readerat(d.stream, d.r.end, s.pos[0]);
        d.st.at = s.at[0];
        *step = special(d, e);
        s.pos[0] = bitpos(d.r, d.stream);
        s.at[0] = d.st.at;
        if (*step != carryon) return false;
    }
    return trioside<leads>(d, table, b, s, 1, index[1]) &&
           trioside<leads>(d, table, c, s, 2, index[2]);
}

// One group of the three lanes' quick path: up to four lookups a lane, each lane's entry written
// and its window moved on, while all three entries are plain symbols. True when it stopped
// before a lookup whose entry in some lane is not; the windows and outputs are then those
// before it.
template <int tablebits, bool leads>
__attribute__((always_inline)) inline bool trioquickplain(const Table& table, uint64_t& w,
                                                          uint64_t& wb, uint64_t& wc, uint8_t*& at,
                                                          uint8_t*& bt, uint8_t*& ct) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const uint32_t index = (uint32_t)(w >> (64 - tablebits));
        const uint32_t indexb = (uint32_t)(wb >> (64 - tablebits));
        const uint32_t indexc = (uint32_t)(wc >> (64 - tablebits));
        const uint32_t low = table.low[index], lowb = table.low[indexb], lowc = table.low[indexc];
        if (entrybytes(low) == 0 || entrybytes(lowb) == 0 || entrybytes(lowc) == 0) return true;
        stagequick<leads>(at, table.high[index]);
        at += low >> 6;
        w <<= low & 63;
        stagequick<leads>(bt, table.high[indexb]);
        bt += lowb >> 6;
        wb <<= lowb & 63;
        stagequick<leads>(ct, table.high[indexc]);
        ct += lowc >> 6;
        wc <<= lowc & 63;
    }
    return false;
}

#if defined(__x86_64__)
// The same group in plain x86-64 instructions, for the table without leads. Compiled from the
// loop above, the three lanes want one register more than there are: the compiler spilled a
// lane's window or output, and that lane's lookups then waited on the stack. Here every lane
// keeps its window and output in registers: 13 of them with the table and the shift count.
// A lookup: the index is the window's top bits; the entry's low byte (bits taken in 0-5, bytes
// written in 6-7) moves the window (a shift takes only the count's low 6 bits) and the output;
// its high half, up to three symbol bytes, goes out in one 4-byte store. A stop leaves from a
// test whose zero flag is set; the fourth lookup ends on an addition to an output pointer,
// which is never zero, so the flag says which way the group ended.
template <int tablebits>
__attribute__((always_inline)) inline bool trioquickasm(const Table& table, uint64_t& w,
                                                        uint64_t& wb, uint64_t& wc, uint8_t*& at,
                                                        uint8_t*& bt, uint8_t*& ct) {
    static_assert(offsetof(Table, low) == 0); // one register addresses both halves
    uint64_t ta, tb, tc, la, lb, lc;
    bool stopped;
#define PIXSCOPE_TRIOSTEP                                                                          \
    "mov %[w], %[ta]\n\t"                                                                          \
    "mov %[wb], %[tb]\n\t"                                                                         \
    "mov %[wc], %[tc]\n\t"                                                                         \
    "shr %[sh], %[ta]\n\t"                                                                         \
    "shr %[sh], %[tb]\n\t"                                                                         \
    "shr %[sh], %[tc]\n\t"                                                                         \
    "movzbl (%[low],%[ta]), %k[la]\n\t"                                                            \
    "movzbl (%[low],%[tb]), %k[lb]\n\t"                                                            \
    "movzbl (%[low],%[tc]), %k[lc]\n\t"                                                            \
    "test $0xC0, %b[la]\n\t"                                                                       \
    "jz 1f\n\t"                                                                                    \
    "test $0xC0, %b[lb]\n\t"                                                                       \
    "jz 1f\n\t"                                                                                    \
    "test $0xC0, %b[lc]\n\t"                                                                       \
    "jz 1f\n\t"                                                                                    \
    "mov %k[la], %%ecx\n\t"                                                                        \
    "shl %%cl, %[w]\n\t"                                                                           \
    "mov %k[lb], %%ecx\n\t"                                                                        \
    "shl %%cl, %[wb]\n\t"                                                                          \
    "mov %k[lc], %%ecx\n\t"                                                                        \
    "shl %%cl, %[wc]\n\t"                                                                          \
    "mov %c[high](%[low],%[ta],4), %k[ta]\n\t"                                                     \
    "mov %c[high](%[low],%[tb],4), %k[tb]\n\t"                                                     \
    "mov %c[high](%[low],%[tc],4), %k[tc]\n\t"                                                     \
    "mov %k[ta], (%[at])\n\t"                                                                      \
    "mov %k[tb], (%[bt])\n\t"                                                                      \
    "mov %k[tc], (%[ct])\n\t"                                                                      \
    "shr $6, %k[la]\n\t"                                                                           \
    "shr $6, %k[lb]\n\t"                                                                           \
    "shr $6, %k[lc]\n\t"                                                                           \
    "add %[la], %[at]\n\t"                                                                         \
    "add %[lb], %[bt]\n\t"                                                                         \
    "add %[lc], %[ct]\n\t"
    asm(PIXSCOPE_TRIOSTEP PIXSCOPE_TRIOSTEP PIXSCOPE_TRIOSTEP PIXSCOPE_TRIOSTEP "1:\n\t"
        : [w] "+r"(w), [wb] "+r"(wb), [wc] "+r"(wc), [at] "+r"(at), [bt] "+r"(bt), [ct] "+r"(ct),
          [ta] "=&r"(ta), [tb] "=&r"(tb), [tc] "=&r"(tc), [la] "=&r"(la), [lb] "=&r"(lb),
          [lc] "=&r"(lc), "=@ccz"(stopped)
        : [low] "r"(table.low), [high] "i"(offsetof(Table, high)), [sh] "i"(64 - tablebits)
        : "rcx", "memory");
#undef PIXSCOPE_TRIOSTEP
    return stopped;
}
#endif

template <int tablebits, bool leads>
__attribute__((always_inline)) inline bool trioquick(const Table& table, uint64_t& w, uint64_t& wb,
                                                     uint64_t& wc, uint8_t*& at, uint8_t*& bt,
                                                     uint8_t*& ct) {
#if defined(__x86_64__)
    if (!leads) return trioquickasm<tablebits>(table, w, wb, wc, at, bt, ct);
#endif
    return trioquickplain<tablebits, leads>(table, w, wb, wc, at, bt, ct);
}

// Three lanes: the first, the second up to the third's first noted start, and the third,
// otherwise as duoloop. Three lanes' readers of four values would not fit the registers: in
// the quick path each lane is its window and its output alone, the window's marker saying
// how many bits a group took. The places in bits move once a group, off the lookups' chain,
// and the next group's window is made from what is left of the window and the bits after it
// (`nextwindow`), which were loaded while the group went on: loading it afresh from the new
// place made each lane wait for that load after every group (1.06 times as fast on real
// text without that wait). Any lane's special entry that the lanes cannot do at once ends the
// round's lanes there; after one that they can, the windows are loaded afresh.
template <int tablebits, bool leads>
Step trioloop(Decoder& d, Lane& b, Lane& c, uint64_t stop, uint64_t stopb) {
    static_assert(4 * tablebits <= groupreach);
    const Table& table = leads ? d.leadtable : d.table;
    const uint8_t* const stream = d.stream;
    Trio s{
        {bitpos(d.r, stream), bitpos(b.r, stream), bitpos(c.r, stream)}, {d.st.at, b.at, c.at}, 0};
    const uint64_t reach = 4 * tablebits;
    if (d.r.end - stream < 16 || stop < reach || stopb < reach)
        return leavetrio(d, b, c, s, carryon);
    // The last place a group starts at: its window and the bits after it (`groupnext`) are
    // loaded from 16 bytes at most.
    const uint64_t loads = (uint64_t)(d.r.end - stream - 16) * 8;
    // The last places a group may start at, lane by lane.
    const uint64_t lasta = std::min(loads, stop - reach), lastb = std::min(loads, stopb - reach);
    uint64_t pos = s.pos[0], posb = s.pos[1], posc = s.pos[2];
    uint8_t *at = s.at[0], *bt = s.at[1], *ct = s.at[2];
    uint8_t* const stagelimit = d.st.bytes + 1 + stagesize;
    uint8_t* const blimit = b.limit;
    uint8_t* const climit = c.limit;
    uint64_t w = groupwindow(stream, pos), wb = groupwindow(stream, posb),
             wc = groupwindow(stream, posc);
    while (pos <= lasta && posb <= lastb && posc <= loads && bt < blimit && ct < climit) {
        if (at >= stagelimit) {
            d.st.at = at;
            const Step step = flush(d.st);
            at = d.st.at;
            if (step != carryon) {
                s = Trio{{pos, posb, posc}, {at, bt, ct}, s.misses};
                return leavetrio(d, b, c, s, step);
            }
        }
        const bool broke = trioquick<tablebits, leads>(table, w, wb, wc, at, bt, ct);
        const uint64_t next = groupnext(stream, pos), nextb = groupnext(stream, posb),
                       nextc = groupnext(stream, posc);
        pos += groupbits(w);
        posb += groupbits(wb);
        posc += groupbits(wc);
        if (__builtin_expect(!broke, 1)) {
            w = nextwindow(w, next);
            wb = nextwindow(wb, nextb);
            wc = nextwindow(wc, nextc);
            continue;
        }
        const uint32_t index[3] = {(uint32_t)(w >> (64 - tablebits)),
                                   (uint32_t)(wb >> (64 - tablebits)),
                                   (uint32_t)(wc >> (64 - tablebits))};
        s = Trio{{pos, posb, posc}, {at, bt, ct}, s.misses};
        Step step;
        if (!trioslow<leads>(d, table, b, c, s, index, &step)) return leavetrio(d, b, c, s, step);
        pos = s.pos[0];
        posb = s.pos[1];
        posc = s.pos[2];
        at = s.at[0];
        bt = s.at[1];
        ct = s.at[2];
        w = groupwindow(stream, pos);
        wb = groupwindow(stream, posb);
        wc = groupwindow(stream, posc);
    }
    s = Trio{{pos, posb, posc}, {at, bt, ct}, s.misses};
    return leavetrio(d, b, c, s, carryon);
}

// The first lane up to the second lane's noted starts: whole entries while they end before
// the first start, then one code at a time until it lands on a start (its index) or passes
// the last (-1).
template <int tablebits, bool leads> Step findstart(Decoder& d, const Lane& b, int* found) {
    *found = -1;
    const uint64_t first = b.start[0].bit;
    const Step alone = fastloop<tablebits, leads>(d, first);
    if (alone != carryon) return alone;
    int j = 0;
    for (;;) {
        if (d.r.end - d.r.next < 8) return carryon;
        refill(d.r);
        const uint64_t at = bitpos(d.r, d.stream);
        while (j < b.starts && b.start[j].bit < at)
            ++j;
        if (j == b.starts) return carryon;
        if (b.start[j].bit == at) {
            *found = j;
            return carryon;
        }
        const uint32_t e = d.table.entry((uint32_t)(d.r.window >> (64 - tablebits)));
        if (at + tablebits <= first && entrybytes(e) != 0) {
            const Step step = makeroom(d.st);
            if (step == finished) return finished;
            stagesymbols(d.st.at, e);
            d.st.at += entrybytes(e);
            consume(d.r, entrybits(e));
            if (step == paused) return paused;
            continue;
        }
        const Step step = codeatlimits(d, 1);
        if (step != carryon) return step;
    }
}

// The second lane's output from its noted start `j` on goes out, and the first lane carries
// on from where the second stopped. The lane's bytes stay put until the next round, so what a
// piece cannot take waits for the next one where it is.
Step takeover(Decoder& d, const Lane& b, int j) {
    const Step flushed = flush(d.st);
    if (flushed == finished) return finished;
    const uint8_t* from = b.bytes + 1 + b.start[j].bytes;
    size_t n = (size_t)(b.at - from);
    d.st.bytes[0] = b.at[-1]; // n > 0: the entry at the start wrote a symbol
    d.st.started = true;
    d.r = b.r;
    return worse(flushed, emit(d.st, from, 0, n, true));
}

// Bytes decoded so far: those sent out and those staged.
inline uint64_t produced(const Stage& st) {
    return st.sent + (uint64_t)(st.at - (st.bytes + 1));
}

// A short run at the start of an entry costs the quick path without leads a trip through its
// slow branch, some 20 cycles; the quick path with leads costs a load and a store more on
// every entry, and on image rows takes more codes an entry. A round without leads that left
// more than one such run to its slow branch in `leadbytes` bytes decoded makes the next
// `leadrounds` rounds take the leads; then a round without measures again. Measured on 16 MB
// of each kind of image tile: noise (one such run in 36 bytes) gains about 14 % with leads
// and gradients (one in 58, but up to one in 20 in places) lose as much, so 16 bytes keeps
// both as fast as without; mixed tiles (one in 12) decode in 0.78 of the time. One round in
// nine without leads costs a few % where they pay, and follows a change of the data within
// about 200 KB. Streams whose table would start fewer than `leadshare` of its lookups with a
// short run never build the table with leads: text's starts 0.07 % so, picture tiles' 1 to
// 19 %.
constexpr uint32_t leadbytes = 16;
constexpr int leadrounds = 8;
constexpr double leadshare = 0.01;

// Rounds of two lanes while the packed bytes ahead hold two segments; the rest in one lane.
// A round whose second lane filled its room halves the distance (down to `segmentleast`),
// one that did not doubles it back (up to `segmentmost`). After a round whose lanes never
// met, the first lane goes alone for `alonesegments` segments: a stream that repeats a short
// pattern of codes can be read out of step for ever.
//
// Decoding is a machine of phases, so that it can stop wherever a piece of output is full and
// go on with the next piece: each phase either starts over where it stopped (the loops keep
// all they need in the decoder and the lane) or is entered once, after the phase that follows
// it was noted.
enum Phase {
    roundstart,
    lanes,
    threelanes,
    meet,
    meetthird,
    alone,
    roundend,
    single,
    tail,
    lastflush,
    over
};

struct Rounds {
    Phase phase;
    size_t segment;
    size_t segmentmost; // the widest segment the rounds take
    bool mayleads, leads;
    bool threeway; // rounds may take a third lane
    int leadsleft;
    uint64_t from; // bytes decoded before the round
    uint64_t stop; // where the first lane going alone stops
    bool full;     // the second lane filled its room
    int found;     // the second lane's start the first landed on
    bool third;    // the round has a third lane
};

template <int tablebits> Step onelane(Decoder& d, bool leads, uint64_t stop) {
    return leads ? fastloop<tablebits, true>(d, stop) : fastloop<tablebits, false>(d, stop);
}

// A round's set-up: the second lane `segment` bytes ahead, its first entries noted; with a
// widest table and the bytes for it, a third lane `segment` bytes further.
template <int tablebits> void startround(Decoder& d, Lane& b, Lane& c, Rounds& w) {
    const uint8_t* second = d.r.next + w.segment;
    b.r = BitReader{0, 0, second, d.r.end, 0};
    b.at = b.bytes + 1;
    b.bytes[0] = 0;
    b.limit = b.bytes + 1 + sidesize;
    w.from = produced(d.st);
    d.leadmisses = 0;
    const bool going = notestarts<tablebits>(d, b);
    w.third = false;
    if (going && b.starts > 0 && w.threeway && d.r.end - d.r.next >= (ptrdiff_t)(3 * w.segment)) {
        c.r = BitReader{0, 0, second + w.segment, d.r.end, 0};
        c.at = c.bytes + 1;
        c.bytes[0] = 0;
        c.limit = c.bytes + 1 + sidesize;
        w.third = notestarts<tablebits>(d, c) && c.starts > 0 && c.start[0].bit > b.start[0].bit;
    }
    if (b.starts == 0) { // nothing to meet: the first lane alone up to the second's bytes
        w.stop = (uint64_t)(second - d.stream) * 8;
        w.phase = alone;
    } else if (w.third) {
        w.phase = threelanes;
    } else if (going) {
        w.phase = lanes;
    } else {
        w.full = b.at >= b.limit;
        w.phase = meet;
    }
}

// After the first lane met the second's starts, or passed them: the second's output is taken,
// or the first goes alone for a while. Then the same with the third lane, if there is one.
template <int tablebits> Step meetlanes(Decoder& d, Lane& b, Rounds& w, Phase next) {
    const Step step = w.leads ? findstart<tablebits, true>(d, b, &w.found)
                              : findstart<tablebits, false>(d, b, &w.found);
    if (step != carryon) return step;
    if (w.found < 0) {
        w.stop = bitpos(d.r, d.stream) + alonesegments * segmentbytes * 8;
        w.phase = alone;
        return carryon;
    }
    w.segment = w.full ? (w.segment / 2 < segmentleast ? segmentleast : w.segment / 2)
                       : (w.segment * 2 > w.segmentmost ? w.segmentmost : w.segment * 2);
    w.phase = next;
    return takeover(d, b, w.found);
}

// The leads for the next rounds, from what this round's quick paths left to the slow branch.
template <int tablebits> void endround(Decoder& d, Rounds& w) {
    if (w.leads) {
        w.leads = --w.leadsleft > 0;
    } else if (w.mayleads && (uint64_t)d.leadmisses * leadbytes > produced(d.st) - w.from) {
        if (!d.leadsbuilt) buildtable(d.t, d.escape, tablebits, true, d.leadtable);
        d.leadsbuilt = true;
        w.leads = true;
        w.leadsleft = leadrounds;
    }
    w.phase = roundstart;
}

// Runs the phases until the stream is done (finished) or a piece of output is full (paused).
// Near the end of the packed bytes the last phase goes one code at a time, without the table,
// whose entries may join a last real code with codes read from the zero bits past the end.
template <int tablebits> Step runphases(Decoder& d, Lane& b, Lane& c, Rounds& w) {
    for (;;) {
        Step step = carryon;
        switch (w.phase) {
        case roundstart:
            // Near the end, wide segments shrink so that the lanes go on there too.
            while (w.segment > segmentbytes && d.r.end - d.r.next < (ptrdiff_t)(3 * w.segment))
                w.segment /= 2;
            if (d.r.end - d.r.next < (ptrdiff_t)(2 * w.segment)) {
                w.phase = single;
            } else {
                startround<tablebits>(d, b, c, w);
            }
            break;
        case lanes:
            step = w.leads ? duoloop<tablebits, true>(d, b, b.start[0].bit)
                           : duoloop<tablebits, false>(d, b, b.start[0].bit);
            if (step == carryon) {
                w.full = b.at >= b.limit;
                w.phase = meet;
            }
            break;
        case threelanes:
            step = w.leads ? trioloop<tablebits, true>(d, b, c, b.start[0].bit, c.start[0].bit)
                           : trioloop<tablebits, false>(d, b, c, b.start[0].bit, c.start[0].bit);
            if (step == carryon) {
                w.full = b.at >= b.limit;
                w.phase = meet;
            }
            break;
        case meet:
            step = meetlanes<tablebits>(d, b, w, w.third ? meetthird : roundend);
            break;
        case meetthird:
            step = meetlanes<tablebits>(d, c, w, roundend);
            break;
        case alone:
            step = onelane<tablebits>(d, w.leads, w.stop);
            if (step == carryon) w.phase = roundend;
            break;
        case roundend:
            endround<tablebits>(d, w);
            break;
        case single:
            step = onelane<tablebits>(d, w.leads, UINT64_MAX);
            if (step == carryon) w.phase = tail;
            break;
        case tail:
            refill(d.r);
            step = codeatlimits(d, 1);
            break;
        default:
            return finished;
        }
        if (step != carryon) return step;
    }
}

} // namespace

struct Stream30fb {
    Decoder d;
    Lane lane, third;
    Rounds rounds;
};

namespace {

// Reads the header and the code table and builds the first-level table; the phases then
// start. A stream too short for its header or with a broken table goes straight to its end.
void startdecoding(Stream30fb& s, const uint8_t* stream, size_t size, size_t capacity) {
    Decoder& d = s.d;
    Rounds& w = s.rounds;
    w = Rounds{over, segmentbytes, segmentbytes, false, false, false, 0, 0, 0, false, -1, false};
    d.st.out = d.st.end = nullptr;
    d.st.budget = capacity;
    d.st.sent = 0;
    d.st.started = false;
    d.st.at = d.st.bytes + 1;
    d.st.pending.count = d.st.pending.sent = 0;
    d.st.pending.runleft = d.st.pending.copyleft = 0;
    d.st.pending.copy = nullptr;
    const int32_t n = unpackedsize(stream, size);
    if (size < headersize) return;
    d.stream = stream;
    d.r = BitReader{0, 0, stream + headersize, stream + size, 0};
    d.escape = stream[5];
    if (!readcounts(d.r, d.t) || !readsymbols(d.r, d.t)) return;
    d.tablebits = (uint32_t)n >= hugesize           ? hugebits
                  : (uint32_t)n < smallsize         ? smallbits
                  : (uint32_t)n < mediumsize        ? mediumbits
                  : averagelength(d.t) <= widebelow ? widebits
                                                    : narrowbits;
    buildtable(d.t, d.escape, d.tablebits, false, d.table);
    d.leadsbuilt = false;
    d.leadmisses = 0;
    w.phase = single;
    if (size - headersize >= duomin && d.tablebits >= narrowbits) {
        w.phase = roundstart;
        w.mayleads = shortrunshare(d.t, d.escape, d.tablebits) >= leadshare;
        w.threeway = d.tablebits == hugebits && !w.mayleads && averagelength(d.t) <= threeshorter;
        if (w.threeway) w.segment = w.segmentmost = widesegment;
    }
}

Step decodeon(Stream30fb& s) {
    Decoder& d = s.d;
    switch (d.tablebits) {
    case hugebits:
        return runphases<hugebits>(d, s.lane, s.third, s.rounds);
    case widebits:
        return runphases<widebits>(d, s.lane, s.third, s.rounds);
    case narrowbits:
        return runphases<narrowbits>(d, s.lane, s.third, s.rounds);
    case mediumbits:
        return runphases<mediumbits>(d, s.lane, s.third, s.rounds);
    default:
        return runphases<smallbits>(d, s.lane, s.third, s.rounds);
    }
}

// Decodes on into the piece until it is full or the output is done; the bytes it took.
size_t decodepiece(Stream30fb& s, uint8_t* piece, size_t room) {
    Stage& st = s.d.st;
    st.out = piece;
    st.end = piece + room;
    Phase& phase = s.rounds.phase;
    if (!drain(st)) return room;
    while (phase != over) {
        if (phase == lastflush) {
            phase = over;
            flush(st);
            break;
        }
        const Step step = decodeon(s);
        if (step == paused) break;
        if (step == finished) phase = lastflush;
    }
    return (size_t)(st.out - piece);
}

} // namespace

int32_t decode30fb(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    // The block takes all the output there is room for, so the decoding never pauses.
    Stream30fb s;
    startdecoding(s, stream, size, capacity);
    decodepiece(s, output, capacity);
    return unpackedsize(stream, size);
}

Stream30fb* open30fb(const uint8_t* stream, size_t size, size_t capacity) {
    Stream30fb* s = new (std::nothrow) Stream30fb;
    if (s) startdecoding(*s, stream, size, capacity);
    return s;
}

size_t read30fb(Stream30fb* s, uint8_t* piece, size_t room) {
    return room == 0 ? 0 : decodepiece(*s, piece, room);
}

void close30fb(Stream30fb* s) {
    delete s;
}
