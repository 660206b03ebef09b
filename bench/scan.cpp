// Listing and sorting a directory of 2998 entries (the most a list holds).
//   bench_scan --write-folder DIR COUNT   writes COUNT data files (a BIGF header each, names
//                                         shaped like a game's data folder) into DIR, for the
//                                         viewer's start (bench/viewerstart.sh).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cctype>
#include <random>
#include <string>

#include "app/scan.h"
#include "tests/support/builders.h"

namespace {

// Names shaped like a game's data folder: shared prefixes, numbers, mixed case.
std::string dataname(std::mt19937& random, int i) {
    static const char* stems[] = {"car", "Track", "FE_", "hud", "Menu", "pal", "SKY", "tex"};
    return std::string(stems[random() % 8]) + std::to_string(random() % 1000) + "_" +
           std::to_string(i) + (random() % 2 ? ".big" : ".SHP");
}

// state.range(0) 1: every name has a twin that differs only in case, the slow path of the sort.
void BM_SortFullList(benchmark::State& state) {
    std::mt19937 random(3);
    EntryList* source = newlist();
    std::string name;
    for (int32_t i = 1; i <= maxentries; ++i) {
        bool twin = state.range(0) && i % 2 == 0;
        if (twin)
            for (char& c : name)
                c = (char)(isupper(c) ? tolower(c) : toupper(c));
        else
            name = dataname(random, i);
        SETTEXT(listentry(source, i)->name, name.c_str());
    }
    EntryList* list = newlist();
    listentry(list, maxentries);
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(list->slots, source->slots, sizeof(Entry) * (size_t)(maxentries + 1));
        state.ResumeTiming();
        sortlist(list);
        benchmark::DoNotOptimize(list->slots[1].name[0]);
    }
    freelist(list);
    freelist(source);
}
BENCHMARK(BM_SortFullList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScanAndSortFullDirectory(benchmark::State& state) {
    fixture::TempDir dir;
    std::mt19937 random(5);
    fixture::Bytes bigf = fixture::ByteWriter().text("BIGF").fill(12, 0).bytes;
    for (int i = 0; i < maxentries; ++i)
        dir.file(dataname(random, i), bigf);
    for (auto _ : state) {
        EntryList* list = makelist(dir.path.c_str(), nullptr);
        benchmark::DoNotOptimize(list);
        freelist(list);
    }
}
BENCHMARK(BM_ScanAndSortFullDirectory)->Unit(benchmark::kMillisecond);

int writefolder(const char* dir, int count) {
    std::mt19937 random(5);
    const fixture::Bytes bigf = fixture::ByteWriter().text("BIGF").fill(12, 0).bytes;
    for (int i = 0; i < count; ++i) {
        const std::string path = std::string(dir) + "/" + dataname(random, i);
        FILE* f = fopen(path.c_str(), "wb");
        if (!f || fwrite(bigf.data(), 1, bigf.size(), f) != bigf.size() || fclose(f) != 0) {
            fprintf(stderr, "bench_scan: %s: cannot be written\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--write-folder") == 0)
        return writefolder(argv[2], atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
