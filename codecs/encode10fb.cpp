// Encoder of the 10 FB compressed stream: LZ77 parsing with lazy evaluation (a match is put
// off while the next position offers a better one), over hash chains of 8-byte prefixes plus
// small tables of the latest places of 4-byte and 3-byte prefixes. Matches are compared by the
// bytes they save, since the three back-reference forms cost 2, 3 or 4 bytes depending on length
// and distance.
//
// Where the matches save little, as in picture noise, and wherever the data looks like
// pictures and takes many commands, the input is parsed in blocks for the least bytes plus a
// charge per command instead (see parseweak): the decoder's time there goes per command, and
// the lazy parse spends a command on every short match it meets.
#include "codecs/encode10fb.h"

#include <climits>
#include <cstring>

namespace {

// The header stores the unpacked size in 24 bits.
constexpr size_t maxsize = 0xFFFFFF;

// Reach and length limits of the three back-reference forms.
constexpr size_t shortdistance = 1024, shortmin = 3, shortmax = 10;
constexpr size_t mediumdistance = 16384, mediummin = 4, mediummax = 67;
constexpr size_t longdistance = 131072, longmin = 5, longmax = 1028;

// Literal runs carry a multiple of 4 literals, at most 112; commands carry 0 to 3 more.
constexpr size_t runmax = 112;

// Chains link every position to the previous one with the same 8-byte hash, in a ring as long
// as the farthest distance, so a link is never overwritten while it can still be used. Keyed on
// 8 bytes, a chain holds only places that share 8 bytes, so nearly every link is a candidate
// worth comparing: on text-like data (a small vocabulary, whose 4-byte prefixes recur
// everywhere) 16 such links reach further back than 64 links keyed on 4 bytes did, and pack
// 0.4 % smaller at about twice the speed.
constexpr size_t window = longdistance;
// At most 2^16 chain heads: twice fewer than the window's positions, so random data gives
// chains of about two entries while the table (256 KB) still stays in the second-level cache.
// Smaller inputs get about one head per position (at least 2^10), so that packing a short
// item does not cost clearing a table far larger than it.
constexpr int maxhashbits = 16, minhashbits = 10;
// Each search follows at most this many links; chains of text-like data are as long as the
// window. Measured on the benchmark sets: against 16 links and 8 for the lazy look, 8 and 4
// packed text-like data 1.0 % larger and image-like data 0.9 % larger, for about 1.15 times
// the speed on text-like data. That still packs text-like data smaller than 64 links over
// 4-byte prefixes did with a lazy look of 64 links too, at several times their speed.
constexpr int maxchain = 8;
// The lazy look one byte further follows fewer links.
constexpr int lazychain = 4;
// A match this long is good enough: searching on would rarely find better while costing a
// full chain walk per position in long repeats.
constexpr size_t goodlength = 64;
// The lazy look is taken only while the match is shorter than this: a longer one is rarely
// beaten one byte later. Measured against looking below 64: below 16 gave the same sizes and
// encoded text-like data about 1.1 times faster; below 8 (only the matches the chains cannot
// hold) 1.3 times faster again, but image-like data, whose repeats of 8 to 15 bytes gain from
// the look, packed 2.2 % larger and into 3.6 % more commands (the decoder's time goes per
// command).
constexpr size_t lazybelow = 16;
// Inside a match longer than both together, only its first `insidehead` and last `insidetail`
// positions are linked: the positions between are found again through the match's source, and
// leaving them out spares the table writes and keeps the chains' few links for other places.
// Measured against linking every position: text-like data (short matches) packed 0.2 % larger
// at the same speed, image-like data 5 % smaller (the few links are no longer spent on the
// middles of repeated rows) and about 1.35 times faster. 12 + 4 and 16 + 4 left image-like
// data about 1 % larger than linking every position.
constexpr size_t insidehead = 8, insidetail = 4;
// Matches of 4 to 7 bytes are not in the 8-byte chains: the last two places of each 4-byte hash
// stand in for them (image-like rows with noise have many). Against chains of 4-byte prefixes,
// one place alone left image-like data 5.5 % larger, two 3.3 %, four 1.7 % but for a seventh
// less speed on text-like data (measured with 16 links).
constexpr int recent4 = 2;
// Last position of each 3-byte hash, for the 3-byte Short matches neither table finds; 2^12
// entries are plenty for a reach of only 1024 bytes.
constexpr int hash3bits = 12;
// Multiplicative hashing: an odd constant near 2^32 (2^64) divided by the golden ratio spreads
// keys that differ in a few bits over the whole table; the top bits of the product are the hash.
constexpr uint32_t hashmultiplier = 2654435761u;
constexpr uint64_t hashmultiplier64 = 0x9E3779B97F4A7C15ull;

// Weak stretches: blocks of this many input bytes are parsed as a whole. The cheapest parse is
// worked out over every position of the block, so its tables (about 210 KB) stay in the
// second-level cache; a match is cut at the block's end.
constexpr size_t weakblock = 4096;
// A block is weak when its back-references, one per 64 bytes or more, save less than this many
// bytes each on average: picture noise saves about 2, text-like data about 6, and long repeats
// hundreds. The test looks at the block just parsed, either way.
constexpr long weaksavings = 4;
constexpr size_t weakdensity = 64;
// The weak parse counts in half bytes: a byte costs 2, and each command a charge on top of its
// bytes.
constexpr int32_t bytecharge = 2;
// What the weak parse charges on top of the bytes.
struct Charges {
    int32_t command; // each command
    int32_t nearby;  // a back-reference from fewer than `nearby` bytes back
};
// Picture noise: 1.5 bytes a command. Measured on the image-like set against the lazy parse
// alone, 1.5 bytes packs 0.8 % larger into 19 % fewer commands, which decode about 1.15 times
// faster; 1 byte packed 2 % smaller than that but decoded 7 % slower, 2 bytes 3 % larger and no
// faster. A back-reference from fewer than 16 bytes back reads bytes the decoder has only just
// written, and waits for them: it is charged 2 bytes more. Measured on the image-like set:
// decoding 1.03 times faster for 0.7 % more bytes (5 % of the weak blocks' references were
// that near).
constexpr Charges noisecharges = {3, 4};
constexpr size_t nearby = 16;
// Pictures that take many commands (real sprites: rows of a few colours, short repeats from the
// row above): 5 bytes a command. Measured on real sprites against the lazy parse, 5 bytes
// packs 15 % larger (51 % of the data, as lz4's default level does) into 0.53 million commands
// instead of 1.13 million, which decode at 1.05-1.07 times lz4's speed instead of 0.63 times;
// 4 bytes packed 11 % larger and decoded at 1.02 times lz4's speed, 6 bytes 17.5 % larger at
// 1.07 times.
constexpr Charges picturecharges = {10, 4};
// A block looks like pictures when at least one of its bytes in `picturebytes` is not a
// character of text (printable, tab, line feed, carriage return): text has long stretches of
// matches that the lazy parse finds quickly, and its pack speed is kept.
constexpr size_t picturebytes = 8;
// The picture parse starts after a block that the lazy parse took at least one command per
// `picturedense` bytes for, and keeps on while it takes one per `picturesparse` bytes; blocks
// of long repeats (most of the made-up image-like set) keep the lazy parse, which finds their
// longest repeats as well and packs faster.
constexpr size_t picturedense = 64, picturesparse = 512;
// The picture parse searches at every position it does not skip, which made packing real sprites
// take about twice the time. Two things spare most searches there. A match of `picturewhole`
// bytes or more is taken whole (the other weak parses keep `goodlength`). And a position whose
// predecessor's match runs on past it for more than `picturefollow` bytes takes the rest of that
// match instead of a search: the search there rarely finds better. Measured on real sprites
// against searching everywhere with matches of 64 bytes taken whole: about 1.25 times as fast,
// 0.9 % larger and decoded at 0.98 times the speed (4 % more commands). Taking the rest from 16
// bytes on was slower (1.1 times as fast) for 0.2 % larger and 0.99 times the decoding speed; 4
// links instead of 8 at 1.3 times, 1.3 % larger and 0.97 times the decoding speed.
constexpr size_t picturewhole = 32, picturefollow = 8;

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint64_t read64(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

uint32_t hash3(const uint8_t* p) {
    return ((uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]) * hashmultiplier >> (32 - hash3bits);
}

// Length of the common prefix of a and b, at most limit, compared 8 bytes at a time.
size_t commonlength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + (size_t)(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Command bytes a back-reference costs, or 0 when no form can express it.
size_t matchcost(size_t length, size_t distance) {
    if (distance <= shortdistance && length >= shortmin && length <= shortmax) return 2;
    if (distance <= mediumdistance && length >= mediummin && length <= mediummax) return 3;
    if (distance <= longdistance && length >= longmin && length <= longmax) return 4;
    return 0;
}

// Bytes a match saves over sending its bytes as literals; 0 or less is not worth taking.
long savings(const Match& m) {
    const size_t cost = matchcost(m.length, m.distance);
    return cost == 0 ? 0 : (long)m.length - (long)cost;
}

int hashbitsfor(size_t size) {
    int bits = minhashbits;
    while (bits < maxhashbits && ((size_t)1 << bits) < size)
        ++bits;
    return bits;
}

struct Encoder {
    const uint8_t* data;
    size_t size;
    int hashbits;
    std::vector<int32_t> head, chain, head3, head4;
    std::vector<uint8_t> out;
    size_t inserted = 0;            // positions below this one are linked
    size_t commands = 0;            // emitted so far, Literal runs included
    Charges charges = noisecharges; // of the weak parse

    uint32_t hash8(const uint8_t* p) const {
        return (uint32_t)(read64(p) * hashmultiplier64 >> (64 - hashbits));
    }
    uint32_t hash4(const uint8_t* p) const {
        return (read32(p) * hashmultiplier) >> (32 - hashbits);
    }

    // Links every position below end into the chains, each once.
    void insertupto(size_t end) {
        for (; inserted < end; ++inserted)
            insert(inserted);
    }

    // Links position p into the 3-byte and 4-byte tables and the chains, as far as the bytes
    // left allow.
    void insert(size_t p) {
        if (p + 3 > size) return;
        head3[hash3(data + p)] = (int32_t)p;
        if (p + 4 > size) return;
        {
            int32_t* bucket = &head4[(size_t)hash4(data + p) * recent4];
            for (int i = recent4 - 1; i > 0; --i)
                bucket[i] = bucket[i - 1];
            bucket[0] = (int32_t)p;
        }
        if (p + 8 > size) return;
        const uint32_t h = hash8(data + p);
        chain[p % window] = head[h];
        head[h] = (int32_t)p;
    }

    // Best match for position p among the first `links` chained candidates, by bytes saved.
    Match find(size_t p, int links) const {
        Match best;
        const size_t limit = size - p < longmax ? size - p : longmax;
        if (limit < shortmin) return best;
        long bestsavings = 0;
        auto consider = [&](size_t q) {
            const size_t length = commonlength(data + q, data + p, limit);
            const Match m{length, p - q};
            const long s = savings(m);
            if (s > bestsavings) {
                bestsavings = s;
                best = m;
            }
        };
        if (p + 8 <= size) {
            int32_t q = head[hash8(data + p)];
            for (int depth = 0; depth < links && q >= 0; ++depth) {
                if (p - (size_t)q > window) break;
                // A candidate can only beat the best so far if it also matches the four (from 8
                // bytes on, eight) bytes that end one past the best length; most candidates fail
                // that single test. The eight end inside the data: the best is below the limit.
                const bool passes =
                    best.length < 8
                        ? read32(data + q + (best.length < 4 ? 0 : best.length - 3)) ==
                              read32(data + p + (best.length < 4 ? 0 : best.length - 3))
                        : read64(data + q + best.length - 7) == read64(data + p + best.length - 7);
                if (passes && read32(data + q) == read32(data + p)) consider((size_t)q);
                if (best.length >= goodlength || best.length == limit) break;
                const int32_t next = chain[(size_t)q % window];
                if (next >= q) break;
                q = next;
            }
        }
        if (best.length <= shortmax && limit >= 4) {
            const int32_t* bucket = &head4[(size_t)hash4(data + p) * recent4];
            for (int i = 0; i < recent4; ++i) {
                const int32_t q = bucket[i];
                if (q < 0 || p - (size_t)q > window) break;
                if (read32(data + q) == read32(data + p)) consider((size_t)q);
            }
        }
        if (best.length < 4) {
            const int32_t q = head3[hash3(data + p)];
            if (q >= 0 && (size_t)q < p && p - (size_t)q <= shortdistance) consider((size_t)q);
        }
        return best;
    }

    // Asks ahead for what the search at p will load first: its first candidate's bytes and
    // link. The weak parses search position after position, and those loads, far apart in the
    // window, are what the searches wait on; asked for one position ahead they packed real
    // sprites in 0.9 of the time (the same bytes; two positions ahead, or the chain head alone
    // four ahead, no faster).
    void prefetchsearch(size_t p) const {
        if (p + 8 > size) return;
        const int32_t q = head[hash8(data + p)];
        if (q < 0) return;
        __builtin_prefetch(data + q);
        __builtin_prefetch(&chain[(size_t)q % window]);
    }

    // Sends pending literals as Literal runs until 0 to 3 remain; returns how many remain.
    size_t flushruns(const uint8_t*& lit, size_t count) {
        while (count > 3) {
            const size_t run = count / 4 * 4 < runmax ? count / 4 * 4 : runmax;
            out.push_back((uint8_t)(0xE0 | (run / 4 - 1)));
            ++commands;
            out.insert(out.end(), lit, lit + run);
            lit += run;
            count -= run;
        }
        return count;
    }

    // One back-reference command carrying the 0-3 literals left over from the runs.
    void emitmatch(const uint8_t* lit, size_t count, const Match& m) {
        count = flushruns(lit, count);
        ++commands;
        const size_t d = m.distance - 1, len = m.length;
        switch (matchcost(len, m.distance)) {
        case 2: // Short
            out.push_back((uint8_t)((d >> 8) << 5 | (len - shortmin) << 2 | count));
            out.push_back((uint8_t)d);
            break;
        case 3: // Medium
            out.push_back((uint8_t)(0x80 | (len - mediummin)));
            out.push_back((uint8_t)(count << 6 | d >> 8));
            out.push_back((uint8_t)d);
            break;
        default: // Long
            out.push_back((uint8_t)(0xC0 | (d >> 16) << 4 | ((len - longmin) >> 8) << 2 | count));
            out.push_back((uint8_t)(d >> 8));
            out.push_back((uint8_t)d);
            out.push_back((uint8_t)(len - longmin));
            break;
        }
        out.insert(out.end(), lit, lit + count);
    }

    void emitend(const uint8_t* lit, size_t count) {
        count = flushruns(lit, count);
        out.push_back((uint8_t)(0xFC | count));
        out.insert(out.end(), lit, lit + count);
    }

    // ---- The weak parse.
    //
    // The cheapest way to each position of a block, in each of eight states: 0 to 3 literals are
    // pending and will ride in the next back-reference (states 0-3), or so many literals are
    // pending that a Literal run must carry all but the last 0 to 3 (states 4-7, 4 + those
    // left over). A literal moves one state on; the fourth pending one opens a run, which costs
    // a command. A back-reference takes the riding literals along and ends in state 0.
    //
    // So a state other than 0 is reached only by a literal, from a state fixed but for state 4
    // (from 3, opening the run, or from 7); state 0 only by a back-reference, from any state.
    static constexpr int states = 8;
    // Above any cost a block reaches (4096 positions of at most 11), and safe to add to.
    static constexpr int32_t unreached = INT32_MAX / 4;

    // How the cheapest ways into a position came: into state 0, a back-reference of `length`
    // bytes from state `from`; into state 4, a literal from state 7 or from state 3.
    struct Arrival {
        uint16_t length;
        uint8_t from;
        uint8_t runfrom7; // state 4 was reached from state 7 rather than 3
    };
    std::vector<int32_t> weakcost = {};
    std::vector<Arrival> weakarrival = {};
    std::vector<Match> weakmatch = {};
    std::vector<size_t> weakpicks = {}; // block positions of the chosen back-references

    static int stateofpending(size_t pending) {
        return pending <= 3 ? (int)pending : 4 + (int)(pending % 4);
    }

    static int statebeforeliteral(int st, const Arrival& a) {
        if (st == 4) return a.runfrom7 ? 7 : 3;
        return st - 1;
    }

    // Moves the cheapest ways on from block position i (whose match is m) to the next position
    // by a literal and to the positions its back-references reach.
    void weakrelax(size_t i, const Match& m) {
        const int32_t* cost = &weakcost[i * states];
        int32_t* next = &weakcost[(i + 1) * states];
        // The charges in locals: the cost stores could alias the member.
        const Charges c = charges;
        const int32_t opened = cost[3] + bytecharge + c.command, continued = cost[7] + bytecharge;
        for (int st = 1; st < states; ++st)
            next[st] = cost[st - 1] + bytecharge;
        next[4] = opened < continued ? opened : continued;
        weakarrival[i + 1].runfrom7 = opened >= continued;
        if (m.length < shortmin) return;
        // A back-reference does as well from any state: its literals are paid for.
        int32_t best = cost[0];
        uint8_t bestfrom = 0;
        for (int st = 1; st < states; ++st)
            if (cost[st] < best) best = cost[st], bestfrom = (uint8_t)st;
        const int32_t extra = m.distance < nearby ? c.nearby : 0;
        auto reach = [&](size_t length) {
            const size_t bytes = matchcost(length, m.distance);
            if (bytes == 0) return;
            const int32_t total = best + bytecharge * (int32_t)bytes + c.command + extra;
            int32_t& target = weakcost[(i + length) * states];
            if (total < target) {
                target = total;
                weakarrival[i + length].length = (uint16_t)length;
                weakarrival[i + length].from = bestfrom;
            }
        };
        // Every length up to a few past the Short form's, so that a reference may end where
        // the next one does best; beyond, the longest and the Medium form's longest.
        constexpr size_t everylength = 18;
        const size_t top = m.length < everylength ? m.length : everylength;
        for (size_t length = shortmin; length <= top; ++length)
            reach(length);
        if (m.length > everylength) {
            if (m.length > mediummax) reach(mediummax);
            reach(m.length);
        }
    }

    // Parses the block [p, end) for the least bytes plus commands and emits its
    // back-references; returns how many. Literals pending at its end stay pending.
    size_t parseweak(size_t& p, size_t& litstart, size_t end) {
        const size_t n = end - p;
        // States 1-7 of each next position are set by its literal before they are read; state 0
        // is reached only by back-references, so it starts out unreached everywhere.
        weakcost.resize((n + 1) * states);
        for (size_t i = 0; i <= n; ++i)
            weakcost[i * states] = unreached;
        for (int st = 1; st < states; ++st)
            weakcost[(size_t)st] = unreached;
        weakcost[(size_t)stateofpending(p - litstart)] = 0;
        weakarrival.resize(n + 1);
        weakmatch.resize(n);
        // A match of `whole` bytes or more is taken whole: nothing better starts inside it, so the
        // parse goes on from its end, and the positions inside are neither searched nor moved on
        // from (where the image-like set's rows repeat the row above, 255 bytes a match, walking
        // them cost the set 5 % of its pack speed). Only its first
        // and last positions are linked, as in the lazy parse: linking every one made the
        // nearest place (one byte back, in a run) the first candidate of the next position,
        // whose search then ended there and missed the far repeats of whole rows (a picture of
        // flat areas took 4.6 times the commands).
        const bool picture = charges.command == picturecharges.command;
        const size_t whole = picture ? picturewhole : goodlength;
        Match before; // the match of the position before, in the picture parse
        for (size_t i = 0; i < n; ++i) {
            prefetchsearch(p + i + 1);
            insertupto(p + i);
            Match m = picture && before.length > picturefollow
                          ? Match{before.length - 1, before.distance}
                          : find(p + i, maxchain);
            if (m.length > n - i) m.length = n - i;
            before = m;
            weakmatch[i] = m;
            weakrelax(i, m);
            if (m.length >= whole) {
                if (m.length > insidehead + insidetail) {
                    insertupto(p + i + insidehead);
                    inserted = p + i + m.length - insidetail;
                }
                // Its end is reached by the match alone; the literal states there are not.
                i += m.length - 1;
                before = Match{};
                for (int st = 1; st < states; ++st)
                    weakcost[(i + 1) * states + (size_t)st] = unreached;
            }
        }
        int st = 0;
        for (int k = 1; k < states; ++k)
            if (weakcost[n * states + k] < weakcost[n * states + st]) st = k;
        // Back from the end: every step moves back by at least one position.
        weakpicks.clear();
        for (size_t i = n; i > 0;) {
            const Arrival& a = weakarrival[i];
            if (st != 0) {
                st = statebeforeliteral(st, a);
                --i;
            } else {
                i -= a.length;
                weakpicks.push_back(i);
                weakmatch[i].length = a.length;
                st = a.from;
            }
        }
        for (size_t k = weakpicks.size(); k-- > 0;) {
            const size_t at = p + weakpicks[k];
            const Match& m = weakmatch[weakpicks[k]];
            emitmatch(data + litstart, at - litstart, m);
            litstart = at + m.length;
        }
        p = end;
        insertupto(p);
        return weakpicks.size();
    }

    // Parses from p to at least end lazily and emits its back-references; returns how many.
    size_t parselazy(size_t& p, size_t& litstart, size_t end) {
        size_t references = 0;
        while (p < end) {
            Match m = find(p, maxchain);
            if (savings(m) <= 0) {
                insertupto(++p);
                continue;
            }
            // Lazy evaluation: a match one byte later that saves more wins over a short one.
            while (m.length < lazybelow && p + 1 < size) {
                insertupto(p + 1);
                const Match next = find(p + 1, lazychain);
                if (savings(next) <= savings(m)) break;
                ++p;
                m = next;
            }
            emitmatch(data + litstart, p - litstart, m);
            ++references;
            const size_t start = p;
            p = litstart = p + m.length;
            if (m.length > insidehead + insidetail) {
                insertupto(start + insidehead);
                inserted = p - insidetail;
            }
            insertupto(p);
        }
        return references;
    }

    // How the next block is parsed.
    enum class Parse { lazy, noise, picture };

    // Bytes of [start, end) that are not characters of text, counted in a form the compiler
    // turns into vector compares (a branch on each byte cost text-like data 7 % of its pack
    // speed).
    size_t nontextbytes(size_t start, size_t end) const {
        uint32_t outside = 0, spaces = 0;
        for (size_t i = start; i < end; ++i) {
            const uint8_t b = data[i];
            outside += (uint8_t)(b - 0x20) > 0x5E; // below space or above '~'
            spaces += (b == '\t') | (b == '\n') | (b == '\r');
        }
        return outside - spaces;
    }

    void run() {
        size_t p = 0, litstart = 0;
        Parse parse = Parse::lazy;
        while (p < size) {
            const size_t start = p, outstart = out.size(), commandsbefore = commands;
            const size_t end = p + weakblock < size ? p + weakblock : size;
            charges = parse == Parse::picture ? picturecharges : noisecharges;
            const size_t references =
                parse == Parse::lazy ? parselazy(p, litstart, end) : parseweak(p, litstart, end);
            // Bytes saved counted as input covered less output written, pending literals
            // included: close enough for telling noise from text.
            const size_t covered = p - start, taken = commands - commandsbefore;
            const long saved = (long)covered - (long)(out.size() - outstart);
            // A block parsed for pictures is not tested for noise: its charge leaves few
            // references, each saving more than noise's do, and its parse suits noise too.
            const bool noise = parse != Parse::picture && references * weakdensity >= covered &&
                               saved < weaksavings * (long)references;
            const size_t every = parse == Parse::picture ? picturesparse : picturedense;
            const bool picture = !noise && taken * every >= covered &&
                                 nontextbytes(start, p) * picturebytes >= covered;
            parse = noise ? Parse::noise : picture ? Parse::picture : Parse::lazy;
        }
        emitend(data + litstart, size - litstart);
    }
};

} // namespace

std::vector<uint8_t> encode10fb(const uint8_t* data, size_t size) {
    if (size > maxsize) return {};
    const int hashbits = hashbitsfor(size);
    Encoder e{data,
              size,
              hashbits,
              std::vector<int32_t>((size_t)1 << hashbits, -1),
              std::vector<int32_t>(size < window ? size : window, -1),
              std::vector<int32_t>((size_t)1 << hash3bits, -1),
              std::vector<int32_t>(((size_t)1 << hashbits) * recent4, -1),
              {}};
    // Incompressible data grows by one Literal run byte per 112 literals.
    e.out.reserve(size + size / 64 + 16);
    const uint8_t header[] = {0x10, 0xFB, (uint8_t)(size >> 16), (uint8_t)(size >> 8),
                              (uint8_t)size};
    e.out.insert(e.out.end(), header, header + sizeof header);
    e.run();
    return std::move(e.out);
}
