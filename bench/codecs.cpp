// Decoding speed of the stream codecs on the shared data sets (text-like, image-like,
// incompressible), as output bytes per second, next to two references on the same bytes: a
// plain memcpy (the ceiling for any decoder that writes them) and zlib's inflate.
//
// Each decoder is one row of `decoders`: its encoder packs every data set once per process
// (the packed streams are cached), and one benchmark per data set decodes the stream into a
// block of n + 32 bytes, as the data source allocates it, and checks the result once.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/datasets.h"
#include "codecs/decode10fb.h"
#include "codecs/decode30fb.h"
#include "codecs/decode46fb.h"
#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Encoder = Bytes (*)(const uint8_t*, size_t);
using Decoder = int32_t (*)(const uint8_t*, size_t, uint8_t*, size_t);

using datasets::DataSet;
using datasets::original;

// Sizes as the data source has them; the peers get the same block.
constexpr size_t datasize = datasets::streamsize;
constexpr size_t spare = datasets::streamspare;

// The made-up sets (the real ones too when PIXSCOPE_REALSETS names their folder), then bytes
// no coder can shrink.
const std::vector<DataSet> sets = [] {
    std::vector<DataSet> all = datasets::streamsets();
    all.push_back({"incompressible", datasets::incompressible});
    return all;
}();

struct Codec {
    const char* name;
    Encoder encode;
    Decoder decode;
};

// One row per decoder.
const Codec decoders[] = {
    {"decode10fb", encode10fb, decode10fb},
    {"decode30fb", encode30fb, decode30fb},
    {"decode46fb", encode46fb, decode46fb},
};

// The data set packed by `pack`, made on first use; `pack` is any function from the data to
// a stream, keyed by its address.
template <typename Pack> const Bytes& packed(const DataSet& set, const void* key, Pack pack) {
    static std::map<std::pair<const DataSet*, const void*>, Bytes> cache;
    auto it = cache.find({&set, key});
    if (it == cache.end()) it = cache.emplace(std::pair{&set, key}, pack(original(set))).first;
    return it->second;
}

void reportbytes(benchmark::State& state, size_t packedsize) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)datasize);
    state.counters["packed%"] = 100.0 * (double)packedsize / (double)datasize;
}

void BM_Decode(benchmark::State& state, const Codec& codec, const DataSet& set) {
    const Bytes& stream = packed(set, (const void*)codec.encode, [&](const Bytes& data) {
        return codec.encode(data.data(), data.size());
    });
    if (stream.empty()) {
        state.SkipWithError("the encoder gave no stream");
        return;
    }
    Bytes block(datasize + spare, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            codec.decode(stream.data(), stream.size(), block.data(), block.size()));
        benchmark::ClobberMemory();
    }
    const Bytes& data = original(set);
    if (memcmp(block.data(), data.data(), datasize) != 0)
        state.SkipWithError("decoded bytes differ from the data set");
    reportbytes(state, stream.size());
}

void BM_Memcpy(benchmark::State& state, const DataSet& set) {
    const Bytes& data = original(set);
    Bytes block(datasize + spare, 0);
    for (auto _ : state) {
        memcpy(block.data(), data.data(), datasize);
        benchmark::ClobberMemory();
    }
    reportbytes(state, datasize);
}

// zlib at its default level 6, the usual trade-off of the deflate format.
constexpr int zliblevel = 6;

void BM_Inflate(benchmark::State& state, const DataSet& set) {
    const Bytes& stream = packed(set, (const void*)&BM_Inflate, [](const Bytes& data) {
        uLongf size = compressBound(data.size());
        Bytes out(size);
        if (compress2(out.data(), &size, data.data(), data.size(), zliblevel) != Z_OK)
            return Bytes();
        out.resize(size);
        return out;
    });
    if (stream.empty()) {
        state.SkipWithError("compress2 failed");
        return;
    }
    Bytes block(datasize + spare, 0);
    for (auto _ : state) {
        uLongf size = block.size();
        if (uncompress(block.data(), &size, stream.data(), stream.size()) != Z_OK) {
            state.SkipWithError("uncompress failed");
            break;
        }
        benchmark::ClobberMemory();
    }
    reportbytes(state, stream.size());
}

// Registers every benchmark before the benchmark library's main runs.
const bool registered = [] {
    for (const DataSet& set : sets) {
        for (const Codec& codec : decoders) {
            benchmark::RegisterBenchmark((std::string(codec.name) + "/" + set.name).c_str(),
                                         BM_Decode, codec, set)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((std::string("memcpy/") + set.name).c_str(), BM_Memcpy, set)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("inflate/") + set.name).c_str(), BM_Inflate, set)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
