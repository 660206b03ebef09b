// The thumbnail grid: the view area shows the level's entries as cells, a page at a time,
// the selection framed; the keys move the selection over the cells. The list panel follows
// the selection as it does in the single view.
//
// Public names: Grid, GridCell, gridcachecells, GridLayout, gridlayout, gridcellat, gridpagecells,
// newgrid, freegrid, dropthumbnails, drawgrid, showgrid, hidegrid, gridinput, GridAction,
// gridhandled, gridenter, gridsingle, gridback, gridescape, gridlistkey, gridfind,
// gridfindnext, gridfindprevious.
#pragma once
#include <cstdint>

#include "app/thumbs.h"
#include "formats/entry.h"

// Pictures kept per level: four pages of the window layout, so that paging back and forth
// decodes nothing, while the memory stays that of 64 small pictures whatever the level holds.
constexpr int32_t gridcachecells = 64;

struct GridCell {
    int32_t slot;  // list slot of the entry; 0: empty
    uint32_t used; // clock value of the last draw, for dropping the longest unused
    Thumbnail thumbnail;
};

struct Grid {
    int16_t active;  // the level shows the grid, not the single view
    int32_t clicked; // slot the last click selected, for a double click; 0: none
    uint32_t clock;
    GridCell cache[gridcachecells];
    // A grown screen's page can hold more cells than a quarter of the cache: two of its pages'
    // pictures are kept, the cells past the cache's here (null until a page needs them).
    GridCell* more;
    int32_t morecells;
};

// Cells that fit the view area, and the top-left corner of the first, centred in it.
struct GridLayout {
    int32_t columns;
    int32_t rows;
    int32_t left;
    int32_t top;
};

GridLayout gridlayout();
// The cell of the page (from 0) under UI position (x, y); -1 outside every cell.
int32_t gridcellat(int32_t x, int32_t y);
int32_t gridpagecells();

Grid* newgrid();
void freegrid(Grid* grid);
// Forgets every picture: the background or palette changed, or the list was built anew.
void dropthumbnails(Grid* grid);
// Draws the page of cells that holds the selected entry.
void drawgrid(Grid* grid, EntryList* list);
// Redraws all of the grid's screen: the selected entry is decoded for the header lines (as
// the single view does, but not drawn), the list panel in full and the page of cells.
void showgrid(Grid* grid, EntryList* list);

// Clears the view area, where the grid was, to black.
void hidegrid();

// What the browse loop must do after a key in the grid.
enum GridAction : int16_t {
    gridhandled,      // done, or nothing to do
    gridenter,        // open the selected folder or container, in the grid too
    gridsingle,       // back to the single view
    gridback,         // Backspace: the outer level, or up one folder at the top
    gridescape,       // Esc: the outer level, or out of the grid at the top
    gridlistkey,      // a key the list's table acts on (the exports); the grid is redrawn after
    gridrightbutton,  // the right button: backs out of an entered level, as in the list
    gridfind,         // "/": find by typing over the cells
    gridfindnext,     // "n": the next match of the last text
    gridfindprevious, // "N": the previous one
};

// got, ch and mods as the input poll gave them; for a pointer event (got -1) the event and
// position in input.
GridAction gridinput(Grid* grid, EntryList* list, int16_t got, uint8_t ch, int16_t mods);
