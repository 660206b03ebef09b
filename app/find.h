// Find by typing: "/" opens a one-line field over the bottom of the list panel, and each
// character typed moves the selection to the first entry, from the selected one on and
// wrapping, whose name holds the text in any letter case. "n" and "N" go on to the next and
// the previous match of the last text. In the grid the same moves the selection over the
// cells.
//
// Public names: FindText, findtextsize, findfield, findnext, findslot, namecontains,
// FindEnd, FindField, findtype, findfieldheight, findfieldtop.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/entry.h"

struct Grid;

// Characters the field holds; what is typed beyond them is not taken.
constexpr int32_t findtextsize = 63;

struct FindText {
    char text[findtextsize + 1];
    int16_t length;
};

// How the field was closed: by Enter or Esc, or by an event that the caller acts on next
// (a cursor key, a click), whose poll result it gives back.
struct FindEnd {
    bool replay;
    int16_t got; // as the input poll returned it
    uint8_t ch;
    int16_t mods;
};

// The open field: the text typed, the slot selected when it opened, whether the text matches,
// and the slot the field last selected (0: none yet), which saves a walk through a long list
// to find the selection while it is still there.
struct FindField {
    FindText typed;
    int32_t origin;
    bool found;
    int32_t selected = 0;
};

// One character typed into the open field (Backspace takes the last one back): the selection
// moves to the match and the list (or the grid) and the field are drawn again. false, with
// nothing done, for a character the field does not take.
bool findtype(EntryList* list, Grid* grid, FindField* field, uint8_t ch);
// Runs the field until Enter, Esc or another event closes it; last receives the text typed.
// grid: the level shows the grid (null: the list and the single view).
FindEnd findfield(EntryList* list, Grid* grid, FindText* last);
// The next (direction 1) or previous (-1) match of last after the selection, wrapping; the
// selection stays when nothing else matches.
void findnext(EntryList* list, Grid* grid, const FindText& last, int32_t direction);

// The slot of the first entry from slot from on (direction 1) or back from it (-1), wrapping
// round the list, whose name holds text (letter case of ASCII ignored); 0 when none does.
int32_t findslot(const EntryList* list, const char* text, int32_t from, int32_t direction);
// Whether the name (at most size bytes) holds the lower-case needle of length n.
bool namecontains(const char* name, size_t size, const char* needle, size_t n);

// Where the field is drawn: its height and the top of it, at the bottom of the list area.
int16_t findfieldheight();
int16_t findfieldtop();
