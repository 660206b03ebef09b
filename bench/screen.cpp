// Presentation of whole frames on the headless display: the windowed copy of the screen
// buffer into a 32-bit window picture (the copy the SDL window uses too) at scale 1, at scale 2
// (a 1920 x 1080 desktop) and at the largest scale of a 3840 x 2160 desktop, the full-screen
// conversion into a locked 32-bit surface with the pointer taken off and put back, and a
// batched redraw closed with 1 with nothing known of the rows, which compares the back buffer
// with the screen buffer and presents everything; and the full redraw and present of a screen
// that follows its window: 640 x 480 against 1920 x 1080, both at scale 1, once as every pixel
// filled and once as the viewer itself draws its screen.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/browse.h"
#include "app/listpanel.h"
#include "app/view.h"

#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/rowtrack.h"
#include "tests/screen/headlessdisplay.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"

namespace {

void opendisplayfor(int16_t flags, const HeadlessSetup* setup = nullptr) {
    opentestdisplay(flags, setup);
    // A picture that is not flat, so no copy can shortcut it.
    for (int16_t y = 0; y < framebuffer.screenheight; y += 8)
        fillrect(0, y, 600, 8, -(int32_t)((y * 7919) & 0xFFFFFF), -2);
}

// A full frame presented on a desktop of the given size, at the scale the window takes there;
// bytes are those of the client area written per frame.
void presentwholeframe(benchmark::State& state, int16_t flags, int32_t desktopwidth = 1024,
                       int32_t desktopheight = 768) {
    HeadlessSetup setup = desktopof(desktopwidth, desktopheight);
    opendisplayfor(flags, &setup);
    int32_t width = 0, height = 0;
    headlessshown(&width, &height);
    // As a repaint does: nothing is taken as shown, so every pixel is converted again.
    for (auto _ : state) {
        forgetshown();
        markdirty(0, 0, framebuffer.screenwidth, framebuffer.screenheight);
        updatescreen();
    }
    const int32_t n = platformscale();
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    state.SetBytesProcessed(state.iterations() * (int64_t)640 * 480 * n * n * 4);
    state.counters["scale"] = n;
    state.counters["MB_per_frame"] = 640.0 * 480 * n * n * 4 / 1e6;
    closedisplay();
}

void BM_PresentWindowed(benchmark::State& state) {
    presentwholeframe(state, 0);
}
void BM_PresentFullScreen32(benchmark::State& state) {
    presentwholeframe(state, displayfullscreen);
}
// The window of a 1920 x 1080 desktop: scale 2, 1280 x 960.
void BM_PresentScale2(benchmark::State& state) {
    presentwholeframe(state, 0, 1920, 1080);
}
// The largest scale of a 3840 x 2160 desktop: 4, a 2560 x 1920 window (about 20 MB a frame).
void BM_PresentLargestOf4K(benchmark::State& state) {
    presentwholeframe(state, 0, 3840, 2160);
}
void BM_PresentLargestOf4KFullScreen(benchmark::State& state) {
    presentwholeframe(state, displayfullscreen, 3840, 2160);
}

void closebatch(benchmark::State& state, int16_t flags) {
    opendisplayfor(flags);
    // Nothing known of the rows: each is compared with the screen buffer, and every pixel is
    // converted again.
    for (auto _ : state) {
        forgetrows();
        startfullredraw();
        endfullredraw(1);
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
    closedisplay();
}

// The viewer's window at scale 1 on a 3840 x 2160 desktop, made width x height: the screen
// follows it. Each frame fills every pixel (a different colour each time, so nothing can be
// skipped) inside a batch that closes with 1: the copy to the screen buffer and the present.
void followingredraw(benchmark::State& state, int32_t width, int32_t height) {
    HeadlessSetup setup = desktopof(3840, 2160);
    resetscreen(&setup);
    registerwindowclass();
    display.scale = 1;
    opendisplay(1, displaycompact);
    headlessresize(width, height);
    followwindow();
    int32_t colour = 1;
    for (auto _ : state) {
        startfullredraw();
        fillrect(0, 0, framebuffer.screenwidth, framebuffer.screenheight, -(colour++ & 0xFFFFFF),
                 -2);
        endfullredraw(1);
    }
    state.SetItemsProcessed(state.iterations() * framebuffer.screenwidth *
                            framebuffer.screenheight);
    state.counters["width"] = framebuffer.screenwidth;
    state.counters["height"] = framebuffer.screenheight;
    closedisplay();
}

void BM_FullRedraw640x480(benchmark::State& state) {
    followingredraw(state, 640, 480);
}
void BM_FullRedraw1920x1080(benchmark::State& state) {
    followingredraw(state, 1920, 1080);
}

// An SHP of 200 images, a 256 x 256 one first and the rest 8 x 8, so that the list fills
// every row of both screens.
fixture::Bytes sheetofimages() {
    std::vector<fixture::Item> items;
    fixture::Bytes big(256 * 256), small(8 * 8, 3);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (uint8_t)(i * 7 + i / 256);
    items.push_back({"im000", fixture::shprecord(0x7B, 256, 256, big)});
    for (int32_t i = 1; i < 200; ++i)
        items.push_back(
            {"im" + std::to_string(1000 + i).substr(1), fixture::shprecord(0x7B, 8, 8, small)});
    return fixture::shp("GIMX", items);
}

// The viewer's own full redraw, as after the window changed size: the side panel, the list
// with its header lines and the view with the 256 x 256 image over the grey background, in one
// batch closed with 1, at scale 1. The frames alternate between zoom 1 and zoom 2, so that each
// really differs from the one presented before it.
void viewerredraw(benchmark::State& state, int32_t width, int32_t height) {
    fixture::AppScreen screen(width, height);
    fixture::ContainerFile file("sheet.shp", sheetofimages());
    EntryList* list = file.enter();
    listentry(list, 1)->selected = 1;
    listentry(list, 1)->firstshown = 1;
    bgindex = 1;
    bgcolour[0] = bgcolour[1] = bgcolour[2] = 170;
    movesel(list, 0);
    for (auto _ : state) {
        zoom = (int16_t)(zoom == 1 ? 2 : 1);
        drawscreen(list, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * framebuffer.screenwidth *
                            framebuffer.screenheight);
    state.counters["width"] = framebuffer.screenwidth;
    state.counters["height"] = framebuffer.screenheight;
}

void BM_ViewerRedraw640x480(benchmark::State& state) {
    viewerredraw(state, 640, 480);
}
void BM_ViewerRedraw1920x1080(benchmark::State& state) {
    viewerredraw(state, 1920, 1080);
}

void BM_EndFullRedrawWindowed(benchmark::State& state) {
    closebatch(state, 0);
}
void BM_EndFullRedrawFullScreen32(benchmark::State& state) {
    closebatch(state, displayfullscreen);
}

BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFullScreen32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentScale2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentLargestOf4K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentLargestOf4KFullScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndFullRedrawWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EndFullRedrawFullScreen32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRedraw640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRedraw1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerRedraw640x480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewerRedraw1920x1080)->Unit(benchmark::kMicrosecond);

} // namespace
