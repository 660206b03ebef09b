// Keyboard and pointer input: the window procedure fills a small input state, the poll takes
// the platform's queued messages one at a time, in order, and hands out each key, character
// and pointer event as it comes, so nothing typed or clicked in a burst is merged or lost.
//
// Public names: registerwindowclass, windowproc, pollinput, getkey, waitkey, peekkey; the
// input state itself is screen/inputstate.h.
#pragma once
#include <cstdint>

#include "platform/window.h"
#include "screen/inputstate.h"

// Registers the window class "RADEVUV" with windowproc as its procedure, once, before the
// display is opened.
void registerwindowclass();
intptr_t windowproc(PlatformWindow* window, uint16_t message, MessageParam wparam,
                    MessageParam lparam);

// 0: ch is a character; 1: ch is a scan code; -1: a pointer event or nothing.
int16_t pollinput(uint8_t* ch, int16_t* mods, int16_t nowait);
int16_t getkey(uint8_t* ch, int16_t* mods);
int16_t waitkey(uint8_t* ch);
int16_t peekkey(uint8_t* ch);
