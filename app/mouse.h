// The browser's mouse: which part of the screen a pointer position (UI coordinates) is over,
// the list row under it, and the zoom after wheel notches. The browse loop's pointer table
// acts on these.
//
// Public names: PointerArea, pointerarea, listrowat, zoomafter.
#pragma once
#include <cstdint>

enum PointerArea : int16_t {
    areanone, // the side panel's header and frame
    arealist, // the rows of the list panel
    areaview, // the image view
};

PointerArea pointerarea(int32_t x, int32_t y);
// The drawn row (from 0) under y, or -1 above the first row.
int32_t listrowat(int32_t y);
// The zoom after steps (positive: in) along its sequence -4, -3, -2, 1, 2, 3, 4, one step of
// one below -4 (app/zoom.h).
int16_t zoomafter(int16_t zoom, int32_t steps);
