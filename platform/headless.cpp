/*
 * Plays the part of a real display for the window layer: the back-end functions record what they
 * are told in one shared state object, and the headless functions let a test or script drive and
 * inspect it. The picture itself is not kept here; it is read from the presenter's words when
 * someone asks for a pixel. Input goes through the common queue, either posted directly or by the
 * feeds that pump calls. State carries over between uses until headlessreset, which also ends the
 * life of the picture buffer handed out earlier.
 */
#include "platform/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backendops.h"
#include "platform/presenter.h"

namespace {

// Bytes added to every surface row of the simulated full screen.
constexpr int32_t surfacerowpadding = 32;

const HeadlessSetup defaultsetup = {1024, 768, 0, 1, {0xFF0000, 0xFF00, 0xFF}};

// The display the setup describes, with nothing failing yet.
DisplaySimulation simulationof(const HeadlessSetup& setup) {
    DisplaySimulation simulation = {};
    simulation.offer24 = setup.offer24;
    simulation.offer32 = setup.offer32;
    for (int32_t i = 0; i < 3; i++)
        simulation.masks[i] = setup.masks[i];
    // Makes a surface row longer than its pixels, so code that steps by width instead of pitch
    // lands in the wrong place.
    simulation.rowpadding = surfacerowpadding;
    return simulation;
}

struct HeadlessState {
    HeadlessSetup setup = defaultsetup;
    // Built from the default setup, not from the member above, so whoever replaces setup must
    // rebuild this too, as headlessreset does.
    DisplaySimulation simulation = simulationof(defaultsetup);
    HeadlessFeed feed;
    void* feedcontext;
    HeadlessFeed busyfeed;
    void* busycontext;
    // the window; its client area's picture is the presenter's
    PlatformWindow* window;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t maxwidth;
    int32_t maxheight;
    int16_t bordered;
    char title[1024];
    int16_t shown;
    // Set once pump has queued the destroy message, so the next fruitless wait quits instead; a
    // new window clears it.
    int16_t destroysent;
    int16_t systempointer = 1;
    // what headlessshown hands out
    uint8_t* shownrgb;
    // Capacity of shownrgb in bytes, which may exceed what the current picture needs.
    size_t shownsize;
};

HeadlessState state;

void desktopsize(int32_t* width, int32_t* height) {
    *width = state.setup.desktopwidth;
    *height = state.setup.desktopheight;
}

int32_t createwindow(PlatformWindow* window, const char* title) {
    // Borrowed, not owned: destroywindow just drops the pointer.
    state.window = window;
    state.bordered = 1;
    state.width = window->width;
    state.height = window->height;
    state.destroysent = 0;
    strncpy(state.title, title ? title : "", sizeof state.title - 1);
    // strncpy writes no terminator when the title fills the space, so a long title is cut to 1023
    // characters here.
    state.title[sizeof state.title - 1] = 0;
    return 0;
}

void setmaxsize(PlatformWindow*, int32_t width, int32_t height) {
    state.maxwidth = width;
    state.maxheight = height;
}

// A window that is shown becomes the active one at once, as on a desktop.
void showwindow(PlatformWindow* window, int16_t show) {
    if (show && !state.shown) {
        // Set before the messages go out, so a handler that shows the window again does not
        // activate it twice.
        state.shown = 1;
        platformsendmessage(window, msgactivateapp, 1, 0);
        platformsendmessage(window, msgactivate, 1, 0);
    } else if (!show) {
        state.shown = 0;
    }
}

void setpopup(PlatformWindow*) {
    state.bordered = 0;
}

// Records the rectangle without telling the presenter; placewindow does that itself after calling
// this.
void movewindow(PlatformWindow*, int32_t x, int32_t y, int32_t width, int32_t height) {
    state.x = x;
    state.y = y;
    state.width = width;
    state.height = height;
}

void destroywindow(PlatformWindow*) {
    state.window = nullptr;
    state.width = state.height = 0;
    state.shown = 0;
}

void systempointer(int16_t visible) {
    state.systempointer = visible;
}

// Input arrives only for a program that waits; when the feed has nothing more the window is
// closed, and a program that still waits after that is told to quit, so nothing hangs.
void pump(int16_t wait) {
    if (!wait) {
        if (state.busyfeed) state.busyfeed(state.busycontext);
        return;
    }
    int32_t before = queuelength();
    if (state.feed) state.feed(state.feedcontext);
    if (queuelength() > before) return;
    // Without a window this step is skipped and the first fruitless wait quits at once.
    if (state.window && !state.destroysent) {
        state.destroysent = 1;
        queuepost({state.window, msgdestroy, 0, 0});
        return;
    }
    platformpostquit(0);
}

void sleepfor(int32_t) {
    // No time passes; the call is just counted, so scripted sessions do not slow down.
    state.simulation.counts.sleeps++;
}

// The box has no screen to appear on; its text goes where a person running a session sees
// diagnostics.
void messagebox(PlatformWindow* owner, const char* text) {
    fprintf(stderr, "message box%s: %s\n", owner ? "" : " (no owner)", text ? text : "");
}

// Has no range check: callers first need shownsize to succeed and the position to lie inside. The
// mask drops the top byte, so a pixel can never be mistaken for the -1 that means "outside".
uint32_t shownat(int32_t x, int32_t y) {
    int32_t width, height;
    const uint32_t* words = presenterwords(&width, &height);
    return words[(size_t)y * (size_t)width + (size_t)x] & 0xFFFFFF;
}

// A window that exists but is hidden still counts, since state.shown is not consulted.
bool shownsize(int32_t* width, int32_t* height) {
    const uint32_t* words = presenterwords(width, height);
    return state.window && words;
}

void usablearea(int32_t* width, int32_t* height) {
    *width = state.setup.desktopwidth;
    *height = state.setup.desktopheight - desktopreserve;
}

void windowrect(PlatformWindow*, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    *x = state.x;
    *y = state.y;
    *width = state.width;
    *height = state.height;
}

void placewindow(PlatformWindow*, int16_t bordered, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    state.bordered = bordered;
    movewindow(nullptr, x, y, width, height);
    presenterresize(width, height);
}

void upload(PlatformWindow*, const uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {
    // The words need no copy, because shownat reads them from the presenter.
    state.simulation.counts.uploads++;
}

void settitle(PlatformWindow*, const char* title) {
    snprintf(state.title, sizeof state.title, "%s", title);
}

bool reserveshown(int32_t width, int32_t height) {
    size_t size = (size_t)width * (size_t)height * 3;
    if (size <= state.shownsize) return true;
    // Held in a separate pointer, so a failed realloc leaves the old buffer and its size valid.
    auto* grown = (uint8_t*)realloc(state.shownrgb, size);
    if (!grown) return false;
    state.shownrgb = grown;
    state.shownsize = size;
    return true;
}

} // namespace

// The extern declaration in backendops.h gives this table external linkage; constexpr alone would
// keep it private to this file.
constexpr PlatformBackend headlessbackend = {
    .desktopsize = desktopsize,
    .usablearea = usablearea,
    .createwindow = createwindow,
    .setmaxsize = setmaxsize,
    .showwindow = showwindow,
    .setpopup = setpopup,
    .movewindow = movewindow,
    .placewindow = placewindow,
    .windowrect = windowrect,
    .destroywindow = destroywindow,
    .settitle = settitle,
    .systempointer = systempointer,
    .upload = upload,
    .pump = pump,
    .sleep = sleepfor,
    .messagebox = messagebox,
};
static_assert(complete(headlessbackend));

DisplaySimulation* headlesssimulation() {
    return &state.simulation;
}

void headlessreset(const HeadlessSetup* setup) {
    // Must come before the state is overwritten, or the only pointer to the buffer is lost.
    free(state.shownrgb);
    presenterreset();
    state = HeadlessState{};
    if (setup) state.setup = *setup;
    state.simulation = simulationof(state.setup);
}

void headlessfail(HeadlessFailure op, int32_t code) {
    if (op >= 0 && op < failurecount) state.simulation.failures[op] = code;
}

void headlesslockanswers(int32_t busy, int32_t lost) {
    state.simulation.busyanswers = busy;
    state.simulation.lostanswers = lost;
}

// Points at the live counts, not a snapshot: they go on changing as the program runs.
const HeadlessCounts* headlesscounts() {
    return &state.simulation.counts;
}

void headlesspost(uint16_t kind, MessageParam wparam, MessageParam lparam) {
    queuepost({state.window, kind, wparam, lparam});
}

void headlessbusyfeed(HeadlessFeed feed, void* context) {
    state.busyfeed = feed;
    state.busycontext = context;
}

// The context is kept as a bare pointer, so it must stay valid while the feed is set.
void headlessfeed(HeadlessFeed feed, void* context) {
    state.feed = feed;
    state.feedcontext = context;
}

const uint8_t* headlessshown(int32_t* width, int32_t* height) {
    int32_t w, h;
    *width = *height = 0;
    if (!shownsize(&w, &h) || !reserveshown(w, h)) return nullptr;
    uint8_t* out = state.shownrgb;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++, out += 3) {
            uint32_t v = shownat(x, y);
            out[0] = (uint8_t)(v >> 16);
            out[1] = (uint8_t)(v >> 8);
            out[2] = (uint8_t)v;
        }
    *width = w;
    *height = h;
    // The buffer is reused: the next call may overwrite or move it, so copy the rows to keep them.
    return state.shownrgb;
}

int32_t headlesspixel(int32_t x, int32_t y) {
    int32_t width, height;
    if (!shownsize(&width, &height) || x < 0 || y < 0 || x >= width || y >= height) return -1;
    return (int32_t)shownat(x, y);
}

int32_t headlesspicturepixel(int32_t x, int32_t y) {
    int32_t ox, oy, n = presenterscale();
    presenteroffset(&ox, &oy);
    // Gives the top left pixel of the scaled block: with scale 2 and offset (10, 20), picture
    // pixel (3, 4) is read at (16, 28).
    return headlesspixel(ox + x * n, oy + y * n);
}

void headlesswindowsize(int32_t* width, int32_t* height) {
    *width = state.width;
    *height = state.height;
}

void headlessmaxsize(int32_t* width, int32_t* height) {
    *width = state.maxwidth;
    *height = state.maxheight;
}

void headlessresize(int32_t width, int32_t height) {
    if (!state.window) return;
    width = width < 1 ? 1 : width > largestclient ? largestclient : width;
    height = height < 1 ? 1 : height > largestclient ? largestclient : height;
    state.width = width;
    state.height = height;
    // Resized before the messages are queued, so their handlers already find the new client size.
    presenterresize(width, height);
    queuepost({state.window, msgsize, sizerestored,
               pointparam((int16_t)(width > 32767 ? 32767 : width), (int16_t)height)});
    queuepost({state.window, msgpaint, 0, 0});
}

void headlessclient(uint16_t kind, MessageParam wparam, int32_t x, int32_t y) {
    int16_t px, py;
    // Mapped when posted, so a scale change before the message is read does not alter its
    // position.
    presentermap(x, y, &px, &py);
    queuepost({state.window, kind, wparam, pointparam(px, py)});
}

void headlessdrop(const char* path) {
    queuedrop(path);
}

int16_t headlessbordered() {
    return state.bordered;
}

const char* headlesswindowtitle() {
    return state.title;
}

int16_t headlesssystempointer() {
    return state.systempointer;
}
