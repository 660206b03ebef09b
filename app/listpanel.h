// The list panel: one text row per entry with a selection bar, and three header lines above
// it. Which entry is selected and which is drawn first are marks inside the entries.
//
// Public names: drawlist, drawlistrows, firstshownslot, movesel, movemarks, viewableentry,
// findsel, formatrow, listrowentry, selectiondistance, listdrawnrows, listrowtop, listtexts,
// listfull, headerline1y, headerline2y, headerline3y, headerx, rowtextsize.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/entry.h"

constexpr int16_t listtexts = 0; // drawlist: texts only, over what is there
constexpr int16_t listfull = 1;  // drawlist: backgrounds and selection bar too, in one batch

constexpr size_t rowtextsize = 80;

// Redraws the rows from the first shown entry and the header lines.
void drawlist(EntryList* list, int16_t full);
// What drawlist(list, listfull) draws when only the rows of slots a and b can have changed
// (the selection moved from one to the other on the same page): those rows, each on its own
// background, and the header lines.
void drawlistrows(EntryList* list, int32_t a, int32_t b);
// The slot of the first shown entry; selected is the selected slot, near which it is.
int32_t firstshownslot(EntryList* list, int32_t selected);
// Moves the selection count entries (negative: towards the start), settles the first shown
// row and shows the selected entry's image or clears the view.
void movesel(EntryList* list, int16_t count);
// The marks' part of movesel: moves the selection and settles the first shown row, showing
// nothing. Returns the entry now selected.
Entry* movemarks(EntryList* list, int16_t count);
// Whether selecting the entry shows an image (or clears the view when its decode fails).
bool viewableentry(const Entry* entry);
// The selected entry; the first slot when no entry carries the mark.
Entry* findsel(EntryList* list);

// The row text of an entry (30 characters).
void formatrow(const Entry* entry, char* out, size_t outsize);

// The entry drawn in row n (from 0) of the panel; null for a row with no entry.
Entry* listrowentry(EntryList* list, int32_t row);
// How many entries the selection moves to reach entry (negative: towards the start).
int32_t selectiondistance(EntryList* list, const Entry* entry);

// Rows the panel draws: more than listrows, which paging counts with.
int16_t listdrawnrows();
// Top of drawn row n (from 0).
int16_t listrowtop(int32_t n);
int16_t headerx();
int16_t headerline1y();
int16_t headerline2y();
int16_t headerline3y();
