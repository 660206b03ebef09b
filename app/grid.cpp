#include "app/grid.h"

#include <algorithm>

#include "app/help.h"
#include "app/layout.h"
#include "app/listpanel.h"
#include "app/mouse.h"
#include "app/palettefiles.h"
#include "app/view.h"
#include "formats/image.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "screen/uicolours.h"
#include "support/memory.h"

namespace {

bool hasname(EntryList* list, int32_t slot) {
    return slot >= 1 && slot < list->capacity && list->slots[slot].name[0];
}

int32_t selectedslot(EntryList* list) {
    return (int32_t)(findsel(list) - list->slots);
}

// Every cell of the cache, the grown part too.
int32_t cellcount(const Grid* grid) {
    return gridcachecells + grid->morecells;
}
GridCell& cellat(Grid* grid, int32_t i) {
    return i < gridcachecells ? grid->cache[i] : grid->more[i - gridcachecells];
}

GridCell* cachedcell(Grid* grid, Entry* entry, int32_t slot) {
    GridCell* chosen = nullptr;
    for (int32_t i = 0; i < cellcount(grid); ++i) {
        GridCell& cell = cellat(grid, i);
        if (cell.slot == slot) {
            cell.used = ++grid->clock;
            return &cell;
        }
        if (!chosen || cell.used < chosen->used) chosen = &cell;
    }
    // The picture used longest ago makes room; the page being drawn uses at most a quarter
    // of the cache, so none of its own is dropped.
    makethumbnail(entry, viewbackdrop(), viewercell, &chosen->thumbnail);
    chosen->slot = slot;
    chosen->used = ++grid->clock;
    return chosen;
}

// The selected entry into decoded for the header lines, without drawing it.
void decodeselected(Entry* entry) {
    if (!viewableentry(entry)) {
        clearimage();
        return;
    }
    if (decodeimage(entry)) choosepalette(0);
}

void moveby(Grid* grid, EntryList* list, int32_t count) {
    movemarks(list, (int16_t)std::clamp<int32_t>(count, -9999, 9999));
    showgrid(grid, list);
}

GridAction enterkey(EntryList* list) {
    Entry* entry = findsel(list);
    if (entry->size < 0 || entry->openable) return gridenter;
    return viewableentry(entry) ? gridsingle : gridhandled;
}

// The keys' actions; argument as the tables give it.
typedef GridAction (*GridKey)(Grid* grid, EntryList* list, int32_t argument);

GridAction entries(Grid* grid, EntryList* list, int32_t count) {
    moveby(grid, list, count);
    return gridhandled;
}
GridAction rows(Grid* grid, EntryList* list, int32_t direction) {
    return entries(grid, list, direction * gridlayout().columns);
}
GridAction pages(Grid* grid, EntryList* list, int32_t direction) {
    return entries(grid, list, direction * gridpagecells());
}
GridAction enter(Grid*, EntryList* list, int32_t) {
    return enterkey(list);
}
GridAction answer(Grid*, EntryList*, int32_t action) {
    return (GridAction)action;
}
GridAction help(Grid*, EntryList*, int32_t) {
    showhelp();
    return gridhandled;
}
GridAction background(Grid* grid, EntryList* list, int32_t) {
    stepbackground();
    dropthumbnails(grid);
    showgrid(grid, list);
    return gridhandled;
}
GridAction palette(Grid* grid, EntryList* list, int32_t) {
    choosepalette(1);
    dropthumbnails(grid);
    showgrid(grid, list);
    return gridhandled;
}

// Scan codes of the PC keyboard, as the list's table has them.
struct GridKeyBinding {
    uint8_t scancode;
    GridKey action;
    int32_t argument;
    bool plainonly; // does nothing with Ctrl or Shift
};

const GridKeyBinding gridkeys[] = {
    {scanup, rows, -1, true},          {scandown, rows, 1, true},
    {scanleft, entries, -1, true},     {scanright, entries, 1, true},
    {scanhome, entries, -9999, false}, {scanend, entries, 9999, false},
    {scanpageup, pages, -1, false},    {scanpagedown, pages, 1, false},
    {scanf1, help, 0, false},
};

struct GridCharBinding {
    uint8_t code;
    GridKey action;
    int32_t argument;
};

// + and - (zoom) are not here: they do nothing in the grid.
const GridCharBinding gridcharacters[] = {
    {charenter, enter, 0},
    {charbackspace, answer, gridback},
    {charesc, answer, gridescape},
    {'g', answer, gridsingle},
    {'?', help, 0},
    {'t', background, 0},
    {'T', background, 0},
    {'p', palette, 0},
    {'P', palette, 0},
    {'s', answer, gridlistkey},
    {'S', answer, gridlistkey},
    {'f', answer, gridlistkey},
    {'F', answer, gridlistkey},
    {'/', answer, gridfind},
    {'n', answer, gridfindnext},
    {'N', answer, gridfindprevious},
};

GridAction cursorkey(Grid* grid, EntryList* list, uint8_t scan, int16_t mods) {
    for (const GridKeyBinding& k : gridkeys)
        if (k.scancode == scan) {
            if (k.plainonly && (mods & (modshift | modctrl))) return gridhandled;
            return k.action(grid, list, k.argument);
        }
    return gridhandled;
}

GridAction character(Grid* grid, EntryList* list, uint8_t code) {
    for (const GridCharBinding& c : gridcharacters)
        if (c.code == code) return c.action(grid, list, c.argument);
    return gridhandled;
}

// The first slot of the page of page cells that holds slot.
int32_t pagestart(int32_t slot, int32_t page) {
    return (slot - 1) / page * page + 1;
}

// Selects the entry at slot, as the keys would, remembering it for a double click.
GridAction clickslot(Grid* grid, EntryList* list, int32_t slot) {
    grid->clicked = hasname(list, slot) ? slot : 0;
    if (grid->clicked) moveby(grid, list, slot - selectedslot(list));
    return gridhandled;
}

GridAction leftdown(Grid* grid, EntryList* list, PointerArea area) {
    if (area == arealist) {
        Entry* entry = listrowentry(list, listrowat(input.pointery));
        return clickslot(grid, list, entry ? (int32_t)(entry - list->slots) : 0);
    }
    const int32_t cell = gridcellat(input.pointerx, input.pointery);
    return clickslot(grid, list,
                     cell < 0 ? 0 : pagestart(selectedslot(list), gridpagecells()) + cell);
}

// The second click acts as Enter on what the first one selected.
GridAction leftdouble(Grid* grid, EntryList* list) {
    const int32_t clicked = grid->clicked;
    grid->clicked = 0;
    return clicked && clicked == selectedslot(list) ? enterkey(list) : gridhandled;
}

// A notch up moves the selection up: by a row of cells over the grid, an entry over the list.
GridAction wheel(Grid* grid, EntryList* list, PointerArea area) {
    const int32_t rows = area == areaview ? gridlayout().columns : 1;
    if (area == areaview || area == arealist) moveby(grid, list, -(int32_t)input.wheel * rows);
    return gridhandled;
}

GridAction pointer(Grid* grid, EntryList* list) {
    const PointerArea area = pointerarea(input.pointerx, input.pointery);
    switch (input.event) {
    case msgleftdown:
        return leftdown(grid, list, area);
    case msgleftdouble:
        return area == areanone ? gridhandled : leftdouble(grid, list);
    case msgwheel:
        return wheel(grid, list, area);
    case msgrightdown:
        return gridrightbutton;
    default:
        return gridhandled;
    }
}

} // namespace

int32_t gridcellat(int32_t x, int32_t y) {
    const GridLayout layout = gridlayout();
    if (x < layout.left || y < layout.top) return -1;
    const int32_t column = (x - layout.left) / viewercell.width;
    const int32_t row = (y - layout.top) / viewercell.height;
    if (column >= layout.columns || row >= layout.rows) return -1;
    return row * layout.columns + column;
}

GridLayout gridlayout() {
    const int32_t width = viewwidth(), height = framebuffer.screenheight;
    GridLayout layout;
    layout.columns = std::max(1, width / viewercell.width);
    layout.rows = std::max(1, height / viewercell.height);
    layout.left = viewx + std::max(0, (width - layout.columns * viewercell.width) / 2);
    layout.top = std::max(0, (height - layout.rows * viewercell.height) / 2);
    return layout;
}

int32_t gridpagecells() {
    const GridLayout layout = gridlayout();
    return layout.columns * layout.rows;
}

Grid* newgrid() {
    return (Grid*)getmem((int32_t)sizeof(Grid));
}

void dropthumbnails(Grid* grid) {
    for (int32_t i = 0; i < cellcount(grid); ++i) {
        GridCell& cell = cellat(grid, i);
        freethumbnail(&cell.thumbnail);
        cell = GridCell{};
    }
    grid->clock = 0;
    grid->clicked = 0;
}

void freegrid(Grid* grid) {
    if (!grid) return;
    dropthumbnails(grid);
    freemem(grid->more);
    freemem(grid);
}

namespace {

// Room for the pictures of two pages of page cells, so that none of the page being drawn is
// dropped for another of it and paging back decodes nothing; the grown part is made anew (its
// pictures dropped) when a larger page needs more.
void roomforpages(Grid* grid, int32_t page) {
    const int32_t needed = 2 * page - gridcachecells;
    if (needed <= grid->morecells) return;
    for (int32_t i = 0; i < grid->morecells; ++i)
        freethumbnail(&grid->more[i].thumbnail);
    freemem(grid->more);
    grid->more = (GridCell*)getmem((int32_t)(sizeof(GridCell) * (size_t)needed));
    grid->morecells = needed;
}

// The page that holds the list's slot selected.
void drawpage(Grid* grid, EntryList* list, int32_t selected) {
    const GridLayout layout = gridlayout();
    const int32_t page = layout.columns * layout.rows;
    roomforpages(grid, page);
    const int32_t first = pagestart(selected, page);
    const Backdrop backdrop = viewbackdrop();
    const CellColours colours = cellcolours(orderbgr);
    const size_t stride = (size_t)viewercell.width * 3;
    uint8_t* pixels = (uint8_t*)getmem(viewercell.width * viewercell.height * 3);
    startfullredraw();
    fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, uiblack, -2);
    for (int32_t i = 0; i < page && hasname(list, first + i); ++i) {
        Entry* entry = &list->slots[first + i];
        GridCell* cell = cachedcell(grid, entry, first + i);
        drawcell(entry, cell->thumbnail, viewercell, backdrop, colours,
                 (int16_t)(first + i == selected), pixels, stride, orderbgr);
        putpixels((int16_t)(layout.left + i % layout.columns * viewercell.width),
                  (int16_t)(layout.top + i / layout.columns * viewercell.height),
                  (int16_t)viewercell.width, (int16_t)viewercell.height, pixels);
    }
    markdirty(viewx + framebuffer.xorigin, 0, viewwidth(), framebuffer.screenheight);
    endfullredraw(-1);
    freemem(pixels);
}

} // namespace

void drawgrid(Grid* grid, EntryList* list) {
    drawpage(grid, list, selectedslot(list));
}

// The selection is looked up once: in a long list each look walks thousands of entries.
void showgrid(Grid* grid, EntryList* list) {
    Entry* selected = findsel(list);
    decodeselected(selected);
    drawlist(list, listfull);
    drawpage(grid, list, (int32_t)(selected - list->slots));
}

void hidegrid() {
    fillrect(viewx, 0, viewwidth(), framebuffer.screenheight, uiblack, -2);
}

GridAction gridinput(Grid* grid, EntryList* list, int16_t got, uint8_t ch, int16_t mods) {
    if (got == 1) return cursorkey(grid, list, ch, mods);
    if (got == 0) return character(grid, list, ch);
    return pointer(grid, list);
}
