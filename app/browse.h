// The browse loop: one call per level of directories and containers.
//
// Public names: nesting, browse, browsescanned, browseselecting, takedroppedplace, parentfolder,
// drawscreen.
#pragma once
#include <cstddef>
#include <cstdint>

struct Entry;
struct EntryList;
struct Grid;
struct StartPlace;

// Browse levels below the top level; 0 while the top level runs.
extern int16_t nesting;

// Browses path (or the container entry when not null) until the user leaves the level.
// 1 when the level showed a list, 0 when none could be built (nothing was drawn then).
int16_t browse(const char* path, Entry* container);
// browse(path, no container) whose first list is scanned, the folder's sorted scan made just
// before (it is the browser's now; null scans afresh). Going up to it later lists afresh.
int16_t browsescanned(const char* path, EntryList* scanned);
// The top level on a folder with the entry named select selected and entered at once as the
// first nested level, so that Backspace and Esc come back to the folder's list.
int16_t browseselecting(const char* path, const char* select);
// 1 with the place of a drop that ended the top level, to be browsed next; 0 when none.
int16_t takedroppedplace(StartPlace* place);
// The parent of an absolute folder path, cut lexically: "/a/b" gives "/a", "/a" and "/" give
// "/".
void parentfolder(const char* folder, char* out, size_t outsize);
// Every part of the screen drawn again in one batch and presented whole: the side panel, the
// list with its header lines, and the view (or the grid, when grid is active). The selection
// is kept inside the page that paging counts with.
void drawscreen(EntryList* list, Grid* grid);
