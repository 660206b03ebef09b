// The thumbnail grid on the headless display: a full page of 16 images of 128 x 128 from an
// SHP whose chain is open and whose stream is unpacked, drawn with nothing cached (every cell
// decoded and composed) and from the cache (paging back), each page in turn with another; and
// the paging keys in a level of 20 entries beside one of 2998, which must cost the same.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/grid.h"
#include "app/listpanel.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::Bytes;
using fixture::Item;

Bytes indexed(int32_t width, int32_t height, int32_t seed) {
    Bytes b((size_t)width * height);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (uint8_t)(i * 7 + i / 256 + (size_t)seed);
    return b;
}

// count images of side x side in an SHP inside a BIGF packed as a 10 FB stream, entered as
// the browser enters it: the stream is unpacked once, when the archive is opened.
struct Level {
    fixture::ContainerFile file;
    EntryList* images;
    Grid* grid;
    Level(int32_t count, int32_t side)
        : file("data.10fb", fixture::pack10fb(fixture::bigf({{"pics.shp", shp(count, side)}}))) {
        EntryList* archive = file.enter();
        images = file.enter(fixture::findentry(archive, "pics.shp"));
        listentry(images, 1)->selected = 1;
        listentry(images, 1)->firstshown = 1;
        grid = newgrid();
        grid->active = 1;
    }
    ~Level() { freegrid(grid); }
    static Bytes shp(int32_t count, int32_t side) {
        std::vector<Item> records;
        for (int32_t i = 0; i < count; ++i)
            records.push_back(
                {"i" + std::to_string(i),
                 fixture::shprecord(0x7B, (uint16_t)side, (uint16_t)side, indexed(side, side, i))});
        return fixture::shp("GIMX", records);
    }
};

// The selection moved to the other of the two pages of a level of 32, so that each page drawn
// differs from the one presented before it (the screen presents only what changed).
void otherpage(Level& level, int32_t& direction) {
    movemarks(level.images, (int16_t)(direction * gridpagecells()));
    direction = -direction;
}

// A whole page drawn and presented with an empty cache: 16 decodes and compositions.
void BM_GridPageNothingCached(benchmark::State& state) {
    fixture::AppScreen screen;
    Level level(32, 128);
    int32_t direction = 1;
    for (auto _ : state) {
        otherpage(level, direction);
        dropthumbnails(level.grid);
        drawgrid(level.grid, level.images);
    }
}
BENCHMARK(BM_GridPageNothingCached)->Unit(benchmark::kMillisecond);

// A page whose pictures are cached, as when paging back to it.
void BM_GridPageCached(benchmark::State& state) {
    fixture::AppScreen screen;
    Level level(32, 128);
    int32_t direction = 1;
    for (int32_t warm = 0; warm < 2; ++warm) {
        otherpage(level, direction);
        drawgrid(level.grid, level.images);
    }
    for (auto _ : state) {
        otherpage(level, direction);
        drawgrid(level.grid, level.images);
    }
}
BENCHMARK(BM_GridPageCached)->Unit(benchmark::kMillisecond);

// Page Up and Page Down between the last two pages of a level of range(0) images, both
// cached: what a paging key costs, the list panel and header lines included. The last page
// holds 4 cells in the level of 20 and 6 in that of 2998.
void BM_GridPagingKeys(benchmark::State& state) {
    fixture::AppScreen screen;
    Level level((int32_t)state.range(0), 64);
    movemarks(level.images, 9999);
    const int32_t page = gridpagecells();
    int32_t direction = -1;
    for (int32_t warm = 0; warm < 2; ++warm, direction = -direction) {
        movemarks(level.images, (int16_t)(direction * page));
        showgrid(level.grid, level.images);
    }
    for (auto _ : state) {
        movemarks(level.images, (int16_t)(direction * page));
        showgrid(level.grid, level.images);
        direction = -direction;
    }
}
BENCHMARK(BM_GridPagingKeys)->Arg(20)->Arg(2998)->Unit(benchmark::kMillisecond);

// The grid's own part of a paging key in a level of range(0): the cached page of the last
// 16 whole cells drawn, selected at its end, so that the same cells are drawn in both levels
// and only the walk to the selection differs.
void BM_GridLastWholePageCached(benchmark::State& state) {
    fixture::AppScreen screen;
    const int32_t count = (int32_t)state.range(0);
    Level level(count, 64);
    movemarks(level.images, (int16_t)(count / 16 * 16 - 1));
    drawgrid(level.grid, level.images);
    for (auto _ : state)
        drawgrid(level.grid, level.images);
}
BENCHMARK(BM_GridLastWholePageCached)->Arg(20)->Arg(2998)->Unit(benchmark::kMillisecond);

} // namespace
