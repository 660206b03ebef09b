// The project's three decoders against those of an earlier commit, on the same streams (packed
// by this build's encoders), decoded in turn in one process so that both meet the same moment
// of a shared machine. bench/todaypairs.sh builds it with the earlier decoders renamed.
// Usage: todaypairs [PAIRS]; prints, for each data set and codec, the median of the pairs'
// speed ratios (this build's over the earlier one's) with the quartiles.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/datasets.h"
#include "codecs/decode10fb.h"
#include "codecs/decode30fb.h"
#include "codecs/decode46fb.h"
#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"

int32_t decode10fb_today(const uint8_t*, size_t, uint8_t*, size_t);
int32_t decode30fb_today(const uint8_t*, size_t, uint8_t*, size_t);
int32_t decode46fb_today(const uint8_t*, size_t, uint8_t*, size_t);

namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

struct Codec {
    const char* name;
    Bytes (*encode)(const uint8_t*, size_t);
    Decoder now, today;
};

const Codec codecs[] = {
    {"10fb", encode10fb, decode10fb, decode10fb_today},
    {"30fb", encode30fb, decode30fb, decode30fb_today},
    {"46fb", encode46fb, decode46fb, decode46fb_today},
};

double seconds(Decoder decode, const Bytes& stream, Bytes& block) {
    const auto start = std::chrono::steady_clock::now();
    decode(stream.data(), stream.size(), block.data(), block.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median and quartiles of the speed ratios; false when either decoder gets the data wrong.
bool compare(const Codec& c, const Bytes& data, int pairs, double quartiles[3]) {
    const Bytes stream = c.encode(data.data(), data.size());
    Bytes block(data.size() + datasets::streamspare, 0);
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const double today = seconds(c.today, stream, block);
        if (memcmp(block.data(), data.data(), data.size()) != 0) return false;
        const double now = seconds(c.now, stream, block);
        if (memcmp(block.data(), data.data(), data.size()) != 0) return false;
        ratios.push_back(today / now);
    }
    std::sort(ratios.begin(), ratios.end());
    for (int q = 0; q < 3; ++q)
        quartiles[q] = ratios[(size_t)(q + 1) * ratios.size() / 4];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? atoi(argv[1]) : 31;
    if (pairs < 1) {
        fprintf(stderr, "usage: todaypairs [PAIRS]\n");
        return 2;
    }
    // The stream sets, then bytes no coder can shrink, which take the decoders' literal paths.
    std::vector<datasets::DataSet> sets = datasets::streamsets();
    sets.push_back({"incompressible", datasets::incompressible});
    int status = 0;
    for (const datasets::DataSet& set : sets) {
        const Bytes& data = datasets::original(set);
        for (const Codec& c : codecs) {
            double q[3];
            if (!compare(c, data, pairs, q)) {
                printf("%-14s %s: decoded bytes differ from the data set\n", set.name, c.name);
                status = 1;
                continue;
            }
            printf("%-14s %s  %.2f x the earlier speed (quartiles %.2f-%.2f, %d pairs)\n", set.name,
                   c.name, q[1], q[0], q[2], pairs);
        }
    }
    return status;
}
