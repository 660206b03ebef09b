// pixtool mount's tree in process, without the kernel: a cold look at a level of 2,998 images
// of 128 x 128 (its directory read and every picture made, as ls -lR of the mounted folder
// asks for them), against writing the same pictures with the export's core into memory. With
// --write-dataset DIR it writes the data sets of bench/mount.sh instead: DIR/level.shp (that
// level) and DIR/big.big (an archive whose one item is a 10 FB stream of 16 MB that holds no
// container), with DIR/big.raw, the item's unpacked bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/datasets.h"
#include "bench/imagesets.h"
#include "codecs/encode10fb.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"
#include "tools/mounttree.h"

namespace {

constexpr int levelimages = 2998;
constexpr uint16_t side = 128;
constexpr size_t bigitem = 0xFFFFFF;

fixture::Bytes levelset() {
    return datasets::imagecontainer(levelimages, side);
}

int writedataset(const std::string& dir) {
    fixture::writefile(dir + "/level.shp", levelset());
    const std::vector<uint8_t> raw = datasets::textlike(bigitem);
    fixture::writefile(dir + "/big.raw", raw);
    fixture::writefile(dir + "/big.big",
                       fixture::bigf({{"big", encode10fb(raw.data(), raw.size())}}));
    return 0;
}

// Every name of the level looked up and every file's size asked, as ls -l does.
void listwhole(MountTree& tree) {
    std::vector<std::string> names;
    mountlist(tree, "/", &names);
    MountAttr attr;
    for (const std::string& name : names)
        mountattr(tree, ("/" + name).c_str(), &attr);
    benchmark::DoNotOptimize(attr.size);
}

void BM_MountListLevelCold(benchmark::State& state) {
    fixture::TempDir dir;
    const std::string file = dir.file("level.shp", levelset());
    for (auto _ : state) {
        MountTree tree;
        std::string error;
        if (!openmount(&tree, file.c_str(), MountOptions{}, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        listwhole(tree);
    }
    state.SetItemsProcessed(state.iterations() * levelimages);
}
BENCHMARK(BM_MountListLevelCold)->Unit(benchmark::kMillisecond);

void BM_MountListLevelWarm(benchmark::State& state) {
    fixture::TempDir dir;
    const std::string file = dir.file("level.shp", levelset());
    MountTree tree;
    std::string error;
    if (!openmount(&tree, file.c_str(), MountOptions{}, &error)) state.SkipWithError(error.c_str());
    listwhole(tree);
    for (auto _ : state)
        listwhole(tree);
    state.SetItemsProcessed(state.iterations() * levelimages);
}
BENCHMARK(BM_MountListLevelWarm)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write-dataset") == 0) return writedataset(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
