// The project's stream codecs side by side with general-purpose peers on the same data sets in
// the same run: liblz4 (default and level 9 data), libzstd (levels 3 and 19), libdeflate
// (level 6) and zlib (level 6). Every codec packs each data set and decodes it; both report
// output bytes per second and the packed size, and at the end a table gives each project
// codec's ratio to its peers (medians when --benchmark_repetitions asks for several runs).
// The pair benchmarks decode with a project codec and its peer one after the other in every
// iteration, so that both meet the same moment of a shared machine whose speed drifts by a
// factor of two over seconds; they report the median of the iterations' speed ratios.
// Run it pinned to one core: taskset -c K build/bench_peers --benchmark_repetitions=5
// (--write-datasets DIR writes the data sets as files instead.)
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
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

using datasets::DataSet;
using datasets::original;

// Sizes as the data source has them; the peers get the same block.
constexpr size_t datasize = datasets::streamsize;
constexpr size_t spare = datasets::streamspare;

// The made-up sets, and the real ones when PIXSCOPE_REALSETS names their folder.
const std::vector<DataSet> sets = datasets::streamsets();

// One codec: pack returns the stream (empty on failure), unpack decodes it into a block of
// datasize + spare bytes and returns false on failure.
struct Codec {
    const char* name;
    Bytes (*pack)(const Bytes&);
    bool (*unpack)(const Bytes& stream, uint8_t* block, size_t capacity);
    bool slowpack; // packs at a few MB/s: one timed run is enough
};

// ---- The project's codecs.

template <Bytes (*encode)(const uint8_t*, size_t)> Bytes packown(const Bytes& data) {
    return encode(data.data(), data.size());
}

template <int32_t (*decode)(const uint8_t*, size_t, uint8_t*, size_t)>
bool unpackown(const Bytes& stream, uint8_t* block, size_t capacity) {
    return decode(stream.data(), stream.size(), block, capacity) == (int32_t)datasize;
}

// ---- liblz4: the fast compressor at its default, and its high-compression mode at 9.

Bytes packlz4(const Bytes& data, int level) {
    Bytes out((size_t)LZ4_compressBound((int)data.size()));
    const char* src = (const char*)data.data();
    char* dst = (char*)out.data();
    int n = level == 0 ? LZ4_compress_default(src, dst, (int)data.size(), (int)out.size())
                       : LZ4_compress_HC(src, dst, (int)data.size(), (int)out.size(), level);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}
Bytes packlz4default(const Bytes& data) {
    return packlz4(data, 0);
}
Bytes packlz4level9(const Bytes& data) {
    return packlz4(data, 9);
}
bool unpacklz4(const Bytes& stream, uint8_t* block, size_t capacity) {
    return LZ4_decompress_safe((const char*)stream.data(), (char*)block, (int)stream.size(),
                               (int)capacity) == (int)datasize;
}

// ---- libzstd.

Bytes packzstd(const Bytes& data, int level) {
    Bytes out(ZSTD_compressBound(data.size()));
    size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}
Bytes packzstd3(const Bytes& data) {
    return packzstd(data, 3);
}
Bytes packzstd19(const Bytes& data) {
    return packzstd(data, 19);
}
bool unpackzstd(const Bytes& stream, uint8_t* block, size_t capacity) {
    static ZSTD_DCtx* context = ZSTD_createDCtx();
    return ZSTD_decompressDCtx(context, block, capacity, stream.data(), stream.size()) == datasize;
}

// ---- libdeflate and zlib, both at the usual level 6. libdeflate decodes raw deflate data, its
// fastest form with no checksum to compute, as the project's streams have none; zlib's
// uncompress checks its Adler-32 on top.

constexpr int deflatelevel = 6;

Bytes packlibdeflate(const Bytes& data) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(deflatelevel);
    Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
    size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    out.resize(n);
    return out;
}
bool unpacklibdeflate(const Bytes& stream, uint8_t* block, size_t capacity) {
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t got = 0;
    return libdeflate_deflate_decompress(d, stream.data(), stream.size(), block, capacity, &got) ==
               LIBDEFLATE_SUCCESS &&
           got == datasize;
}

Bytes packzlib(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), data.size(), deflatelevel) != Z_OK) return {};
    out.resize(size);
    return out;
}
bool unpackzlib(const Bytes& stream, uint8_t* block, size_t capacity) {
    uLongf size = capacity;
    return uncompress(block, &size, stream.data(), stream.size()) == Z_OK && size == datasize;
}

const Codec codecs[] = {
    {"10fb", packown<encode10fb>, unpackown<decode10fb>, false},
    {"30fb", packown<encode30fb>, unpackown<decode30fb>, false},
    {"46fb", packown<encode46fb>, unpackown<decode46fb>, false},
    {"lz4", packlz4default, unpacklz4, false},
    {"lz4-9", packlz4level9, unpacklz4, false},
    {"zstd-3", packzstd3, unpackzstd, false},
    {"zstd-19", packzstd19, unpackzstd, true},
    {"libdeflate-6", packlibdeflate, unpacklibdeflate, false},
    {"zlib-6", packzlib, unpackzlib, false},
};

// Which peers each project codec is set against in the closing table.
struct Comparison {
    const char* own;
    std::vector<const char*> peers;
};
const Comparison comparisons[] = {
    {"10fb", {"lz4", "lz4-9", "zstd-3", "zstd-19"}},
    {"46fb", {"lz4", "lz4-9", "zstd-3", "zstd-19"}},
    {"30fb", {"libdeflate-6", "zlib-6"}},
};

// The pairs decoded side by side: each project codec against the peer its speed is judged by.
struct Pair {
    const char* own;
    const char* peer;
};
const Pair pairs[] = {{"10fb", "lz4"},
                      {"46fb", "lz4"},
                      {"46fb", "lz4-9"},
                      {"30fb", "libdeflate-6"},
                      {"30fb", "zstd-3"}};

const Codec* codecnamed(const char* name) {
    for (const Codec& c : codecs)
        if (strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

double medianof(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each codec's stream of each data set, packed once per process.
const Bytes& packed(const Codec& codec, const DataSet& set) {
    static std::map<std::pair<const Codec*, const DataSet*>, Bytes> cache;
    auto it = cache.find({&codec, &set});
    if (it == cache.end())
        it = cache.emplace(std::pair{&codec, &set}, codec.pack(original(set))).first;
    return it->second;
}

void reportsizes(benchmark::State& state, size_t packedsize) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)datasize);
    state.counters["packed"] = (double)packedsize;
    state.counters["packed%"] = 100.0 * (double)packedsize / (double)datasize;
}

void BM_Decode(benchmark::State& state, const Codec* codec, const DataSet* set) {
    const Bytes& stream = packed(*codec, *set);
    if (stream.empty()) {
        state.SkipWithError("the encoder gave no stream");
        return;
    }
    Bytes block(datasize + spare, 0);
    for (auto _ : state) {
        if (!codec->unpack(stream, block.data(), block.size())) {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::ClobberMemory();
    }
    if (memcmp(block.data(), original(*set).data(), datasize) != 0) {
        state.SkipWithError("decoded bytes differ from the data set");
        return;
    }
    reportsizes(state, stream.size());
}

// Own decoder, then the peer's, into the same block in every iteration; the time counted is
// both together, "ratio" is the median of own speed over the peer's, and the two speeds are
// those of the median times.
void BM_Pair(benchmark::State& state, const Codec* own, const Codec* peer, const DataSet* set) {
    using clock = std::chrono::steady_clock;
    const Bytes& ownstream = packed(*own, *set);
    const Bytes& peerstream = packed(*peer, *set);
    if (ownstream.empty() || peerstream.empty()) {
        state.SkipWithError("an encoder gave no stream");
        return;
    }
    Bytes block(datasize + spare, 0);
    std::vector<double> ratios, owntimes, peertimes;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        bool ok = own->unpack(ownstream, block.data(), block.size());
        benchmark::ClobberMemory();
        const clock::time_point t1 = clock::now();
        ok = peer->unpack(peerstream, block.data(), block.size()) && ok;
        benchmark::ClobberMemory();
        const clock::time_point t2 = clock::now();
        if (!ok) {
            state.SkipWithError("decoding failed");
            return;
        }
        const std::chrono::duration<double> owntime = t1 - t0, peertime = t2 - t1;
        ratios.push_back(peertime.count() / owntime.count());
        owntimes.push_back(owntime.count());
        peertimes.push_back(peertime.count());
        state.SetIterationTime((owntime + peertime).count());
    }
    if (!own->unpack(ownstream, block.data(), block.size()) ||
        memcmp(block.data(), original(*set).data(), datasize) != 0) {
        state.SkipWithError("decoded bytes differ from the data set");
        return;
    }
    state.counters["ratio"] = medianof(ratios);
    state.counters["ownGB/s"] = (double)datasize / medianof(owntimes) / 1e9;
    state.counters["peerGB/s"] = (double)datasize / medianof(peertimes) / 1e9;
}

void BM_Encode(benchmark::State& state, const Codec* codec, const DataSet* set) {
    const Bytes& data = original(*set);
    size_t size = 0;
    for (auto _ : state) {
        Bytes stream = codec->pack(data);
        size = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    if (size == 0) {
        state.SkipWithError("the encoder gave no stream");
        return;
    }
    reportsizes(state, size);
}

// Keeps every run's output speed by benchmark name, and prints the ratio table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                speeds[run.run_name.function_name].push_back((double)it->second);
            auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end())
                pairratios[run.run_name.function_name].push_back((double)ratio->second);
            auto size = run.counters.find("packed");
            if (size != run.counters.end())
                sizes[run.run_name.function_name] = (double)size->second;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printf("\nRatios of output speed (medians of the runs), packed sizes in %% of %zu bytes\n",
               datasize);
        for (const char* way : {"decode", "encode"}) {
            for (const DataSet& set : sets) {
                for (const Comparison& c : comparisons) {
                    double own = median(key(way, c.own, set));
                    if (own <= 0) continue;
                    printf("%s %-10s %-5s %7.1f MB/s packed %5.1f%%", way, set.name, c.own,
                           own / 1e6, percent(key(way, c.own, set)));
                    for (const char* peer : c.peers) {
                        double p = median(key(way, peer, set));
                        if (p > 0)
                            printf("  %.2fx %s (%.1f MB/s, %.1f%%)", own / p, peer, p / 1e6,
                                   percent(key(way, peer, set)));
                    }
                    printf("\n");
                }
            }
        }
        if (pairratios.empty()) return;
        printf("\nPairs: median of the iterations' speed ratios (own over peer); with several "
               "runs, the median of the runs and their range\n");
        for (const auto& [name, ratios] : pairratios) {
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            printf("%-30s %.2fx (%.2f-%.2f, %zu runs)\n", name.c_str(), medianof(ratios), *low,
                   *high, ratios.size());
        }
    }

  private:
    static std::string key(const char* way, const char* codec, const DataSet& set) {
        return std::string(way) + "/" + codec + "/" + set.name;
    }
    double median(const std::string& name) {
        auto it = speeds.find(name);
        return it == speeds.end() ? 0 : medianof(it->second);
    }
    double percent(const std::string& name) {
        auto it = sizes.find(name);
        return it == sizes.end() ? 0 : 100.0 * it->second / (double)datasize;
    }
    std::map<std::string, std::vector<double>> speeds;
    std::map<std::string, double> sizes;
    std::map<std::string, std::vector<double>> pairratios;
};

void registerall() {
    for (const DataSet& set : sets) {
        for (const Codec& codec : codecs) {
            std::string tail = std::string(codec.name) + "/" + set.name;
            benchmark::RegisterBenchmark(("decode/" + tail).c_str(), BM_Decode, &codec, &set)
                ->Unit(benchmark::kMillisecond);
            auto* encode =
                benchmark::RegisterBenchmark(("encode/" + tail).c_str(), BM_Encode, &codec, &set)
                    ->Unit(benchmark::kMillisecond);
            if (codec.slowpack) encode->Iterations(1);
        }
        for (const Pair& pair : pairs) {
            const std::string name =
                std::string("pair/") + pair.own + "-" + pair.peer + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Pair, codecnamed(pair.own),
                                         codecnamed(pair.peer), &set)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// For the whole-process script (bench/wholeprocess.sh): the raw data sets as files.
int writedatasets(const char* folder) {
    for (const DataSet& set : sets) {
        std::string path = std::string(folder) + "/" + set.name;
        FILE* f = fopen(path.c_str(), "wb");
        const Bytes& data = original(set);
        bool ok = f && fwrite(data.data(), 1, data.size(), f) == data.size();
        if (f) ok = fclose(f) == 0 && ok;
        if (!ok) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write-datasets") == 0) return writedatasets(argv[2]);
    registerall();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
