// Keyboard and pointer input: the window procedure fills a small input state, the poll takes
// the platform's queued messages one at a time, in order, and hands out each key, character
// and pointer event as it comes, so nothing typed or clicked in a burst is merged or lost.
//
// Public names: InputState, input, windowproc, pollinput, getkey, waitkey, peekkey,
// modshift, modctrl.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr int16_t modshift = 1;
constexpr int16_t modctrl = 2;

struct InputState {
    uint8_t keydown[256];     // by set-1 scan code: the modifiers while held
    int16_t lastscan = -1;    // -1 at start and after a character message
    int16_t pendingkey = -1;  // scan code of a key-down not yet reported, -1 none
    int16_t pendingchar = -1; // character not yet reported, -1 none
    int16_t pointerevent;
    uint16_t event;       // the message kind of the last pointer, wheel or drop event reported
    int16_t wheel;        // notches of the last wheel event, positive up (away from the user)
    const char* droppath; // the path of the last drop reported, kept by the window layer
    int16_t appactive;
    int16_t pointerx; // UI coordinates (xorigin subtracted)
    int16_t pointery;
    int16_t rawpointerx; // picture coordinates, as the window layer maps the client's
    int16_t rawpointery;
    int16_t leftbutton; // 1 pressed, -1 released, 0 no event yet
    int16_t rightbutton;
};

extern InputState input;

intptr_t windowproc(PlatformWindow* window, uint16_t message, MessageParam wparam,
                    MessageParam lparam);

// 0: ch is a character; 1: ch is a scan code; -1: a pointer event or nothing.
int16_t pollinput(uint8_t* ch, int16_t* mods, int16_t nowait);
int16_t getkey(uint8_t* ch, int16_t* mods);
int16_t waitkey(uint8_t* ch);
int16_t peekkey(uint8_t* ch);
