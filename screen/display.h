// Setting the display up and taking it down: window, off-screen bitmap or exclusive full
// screen, geometry and metrics. The state it fills, the pointer and the result check are
// screen/displaystate.h.
//
// Public names: displayfullscreen, displaycompact, windowclassname, opendisplay, closedisplay,
// openwindow, openfullscreen, getddmask, setdisplaytitle, fittingscale, displayfollows,
// followwindow, displayscale, largestscreen.
#pragma once
#include <cstdint>

#include "screen/displaystate.h"

constexpr int16_t displayfullscreen = 8; // opendisplay flag
constexpr int16_t displaycompact = 4;    // opendisplay flag: the 640-pixel layout
// The class the one window belongs to (registered by registerwindowclass of screen/input.h).
constexpr const char* windowclassname = "RADEVUV";

int16_t opendisplay(int16_t create, int16_t flags);
void closedisplay();
int16_t openwindow();
int16_t openfullscreen();
int16_t getddmask(uint32_t mask);
// Sets the window's title (cut to fit) when it differs from the one it has.
void setdisplaytitle(const char* title);
// The largest whole scale whose 640 x 480 window fits the desktop's usable area.
int16_t fittingscale();

// The largest screen side the framebuffer takes, whatever the window's size.
constexpr int32_t largestscreen = 8192;
// 1 when the framebuffer follows the window's size: a display opened at a scale (the
// viewer's). Started full screen, it follows once F11 has made it a window.
int16_t displayfollows();
// Makes the framebuffer the window's client size divided by the scale in force, in whole
// pixels, never below 640 x the start height nor above largestscreen: both buffers are made
// anew (black) at the new size. After a full-screen start, the first call in a window leaves
// the exclusive mode for the window's layout. 1 when the screen changed, so that it must be
// drawn again; 0 when it is as it was, or does not follow the window.
int16_t followwindow();
// The scale the picture is shown at.
int16_t displayscale();
