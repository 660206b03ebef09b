// The display that the headless back-end simulates, as the common window layer meets it: the
// steps of the window and full-screen start that fail and with which code, the answers of the
// next surface locks, the full-screen depths offered and their channel masks, and the padding
// of surface rows; and the counts of what the window layer did on it. The window layer applies
// these itself, so a back-end needs no operation for what it cannot really do; on the SDL
// back-end there is no simulation and every step takes its real course.
//
// Public names: HeadlessFailure, HeadlessCounts, DisplaySimulation, headlesssimulation.
#pragma once
#include <cstdint>

// The steps whose failure can be simulated, each with its own code.
enum HeadlessFailure : int16_t {
    failcreatewindow,
    failgetcanvas,
    failcreatememory,
    failcreatebitmap,
    failselectbitmap,
    failfullscreencreate,
    failfullscreeninterface,
    failexclusive,
    failnormal, // back from exclusive to the normal level
    failcreatesurface,
    failsurfacemasks,
    failrestoremode,
    faillock,
    failurecount,
};

struct HeadlessCounts {
    int32_t presents; // windowed rectangle copies
    int32_t presentx; // the last one
    int32_t presenty;
    int32_t presentwidth;
    int32_t presentheight;
    int32_t unlocks; // full-screen surface unlocks
    int32_t restores;
    int32_t sleeps;   // 10 ms sleeps asked for (none is slept)
    int32_t modebits; // bits of the mode set, 0 when none
    int32_t uploads;  // uploads of the client area to the display
};

struct DisplaySimulation {
    int32_t failures[failurecount]; // non-zero: the step fails with this code
    int32_t busyanswers;            // the next locks answer "busy" this many times,
    int32_t lostanswers;            // then "lost" this many times
    int16_t offer24;                // the full-screen mode exists at 24 bits a pixel
    int16_t offer32;                // ... at 32 bits a pixel
    uint32_t masks[3];              // red, green, blue of the full-screen surface
    // Surface rows are longer than the mode's pixels need, so a caller that assumed the pixel
    // width as pitch would draw a visibly skewed picture.
    int32_t rowpadding;
    HeadlessCounts counts;
};

// The headless back-end's simulated display (it lives as long as the program).
DisplaySimulation* headlesssimulation();
