#include "app/browse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "app/export.h"
#include "app/find.h"
#include "app/grid.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/listpanel.h"
#include "app/mouse.h"
#include "app/palettefiles.h"
#include "app/scan.h"
#include "app/startplace.h"
#include "app/startup.h"
#include "app/title.h"
#include "app/view.h"
#include "app/zoom.h"
#include "formats/entry.h"
#include "formats/image.h"
#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "widgets/messagebox.h"

int16_t nesting = 0;

namespace {

// Entering directories through links could otherwise nest without end; containers are bounded
// by the data source's chain limit already.
constexpr int16_t maxnesting = 200;

// One browse level: the list it shows and where that list comes from.
struct Level {
    char path[curpathsize];
    const Level* outer; // the level this one was entered from; null at the top
    Entry* container;
    EntryList* list;
    std::string name; // what the window title calls the level
    Grid* grid;       // made when the level first shows the grid
    // the mouse
    Entry* clicked;   // the entry the last click on a row selected, for a double click
    int16_t dragging; // the left button went down in the view and is held
    int16_t dragx;    // where the drag was last seen, UI coordinates
    int16_t dragy;
};

// What the loop does after an action.
enum Outcome : int16_t { keepgoing, leave, restart };

typedef Outcome (*Action)(Level& level, int32_t argument, int16_t step);

constexpr int32_t panstep = 64;

// Presents the view area again: a redraw in a batch presents only the copied rows.
void presentview() {
    markdirty(viewx + framebuffer.xorigin, 0, viewwidth(), framebuffer.screenheight);
    updatescreen();
}

Outcome move(Level& level, int32_t count) {
    movesel(level.list, (int16_t)std::clamp<int32_t>(count, -9999, 9999));
    drawlist(level.list, listfull);
    return keepgoing;
}

Outcome jump(Level& level, int32_t count, int16_t) {
    return move(level, count);
}
Outcome stepby(Level& level, int32_t direction, int16_t step) {
    return move(level, direction * step);
}
Outcome pageup(Level& level, int32_t, int16_t) {
    return move(level, -(listrows - 1));
}
// One more entry than the page: the selection lands on the row after the page it leaves.
Outcome pagedown(Level& level, int32_t, int16_t) {
    return move(level, listrows + 1);
}

// Pans keep to the 16-bit range instead of wrapping round to the other side.
void panby(int16_t* pan, int32_t delta) {
    *pan = (int16_t)std::clamp<int32_t>(*pan + delta, INT16_MIN, INT16_MAX);
    drawview(viewkeep);
}
Outcome panhorizontal(Level&, int32_t direction, int16_t step) {
    panby(&panx, direction * panstep * step);
    return keepgoing;
}
Outcome panvertical(Level&, int32_t direction, int16_t step) {
    panby(&pany, direction * panstep * step);
    return keepgoing;
}

Outcome character(Level& level, int32_t code, int16_t step);
Outcome resized(Level& level, int32_t, int16_t);
Outcome ascharacter(Level& level, int32_t code, int16_t step) {
    return character(level, code, step);
}

// Set while a level entered from the grid starts, so that it opens in the grid too.
bool openingrid = false;
// The level that runs; a level entered from it links back to it for the window title.
const Level* running = nullptr;
// A dropped place waiting for every level to end, so that browsing starts again there.
StartPlace dropped;
bool droppending = false;
// The text last looked for, for "n" and "N" in every level.
FindText lastfind;
// An event that closed the find field, acted on as if it came next.
FindEnd replay;

// A folder level's name in the title: the last part of its absolute path, so that "." and ".."
// name the folder they stand for.
std::string levelfolder(const Level& level) {
    char absolute[4096];
    return foldername(absolutepath(level.path, absolute, sizeof absolute) ? absolute : level.path);
}

bool ingrid(const Level& level) {
    return level.grid && level.grid->active;
}

// The title names the top level's folder, then each entered folder or container, and the zoom
// of the single view; the grid shows its pictures at no zoom.
void showtitle(const Level& level) {
    constexpr int32_t mostnames = 256;
    const char* names[mostnames];
    int32_t count = 0;
    for (const Level* l = &level; l && count < mostnames; l = l->outer)
        names[count++] = l->name.c_str();
    for (int32_t i = 0; i < count / 2; i++) {
        const char* t = names[i];
        names[i] = names[count - 1 - i];
        names[count - 1 - i] = t;
    }
    showplace(names, count, !ingrid(level));
}

Outcome enter(Level& level, int32_t, int16_t) {
    Entry* entry = findsel(level.list);
    if (nesting < maxnesting && (entry->size < 0 || entry->openable)) {
        ++nesting;
        openingrid = ingrid(level);
        browse(entry->path, entry->size < 0 ? nullptr : entry);
        openingrid = false;
        --nesting;
    }
    if (droppending) return leave;
    if (ingrid(level))
        showgrid(level.grid, level.list);
    else
        drawlist(level.list, listfull);
    return keepgoing;
}

Outcome showgridnow(Level& level) {
    if (!level.grid) level.grid = newgrid();
    level.grid->active = 1;
    showgrid(level.grid, level.list);
    return keepgoing;
}

// The single view comes back with the entry the grid selected, at the view's zoom and pan.
Outcome leavegrid(Level& level) {
    level.grid->active = 0;
    // An entry without a picture leaves the view as it is, so the cells go first.
    hidegrid();
    movesel(level.list, 0);
    drawlist(level.list, listfull);
    return keepgoing;
}

Outcome togglegrid(Level& level, int32_t, int16_t) {
    return ingrid(level) ? leavegrid(level) : showgridnow(level);
}

// Going up at the top level always shows the parent folder, with the first entry selected. It
// starts from the folded absolute form of the folder shown (start-up keeps the start folder's),
// so a relative start path such as "streams", or none, goes up like any other, and so does one
// with ".." in it ("up/bb/../aa" goes to "up", then above it, never back into "bb"); from
// there on the paths are absolute and folded.
Outcome back(Level& level, int32_t, int16_t) {
    if (nesting > 0) return leave;
    char from[curpathsize], up[curpathsize];
    if (!absolutepath(curabsolute[0] ? curabsolute : curpath, from, sizeof from))
        snprintf(from, sizeof from, "%s", curpath);
    parentfolder(from, up, sizeof up);
    snprintf(curpath, curpathsize, "%s", up);
    snprintf(curabsolute, curpathsize, "%s", up);
    snprintf(level.path, sizeof level.path, "%s", curpath);
    return restart;
}

Outcome quit(Level&, int32_t, int16_t) {
    return leave;
}

Outcome help(Level&, int32_t, int16_t) {
    showhelp();
    return keepgoing;
}

// The keys zoom about the view's centre, and leave fit mode from the zoom it showed.
Outcome zoomby(Level&, int32_t direction, int16_t) {
    fitmode = 0;
    zoom = zoomstep(zoom, direction);
    drawview(viewkeep);
    presentview();
    return keepgoing;
}

// Fit mode on shows the image fitted at once; off keeps the zoom it showed.
Outcome togglefit(Level&, int32_t, int16_t) {
    fitmode = !fitmode;
    if (fitmode) {
        drawview(viewkeep);
        presentview();
    }
    return keepgoing;
}

// The header shows the palette's label, so it is drawn again with the new choice.
Outcome palette(Level& level, int32_t, int16_t) {
    choosepalette(1);
    composeview(1);
    if (!ingrid(level)) drawlist(level.list, listtexts);
    return keepgoing;
}

Outcome background(Level&, int32_t, int16_t) {
    stepbackground();
    composeview(1);
    presentview();
    return keepgoing;
}

Outcome findtyped(Level& level, int32_t, int16_t) {
    replay = findfield(level.list, ingrid(level) ? level.grid : nullptr, &lastfind);
    return keepgoing;
}

Outcome findagain(Level& level, int32_t direction, int16_t) {
    findnext(level.list, ingrid(level) ? level.grid : nullptr, lastfind, direction);
    return keepgoing;
}

// argument: bit 0 raw bytes, bit 1 the whole container.
constexpr int32_t exportraw = 1;
constexpr int32_t exportwhole = 2;
Outcome exportkey(Level& level, int32_t how, int16_t) {
    exportentry(findsel(level.list), (int16_t)(how & exportraw ? 1 : 0),
                (int16_t)(how & exportwhole ? 1 : 0));
    return keepgoing;
}

// Scan codes of the PC keyboard; the keypad's cursor keys give the same codes.
struct KeyBinding {
    uint8_t scancode;
    Action plain;
    int32_t plainargument;
    Action withctrl;
    int32_t ctrlargument;
};

const KeyBinding keys[] = {
    {scanhome, jump, -9999, jump, -9999},
    {scanend, jump, 9999, jump, 9999},
    {scanup, stepby, -1, panvertical, -1},
    {scandown, stepby, 1, panvertical, 1},
    {scanpageup, pageup, 0, pageup, 0},
    {scanpagedown, pagedown, 0, pagedown, 0},
    // Left is Backspace and Right is Enter; with Ctrl they move the image right and left.
    {scanleft, ascharacter, charbackspace, panhorizontal, 1},
    {scanright, ascharacter, charenter, panhorizontal, -1},
    {scanf1, help, 0, help, 0},
};

struct CharBinding {
    uint8_t code;
    Action action;
    int32_t argument;
};

const CharBinding characters[] = {
    {charenter, enter, 0},       {charbackspace, back, 0},
    {charesc, quit, 0},          {'+', zoomby, 1},
    {'-', zoomby, -1},           {'z', togglefit, 0},
    {'p', palette, 0},           {'P', palette, 0},
    {'t', background, 0},        {'T', background, 0},
    {'s', exportkey, 0},         {'S', exportkey, exportwhole},
    {'f', exportkey, exportraw}, {'F', exportkey, exportraw | exportwhole},
    {'g', togglegrid, 0},        {'?', help, 0},
    {'/', findtyped, 0},         {'n', findagain, 1},
    {'N', findagain, -1},
};

Outcome character(Level& level, int32_t code, int16_t step) {
    for (const CharBinding& c : characters)
        if (c.code == code) return c.action(level, c.argument, step);
    return keepgoing;
}

Outcome key(Level& level, int32_t code, int16_t step, bool ctrl) {
    for (const KeyBinding& k : keys)
        if (k.scancode == code)
            return ctrl ? k.withctrl(level, k.ctrlargument, step)
                        : k.plain(level, k.plainargument, step);
    return keepgoing;
}

Outcome rightclick(Level&, int32_t, int16_t);

Outcome gridkey(Level& level, int16_t got, uint8_t ch, int16_t mods, int16_t step) {
    switch (gridinput(level.grid, level.list, got, ch, mods)) {
    case gridenter:
        return enter(level, 0, step);
    case gridsingle:
        return leavegrid(level);
    case gridback:
        return back(level, 0, step);
    case gridescape:
        return nesting > 0 ? leave : leavegrid(level);
    case gridlistkey:
        character(level, ch, step);
        showgrid(level.grid, level.list);
        return keepgoing;
    case gridrightbutton:
        return rightclick(level, 0, step);
    case gridfind:
        return findtyped(level, 0, step);
    case gridfindnext:
        return findagain(level, 1, step);
    case gridfindprevious:
        return findagain(level, -1, step);
    case gridhandled:
        break;
    }
    return keepgoing;
}

// The mouse. Each action gets the pointer event; the table says which event over which part
// of the screen calls it.
Outcome clickrow(Level& level, int32_t, int16_t) {
    Entry* entry = listrowentry(level.list, listrowat(input.pointery));
    level.clicked = entry;
    if (!entry) return keepgoing;
    return move(level, selectiondistance(level.list, entry));
}

// The second click of a double click enters what the first one selected, wherever the list
// has scrolled to since.
Outcome doubleclick(Level& level, int32_t, int16_t step) {
    Entry* entry = level.clicked;
    level.clicked = nullptr;
    if (entry && entry == findsel(level.list)) return enter(level, 0, step);
    return keepgoing;
}

Outcome wheellist(Level& level, int32_t, int16_t) {
    return move(level, -(int32_t)input.wheel);
}

// A notch zooms about the pointer: the image pixel under it stays there, as far as the pan
// rules let it (a picture that fits stays centred).
Outcome wheelzoom(Level&, int32_t, int16_t) {
    fitmode = 0;
    const int16_t before = zoom;
    zoom = zoomafter(zoom, input.wheel);
    if (decoded.display) {
        panx = panatpointer(before, zoom, decoded.imgwidth, framebuffer.screenwidth - viewx, panx,
                            input.pointerx - viewx);
        pany = panatpointer(before, zoom, decoded.imgheight, framebuffer.screenheight, pany,
                            input.pointery);
    }
    drawview(viewkeep);
    presentview();
    return keepgoing;
}

Outcome startdrag(Level& level, int32_t, int16_t) {
    level.clicked = nullptr;
    level.dragging = 1;
    level.dragx = input.pointerx;
    level.dragy = input.pointery;
    return keepgoing;
}

// The picture follows the pointer pixel for pixel while the left button is held.
Outcome drag(Level& level, int32_t, int16_t) {
    if (!level.dragging) return keepgoing;
    if (input.leftbutton <= 0) {
        level.dragging = 0;
        return keepgoing;
    }
    const int32_t dx = input.pointerx - level.dragx, dy = input.pointery - level.dragy;
    level.dragx = input.pointerx;
    level.dragy = input.pointery;
    if (dx == 0 && dy == 0) return keepgoing;
    panx = (int16_t)std::clamp<int32_t>(panx + dx, INT16_MIN, INT16_MAX);
    panby(&pany, dy);
    return keepgoing;
}

Outcome enddrag(Level& level, int32_t, int16_t) {
    level.dragging = 0;
    return keepgoing;
}

// A dropped folder or data file is browsed as if the program had started there: every level
// ends and the top level starts again on it. What cannot be browsed leaves everything as it is.
Outcome drop(Level&, int32_t, int16_t) {
    const char* why = nullptr;
    StartPlace place;
    if (!input.droppath || !input.droppath[0] || !findstartplace(input.droppath, &place, &why)) {
        messagebox("Couldn't open file", okbutton);
        return keepgoing;
    }
    dropped = place;
    droppending = true;
    return leave;
}

// The window changed size: the screen takes the new size, the layout follows it (more rows in
// the list, a wider and higher view) and everything is drawn again, in one batch.
Outcome resized(Level& level, int32_t, int16_t) {
    if (!followwindow()) return keepgoing;
    setlayout();
    drawscreen(level.list, level.grid);
    return keepgoing;
}

// The right button backs out of an entered level; at the top level it does nothing.
Outcome rightclick(Level&, int32_t, int16_t) {
    return nesting > 0 ? leave : keepgoing;
}

constexpr int16_t areaany = -1;

struct PointerBinding {
    uint16_t event;
    int16_t area; // a PointerArea, or areaany
    Action action;
};

const PointerBinding pointers[] = {
    {msgleftdown, arealist, clickrow},   {msgleftdouble, arealist, doubleclick},
    {msgleftdown, areaview, startdrag},  {msgleftdouble, areaview, startdrag},
    {msgpointermove, areaany, drag},     {msgleftup, areaany, enddrag},
    {msgwheel, arealist, wheellist},     {msgwheel, areaview, wheelzoom},
    {msgrightdown, areaany, rightclick}, {msgdrop, areaany, drop},
};

Outcome pointer(Level& level, int16_t step) {
    const PointerArea area = pointerarea(input.pointerx, input.pointery);
    for (const PointerBinding& p : pointers)
        if (p.event == input.event && (p.area == areaany || p.area == area))
            return p.action(level, 0, step);
    return keepgoing;
}

// Waits for keys and acts on them until the level ends or restarts.
Outcome run(Level& level) {
    for (;;) {
        // A size or scale change that a dialog or the help card saw while it ran is caught up
        // here.
        resized(level, 0, 1);
        showtitle(level);
        uint8_t ch = 0;
        int16_t mods = 0;
        int16_t got;
        if (replay.replay) {
            got = replay.got, ch = replay.ch, mods = replay.mods;
            replay = {};
        } else {
            got = getkey(&ch, &mods);
        }
        int16_t step = (mods & modshift) ? 4 : 1;
        Outcome outcome = keepgoing;
        // A drop is the same in the grid and in the single view.
        if (got == -1 && input.event == msgdrop)
            outcome = drop(level, 0, step);
        else if (got == -1 && input.event == msgsize)
            outcome = resized(level, 0, step);
        else if (ingrid(level))
            outcome = gridkey(level, got, ch, mods, step);
        else if (got == 0)
            outcome = character(level, ch, step);
        else if (got == 1)
            outcome = key(level, ch, step, (mods & modctrl) != 0);
        else
            outcome = pointer(level, step);
        if (outcome != keepgoing) return outcome;
        showtitle(level);
    }
}

// Selects the entry named select and enters it at once, as a level of its own.
void enterbyname(Level& level, const char* select) {
    for (int32_t i = 1; level.list->slots[i].name[0]; ++i)
        if (strcmp(level.list->slots[i].name, select) == 0) {
            move(level, i - 1);
            enter(level, 0, 1);
            return;
        }
}

int16_t browselevel(const char* path, Entry* container, const char* select,
                    EntryList* scanned = nullptr) {
    Level level = {};
    snprintf(level.path, sizeof level.path, "%s", path ? path : "");
    level.container = container;
    level.outer = running;
    const Level* outer = running;
    running = &level;
    if (openingrid) {
        level.grid = newgrid();
        level.grid->active = 1;
        openingrid = false;
    }
    int16_t shown = 0;
    for (;;) {
        freelist(level.list);
        level.list = scanned ? scanned : makelist(level.path, level.container);
        scanned = nullptr;
        if (!level.list) break;
        keepviewerpart(level.list, level.container ? level.container->name : level.path);
        shown = 1;
        level.name = level.container ? std::string(level.container->name) : levelfolder(level);
        level.clicked = nullptr;
        level.dragging = 0;
        Entry* first = listentry(level.list, 1);
        first->selected = 1;
        first->firstshown = 1;
        if (ingrid(level)) {
            dropthumbnails(level.grid);
            showgrid(level.grid, level.list);
        } else {
            drawlist(level.list, listfull);
            movesel(level.list, 0);
        }
        showtitle(level);
        // Only the first list of the level enters the start file; going up lists afresh.
        if (select && select[0]) enterbyname(level, select);
        select = nullptr;
        if (droppending || run(level) == leave) break;
    }
    // The grid's pictures belong to the level and go with it.
    freegrid(level.grid);
    running = outer;
    if (!level.list) return shown;
    freelist(level.list);
    drawview(viewclear);
    return 1;
}

} // namespace

int16_t browse(const char* path, Entry* container) {
    return browselevel(path, container, nullptr);
}

int16_t browsescanned(const char* path, EntryList* scanned) {
    return browselevel(path, nullptr, nullptr, scanned);
}

int16_t browseselecting(const char* path, const char* select) {
    return browselevel(path, nullptr, select);
}

int16_t takedroppedplace(StartPlace* place) {
    if (!droppending) return 0;
    // The place's list goes with it: the caller's now.
    *place = std::move(dropped);
    dropped.list = nullptr;
    droppending = false;
    return 1;
}

void parentfolder(const char* folder, char* out, size_t outsize) {
    std::string up = folder;
    while (up.size() > 1 && up.back() == '/')
        up.pop_back();
    const size_t slash = up.rfind('/');
    if (slash == std::string::npos)
        up = ".";
    else
        up.resize(slash == 0 ? 1 : slash);
    snprintf(out, outsize, "%s", up.c_str());
}

void drawscreen(EntryList* list, Grid* grid) {
    startfullredraw();
    drawlayout();
    movemarks(list, 0);
    if (grid && grid->active) {
        showgrid(grid, list);
    } else {
        drawlist(list, listfull);
        drawview(viewkeep);
    }
    endfullredraw(1);
}
