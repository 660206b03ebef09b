// Encoder of the 46 FB stream: repeated pair substitution. Each round replaces every
// occurrence of the most frequent adjacent pairs (several, that share no value) with byte
// values that have no other use, so later pairs nest earlier ones. Values the data does not
// use are taken first; when they run out, a rarely used value is freed by escaping its
// occurrences, where the pair gains more than that costs.
#include "codecs/encode46fb.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace {

constexpr size_t maxsize = 0xFFFFFF;
constexpr uint32_t maxpairs = 255; // the definition count is one byte

// A definition costs three bytes and each replacement saves one.
constexpr uint32_t definitioncost = 3;

// Tokens of the working sequence: a byte value or pair code below 256, an escaped literal
// (written as the escape and the value) from 256 up. Escaped literals never join a pair.
constexpr uint16_t escaped = 256;

struct Pair {
    uint8_t code, first, second;
};

struct State {
    std::vector<uint16_t> tokens;
    std::vector<uint32_t> paircount; // adjacent pairs of plain tokens, by first << 8 | second
    uint32_t uses[256] = {};         // tokens of each value in the sequence
    bool referenced[256] = {};       // a half of some definition: must stay plain
    bool iscode[256] = {};
    uint8_t escape = 0;
    std::vector<Pair> pairs;
};

inline bool pairable(uint16_t t) {
    return t < escaped;
}
inline uint32_t pairindex(uint16_t a, uint16_t b) {
    return (uint32_t)a << 8 | b;
}

// The working sequence from the data, with the escape's own occurrences written escaped from
// the start, and the counts of its adjacent plain pairs, in one pass.
void starttokens(State& s, const uint8_t* data, size_t size) {
    s.tokens.resize(size);
    s.paircount.assign(65536, 0);
    uint16_t last = escaped;
    for (size_t i = 0; i < size; ++i) {
        const uint16_t t = data[i] == s.escape ? (uint16_t)(escaped + data[i]) : data[i];
        if (pairable(last) && pairable(t)) ++s.paircount[pairindex(last, t)];
        s.tokens[i] = t;
        last = t;
    }
}

// The escape: an unused value if there is one, else the rarest value other than 0, because
// the escape followed by 0 is the end mark and so 0 can never be written escaped.
uint8_t chooseescape(const uint32_t uses[256]) {
    int best = -1;
    for (int v = 0; v < 256; ++v) {
        if (uses[v] == 0) return (uint8_t)v;
        if (v != 0 && (best < 0 || uses[v] < uses[best])) best = v;
    }
    return (uint8_t)best;
}

// Each occurrence of a value freed for a code becomes an escape and a literal: one byte more,
// and two coded bytes for the decoder where there was one. A value is freed only where the
// pair gains this many times the bytes the escapes add: on real sprites, 1 gave one escape in
// 15 codes, 3 one in 39, which decoded 1.13 times as fast into a stream 0.7 % larger (2: 1.04
// times, 0.2 % smaller; 4: 1.07 times, 2.6 % larger); real text changed by under 1 %.
constexpr uint32_t freeingcost = 3;

// A value for a new pair code that gains `gain` bytes: an unused one, else the value whose
// escaping costs least, if the pair gains enough more (never one of the pair's own halves,
// whose escaping would break the pair up). -1 when there is none.
int choosecode(const State& s, uint8_t a, uint8_t b, uint32_t gain) {
    int best = -1;
    for (int v = 0; v < 256; ++v) {
        if (v == s.escape || v == a || v == b || s.iscode[v] || s.referenced[v]) continue;
        if (s.uses[v] == 0) return v;
        if (v != 0 && (uint64_t)s.uses[v] * freeingcost < gain &&
            (best < 0 || s.uses[v] < s.uses[best]))
            best = v;
    }
    return best;
}

// One pass makes a round's changes and brings the pair counts up to date. Each token of a value
// freed for a code becomes an escaped literal; each pair of the round, taken left to right,
// becomes its code. Freed values are never halves of the round's pairs (they are codes of the
// round), so escaping them first or on the way gives the same sequence, and the counts come
// out as keeping them up to date replacement by replacement would leave them. `codes` maps a
// pair to 0x100 | its code, so that code 0 differs from the 0 of the pairs not in the round.
//
// The counts are either made afresh from every adjacent pair of the result (`recount`), or,
// when the round changes few tokens, adjusted: a pair of the old sequence is lost when either
// of its tokens changes (is replaced or escaped), a pair of the result is new when either of
// its tokens is new, and every other pair is in both, as unchanged neighbours stay neighbours.
// Adjusting, the pass moves stretches of tokens that hold none of the round's values whole.
struct Round {
    const std::vector<uint16_t>& codes;
    const bool* isfirst; // by value: the first half of a pair of the round
    const bool* freed;   // by value: escaped from this round on
    std::vector<uint16_t> values; // the values marked in either, for the stretch test
};

// Whether none of the 16 tokens at p holds one of the round's values.
inline bool untouched(const uint16_t* p, const std::vector<uint16_t>& values) {
    const __m128i x = _mm_loadu_si128((const __m128i*)p);
    const __m128i y = _mm_loadu_si128((const __m128i*)(p + 8));
    __m128i hit = _mm_setzero_si128();
    for (uint16_t v : values) {
        const __m128i value = _mm_set1_epi16((short)v);
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(x, value), _mm_cmpeq_epi16(y, value)));
    }
    return _mm_movemask_epi8(hit) == 0;
}

// Counts are adjusted only in rounds of at most this many values (each costs two comparisons
// per 16 tokens) whose values fewer than one token in `sparse` holds. Measured on the
// image-like set, whose last rounds take one or two pairs each: packing 1.2 times faster, into
// the same bytes (one token in 64: 1.1 times); text-like data packs as fast as before.
constexpr size_t moststretchvalues = 8;
constexpr size_t sparse = 16;

template <bool recount> void replacepairs(State& s, const Round& round) {
    std::vector<uint16_t>& t = s.tokens;
    std::vector<uint32_t>& count = s.paircount;
    if constexpr (recount) std::fill(count.begin(), count.end(), 0);
    auto plain = [&](uint16_t token) -> uint16_t {
        return pairable(token) && round.freed[token] ? (uint16_t)(escaped + token) : token;
    };
    auto add = [&](uint16_t a, uint16_t b, int32_t by) {
        if (pairable(a) && pairable(b)) count[pairindex(a, b)] += (uint32_t)by;
    };
    const size_t n = t.size();
    size_t w = 0, r = 0;
    uint16_t last = escaped;    // the token written last; escaped: none to pair with
    bool lastnew = false;       // it differs from the token it was
    uint16_t lastold = escaped; // the old token before r, and whether it changed
    bool lastoldchanged = false;
    while (r < n) {
        // A stretch after an unchanged token: its pairs are all in both sequences.
        if (!recount && !lastnew && !lastoldchanged && r + 16 <= n &&
            untouched(&t[r], round.values)) {
            memmove(&t[w], &t[r], 16 * sizeof t[0]);
            w += 16;
            r += 16;
            last = lastold = t[w - 1];
            continue;
        }
        const uint16_t old = t[r];
        uint16_t a = plain(old);
        uint16_t code = 0;
        if (r + 1 < n && pairable(a) && round.isfirst[a]) {
            const uint16_t b = plain(t[r + 1]);
            if (pairable(b)) code = round.codes[pairindex(a, b)];
        }
        const bool changed = code != 0 || a != old;
        if (!recount && (changed || lastoldchanged)) add(lastold, old, -1);
        lastold = old;
        lastoldchanged = changed;
        if (code != 0) {
            const uint16_t b = t[r + 1];
            if (!recount) add(old, b, -1);
            lastold = b;
            --s.uses[a];
            --s.uses[b];
            a = code & 0xFF;
            ++s.uses[a];
            r += 2;
        } else {
            ++r;
        }
        if (recount || changed || lastnew) add(last, a, 1);
        t[w++] = a;
        last = a;
        lastnew = changed;
    }
    t.resize(w);
}

// Candidates for one round: the most frequent pairs, best first.
std::vector<uint32_t> toppairs(const State& s, size_t most) {
    std::vector<uint32_t> top;
    const std::vector<uint16_t>& t = s.tokens;
    if (t.size() < 65536 / 4) {
        // A short sequence holds few of the 65,536 pairs: gather those it has.
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (!pairable(t[i]) || !pairable(t[i + 1])) continue;
            uint32_t pair = pairindex(t[i], t[i + 1]);
            if (s.paircount[pair] > definitioncost) top.push_back(pair);
        }
        std::sort(top.begin(), top.end());
        top.erase(std::unique(top.begin(), top.end()), top.end());
    } else {
        for (uint32_t i = 0; i < 65536; ++i) {
            if (s.paircount[i] > definitioncost) top.push_back(i);
        }
    }
    auto better = [&](uint32_t x, uint32_t y) {
        return s.paircount[x] != s.paircount[y] ? s.paircount[x] > s.paircount[y] : x < y;
    };
    size_t keep = top.size() < most ? top.size() : most;
    std::partial_sort(top.begin(), top.begin() + keep, top.end(), better);
    top.resize(keep);
    return top;
}

// Pairs that share no value with each other cannot overlap in the sequence, so a round takes
// several of them and replaces them in one pass; each still sees the count that the
// one-pair-at-a-time order would have seen. Rounds go on while pairs gain and codes remain.
// The values a round frees for its codes are escaped in the replacement pass: freeing a value
// changes only the counts of pairs that hold it, and those pairs cannot be chosen later in
// the round, as the value is then a code of the round.
constexpr size_t roundsize = 32;

void substitute(State& s, bool mayadjust) {
    std::vector<uint16_t> codes(65536, 0);
    while (s.pairs.size() < maxpairs) {
        bool inround[256] = {};
        bool isfirst[256] = {};
        bool freed[256] = {};
        std::vector<uint32_t> chosen;
        size_t freeduses = 0; // tokens escaped in the round
        for (uint32_t best : toppairs(s, roundsize)) {
            if (s.pairs.size() == maxpairs) break;
            uint8_t a = (uint8_t)(best >> 8), b = (uint8_t)best;
            uint32_t count = s.paircount[best];
            if (inround[a] || inround[b] || count <= definitioncost) continue;
            int code = choosecode(s, a, b, count - definitioncost);
            if (code < 0) break;
            if (s.uses[code] != 0) {
                freeduses += s.uses[code];
                freed[code] = true;
                s.uses[code] = 0;
            }
            inround[a] = inround[b] = inround[code] = true;
            isfirst[a] = true;
            s.referenced[a] = s.referenced[b] = true;
            s.iscode[code] = true;
            s.pairs.push_back(Pair{(uint8_t)code, a, b});
            codes[best] = (uint16_t)(0x100 | code); // never 0, also for code 0
            chosen.push_back(best);
        }
        if (chosen.empty()) break;
        Round round{codes, isfirst, freed, {}};
        size_t touched = freeduses; // tokens that hold one of the round's values
        for (int v = 0; v < 256; ++v) {
            if (isfirst[v] || freed[v]) round.values.push_back((uint16_t)v);
            if (isfirst[v]) touched += s.uses[v];
        }
        // Adjusting pays where most stretches of 16 tokens hold none of the round's values
        // and can be moved whole, and only for a few values, each of which the test of a
        // stretch compares.
        if (mayadjust && round.values.size() <= moststretchvalues &&
            touched * sparse < s.tokens.size())
            replacepairs<false>(s, round);
        else
            replacepairs<true>(s, round);
        for (uint32_t pair : chosen)
            codes[pair] = 0;
    }
}

std::vector<uint8_t> encodewith(bool mayadjust, const uint8_t* data, size_t size) {
    if (size > maxsize) return {};
    State s;
    for (size_t i = 0; i < size; ++i)
        ++s.uses[data[i]];
    s.escape = chooseescape(s.uses);
    s.uses[s.escape] = 0;
    starttokens(s, data, size);
    substitute(s, mayadjust);

    std::vector<uint8_t> out = {
        0x46,          0xFB,     (uint8_t)(size >> 16),  (uint8_t)(size >> 8),
        (uint8_t)size, s.escape, (uint8_t)s.pairs.size()};
    for (const Pair& p : s.pairs)
        out.insert(out.end(), {p.code, p.first, p.second});
    out.reserve(out.size() + s.tokens.size() + 2);
    for (uint16_t t : s.tokens) {
        if (t >= escaped) out.push_back(s.escape);
        out.push_back((uint8_t)t);
    }
    out.insert(out.end(), {s.escape, 0});
    return out;
}

} // namespace

std::vector<uint8_t> encode46fb(const uint8_t* data, size_t size) {
    return encodewith(true, data, size);
}

std::vector<uint8_t> encode46fbrecounting(const uint8_t* data, size_t size) {
    return encodewith(false, data, size);
}
