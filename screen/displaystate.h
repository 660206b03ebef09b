// The display's back-end state, which setting the display up fills and presentation and input
// use: the window and its drawing contexts, the off-screen bitmap or the full-screen surface
// with its pixel-format shifts, and the software pointer drawn over full screen. Also the
// check that turns a failed display call into the fatal message that names it.
//
// Public names: DisplayState, display, checkresult, initpointer, showpointer, hidepointer.
#pragma once
#include <cstdint>

struct PlatformWindow;
struct PlatformCanvas;
struct PlatformMemory;
struct PlatformBitmap;
struct PlatformSurface;

struct DisplayState {
    PlatformWindow* window;
    PlatformCanvas* canvas;
    // windowed only
    PlatformMemory* memory;
    PlatformBitmap* bitmap;
    // full screen only
    int16_t device;    // the full-screen device was created
    int16_t interface; // its surface interface was obtained
    int16_t exclusive; // the exclusive cooperative level is set
    PlatformSurface* surface;
    int16_t surfacebytes; // 3 or 4
    int16_t redshift;
    int16_t greenshift;
    int16_t blueshift;
    int16_t scale; // the window's scale at creation; 0: the largest that fits the desktop, and
                   // the picture stays the start size whatever the window's
    int16_t leastheight; // the start layout's height, below which the screen never shrinks
    // software pointer, drawn by the window layer over what is shown
    int16_t pointerdrawn;
    char title[512]; // the window's title as last set
};

extern DisplayState display;

// A non-zero platform result is fatal: "%s returned error code %08lX=%ld" with name.
void checkresult(int32_t result, const char* name);
void initpointer();
// Draws the pointer at the input state's raw position.
void showpointer();
void hidepointer();
