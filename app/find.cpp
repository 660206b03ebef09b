#include "app/find.h"

#include <cstring>

#include "app/grid.h"
#include "app/layout.h"
#include "app/listpanel.h"
#include "app/view.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "screen/uicolours.h"

namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool hasname(const EntryList* list, int32_t slot) {
    return slot >= 1 && slot < list->capacity && list->slots[slot].name[0];
}

int32_t selectedslot(EntryList* list) {
    return (int32_t)(findsel(list) - list->slots);
}

// The selected slot: guess when it still carries the mark.
int32_t selectedslot(EntryList* list, int32_t guess) {
    if (hasname(list, guess) && list->slots[guess].selected) return guess;
    return selectedslot(list);
}

bool matches(const EntryList* list, int32_t slot, const char* needle, size_t n) {
    return namecontains(list->slots[slot].name, sizeof list->slots[slot].name, needle, n);
}

// The last slot of the list; 0 for an empty one.
int32_t lastslot(const EntryList* list) {
    int32_t last = 0;
    while (hasname(list, last + 1))
        ++last;
    return last;
}

// The field's own rows: a white rule and the text after "/", the tail of it when it is longer
// than the field; red while nothing matches.
void drawfield(const FindText& typed, bool found) {
    const int16_t top = findfieldtop(), width = (int16_t)(listwidth + 1);
    fillrect(listx, top, width, findfieldheight(), uiblack, -1);
    fillrect(listx, top, width, 1, uitext, -1);
    const int32_t room = (listwidth - 4) / (charwidth > 0 ? charwidth : 1) - 1;
    const int32_t skip = typed.length > room ? typed.length - room : 0;
    char line[findtextsize + 2] = "/";
    memcpy(line + 1, typed.text + skip, (size_t)(typed.length - skip));
    line[1 + typed.length - skip] = 0;
    drawtext((int16_t)(listx + 2), (int16_t)(top + 2), line, found ? uitext : uired);
}

// The selection moves from slot current onto slot as movesel moves it: the list scrolls the
// same way, and an image is shown (in the single view) or decoded for the header (in the grid).
void select(EntryList* list, Grid* grid, int32_t slot, int32_t current) {
    Entry* entry = movemarks(list, (int16_t)(slot - current));
    if (grid) return;
    if (viewableentry(entry))
        showimage(entry, 1);
    else
        drawview(viewclear);
}

// Closes a redraw of redraw or redrawrows: the field over the list, and the side panel
// presented.
void finishredraw(const FindText* field, bool found) {
    if (field) drawfield(*field, found);
    markdirty(framebuffer.xorigin, 0, viewx, framebuffer.screenheight);
    endfullredraw(-1);
}

// The screen after a change, in one batch: the list (or the whole grid) and, while it is
// open, the field over the list's bottom. Only the side panel and what the view marked (a
// picture or the grid's page drawn anew) are presented: a character typed changes nothing
// else.
void redraw(EntryList* list, Grid* grid, const FindText* field, bool found) {
    startfullredraw();
    if (grid)
        showgrid(grid, list);
    else
        drawlist(list, listfull);
    finishredraw(field, found);
}

// The same after the selection moved from slot from to slot to on the page it was on: only
// their rows of the list are drawn again.
void redrawrows(EntryList* list, int32_t from, int32_t to, const FindText* field, bool found) {
    startfullredraw();
    drawlistrows(list, from, to);
    finishredraw(field, found);
}

// Moves the selection (on slot current) to the first match from slot from on; false when there
// is none. *now is the slot selected afterwards.
bool seek(EntryList* list, Grid* grid, const FindText& typed, int32_t from, int32_t current,
          int32_t* now) {
    *now = current;
    if (typed.length == 0) return true;
    const int32_t slot = findslot(list, typed.text, from, 1);
    if (slot == 0) return false;
    if (slot != current) select(list, grid, slot, current);
    *now = slot;
    return true;
}

// The field alone, when the selection stayed: the list and the view under it are as they were.
void redrawfield(const FindText& typed, bool found) {
    startfullredraw();
    drawfield(typed, found);
    markdirty(listx + framebuffer.xorigin, findfieldtop(), listwidth + 1, findfieldheight());
    endfullredraw(-1);
}

bool printable(uint8_t c) {
    return c >= 32 && c != 127;
}

} // namespace

bool namecontains(const char* name, size_t size, const char* needle, size_t n) {
    const size_t length = strnlen(name, size);
    if (n == 0) return true;
    for (size_t at = 0; at + n <= length; ++at) {
        size_t k = 0;
        while (k < n && lowered(name[at + k]) == needle[k])
            ++k;
        if (k == n) return true;
    }
    return false;
}

int32_t findslot(const EntryList* list, const char* text, int32_t from, int32_t direction) {
    char needle[findtextsize + 1];
    size_t n = 0;
    for (; text[n] && n < (size_t)findtextsize; ++n)
        needle[n] = lowered(text[n]);
    needle[n] = 0;
    if (!hasname(list, 1)) return 0;
    // A start past either end is the slot round the corner. The end of the list is looked for
    // only when a search goes round it backwards: a match a few entries on costs a few steps.
    if (from < 1)
        from = lastslot(list);
    else if (!hasname(list, from))
        from = 1;
    // Every slot once: from the start slot to the end in the direction, then round.
    int32_t slot = from;
    for (int32_t k = 0; k < list->capacity; ++k) {
        if (matches(list, slot, needle, n)) return slot;
        slot += direction;
        if (slot < 1)
            slot = lastslot(list);
        else if (!hasname(list, slot))
            slot = 1;
        if (slot == from) break;
    }
    return 0;
}

int16_t findfieldheight() {
    return (int16_t)(charheight + 2);
}

int16_t findfieldtop() {
    return (int16_t)(listy + listheight + 1 - findfieldheight());
}

bool findtype(EntryList* list, Grid* grid, FindField* field, uint8_t ch) {
    FindText& typed = field->typed;
    // The selection is looked up once, from where the field left it: in a long list the walk
    // to it passes thousands of entries.
    const int32_t current = selectedslot(list, field->selected);
    const int32_t first = grid ? 0 : firstshownslot(list, current);
    int32_t now = current;
    if (ch == charbackspace) {
        if (typed.length == 0) return false;
        typed.text[--typed.length] = 0;
        // The shorter text is looked for afresh from where the field was opened.
        field->found = seek(list, grid, typed, field->origin, current, &now);
    } else if (printable(ch) && typed.length < findtextsize) {
        typed.text[typed.length++] = (char)ch;
        typed.text[typed.length] = 0;
        field->found = seek(list, grid, typed, current, current, &now);
    } else {
        return false;
    }
    field->selected = now;
    if (now == current)
        redrawfield(typed, field->found);
    else if (!grid && firstshownslot(list, now) == first)
        redrawrows(list, current, now, &typed, field->found);
    else
        redraw(list, grid, &typed, field->found);
    return true;
}

FindEnd findfield(EntryList* list, Grid* grid, FindText* last) {
    const int32_t origin = selectedslot(list);
    FindField field = {{}, origin, true, origin};
    redraw(list, grid, &field.typed, true);
    for (;;) {
        uint8_t ch = 0;
        int16_t mods = 0;
        const int16_t got = getkey(&ch, &mods);
        if (got == -1 &&
            (input.event == msgnone || input.event == msgpointermove || input.event == msgleftup))
            continue;
        if (got != 0) {
            // Another key or a click closes the field where it is and then acts as usual.
            if (field.typed.length) *last = field.typed;
            redraw(list, grid, nullptr, true);
            return {true, got, ch, mods};
        }
        if (ch == charenter || ch == charesc) {
            const int32_t current = selectedslot(list);
            if (ch == charesc && field.origin != current) select(list, grid, field.origin, current);
            if (ch == charenter && field.typed.length) *last = field.typed;
            redraw(list, grid, nullptr, true);
            return {false, 0, 0, 0};
        }
        findtype(list, grid, &field, ch);
    }
}

void findnext(EntryList* list, Grid* grid, const FindText& last, int32_t direction) {
    if (last.length == 0) return;
    const int32_t from = selectedslot(list);
    const int32_t slot = findslot(list, last.text, from + direction, direction);
    if (slot == 0 || slot == from) return;
    select(list, grid, slot, from);
    redraw(list, grid, nullptr, true);
}
