#include "app/listpanel.h"

#include <cstdio>
#include <cstring>

#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/view.h"
#include "formats/image.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/present.h"
#include "screen/uicolours.h"

namespace {

// Header line 2 shows at most the path's last characters, so that the name stays visible.
constexpr size_t shownpath = 30;

struct Marks {
    int32_t selected;
    int32_t firstshown;
};

// The slots that carry the marks; the last marked slot counts, slot 1 when none is marked.
Marks findmarks(EntryList* list) {
    Marks marks = {1, 1};
    for (int32_t i = 1; i < list->capacity && list->slots[i].name[0]; ++i) {
        if (list->slots[i].selected) marks.selected = i;
        if (list->slots[i].firstshown) marks.firstshown = i;
    }
    return marks;
}

bool hasname(EntryList* list, int32_t i) {
    return i >= 1 && i < list->capacity && list->slots[i].name[0];
}

// Steps from slot i by up to count slots in direction (+1 or -1), never onto an empty slot.
int32_t stepslots(EntryList* list, int32_t i, int32_t count, int32_t direction) {
    for (int32_t k = 0; k < count && hasname(list, i + direction); ++k)
        i += direction;
    return i;
}

struct Panel {
    int32_t before;   // entries before the first shown one
    int32_t drawn;    // rows drawn
    int32_t total;    // entries in the list
    int32_t position; // selected entry, counted from 0; -1 when not drawn
    const char* path; // the selected entry's path
};

// Draws the rows from the first shown entry and counts them for the header. With slots a and
// b above 0 only their rows are drawn, each on its own black background first, as the whole
// list's background would have been.
void drawrows(EntryList* list, int16_t full, Panel* panel, int32_t a = 0, int32_t b = 0) {
    int32_t i = findmarks(list).firstshown;
    for (int32_t k = 1; k < i; ++k)
        ++panel->before;
    int16_t rows = listdrawnrows();
    char text[rowtextsize];
    for (; hasname(list, i) && panel->drawn < rows; ++i) {
        Entry* entry = &list->slots[i];
        int16_t top = listrowtop(panel->drawn);
        const bool drawn = a <= 0 || i == a || i == b;
        if (drawn && a > 0) fillrect(listx, top, (int16_t)(listwidth + 1), charheight, uiblack, -1);
        if (entry->selected) {
            panel->position = panel->before + panel->drawn;
            panel->path = entry->path;
            if (full && drawn) fillrect(listx, top, listwidth, charheight, uiblue, -1);
        }
        if (drawn) {
            formatrow(entry, text, sizeof text);
            drawtext((int16_t)(listx + 2), top, text, uitext);
        }
        ++panel->drawn;
    }
    panel->total = panel->before + panel->drawn;
    for (; hasname(list, i); ++i)
        ++panel->total;
}

void drawheader(const Panel& panel) {
    fillrect((int16_t)(listx + 2), 2, (int16_t)(viewx - listx - 4), (int16_t)(listy - 4), uibrown,
             -1);
    char line[rowtextsize];
    long position = panel.position + 1;
    if (decoded.display)
        snprintf(line, sizeof line, "%ld/%ld/%ld (%ldx%ld %s)", position, (long)panel.drawn,
                 (long)panel.total, (long)decoded.imgwidth, (long)decoded.imgheight,
                 decoded.palettelabel);
    else
        snprintf(line, sizeof line, "%ld/%ld/%ld", position, (long)panel.drawn, (long)panel.total);
    drawtext(headerx(), headerline1y(), line, uitext);
    // The whole path is kept before it is shortened, so its end is the end of the real path.
    char path[sizeof(Entry::path) + 1];
    snprintf(path, sizeof path, "%s", panel.path);
    size_t length = strlen(path);
    drawtext(headerx(), headerline2y(), length > shownpath ? path + length - shownpath : path,
             uitext);
    drawpalline();
}

} // namespace

Entry* listrowentry(EntryList* list, int32_t row) {
    if (row < 0 || row >= listdrawnrows()) return nullptr;
    int32_t i = findmarks(list).firstshown;
    for (int32_t k = 0; k < row && hasname(list, i); ++k)
        ++i;
    return hasname(list, i) ? &list->slots[i] : nullptr;
}

int32_t selectiondistance(EntryList* list, const Entry* entry) {
    return (int32_t)(entry - list->slots) - findmarks(list).selected;
}

int16_t listdrawnrows() {
    return charheight > 0 ? (int16_t)(listheight / charheight) : 0;
}
int16_t listrowtop(int32_t n) {
    return (int16_t)(listy + n * charheight);
}
int16_t headerx() {
    return (int16_t)(listx + 8);
}
int16_t headerline1y() {
    return (int16_t)(listy - 3 * charheight - charheight / 2);
}
int16_t headerline2y() {
    return (int16_t)(listy - 2 * charheight - charheight / 2);
}
int16_t headerline3y() {
    return (int16_t)(listy - charheight - charheight / 2);
}

bool viewableentry(const Entry* entry) {
    return entry->kind != 0 || entry->wholefile;
}

namespace {

// Sizes of nine digits or more would widen the row past the list's 30 characters; they are
// shown in binary megabytes or gigabytes with one decimal, still in 8 columns.
constexpr int32_t firstunitsize = 100000000;

void formatsize(int32_t size, char* out, size_t outsize) {
    if (size < firstunitsize)
        snprintf(out, outsize, "%8ld", (long)size);
    else if (size < (1 << 30))
        snprintf(out, outsize, "%7.1fM", size / 1048576.0);
    else
        snprintf(out, outsize, "%7.1fG", size / 1073741824.0);
}

} // namespace

void formatrow(const Entry* entry, char* out, size_t outsize) {
    char marker = entry->openable ? '*' : ' ';
    if (entry->size < 0) {
        snprintf(out, outsize, "%c %-12.12s           (DIR)", marker, entry->name);
        return;
    }
    char size[16];
    formatsize(entry->size, size, sizeof size);
    snprintf(out, outsize, "%c %-12.12s (%4.4s) %s", marker, entry->name, entry->typetag, size);
}

void drawlist(EntryList* list, int16_t full) {
    if (full) startfullredraw();
    if (full)
        fillrect(listx, listy, (int16_t)(listwidth + 1), (int16_t)(listheight + 1), uiblack, -1);
    Panel panel = {0, 0, 0, -1, ""};
    drawrows(list, full, &panel);
    drawheader(panel);
    if (full) endfullredraw(1);
}

void drawlistrows(EntryList* list, int32_t a, int32_t b) {
    startfullredraw();
    Panel panel = {0, 0, 0, -1, ""};
    drawrows(list, 1, &panel, a > 0 ? a : b, b);
    drawheader(panel);
    endfullredraw(1);
}

int32_t firstshownslot(EntryList* list, int32_t selected) {
    // movemarks keeps the first shown entry less than a page above the selected one.
    for (int32_t i = selected, k = 0; k <= listrows && hasname(list, i); --i, ++k)
        if (list->slots[i].firstshown) return i;
    return findmarks(list).firstshown;
}

Entry* movemarks(EntryList* list, int16_t count) {
    Marks marks = findmarks(list);
    list->slots[marks.selected].selected = 0;
    int32_t selected =
        stepslots(list, marks.selected, count < 0 ? -(int32_t)count : count, count < 0 ? -1 : 1);
    Entry* entry = &list->slots[selected];
    entry->selected = 1;
    // Recentre when the selection left the rows that paging counts with.
    if (marks.firstshown >= selected || selected - marks.firstshown >= listrows) {
        list->slots[marks.firstshown].firstshown = 0;
        list->slots[stepslots(list, selected, listrows / 2, -1)].firstshown = 1;
    }
    return entry;
}

void movesel(EntryList* list, int16_t count) {
    Entry* entry = movemarks(list, count);
    if (viewableentry(entry)) {
        showimage(entry, 1);
        drawlist(list, listtexts);
    } else {
        drawview(viewclear);
    }
}

Entry* findsel(EntryList* list) {
    for (int32_t i = 1; i < list->capacity && list->slots[i].name[0]; ++i)
        if (list->slots[i].selected) return &list->slots[i];
    return &list->slots[1];
}
