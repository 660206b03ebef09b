// Keyboard and pointer input: the window procedure fills a small input state, the poll pumps
// the message queue and hands out one key at a time, lowest pending code first.
//
// Public names: InputState, input, windowproc, pollinput, getkey, waitkey, peekkey,
// modshift, modctrl.
#pragma once
#include <cstdint>

#include "platform/window.h"

constexpr int16_t modshift = 1;
constexpr int16_t modctrl = 2;

struct InputState {
    uint8_t keydown[256];     // by set-1 scan code
    uint8_t charpending[256]; // by character code
    int16_t lastscan;         // -1 at start and after a character message
    int16_t keypending;
    int16_t pointerevent;
    int16_t appactive;
    int16_t pointerx; // UI coordinates (xorigin subtracted)
    int16_t pointery;
    int16_t rawpointerx; // window client coordinates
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
