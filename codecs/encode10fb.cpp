// Encoder of the 10 FB compressed stream: LZ77 parsing with lazy evaluation (a match is put
// off while the next position offers a better one), over hash chains of 4-byte prefixes plus
// a small table for 3-byte matches. Matches are compared by the bytes they save, since the
// three back-reference forms cost 2, 3 or 4 bytes depending on length and distance.
#include "codecs/encode10fb.h"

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

// Chains link every position to the previous one with the same 4-byte hash, in a ring as
// long as the farthest distance, so a link is never overwritten while it can still be used.
constexpr size_t window = longdistance;
// At most 2^16 chain heads: twice fewer than the window's positions, so random data gives
// chains of about two entries while the table (256 KB) still stays in the second-level cache.
// Smaller inputs get about one head per position (at least 2^10), so that packing a short
// item does not cost clearing a table far larger than it.
constexpr int maxhashbits = 16, minhashbits = 10;
// Each search follows at most this many links. Text-like data (a small vocabulary) makes
// chains as long as the window; unbounded walks would make encoding quadratic there. Against 32
// links, 64 cut text-like data's commands by about 8% (the decoder's time goes per command)
// and its packed size by about 2.5%, for a third to a half of the encoding speed; beyond that
// the gains shrink while the cost keeps doubling.
constexpr int maxchain = 64;
// The lazy look one byte further follows fewer links. Measured on the benchmark sets: 8 links
// in place of 64 packed text-like data 0.9 % smaller and encoded it 1.6 times faster; image-
// like data stayed within 0.01 %.
constexpr int lazychain = 8;
// A match this long is good enough: searching on, and the lazy look one byte further, would
// rarely find better while costing a full chain walk per position in long repeats.
constexpr size_t goodlength = 64;
// Last position of each 3-byte hash, for the 3-byte Short matches the 4-byte chains cannot
// find; 2^12 entries are plenty for a reach of only 1024 bytes.
constexpr int hash3bits = 12;
// Multiplicative hashing: an odd constant near 2^32 divided by the golden ratio spreads keys
// that differ in a few bits over the whole table; the top bits of the product are the hash.
constexpr uint32_t hashmultiplier = 2654435761u;

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

uint32_t read32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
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
    std::vector<int32_t> head, chain, head3;
    std::vector<uint8_t> out;
    size_t inserted = 0; // positions below this one are linked

    uint32_t hash4(const uint8_t* p) const {
        return (read32(p) * hashmultiplier) >> (32 - hashbits);
    }

    // Links every position below end into the chains, each once.
    void insertupto(size_t end) {
        for (; inserted < end; ++inserted)
            insert(inserted);
    }

    // Links position p into the 3-byte table and the chains, as far as the bytes left allow.
    void insert(size_t p) {
        if (p + 3 > size) return;
        head3[hash3(data + p)] = (int32_t)p;
        if (p + 4 > size) return;
        const uint32_t h = hash4(data + p);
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
        if (limit >= 4) {
            int32_t q = head[hash4(data + p)];
            for (int depth = 0; depth < links && q >= 0; ++depth) {
                if (p - (size_t)q > window) break;
                // A candidate can only beat the best so far if it also matches the four bytes
                // that end one past the best length; most candidates fail that single test.
                const size_t probe = best.length < 4 ? 0 : best.length - 3;
                if (read32(data + q + probe) == read32(data + p + probe) &&
                    read32(data + q) == read32(data + p))
                    consider((size_t)q);
                if (best.length >= goodlength || best.length == limit) break;
                const int32_t next = chain[(size_t)q % window];
                if (next >= q) break;
                q = next;
            }
        }
        if (best.length < 4) {
            const int32_t q = head3[hash3(data + p)];
            if (q >= 0 && (size_t)q < p && p - (size_t)q <= shortdistance) consider((size_t)q);
        }
        return best;
    }

    // Sends pending literals as Literal runs until 0 to 3 remain; returns how many remain.
    size_t flushruns(const uint8_t*& lit, size_t count) {
        while (count > 3) {
            const size_t run = count / 4 * 4 < runmax ? count / 4 * 4 : runmax;
            out.push_back((uint8_t)(0xE0 | (run / 4 - 1)));
            out.insert(out.end(), lit, lit + run);
            lit += run;
            count -= run;
        }
        return count;
    }

    // One back-reference command carrying the 0-3 literals left over from the runs.
    void emitmatch(const uint8_t* lit, size_t count, const Match& m) {
        count = flushruns(lit, count);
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

    void run() {
        size_t p = 0, litstart = 0;
        while (p < size) {
            Match m = find(p, maxchain);
            if (savings(m) <= 0) {
                insertupto(++p);
                continue;
            }
            // Lazy evaluation: a match one byte later that saves more wins over this one.
            while (m.length < goodlength && p + 1 < size) {
                insertupto(p + 1);
                const Match next = find(p + 1, lazychain);
                if (savings(next) <= savings(m)) break;
                ++p;
                m = next;
            }
            emitmatch(data + litstart, p - litstart, m);
            p = litstart = p + m.length;
            insertupto(p);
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
              {}};
    // Incompressible data grows by one Literal run byte per 112 literals.
    e.out.reserve(size + size / 64 + 16);
    const uint8_t header[] = {0x10, 0xFB, (uint8_t)(size >> 16), (uint8_t)(size >> 8),
                              (uint8_t)size};
    e.out.insert(e.out.end(), header, header + sizeof header);
    e.run();
    return std::move(e.out);
}
