#include "screen/input.h"

#include <cstdlib>

#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/rowtrack.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "support/console.h"

namespace {

constexpr int32_t idlemilliseconds = 10;

bool modifier(int32_t scan) {
    return scan == scanctrl || scan == scanleftshift || scan == scanrightshift;
}

int16_t modifierbits() {
    int16_t bits = 0;
    if (input.keydown[scanleftshift] || input.keydown[scanrightshift]) bits |= modshift;
    if (input.keydown[scanctrl]) bits |= modctrl;
    return bits;
}

uint8_t scanof(MessageParam lparam) {
    return (uint8_t)((lparam >> 16) & 0xFF);
}

// The software pointer is drawn whenever the picture covers the screen, whether the program
// started full screen or the user switched there.
bool drawnpointer() {
    return framebuffer.fullscreen || platformfullscreen();
}

void pointerat(MessageParam lparam) {
    if (drawnpointer()) hidepointer();
    input.rawpointerx = (int16_t)(uint16_t)(lparam & 0xFFFF);
    input.rawpointery = (int16_t)(uint16_t)((lparam >> 16) & 0xFFFF);
    input.pointerx = (int16_t)(input.rawpointerx - framebuffer.xorigin);
    input.pointery = input.rawpointery;
    if (drawnpointer()) {
        showpointer();
        platformflush();
    }
}

void pointerevent(uint16_t kind) {
    input.event = kind;
    input.pointerevent = 1;
}

// A covered window is repainted as soon as it shows again, active or not.
void paint(PlatformWindow* window) {
    platformbeginpaint(window);
    if (framebuffer.displayready) {
        // What the window showed may be gone: every pixel is shown again.
        forgetshown();
        markdirty(0, 0, framebuffer.screenwidth, framebuffer.screenheight);
        updatescreen();
    }
    platformendpaint(window);
}

// The quit message ends the process from inside the poll, with the display shut down.
[[noreturn]] void quit(const Message& message) {
    closedisplay();
    closeconsole(1);
    exit((int)(int32_t)message.wparam);
}

// Takes one message (waiting for it unless nowait) and dispatches it; its kind, or msgnone when
// none came.
uint16_t dispatchone(int16_t nowait) {
    Message message;
    if (nowait == 0)
        platformgetmessage(&message);
    else if (!platformpeekmessage(&message, display.window, 1))
        return msgnone;
    if (message.kind == msgquit) quit(message);
    platformtranslatemessage(&message);
    platformdispatchmessage(&message);
    return message.kind;
}

// A key-down whose character message is next in the queue is that character, not a key.
bool characterfollows() {
    Message next;
    return platformpeekmessage(&next, display.window, 0) && next.kind == msgchar;
}

// Reports the oldest event that has come in, if any; -2 when there is none yet.
int16_t reportevent(uint8_t* ch, int16_t* mods, int16_t nowait) {
    if (nowait == 0 && !input.appactive) return -2;
    if (input.pointerevent) {
        *mods = modifierbits();
        input.pointerevent = 0;
        return -1;
    }
    if (input.pendingchar >= 0) {
        *mods = modifierbits();
        int16_t character = input.pendingchar;
        input.pendingchar = -1;
        // A character message with code 0 comes out as the scan code 0.
        *ch = (uint8_t)character;
        return character > 0 ? 0 : 1;
    }
    if (input.pendingkey >= 0 && !characterfollows()) {
        *mods = modifierbits();
        *ch = (uint8_t)input.pendingkey;
        input.pendingkey = -1;
        return 1;
    }
    return -2;
}

} // namespace

void registerwindowclass() {
    platformregisterclass(windowclassname, windowproc);
}

intptr_t windowproc(PlatformWindow* window, uint16_t message, MessageParam wparam,
                    MessageParam lparam) {
    switch (message) {
    case msgdestroy:
        platformpostquit(0);
        break;
    case msgsize:
        if (wparam == sizeminimised) input.appactive = 0;
        // A picture that follows the window is made the new size by the program's loop.
        if (wparam == sizerestored && displayfollows()) pointerevent(message);
        break;
    case msgactivate:
        input.appactive = (wparam & 0xFFFF) != 0;
        break;
    case msgactivateapp:
        input.appactive = wparam != 0;
        break;
    case msgpaint:
        paint(window);
        return 0;
    case msgsetcursor:
        if (!drawnpointer()) break;
        platformsystempointer(0);
        return 1;
    case msgkeydown:
        input.lastscan = scanof(lparam);
        input.keydown[input.lastscan] = 1;
        if (!modifier(input.lastscan)) input.pendingkey = input.lastscan;
        break;
    case msgkeyup:
        input.lastscan = scanof(lparam);
        if (modifier(input.lastscan)) input.keydown[input.lastscan] = 0;
        break;
    case msgchar:
        if (input.lastscan >= 0 && !modifier(input.lastscan)) input.keydown[input.lastscan] = 0;
        if (input.pendingkey == input.lastscan) input.pendingkey = -1;
        input.lastscan = -1;
        input.pendingchar = (int16_t)(wparam & 0xFF);
        break;
    case msgpointermove:
        pointerat(lparam);
        pointerevent(message);
        break;
    case msgleftdown:
    case msgleftdouble:
        input.leftbutton = 1;
        pointerevent(message);
        break;
    case msgleftup:
        input.leftbutton = -1;
        pointerevent(message);
        break;
    case msgrightdown:
        input.rightbutton = 1;
        pointerevent(message);
        break;
    case msgrightup:
        input.rightbutton = -1;
        break;
    case msgwheel:
        input.wheel = (int16_t)(uint16_t)(wparam & 0xFFFF);
        pointerevent(message);
        break;
    case msgdrop:
        input.droppath = (const char*)wparam;
        pointerevent(message);
        break;
    default:
        break;
    }
    return platformdefaultproc(window, message, wparam, lparam);
}

int16_t pollinput(uint8_t* ch, int16_t* mods, int16_t nowait) {
    *ch = 0;
    input.event = msgnone;
    // Messages are taken one at a time, so that each event is reported before the next one
    // changes the state it is read from.
    bool wait = true, keyseen = false;
    for (;;) {
        int16_t result = reportevent(ch, mods, nowait);
        if (result != -2) return result;
        Message next;
        bool queued = platformpeekmessage(&next, display.window, 0);
        if (nowait != 0) {
            if (!queued) return -1;
            dispatchone(1);
            continue;
        }
        // A waiting poll takes at least one message; an inactive one waits on, repainting, and
        // so does one that got only the press of Shift or Ctrl.
        if (!wait && !queued && input.appactive) {
            if (!keyseen) break;
            keyseen = false;
        }
        wait = false;
        keyseen |= dispatchone(0) == msgkeydown;
    }
    platformsleep(idlemilliseconds);
    return -1;
}

int16_t getkey(uint8_t* ch, int16_t* mods) {
    *mods = 0;
    return pollinput(ch, mods, 0);
}

int16_t waitkey(uint8_t* ch) {
    int16_t mods = 0;
    return pollinput(ch, &mods, 0);
}

int16_t peekkey(uint8_t* ch) {
    int16_t mods = 0;
    return pollinput(ch, &mods, 1);
}
