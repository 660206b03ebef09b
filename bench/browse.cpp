// What a key press costs in the browser on the headless display: moving the selection onto an
// image until its view is presented, and building and drawing a full list.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/listpanel.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "screen/framebuffer.h"
#include "screen/present.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::Bytes;
using fixture::Item;

// seed shifts the pattern, so that two images of the same size differ in every pixel.
Bytes indexed(int32_t width, int32_t height, int32_t seed = 0) {
    Bytes b((size_t)width * height);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (uint8_t)(i * 7 + i / 256 + (size_t)seed);
    return b;
}

Bytes rgba(int32_t width, int32_t height, int32_t seed = 0) {
    Bytes b((size_t)width * height * 4);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (uint8_t)(i % 4 == 3 ? 128 + i % 127 : i * 13 + (size_t)seed);
    return b;
}

// Two images in an SHP inside a BIGF, the file packed as a 10 FB stream; the chain is opened
// once, as the browser has it open after entering the SHP.
struct Chain {
    fixture::ContainerFile file;
    EntryList* images;
    explicit Chain(const Bytes& first, const Bytes& second)
        : file("data.10fb",
               fixture::pack10fb(fixture::bigf(
                   {{"readme", Bytes(100, 'x')},
                    {"pics.shp", fixture::shp("GIMX", {{"img1", first}, {"img2", second}})}}))) {
        EntryList* archive = file.enter();
        images = file.enter(fixture::findentry(archive, "pics.shp"));
        listentry(images, 1)->selected = 1;
        listentry(images, 1)->firstshown = 1;
    }
};

// Moves the selection alternately down and up: range 0 is the move alone, up to the new view
// being presented (decode, compose, draw, present, header lines); range 1 adds the full list
// redraw with which the browse loop follows every selection key.
void selectionkeys(benchmark::State& state, EntryList* list) {
    movesel(list, 0);
    int16_t direction = 1;
    for (auto _ : state) {
        movesel(list, direction);
        if (state.range(0)) drawlist(list, listfull);
        direction = (int16_t)-direction;
    }
}

// Two records of the same size in the chain, the selection moving between them; their pixels
// differ, so that every move presents a new view (the screen presents only what changed).
void moveonto(benchmark::State& state, const Bytes& first, const Bytes& second) {
    fixture::AppScreen screen;
    Chain chain(first, second);
    selectionkeys(state, chain.images);
}

void BM_MoveOnto256x256In10fbBigfShp(benchmark::State& state) {
    moveonto(state, fixture::shprecord(0x7B, 256, 256, indexed(256, 256)),
             fixture::shprecord(0x7B, 256, 256, indexed(256, 256, 1)));
}
BENCHMARK(BM_MoveOnto256x256In10fbBigfShp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MoveOnto1024x1024Rgba(benchmark::State& state) {
    moveonto(state, fixture::shprecord(0x7D, 1024, 1024, rgba(1024, 1024)),
             fixture::shprecord(0x7D, 1024, 1024, rgba(1024, 1024, 1)));
}
BENCHMARK(BM_MoveOnto1024x1024Rgba)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The parts of a move onto the 1024 x 1024 32-bit image: the decode alone (read through the
// chain, split into pixels and alpha), the blend into the picture, and the draw at zoom 1,
// panned by one pixel and back in turn so that each draw presents a new frame.
void BM_Parts1024x1024Rgba(benchmark::State& state) {
    fixture::AppScreen screen;
    Bytes record = fixture::shprecord(0x7D, 1024, 1024, rgba(1024, 1024));
    Chain chain(record, record);
    movesel(chain.images, 0);
    bgindex = 4;
    bgcolour[2] = 255;
    for (auto _ : state) {
        if (state.range(0) == 0) decodeimage(listentry(chain.images, 1));
        if (state.range(0) == 1) composeview(0);
        if (state.range(0) == 2) {
            panx = (int16_t)(1 - panx);
            drawview(viewkeep);
        }
    }
    panx = 0;
}
BENCHMARK(BM_Parts1024x1024Rgba)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A pan step (Ctrl+arrow: 64 scaled pixels) or a zoom step (+/-) on the 1024 x 1024 32-bit
// image, as the browse keys do it: the view redrawn and presented. Range 0 pans left and right,
// range 1 zooms between 1 and 2.
void BM_StepOn1024x1024Rgba(benchmark::State& state) {
    fixture::AppScreen screen;
    Bytes record = fixture::shprecord(0x7D, 1024, 1024, rgba(1024, 1024));
    Chain chain(record, record);
    movesel(chain.images, 0);
    int16_t direction = 1;
    for (auto _ : state) {
        if (state.range(0) == 0)
            panx = (int16_t)(panx + 64 * direction);
        else
            zoom = (int16_t)(direction > 0 ? 2 : 1);
        drawview(viewkeep);
        markdirty(viewx + framebuffer.xorigin, 0, viewwidth(), framebuffer.screenheight);
        updatescreen();
        direction = (int16_t)-direction;
    }
    zoom = 1;
    panx = 0;
}
BENCHMARK(BM_StepOn1024x1024Rgba)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Zoom 4 of a 2048 x 2048 image: only the visible part is ever scaled. Panned by one image
// pixel and back in turn, so that each redraw presents a new frame.
void BM_RedrawAtZoom4(benchmark::State& state) {
    fixture::AppScreen screen;
    Chain chain(fixture::shprecord(0x7B, 2048, 2048, indexed(2048, 2048)),
                fixture::shprecord(0x7B, 4, 4, indexed(4, 4)));
    movesel(chain.images, 0);
    zoom = 4;
    for (auto _ : state) {
        panx = (int16_t)(4 - panx);
        drawview(viewkeep);
    }
    panx = 0;
    zoom = 1;
}
BENCHMARK(BM_RedrawAtZoom4)->Unit(benchmark::kMillisecond);

std::vector<Item> manyitems() {
    std::mt19937 random(11);
    std::vector<Item> items;
    for (int32_t i = 0; i < maxentries; ++i)
        items.push_back({"item" + std::to_string(random() % 100000) + "_" + std::to_string(i),
                         Bytes(8, (uint8_t)i)});
    return items;
}

// What a browse level does with a new list: build and sort it, draw it in full, settle the
// selection on its first entry.
void buildanddraw(benchmark::State& state, const char* path, Entry* container) {
    for (auto _ : state) {
        EntryList* list = makelist(path, container);
        listentry(list, 1)->selected = 1;
        listentry(list, 1)->firstshown = 1;
        drawlist(list, listfull);
        movesel(list, 0);
        freelist(list);
    }
}

// Entering an archive of 2998 items.
void BM_BuildAndDrawFullArchiveList(benchmark::State& state) {
    fixture::AppScreen screen;
    fixture::ContainerFile file("full.big", fixture::bigf(manyitems()));
    buildanddraw(state, file.entry.path, &file.entry);
}
BENCHMARK(BM_BuildAndDrawFullArchiveList)->Unit(benchmark::kMillisecond);

// A folder of 2998 files, each opened to read its type.
void BM_BuildAndDrawFullFolderList(benchmark::State& state) {
    fixture::AppScreen screen;
    fixture::TempDir dir;
    Bytes big = fixture::ByteWriter().text("BIGF").fill(12, 0).bytes;
    for (const Item& item : manyitems())
        dir.file(item.name + ".big", big);
    buildanddraw(state, dir.path.c_str(), nullptr);
}
BENCHMARK(BM_BuildAndDrawFullFolderList)->Unit(benchmark::kMillisecond);

} // namespace
