// A whole-container export of 500 images of 128 x 128 8-bit pixels through `pixtool export`,
// the way a modder would run it: the whole process, from reading the archive to the last
// file closed. The pixtool built next to this program is used.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/datasets.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"

namespace {

constexpr int imagecount = 500;
constexpr uint16_t side = 128;

std::string pixtoolpath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pixtool").string();
}

// state.range(0) 1: PCX files instead of PNG.
void BM_ExportContainer(benchmark::State& state) {
    fixture::TempDir dir;
    std::vector<fixture::Item> records;
    const std::vector<uint8_t> pixels = datasets::imagelike((size_t)side * side * imagecount);
    for (int i = 0; i < imagecount; ++i) {
        char name[8];
        snprintf(name, sizeof name, "%04d", i);
        const auto first = pixels.begin() + (ptrdiff_t)i * side * side;
        records.push_back({name, fixture::shprecord(0x7B, side, side,
                                                    fixture::Bytes(first, first + side * side))});
    }
    const std::string shp = dir.file("images.shp", fixture::shp("GIMX", records));
    const std::string out = dir.folder("out");
    const std::string command = pixtoolpath() + " export " + shp + " -d " + out +
                                (state.range(0) ? " --pcx" : "") + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pixtool export failed");
            break;
        }
    }
    state.counters["images/s"] =
        benchmark::Counter((double)imagecount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportContainer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
