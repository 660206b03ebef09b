// Find by typing against the key it stands in for, in a level of 2998 archive items, in the
// same run: one character typed into the field (the selection moves one entry on, or the text
// matches nothing and every name is looked through) against one movesel with the full list
// redraw the browse loop follows it with. The list and the field are drawn and presented in
// both.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/find.h"
#include "app/listpanel.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::Bytes;
using fixture::Item;

constexpr int32_t levelentries = 2998;

// e0000a, e0001b, e0002a, ...: in list order, the suffixes alternate.
std::vector<Item> alternatingitems() {
    std::vector<Item> items;
    for (int32_t i = 0; i < levelentries; ++i) {
        char name[16];
        snprintf(name, sizeof name, "e%04d%c", (int)i, i % 2 ? 'b' : 'a');
        items.push_back({name, Bytes(8, (uint8_t)i)});
    }
    return items;
}

struct Level {
    fixture::AppScreen screen;
    fixture::ContainerFile file{"full.big", fixture::bigf(alternatingitems())};
    EntryList* list = nullptr;
    Level() {
        list = file.enter();
        listentry(list, 1)->selected = 1;
        listentry(list, 1)->firstshown = 1;
        drawlist(list, listfull);
    }
};

// Selected on an "a" entry, "b" is the next one, and the other way round; the field is empty
// before each character, so every character moves the selection by one, wrapping at the end.
void BM_FindCharacterMovesOn(benchmark::State& state) {
    Level level;
    FindField field = {{}, 1, true};
    bool onb = false;
    for (auto _ : state) {
        field.typed = {};
        findtype(level.list, nullptr, &field, onb ? 'a' : 'b');
        onb = !onb;
    }
}
BENCHMARK(BM_FindCharacterMovesOn)->Unit(benchmark::kMicrosecond);

// No name holds "z": every name is looked at, and the field is drawn in red.
void BM_FindCharacterNoMatch(benchmark::State& state) {
    Level level;
    FindField field = {{}, 1, true};
    for (auto _ : state) {
        field.typed = {};
        findtype(level.list, nullptr, &field, 'z');
    }
}
BENCHMARK(BM_FindCharacterNoMatch)->Unit(benchmark::kMicrosecond);

// The peer: Down, as the browse loop does it.
void BM_MoveselWithListRedraw(benchmark::State& state) {
    Level level;
    int16_t direction = 1;
    for (auto _ : state) {
        movesel(level.list, direction);
        drawlist(level.list, listfull);
        direction = (int16_t)-direction;
    }
}
BENCHMARK(BM_MoveselWithListRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
