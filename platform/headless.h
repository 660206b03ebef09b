// The headless back-end: a display that exists only in memory. The window is an RGB picture
// that changes only where presentation copies a rectangle; full screen is an in-memory
// surface in the pixel layout of its masks. Input comes from posted messages and from a feed
// that is asked for more whenever the program waits on an empty queue; a message box is a
// line on standard error. It runs the screen tests and scripted sessions.
//
// The conditions of the display it simulates (failing steps, lock answers, the full-screen
// depths offered, their masks and padded rows) are a DisplaySimulation (platform/simulation.h)
// that the common window layer applies; the back-end itself does only what a real one does.
//
// Public names: HeadlessSetup, HeadlessFeed, headlessreset, headlessfail, headlesslockanswers,
// headlesscounts, headlesspost, headlessfeed, headlessbusyfeed, headlessshown, headlesspixel,
// headlesswindowsize, headlessmaxsize, headlesswindowtitle, headlesssystempointer,
// headlessresize, headlessclient, headlessdrop, headlessbordered, headlesspicturepixel; the
// failures (HeadlessFailure) and counts (HeadlessCounts) are platform/simulation.h's.
#pragma once
#include <cstdint>

#include "platform/simulation.h"
#include "platform/window.h"

struct HeadlessSetup {
    int32_t desktopwidth;
    int32_t desktopheight;
    int16_t offer24;   // the full-screen mode exists at 24 bits a pixel
    int16_t offer32;   // ... at 32 bits a pixel
    uint32_t masks[3]; // red, green, blue of the full-screen surface
};

// Called when the program waits for a message and none is queued; it posts what comes next.
typedef void (*HeadlessFeed)(void* context);

// Forgets all state; setup null means a 1024 x 768 desktop and a full-screen mode at 32 bits
// only, masks 0xFF0000, 0xFF00, 0xFF.
void headlessreset(const HeadlessSetup* setup);
// The operation fails with code from now on (0: succeeds again).
void headlessfail(HeadlessFailure op, int32_t code);
// The next surface locks answer "busy" busy times, then "lost" lost times.
void headlesslockanswers(int32_t busy, int32_t lost);
const HeadlessCounts* headlesscounts();

// Queues a message for the window (or for nobody when there is no window yet).
void headlesspost(uint16_t kind, MessageParam wparam, MessageParam lparam);
void headlessfeed(HeadlessFeed feed, void* context);
// Called when the program looks for a message without waiting (it is busy and only checks).
void headlessbusyfeed(HeadlessFeed feed, void* context);

// The user makes the client area width x height (cut to 1 .. 8192); the window hears of it.
void headlessresize(int32_t width, int32_t height);
// Input at a position of the client area, in its pixels, as the user's hand makes it: the
// window layer maps it to the picture.
void headlessclient(uint16_t kind, MessageParam wparam, int32_t x, int32_t y);
// A path dropped on the window.
void headlessdrop(const char* path);
int16_t headlessbordered(); // 0 while the window has no border (full screen)

// What the display shows now: the client area as packed RGB rows; null when nothing is shown.
const uint8_t* headlessshown(int32_t* width, int32_t* height);
// One pixel of what the display shows, as 0xRRGGBB; -1 outside it.
int32_t headlesspixel(int32_t x, int32_t y);
// The shown pixel of picture pixel (x, y): where the scale and the centring put it.
int32_t headlesspicturepixel(int32_t x, int32_t y);

void headlesswindowsize(int32_t* width, int32_t* height); // 0 x 0 with no window
void headlessmaxsize(int32_t* width, int32_t* height);
const char* headlesswindowtitle();
int16_t headlesssystempointer(); // 1 while the system pointer is shown
