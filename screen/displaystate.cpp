/*
 * Defines the one display state, and pairs showing and hiding the software pointer through a flag,
 * so hiding does nothing when no pointer is drawn.
 */
#include "screen/displaystate.h"

#include "platform/window.h"
#include "screen/inputstate.h"
#include "support/console.h"

DisplayState display;

void checkresult(int32_t result, const char* name) {
    if (result == 0) return;
    // The second number is the low 16 bits: 0x80070005 prints as 80070005=5.
    fatalerror("%s returned error code %08lX=%ld", name, (unsigned long)(uint32_t)result,
               (long)((uint32_t)result & 0xFFFF));
}

void initpointer() {
    display.pointerdrawn = 0;
}

void showpointer() {
    platformshowpointer(input.rawpointerx, input.rawpointery);
    display.pointerdrawn = 1;
}

void hidepointer() {
    if (!display.pointerdrawn) return;
    platformhidepointer();
    display.pointerdrawn = 0;
}
