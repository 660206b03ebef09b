// Presentation of whole frames on the headless display: the windowed copy of the screen
// buffer into a 32-bit window picture (the copy the SDL window uses too), the full-screen
// conversion into a locked 32-bit surface with the pointer taken off and put back, and a
// batched redraw closed with 1, which copies the back buffer and presents everything.
#include <benchmark/benchmark.h>

#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "tests/screen/headlessdisplay.h"

namespace {

void opendisplayfor(int16_t flags) {
    opentestdisplay(flags);
    // A picture that is not flat, so no copy can shortcut it.
    for (int16_t y = 0; y < framebuffer.screenheight; y += 8)
        fillrect(0, y, 600, 8, -(int32_t)((y * 7919) & 0xFFFFFF), -2);
}

void presentwholeframe(benchmark::State& state, int16_t flags) {
    opendisplayfor(flags);
    for (auto _ : state) {
        markdirty(0, 0, framebuffer.screenwidth, framebuffer.screenheight);
        updatescreen();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    closedisplay();
}

void BM_PresentWindowed(benchmark::State& state) {
    presentwholeframe(state, 0);
}
void BM_PresentFullScreen32(benchmark::State& state) {
    presentwholeframe(state, displayfullscreen);
}

void closebatch(benchmark::State& state, int16_t flags) {
    opendisplayfor(flags);
    for (auto _ : state) {
        startfullredraw();
        endfullredraw(1);
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    closedisplay();
}

void BM_EndFullRedrawWindowed(benchmark::State& state) {
    closebatch(state, 0);
}
void BM_EndFullRedrawFullScreen32(benchmark::State& state) {
    closebatch(state, displayfullscreen);
}

BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFullScreen32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndFullRedrawWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndFullRedrawFullScreen32)->Unit(benchmark::kMicrosecond);

} // namespace
