// Setting the display up and taking it down: window, off-screen bitmap or exclusive full
// screen, geometry and metrics. The state it fills, the pointer and the result check are
// screen/displaystate.h.
//
// Public names: displayfullscreen, displaycompact, windowclassname, opendisplay, closedisplay,
// openwindow, openfullscreen, getddmask, setdisplaytitle, fittingscale.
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
