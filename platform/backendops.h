// What a back-end provides to the common window layer (platform/window.cpp), and the handle
// records the common layer keeps. Only the files of this folder include it.
#pragma once
#include <cstdint>

#include "platform/picture.h"
#include "platform/window.h"

struct PlatformWindow {
    WindowProc proc;
    int32_t width; // client size as created
    int32_t height;
    int16_t paintpending;
    void* native;
};

struct PlatformCanvas {
    PlatformWindow* window;
};

struct PlatformMemory {
    PlatformBitmap* selected;
};

// What both back-ends really do: the desktop, the one window, the upload of the client area,
// the native event queue, the sleep and the message box. The window layer does the rest
// itself: the off-screen bitmap and the full-screen surface are pictures in memory that the
// presenter composes, and the steps of the exclusive full-screen start are its own
// (simulated on the headless back-end, platform/simulation.h). Written with designated
// initialisers, so that an entry out of order does not compile.
struct PlatformBackend {
    void (*desktopsize)(int32_t* width, int32_t* height);
    // The part of the desktop a window may take (without the desktop's own bars).
    void (*usablearea)(int32_t* width, int32_t* height);
    // The window with its client area of window->width x window->height; 0, else the code
    // why it cannot be (with the platform's words in platformsetfailure).
    int32_t (*createwindow)(PlatformWindow* window, const char* title);
    // The largest client area the user may drag the window to; 0 x 0 is no limit.
    void (*setmaxsize)(PlatformWindow* window, int32_t width, int32_t height);
    void (*showwindow)(PlatformWindow* window, int16_t show);
    // Drops caption and border: a plain pop-up.
    void (*setpopup)(PlatformWindow* window);
    void (*movewindow)(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
    // Gives the window its border (or none) and puts its client area there; the back-end
    // tells the presenter the size that resulted.
    void (*placewindow)(PlatformWindow* window, int16_t bordered, int32_t x, int32_t y,
                        int32_t width, int32_t height);
    // Where the window's client area is, in device pixels.
    void (*windowrect)(PlatformWindow* window, int32_t* x, int32_t* y, int32_t* width,
                       int32_t* height);
    void (*destroywindow)(PlatformWindow* window);
    void (*settitle)(PlatformWindow* window, const char* title);
    void (*systempointer)(int16_t visible);
    // Puts a rectangle of the client words (presenter.h) on the display.
    void (*upload)(PlatformWindow* window, const uint32_t* words, int32_t pitch, int32_t x,
                   int32_t y, int32_t width, int32_t height);
    // Turns native events into queued messages; with wait 1 blocks until at least one came.
    void (*pump)(int16_t wait);
    void (*sleep)(int32_t milliseconds);
    void (*messagebox)(PlatformWindow* owner, const char* text);
};

// True when every entry is filled: an entry left out of a designated initialiser would be a
// null call, so each table is checked when it is compiled.
constexpr bool complete(const PlatformBackend& b) {
    return b.desktopsize && b.usablearea && b.createwindow && b.setmaxsize && b.showwindow &&
           b.setpopup && b.movewindow && b.placewindow && b.windowrect && b.destroywindow &&
           b.settitle && b.systempointer && b.upload && b.pump && b.sleep && b.messagebox;
}

extern const PlatformBackend headlessbackend;

// Makes the SDL back-end's operations selectable (called by platformselectsdl, which lives in
// the window library with them).
void platformoffer(const PlatformBackend* ops);

// The common queue, for the back-ends' pumps. Consecutive wheel messages at one place are
// added up into one.
void queuepost(const Message& message);
// Queues a drop message whose text the window layer keeps (cut paths are kept as empty).
void queuedrop(const char* path);
int32_t queuelength();
// The window that exists, or null.
PlatformWindow* currentwindow();
