// A whole-container export of 500 images of 128 x 128 8-bit pixels through `pixtool export`,
// the way a modder would run it: the whole process, from reading the archive to the last
// file closed. The pixtool built next to this program is used; --today PATH runs the same
// cases with another build's pixtool as well. With --write-tree DIR it writes
// the tree data set of bench/treeexport.sh instead, with --write-container FILE the container,
// with --write-many FILE [N] the container of 10,000 (or N) small images, with --write-bomb
// FILE [N] the memory bomb of 2,998 (or N) entries that all name one 16 MB stream, with
// --write-large FILE an SHP of one 4096 x 4096 32-bit image (64 MB of pixels).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/datasets.h"
#include "bench/imagesets.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"

namespace {

constexpr int imagecount = 500;
constexpr uint16_t side = 128;

std::string pixtoolpath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pixtool").string();
}

// The pixtool of another build (--today PATH), run by the same cases in the same run, so that
// the two builds are compared on the same core at the same moment; empty when not given.
std::string todaypath;

// The container of the whole-container export: 500 images of 128 x 128 8-bit pixels in one SHP.
fixture::Bytes containerset() {
    return datasets::imagecontainer(imagecount, side);
}

// Runs command once an iteration; with fresh, into an empty folder out made outside the timing.
void runexports(benchmark::State& state, const std::string& command, const std::string& out,
                bool fresh, int images) {
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            std::filesystem::remove_all(out);
            std::filesystem::create_directory(out);
            state.ResumeTiming();
        }
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("pixtool export failed");
            break;
        }
    }
    state.counters["images/s"] =
        benchmark::Counter((double)images, benchmark::Counter::kIsIterationInvariantRate);
}

// state.range(0) 1: PCX files instead of PNG. state.range(1) 1: every run writes into a fresh
// empty folder, made before and removed after it outside the timing; 0: every run writes over
// the files of the run before it, as a modder exporting again does. The first run of that case
// is untimed, so that even the first timed one finds the earlier files in place.
void exportcontainer(benchmark::State& state, const std::string& pixtool) {
    fixture::TempDir dir;
    const std::string shp = dir.file("images.shp", containerset());
    const std::string out = dir.path + "/out";
    const std::string command = pixtool + " export " + shp + " -d " + out +
                                (state.range(0) ? " --pcx" : "") + " > /dev/null";
    const bool fresh = state.range(1) != 0;
    std::filesystem::create_directory(out);
    if (!fresh && std::system(command.c_str()) != 0) {
        state.SkipWithError("pixtool export failed");
        return;
    }
    runexports(state, command, out, fresh, imagecount);
}

void BM_ExportContainer(benchmark::State& state) {
    exportcontainer(state, pixtoolpath());
}
BENCHMARK(BM_ExportContainer)
    ->ArgNames({"pcx", "fresh"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The images of a container look for their palette among its items: a container of many small
// images shows what that search costs per image. 16 x 16 pixels keep each file's own work
// small; the container holds no palette item, so the search looks through every pass. The
// images go into a fresh empty folder every run, as above.
constexpr uint16_t smallside = 16;

fixture::Bytes manyimages(int count) {
    std::vector<fixture::Item> records;
    const std::vector<uint8_t> pixels = datasets::imagelike((size_t)smallside * smallside * 64);
    for (int i = 0; i < count; ++i) {
        char name[16];
        snprintf(name, sizeof name, "%05d", i);
        const auto first = pixels.begin() + (ptrdiff_t)(i % 64) * smallside * smallside;
        records.push_back(
            {name, fixture::shprecord(0x7B, smallside, smallside,
                                      fixture::Bytes(first, first + smallside * smallside))});
    }
    return fixture::shp("GIMX", records);
}

void exportmany(benchmark::State& state, const std::string& pixtool) {
    fixture::TempDir dir;
    const std::string shp = dir.file("many.shp", manyimages((int)state.range(0)));
    const std::string out = dir.path + "/out";
    const std::string command = pixtool + " export " + shp + " -d " + out + " > /dev/null";
    runexports(state, command, out, true, (int)state.range(0));
}

void BM_ExportManyImages(benchmark::State& state) {
    exportmany(state, pixtoolpath());
}
BENCHMARK(BM_ExportManyImages)
    ->ArgName("images")
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same cases with the pixtool named by --today.
void BM_ExportContainerToday(benchmark::State& state) {
    exportcontainer(state, todaypath);
}
void BM_ExportManyImagesToday(benchmark::State& state) {
    exportmany(state, todaypath);
}

// The tree data set of bench/treeexport.sh: 20 SHP containers of 100 images of 128 x 128
// 8-bit pixels each, 2,000 images in all, written as files into folder.
int writetree(const char* folder) {
    constexpr int containers = 20, perfile = 100;
    const std::vector<uint8_t> pixels =
        datasets::imagelike((size_t)side * side * containers * perfile);
    for (int c = 0; c < containers; ++c) {
        std::vector<fixture::Item> records;
        for (int i = 0; i < perfile; ++i) {
            char name[8];
            snprintf(name, sizeof name, "%04d", i);
            const auto first = pixels.begin() + (ptrdiff_t)(c * perfile + i) * side * side;
            records.push_back({name, fixture::shprecord(0x7B, side, side,
                                                        fixture::Bytes(first, first + side * side))});
        }
        char file[32];
        snprintf(file, sizeof file, "/set%02d.shp", c);
        fixture::writefile(std::string(folder) + file, fixture::shp("GIMX", records));
    }
    return 0;
}

// One SHP holding a 4096 x 4096 32-bit image (code 0x7D) of a gradient in every channel.
fixture::Bytes largeimage() {
    constexpr uint16_t large = 4096;
    fixture::Bytes pixels((size_t)large * large * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (uint8_t)(i / 4 % large + i / 4 / large * (i % 4 + 1));
    return fixture::shp("GIMX", {{"big", fixture::shprecord(0x7D, large, large, pixels)}});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write-tree") == 0) return writetree(argv[2]);
    if (argc == 3 && strcmp(argv[1], "--write-container") == 0) {
        fixture::writefile(argv[2], containerset());
        return 0;
    }
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--write-many") == 0) {
        fixture::writefile(argv[2], manyimages(argc == 4 ? atoi(argv[3]) : 10000));
        return 0;
    }
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--write-bomb") == 0) {
        fixture::writefile(argv[2], fixture::streambomb(argc == 4 ? atoi(argv[3]) : 2998));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--write-large") == 0) {
        fixture::writefile(argv[2], largeimage());
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "--today") == 0) {
        todaypath = argv[2];
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
        benchmark::RegisterBenchmark("BM_ExportContainerToday", BM_ExportContainerToday)
            ->ArgNames({"pcx", "fresh"})
            ->ArgsProduct({{0, 1}, {0, 1}})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_ExportManyImagesToday", BM_ExportManyImagesToday)
            ->ArgName("images")
            ->Arg(2500)
            ->Arg(10000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
