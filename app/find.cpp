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

// The selection moves onto slot as movesel moves it: the list scrolls the same way, and an
// image is shown (in the single view) or decoded for the header (in the grid).
void select(EntryList* list, Grid* grid, int32_t slot) {
    const int32_t distance = slot - selectedslot(list);
    Entry* entry = movemarks(list, (int16_t)distance);
    if (grid) return;
    if (viewableentry(entry))
        showimage(entry, 1);
    else
        drawview(viewclear);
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
    if (field) drawfield(*field, found);
    markdirty(framebuffer.xorigin, 0, viewx, framebuffer.screenheight);
    endfullredraw(-1);
}

// Moves the selection to the first match from slot from on; false when there is none.
bool seek(EntryList* list, Grid* grid, const FindText& typed, int32_t from) {
    if (typed.length == 0) return true;
    const int32_t slot = findslot(list, typed.text, from, 1);
    if (slot == 0) return false;
    if (slot != selectedslot(list)) select(list, grid, slot);
    return true;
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
    const int32_t last = lastslot(list);
    if (last == 0) return 0;
    // A start past either end is the slot round the corner.
    if (from > last) from = 1;
    if (from < 1) from = last;
    // Every slot once: from the start slot to the end in the direction, then round.
    for (int32_t k = 0, slot = from; k < last; ++k) {
        if (matches(list, slot, needle, n)) return slot;
        slot += direction;
        if (slot > last) slot = 1;
        if (slot < 1) slot = last;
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
    if (ch == charbackspace) {
        if (typed.length == 0) return false;
        typed.text[--typed.length] = 0;
        // The shorter text is looked for afresh from where the field was opened.
        field->found = seek(list, grid, typed, field->origin);
    } else if (printable(ch) && typed.length < findtextsize) {
        typed.text[typed.length++] = (char)ch;
        typed.text[typed.length] = 0;
        field->found = seek(list, grid, typed, selectedslot(list));
    } else {
        return false;
    }
    redraw(list, grid, &typed, field->found);
    return true;
}

FindEnd findfield(EntryList* list, Grid* grid, FindText* last) {
    FindField field = {{}, selectedslot(list), true};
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
            if (ch == charesc && field.origin != selectedslot(list))
                select(list, grid, field.origin);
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
    select(list, grid, slot);
    redraw(list, grid, nullptr, true);
}
