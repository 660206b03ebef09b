#include "app/grid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/listpanel.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"

namespace {

using fixture::Bytes;
using fixture::MemoryItem;
using fixture::MemoryList;

std::vector<MemoryItem> images(int32_t count) {
    std::vector<MemoryItem> items;
    for (int32_t i = 0; i < count; ++i)
        items.push_back({"i" + std::to_string(i),
                         fixture::shprecord(0x7B, 20, 20, Bytes(400, (uint8_t)(i + 1)))});
    return items;
}

// The pictures the cache holds, by list slot.
std::set<int32_t> cachedslots(const Grid* grid) {
    std::set<int32_t> slots;
    for (const GridCell& cell : grid->cache)
        if (cell.slot) slots.insert(cell.slot);
    return slots;
}

uint8_t* pictureof(const Grid* grid, int32_t slot) {
    for (const GridCell& cell : grid->cache)
        if (cell.slot == slot) return cell.thumbnail.pixels;
    return nullptr;
}

struct Fixture {
    fixture::AppScreen screen;
    MemoryList list{images(100)};
    Grid* grid = newgrid();
    Fixture() {
        listentry(list.items, 1)->selected = 1;
        listentry(list.items, 1)->firstshown = 1;
        grid->active = 1;
    }
    ~Fixture() { freegrid(grid); }
    void page(int32_t count) {
        movemarks(list.items, (int16_t)count);
        showgrid(grid, list.items);
    }
};

TEST(Grid, OnlyThePageInViewIsDecodedAndPagingBackDecodesNothing) {
    Fixture f;
    showgrid(f.grid, f.list.items);
    std::set<int32_t> first;
    for (int32_t slot = 1; slot <= 16; ++slot)
        first.insert(slot);
    EXPECT_EQ(cachedslots(f.grid), first);
    // A mark in the first cached picture shows whether paging back draws it or decodes anew.
    uint8_t* marked = pictureof(f.grid, 1);
    ASSERT_NE(marked, nullptr);
    marked[0] = 1, marked[1] = 2, marked[2] = 3;
    f.page(16);
    f.page(16);
    f.page(16);
    EXPECT_EQ(cachedslots(f.grid).size(), 64u);
    f.page(-48);
    // The 20 x 20 picture's first pixel, centred in the first cell's picture area.
    EXPECT_EQ(fixture::shown(212 + 2 + 41, 2 + 43), fixture::rgb(1, 2, 3));
    EXPECT_EQ(fixture::shown(212 + 2 + 42, 2 + 43), fixture::rgb(1, 1, 1));
}

// On a grown screen (1920 x 1080 at scale 1) a page is 15 x 9 cells: two pages' pictures are
// kept, so paging back decodes nothing there either.
TEST(Grid, AGrownScreenKeepsTwoOfItsLargerPages) {
    fixture::AppScreen screen;
    MemoryList list{images(400)};
    Grid* grid = newgrid();
    listentry(list.items, 1)->selected = 1;
    listentry(list.items, 1)->firstshown = 1;
    grid->active = 1;
    display.scale = 1;
    platformsetscale(1, 640, 480);
    headlessresize(1920, 1080);
    ASSERT_EQ(followwindow(), 1);
    setlayout();
    ASSERT_EQ(gridpagecells(), 135);
    showgrid(grid, list.items);
    uint8_t* marked = nullptr;
    for (const GridCell& cell : grid->cache)
        if (cell.slot == 1) marked = cell.thumbnail.pixels;
    ASSERT_NE(marked, nullptr);
    marked[0] = 1, marked[1] = 2, marked[2] = 3;
    movemarks(list.items, 135);
    showgrid(grid, list.items);
    int32_t held = 0;
    for (int32_t i = 0; i < gridcachecells + grid->morecells; ++i)
        held += (i < gridcachecells ? grid->cache[i] : grid->more[i - gridcachecells]).slot != 0;
    EXPECT_EQ(held, 270);
    movemarks(list.items, -135);
    showgrid(grid, list.items);
    // The first cell at (212 + (1708 - 15 * 107) / 2, 0), its 20 x 20 picture centred.
    EXPECT_EQ(fixture::shown(263 + 2 + 41, 2 + 43), fixture::rgb(1, 2, 3));
    freegrid(grid);
    display.scale = 0;
}

TEST(Grid, TheCacheKeepsAtMost64AndDropsTheLongestUnused) {
    Fixture f;
    showgrid(f.grid, f.list.items);
    for (int32_t p = 1; p < 7; ++p)
        f.page(16);
    // Pages 3 to 6 (slots 49 to 100, where the list ends) were drawn last, 52 cells; the
    // rest of the 64 are the last of page 2.
    std::set<int32_t> cached = cachedslots(f.grid);
    EXPECT_LE(cached.size(), 64u);
    for (int32_t slot = 49; slot <= 100; ++slot)
        EXPECT_TRUE(cached.count(slot)) << slot;
    for (int32_t slot = 1; slot <= 32; ++slot)
        EXPECT_FALSE(cached.count(slot)) << slot;
    dropthumbnails(f.grid);
    EXPECT_TRUE(cachedslots(f.grid).empty());
}

} // namespace
