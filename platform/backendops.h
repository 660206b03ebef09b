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

// The operations whose failure a test back-end can simulate.
enum PlatformOp : int16_t {
    opcreatewindow,
    opgetcanvas,
    opcreatememory,
    opcreatebitmap,
    opselectbitmap,
    opfullscreencreate,
    opfullscreeninterface,
    opexclusive,
    opnormal,
    opcreatesurface,
    opsurfacemasks,
    oprestoremode,
    oplock,
    opcount,
};

struct PlatformBackend {
    // Non-zero: the error code the operation fails with.
    int32_t (*failure)(PlatformOp op);
    void (*desktopsize)(int32_t* width, int32_t* height);
    void (*outersize)(int32_t width, int32_t height, int32_t* outerwidth, int32_t* outerheight);
    int16_t (*createwindow)(PlatformWindow* window, const char* title);
    void (*setmaxsize)(PlatformWindow* window, int32_t width, int32_t height);
    void (*showwindow)(PlatformWindow* window, int16_t show);
    void (*setpopup)(PlatformWindow* window);
    void (*movewindow)(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
    void (*destroywindow)(PlatformWindow* window);
    void (*systempointer)(int16_t visible);
    int16_t (*createbitmap)(PlatformBitmap* bitmap);
    void (*deletebitmap)(PlatformBitmap* bitmap);
    void (*present)(PlatformWindow* window, const PlatformBitmap* bitmap, int32_t x, int32_t y,
                    int32_t width, int32_t height);
    int32_t (*fullscreencreate)();
    int32_t (*exclusive)(PlatformWindow* window, int16_t exclusive);
    // Sets the mode; on success fills bytes (bits / 8) and masks of the surface to come.
    int32_t (*setmode)(PlatformWindow* window, int32_t width, int32_t height, int32_t bits,
                       uint32_t masks[3]);
    int32_t (*restoremode)(PlatformWindow* window);
    int16_t (*createsurface)(PlatformSurface* surface);
    int32_t (*lock)(PlatformSurface* surface);
    void (*unlock)(PlatformWindow* window, PlatformSurface* surface);
    void (*restore)(PlatformSurface* surface);
    void (*releasesurface)(PlatformSurface* surface);
    // Turns native events into queued messages; with wait 1 blocks until at least one came.
    void (*pump)(int16_t wait);
    void (*sleep)(int32_t milliseconds);
    void (*messagebox)(PlatformWindow* owner, const char* text);
    // The part of the desktop a window may take (without the desktop's own bars).
    void (*usablearea)(int32_t* width, int32_t* height);
    // Where the window's client area is, in device pixels.
    void (*windowrect)(PlatformWindow* window, int32_t* x, int32_t* y, int32_t* width,
                       int32_t* height);
    // Gives the window its border (or none) and puts its client area there; the back-end
    // tells the presenter the size that resulted.
    void (*placewindow)(PlatformWindow* window, int16_t bordered, int32_t x, int32_t y,
                        int32_t width, int32_t height);
    // Puts a rectangle of the client words (presenter.h) on the display.
    void (*upload)(PlatformWindow* window, const uint32_t* words, int32_t pitch, int32_t x,
                   int32_t y, int32_t width, int32_t height);
    void (*settitle)(PlatformWindow* window, const char* title);
};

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
