// Setting the display up and taking it down: window, off-screen bitmap or exclusive full
// screen, geometry and metrics, and the software pointer drawn on the full-screen surface.
//
// Public names: DisplayState, display, registerwindowclass, opendisplay, closedisplay,
// openwindow, openfullscreen, getddmask, checkresult, initpointer, showpointer, hidepointer,
// surfacepixel, setdisplaytitle, fittingscale.
#pragma once
#include <cstdint>

struct PlatformWindow;
struct PlatformCanvas;
struct PlatformMemory;
struct PlatformBitmap;
struct PlatformSurface;

constexpr int16_t displayfullscreen = 8; // opendisplay flag
constexpr int16_t displaycompact = 4;    // opendisplay flag: the 640-pixel layout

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
    int16_t scale; // the window's scale at creation; 0: the largest that fits the desktop
    // software pointer, drawn by the window layer over what is shown
    int16_t pointerdrawn;
    char title[512]; // the window's title as last set
};

extern DisplayState display;

void registerwindowclass();
int16_t opendisplay(int16_t create, int16_t flags);
void closedisplay();
int16_t openwindow();
int16_t openfullscreen();
int16_t getddmask(uint32_t mask);
void checkresult(int32_t result, const char* name);
void initpointer();
void showpointer();
void hidepointer();
// Sets the window's title (cut to fit) when it differs from the one it has.
void setdisplaytitle(const char* title);
// The largest whole scale whose 640 x 480 window fits the desktop's usable area.
int16_t fittingscale();

// A red, green, blue colour in the full-screen surface's pixel layout.
inline uint32_t surfacepixel(uint32_t red, uint32_t green, uint32_t blue) {
    return red << display.redshift | green << display.greenshift | blue << display.blueshift;
}
