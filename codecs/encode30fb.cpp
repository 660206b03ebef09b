// Encoder of the 30 FB stream: a canonical prefix code of at most 16 bits per byte value, the
// escape symbol's runs where they are cheaper than repeating a code, and literal bytes for
// the escape's own value when every byte value occurs.
#include "codecs/encode30fb.h"

#include <algorithm>

namespace {

constexpr size_t maxsize = 0xFFFFFF;
constexpr int maxcodelength = 16;

// Numbers from 262,140 to 524,283 have no code (15 zeros reach 262,139, and 16 zeros, which
// take one value bit more, start at 524,284), so a run in that range is written in two parts.
constexpr uint32_t gapstart = 262140;
constexpr uint32_t gapend = 524284;

// A literal byte: the escape's code, the number 0 (3 bits), a 0 bit and 8 bits.
constexpr int literalextra = 3 + 1 + 8;

// Appends bits most significant first.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint64_t pending = 0;
    int count = 0;

    void put(uint32_t value, int bits) { // bits <= 32
        pending = pending << bits | value;
        count += bits;
        while (count >= 8) {
            count -= 8;
            out.push_back((uint8_t)(pending >> count));
        }
    }
    void flush() {
        if (count > 0) out.push_back((uint8_t)(pending << (8 - count)));
        count = 0;
    }
};

inline int bitlength(uint32_t v) {
    return 32 - __builtin_clz(v);
}

// The number's code: z zeros, then value + 4 in z + 3 bits (z + 4 bits from 16 zeros on).
// Values in the gap have no code; the caller never asks for them.
struct NumberCode {
    uint32_t bits;
    int zeros;
    int width;
};

NumberCode numbercode(uint32_t value) {
    uint32_t x = value + 4;
    int width = bitlength(x);
    return NumberCode{x, width < 19 ? width - 3 : width - 4, width};
}

int numbercost(uint32_t value) {
    NumberCode c = numbercode(value);
    return c.zeros + c.width;
}

void putnumber(BitWriter& w, uint32_t value) {
    NumberCode c = numbercode(value);
    w.put(0, c.zeros);
    w.put(c.bits, c.width);
}

// The longest run that one number can carry without landing in the gap.
uint32_t runpart(uint32_t run) {
    return run >= gapstart && run < gapend ? gapstart - 1 : run;
}

// Huffman code lengths, then lengths above 16 folded back by moving pairs of the deepest
// leaves up, which keeps the code complete; the most frequent symbols get the shortest codes.
void codelengths(const uint64_t freq[256], uint8_t lengths[256]) {
    struct Node {
        uint64_t weight;
        int left, right;
    };
    std::vector<Node> nodes;
    std::vector<int> symbols;
    for (int v = 0; v < 256; ++v) {
        lengths[v] = 0;
        if (freq[v] != 0) symbols.push_back(v);
    }
    std::sort(symbols.begin(), symbols.end(),
              [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
    for (int v : symbols)
        nodes.push_back(Node{freq[v], -1, v});
    // Two queues: leaves in weight order, and inner nodes, which are made in weight order.
    size_t leaf = 0, inner = symbols.size();
    auto takeleast = [&]() {
        bool fromleaf = leaf < symbols.size() &&
                        (inner >= nodes.size() || nodes[leaf].weight <= nodes[inner].weight);
        return (int)(fromleaf ? leaf++ : inner++);
    };
    for (size_t k = 1; k < symbols.size(); ++k) {
        int a = takeleast(), b = takeleast();
        nodes.push_back(Node{nodes[a].weight + nodes[b].weight, a, b});
    }
    uint32_t perlength[64] = {};
    std::vector<int> depth(nodes.size(), 0);
    for (size_t i = nodes.size(); i-- > symbols.size();) {
        depth[nodes[i].left] = depth[i] + 1;
        depth[nodes[i].right] = depth[i] + 1;
    }
    for (size_t i = 0; i < symbols.size(); ++i)
        ++perlength[depth[i]];
    for (int length = 63; length > maxcodelength; --length) {
        while (perlength[length] > 0) {
            int j = length - 2;
            while (j > 1 && perlength[j] == 0)
                --j;
            perlength[length] -= 2;
            ++perlength[length - 1];
            perlength[j + 1] += 2;
            --perlength[j];
        }
    }
    // Leaves are in increasing weight, so hand out lengths from the longest.
    size_t next = 0;
    for (int length = maxcodelength; length >= 1; --length) {
        for (uint32_t k = 0; k < perlength[length]; ++k)
            lengths[symbols[next++]] = (uint8_t)length;
    }
}

// A run takes the decoder out of its quick path of table lookups, which costs about as much
// time as decoding this many more bits of codes: where a run saves fewer bits than that, the
// repeats are written as codes, as long as the stream grows by no more than 1/`growthshare`
// for it. On real text the decoder is 1.26 times as fast for 0.7 % more bytes, on real
// sprites 1.24 times for 6.1 % (16 bits: 1.23 and 1.18 times for 0.4 % and 4.2 %); picture
// noise with short runs (the made-up image-like set) would grow 14 % and decode no faster,
// so it keeps every run that saves bits.
constexpr uint64_t runpenalty = 32;
constexpr uint64_t growthshare = 12;

// The choices the encoder makes, walked once to count symbols and once to write them: every
// byte is its own code, a literal when it is the escape's value, or a repeat of the byte
// before it inside a run that the escape writes more cheaply, by `penalty` bits.
struct Plan {
    const uint8_t* data;
    size_t size;
    uint8_t escape;
    uint8_t lengths[256];
    uint64_t penalty;
};

template <typename Visit> void walk(const Plan& p, Visit&& visit) {
    auto bytecost = [&](uint8_t b) {
        return b == p.escape ? p.lengths[p.escape] + literalextra : (int)p.lengths[b];
    };
    size_t i = 0;
    while (i < p.size) {
        uint8_t b = p.data[i];
        if (i > 0 && b == p.data[i - 1]) {
            size_t end = i;
            while (end < p.size && p.data[end] == b)
                ++end;
            uint64_t run = end - i;
            uint64_t plaincost = run * (uint64_t)bytecost(b);
            uint64_t numberbits = 0, parts = 0;
            for (uint64_t left = run; left > 0; left -= runpart((uint32_t)left), ++parts) {
                numberbits += numbercost(runpart((uint32_t)left));
            }
            uint64_t runcost = parts * p.lengths[p.escape] + numberbits;
            visit.choice(b, run, runcost, plaincost, parts, numberbits);
            if (runcost + p.penalty < plaincost) {
                for (uint64_t left = run; left > 0; left -= runpart((uint32_t)left)) {
                    visit.run(runpart((uint32_t)left));
                }
            } else {
                for (size_t k = i; k < end; ++k)
                    visit.byte(b);
            }
            i = end;
            continue;
        }
        visit.byte(b);
        ++i;
    }
}

// The escape: a value the data does not use if there is one, else the rarest value.
uint8_t chooseescape(const uint64_t freq[256]) {
    int best = 0;
    for (int v = 1; v < 256; ++v) {
        if (freq[v] < freq[best]) best = v;
    }
    return (uint8_t)best;
}

// A complete code needs two symbols; an unused extra one costs nothing.
void ensuretwo(uint64_t freq[256], uint8_t escape) {
    if (std::count_if(freq, freq + 256, [](uint64_t f) { return f != 0; }) < 2) {
        freq[(escape + 1) & 255] = 1;
    }
}

// A first guess at the lengths, from the byte counts alone, to decide where runs pay.
void guesslengths(Plan& p, const uint64_t bytefreq[256]) {
    uint64_t freq[256];
    std::copy(bytefreq, bytefreq + 256, freq);
    uint64_t runs = 0;
    for (size_t i = 2; i < p.size; ++i) {
        if (p.data[i] == p.data[i - 1] && p.data[i - 1] != p.data[i - 2]) ++runs;
    }
    freq[p.escape] += 1 + runs;
    ensuretwo(freq, p.escape);
    codelengths(freq, p.lengths);
}

// The code table: counts per length, then the symbols as steps through the free values.
void puttable(BitWriter& w, const uint8_t lengths[256], int longest) {
    for (int length = 1; length <= longest; ++length) {
        uint32_t n = 0;
        for (int v = 0; v < 256; ++v)
            n += lengths[v] == length;
        putnumber(w, n);
    }
    bool taken[256] = {};
    uint32_t previous = 255;
    for (int length = 1; length <= longest; ++length) {
        for (int v = 0; v < 256; ++v) {
            if (lengths[v] != length) continue;
            uint32_t step = 0;
            for (uint32_t u = (previous + 1) & 255; u != (uint32_t)v; u = (u + 1) & 255) {
                step += !taken[u];
            }
            putnumber(w, step);
            taken[v] = true;
            previous = (uint32_t)v;
        }
    }
}

// Canonical codes: per length, consecutive values in increasing byte order.
void assigncodes(const uint8_t lengths[256], uint32_t codes[256]) {
    uint32_t code = 0;
    for (int length = 1; length <= maxcodelength; ++length) {
        for (int v = 0; v < 256; ++v) {
            if (lengths[v] == length) codes[v] = code++;
        }
        code <<= 1;
    }
}

} // namespace

std::vector<uint8_t> encode30fb(const uint8_t* data, size_t size) {
    if (size > maxsize) return {};
    uint64_t bytefreq[256] = {};
    for (size_t i = 0; i < size; ++i)
        ++bytefreq[data[i]];

    Plan plan{data, size, chooseescape(bytefreq), {}, 0};
    guesslengths(plan, bytefreq);

    // Count what the plan writes: codes for bytes, and the escape for runs, literals and end;
    // and what it would write with the penalty on runs, which changes only the runs that save
    // fewer bits than it.
    struct Counter {
        const Plan& p;
        uint64_t freq[256] = {};
        int64_t change[256] = {}; // of the counts, with the penalty
        uint64_t numberbits = 0;
        int64_t numberchange = 0;
        void byte(uint8_t b) { ++freq[b]; }
        void run(uint32_t) { ++freq[p.escape]; }
        // A run taken is counted here for its numbers and by run() for its escapes.
        void choice(uint8_t b, uint64_t run, uint64_t runcost, uint64_t plaincost,
                    uint64_t parts, uint64_t runnumberbits) {
            if (runcost >= plaincost) return;
            numberbits += runnumberbits;
            if (runcost + runpenalty < plaincost) return;
            // Taken here, written as codes with the penalty: undo what run() will count.
            change[p.escape] -= (int64_t)parts;
            numberchange -= (int64_t)runnumberbits;
            change[b] += (int64_t)run;
        }
    } counter{plan};
    walk(plan, counter);
    ++counter.freq[plan.escape]; // the end code
    uint64_t penalised[256];
    for (int v = 0; v < 256; ++v)
        penalised[v] = (uint64_t)((int64_t)counter.freq[v] + counter.change[v]);
    ensuretwo(counter.freq, plan.escape);
    ensuretwo(penalised, plan.escape);
    uint8_t lengths[256], penalisedlengths[256];
    codelengths(counter.freq, lengths);
    codelengths(penalised, penalisedlengths);
    auto codebits = [](const uint64_t* freq, const uint8_t* l) {
        uint64_t bits = 0;
        for (int v = 0; v < 256; ++v)
            bits += freq[v] * l[v];
        return bits;
    };
    const uint64_t bits = codebits(counter.freq, lengths) + counter.numberbits;
    const uint64_t penalisedbits = codebits(penalised, penalisedlengths) +
                                   (uint64_t)((int64_t)counter.numberbits + counter.numberchange);
    if (penalisedbits <= bits + bits / growthshare) {
        plan.penalty = runpenalty;
        std::copy(penalisedlengths, penalisedlengths + 256, lengths);
    }
    uint32_t codes[256] = {};
    assigncodes(lengths, codes);
    int longest = *std::max_element(lengths, lengths + 256);

    std::vector<uint8_t> out = {
        0x30, 0xFB, (uint8_t)(size >> 16), (uint8_t)(size >> 8), (uint8_t)size, plan.escape};
    out.reserve(size / 2 + 1024);
    BitWriter w{out};
    puttable(w, lengths, longest);

    struct Writer {
        BitWriter& w;
        const Plan& p;
        const uint8_t* lengths;
        const uint32_t* codes;
        void escape() { w.put(codes[p.escape], lengths[p.escape]); }
        void byte(uint8_t b) {
            if (b != p.escape) {
                w.put(codes[b], lengths[b]);
                return;
            }
            escape();
            putnumber(w, 0);
            w.put(0, 1);
            w.put(b, 8);
        }
        void run(uint32_t k) {
            escape();
            putnumber(w, k);
        }
        void choice(uint8_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t) {}
    } writer{w, plan, lengths, codes};
    walk(plan, writer);
    writer.escape();
    putnumber(w, 0);
    w.put(1, 1);
    w.flush();
    return out;
}
