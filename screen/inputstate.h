// The program-wide input state: filled by the window procedure, read by the poll, by the
// widgets (the buttons and the pointer) and by the full-screen pointer, which is drawn where
// the raw position says.
//
// Public names: InputState, input, modshift, modctrl.
#pragma once
#include <cstdint>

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
