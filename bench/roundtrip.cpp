// The modders' round trip: the data set of the round-trip script (bench/roundtrip.sh), and the
// container writers in memory beside the readers they mirror.
//   bench_roundtrip --write-dataset DIR   writes DIR/mod.big (a BIGF of 20 SHP containers of 100
//                                         images of 128 x 128, code 0x7B, each SHP packed as a
//                                         10 FB stream) and DIR/car07.shp (one SHP unpacked).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/datasets.h"
#include "codecs/encode10fb.h"
#include "formats/layouts.h"
#include "formats/makers.h"
#include "formats/tree.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int containers = 20, images = 100, side = 128;

// Pictures are cut from one run of image-like bytes. Since 7 shares no factor with 100, the 100
// records take pictures 0 to 99 once each, and which only shifts the starting point: container 7
// begins with pictures 91, 98 and 5.
Bytes shpcontainer(int which) {
    const Bytes pixels = datasets::imagelike((size_t)side * side * (images + 1));
    std::vector<NamedBytes> records;
    for (int i = 0; i < images; ++i) {
        const size_t start = (size_t)((i * 7 + which * 13) % images) * side * side;
        const Bytes picture(pixels.begin() + (long)start,
                            pixels.begin() + (long)(start + side * side));
        // Exactly four characters and the terminator, i000 to i099; a longer name would be
        // truncated by snprintf.
        char name[5];
        snprintf(name, sizeof name, "i%03d", i);
        records.push_back({name, makeshprecord(0x7B, side, side, picture)});
    }
    Bytes entries;
    // 256 entries of three bytes, 768 in all; entry 200 is 200, 55, 100.
    for (int i = 0; i < 256; ++i)
        entries.insert(entries.end(), {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i / 2)});
    records.push_back({"!pal", makepaletterecord(0x24, 256, entries)});
    return makeshp("GIMX", records);
}

Bytes modfile() {
    std::vector<NamedBytes> items;
    for (int c = 0; c < containers; ++c) {
        const Bytes shp = shpcontainer(c);
        char name[16];
        snprintf(name, sizeof name, "car%02d.shp", c);
        // Each container is packed on its own before it goes into the archive, so the BIGF holds
        // 20 separate streams.
        items.push_back({name, encode10fb(shp.data(), shp.size())});
    }
    return makebigf(items);
}

bool save(const std::string& path, const Bytes& bytes) {
    if (writewholefile(path.c_str(), bytes.data(), bytes.size())) return true;
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

int writedataset(const std::string& dir) {
    // The loose file comes from the same call as the archive's item car07.shp. If mod.big cannot
    // be saved, the second file is not attempted and the exit code is 1.
    return save(dir + "/mod.big", modfile()) && save(dir + "/car07.shp", shpcontainer(7)) ? 0 : 1;
}

void BM_ReadLayoutShp(benchmark::State& state) {
    const Bytes shp = shpcontainer(0);
    for (auto _ : state) {
        // The layout is built and destroyed within the iteration, so both count towards the time.
        ContainerLayout layout = readlayout(LayoutKind::shp, shp.data(), shp.size());
        benchmark::DoNotOptimize(layout.items.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)shp.size());
}
BENCHMARK(BM_ReadLayoutShp);

void BM_WriteLayoutShp(benchmark::State& state) {
    const Bytes shp = shpcontainer(0);
    // Read once outside the loop, so that only writing is timed.
    const ContainerLayout layout = readlayout(LayoutKind::shp, shp.data(), shp.size());
    for (auto _ : state) {
        // A fresh vector each time keeps the cost of growing the output in the measurement.
        Bytes out;
        writelayout(layout, &out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)shp.size());
}
BENCHMARK(BM_WriteLayoutShp);

} // namespace

int main(int argc, char** argv) {
    // Checked before Initialize, because the benchmark library would report this option as
    // unrecognised.
    if (argc == 3 && strcmp(argv[1], "--write-dataset") == 0) return writedataset(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
