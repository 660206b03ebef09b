// Fuzz target: the thumbnail cells and the grid on the headless display, for image records,
// names and cell sizes taken from the input.
//
// Input: byte 0 the items' kind, byte 1 the cell width and byte 2 the cell height for the
// sheet's cell (the grid uses the viewer's), byte 3 the background, byte 4 the length of the
// first item's name, byte 5 a script of grid keys; the name's bytes follow, then the record.
// The same record is listed three times, under the input's name and two short ones, so that
// the grid's paging, its cache and the palette search among siblings all run.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/grid.h"
#include "app/thumbs.h"
#include "app/view.h"
#include "formats/image.h"
#include "fuzz/appfixture.h"
#include "screen/framebuffer.h"
#include "support/memory.h"

namespace {

// A container entry holding the record, opened by hand, with three items in a list.
struct Items {
    EntryList* outer;
    EntryList* items;
    Items(const uint8_t* record, size_t size, uint8_t kind, const char* name)
        : outer(newlist()), items(newlist()) {
        Entry* container = memorycontainer(outer, record, size);
        const char* names[] = {name[0] ? name : "pic", "!pal", "pal2"};
        for (int32_t i = 0; i < 3; ++i) {
            Entry* item = listentry(items, i + 1);
            SETTEXT(item->name, names[i]);
            SETTEXT(item->path, "fuzz.shp");
            item->kind = (uint8_t)((kind >> (2 * i)) & 7);
            item->wholefile = (kind >> 7) & 1;
            item->parent = container;
            item->size = (int32_t)size;
        }
        listentry(items, 1)->selected = listentry(items, 1)->firstshown = 1;
    }
    ~Items() {
        freelist(items);
        freelist(outer);
    }
};

// A sheet's cell of the input's size, drawn into a buffer of exactly that size.
void drawsheetcell(Entry* entry, CellSize cell, const Backdrop& backdrop) {
    Thumbnail thumbnail = {};
    makethumbnail(entry, backdrop, cell, &thumbnail);
    std::vector<uint8_t> out((size_t)cell.width * cell.height * 3);
    drawcell(entry, thumbnail, cell, backdrop, cellcolours(orderrgb), 1, out.data(),
             (size_t)cell.width * 3, orderrgb);
    freethumbnail(&thumbnail);
}

// Scan codes and characters the grid acts on without a dialog.
const struct {
    int16_t got;
    uint8_t code;
} gridkeys[] = {{1, 72}, {1, 80}, {1, 75}, {1, 77}, {1, 71}, {1, 79}, {1, 73}, {0, 't'}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (opencompactdisplay(), true);
    (void)ready;
    if (size < 6) return 0;
    const size_t namelength = std::min<size_t>(data[4] % 64, size - 6);
    char name[64] = {0};
    memcpy(name, data + 6, namelength);
    const uint8_t* record = data + 6 + namelength;
    const size_t recordsize = size - 6 - namelength;
    Items items(record, recordsize, data[0], name);
    const Backdrop backdrop = backdropof((int16_t)(data[3] % 5));
    bgindex = backdrop.index;
    for (int32_t c = 0; c < 3; ++c)
        bgcolour[c] = backdrop.rgb[c];

    const CellSize cell = {5 + data[1], 15 + data[2]};
    drawsheetcell(listentry(items.items, 1), cell, backdrop);

    Grid* grid = newgrid();
    grid->active = 1;
    showgrid(grid, items.items);
    for (int32_t k = 0; k < 4; ++k) {
        const auto& key = gridkeys[(data[5] >> (2 * k)) % 8];
        gridinput(grid, items.items, key.got, key.code, 0);
    }
    freegrid(grid);
    clearimage();
    bgindex = 0;
    bgcolour[0] = bgcolour[1] = bgcolour[2] = 0;
    return 0;
}
