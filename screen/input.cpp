#include "screen/input.h"

#include <cstdlib>

#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/present.h"
#include "support/console.h"

InputState input = {{}, {}, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr uint8_t scanctrl = 29;
constexpr uint8_t scanleftshift = 42;
constexpr uint8_t scanrightshift = 54;
constexpr uint8_t scanf10 = 68;
constexpr uint8_t scanf11 = 87;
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

void pointermove(MessageParam lparam) {
    if (framebuffer.fullscreen) hidepointer();
    input.rawpointerx = (int16_t)(uint16_t)(lparam & 0xFFFF);
    input.rawpointery = (int16_t)(uint16_t)((lparam >> 16) & 0xFFFF);
    input.pointerx = (int16_t)(input.rawpointerx - framebuffer.xorigin);
    input.pointery = input.rawpointery;
    if (framebuffer.fullscreen) showpointer();
    input.pointerevent = 1;
}

void paint(PlatformWindow* window) {
    platformbeginpaint(window);
    if (framebuffer.displayready && (!framebuffer.fullscreen || input.appactive)) {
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

// One pump: every message that is waiting, and at least one; with nowait 0 the first is
// waited for.
void pump(int16_t nowait) {
    Message message;
    bool first = true;
    while (first || platformpeekmessage(&message, display.window, 0)) {
        first = false;
        if (nowait == 0) {
            platformgetmessage(&message);
        } else if (!platformpeekmessage(&message, display.window, 1)) {
            return;
        }
        if (message.kind == msgquit) quit(message);
        platformtranslatemessage(&message);
        platformdispatchmessage(&message);
    }
}

// The lowest set entry of a pending table, skipping the modifiers for keys; -1 when none.
int32_t lowestpending(uint8_t* table, bool skipmodifiers) {
    for (int32_t i = 0; i < 256; i++) {
        if (!table[i] || (skipmodifiers && modifier(i))) continue;
        table[i] = 0;
        return i;
    }
    return -1;
}

} // namespace

intptr_t windowproc(PlatformWindow* window, uint16_t message, MessageParam wparam,
                    MessageParam lparam) {
    switch (message) {
    case msgdestroy:
        platformpostquit(0);
        break;
    case msgsize:
        if (wparam == sizeminimised) input.appactive = 0;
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
        if (!framebuffer.fullscreen) break;
        platformsystempointer(0);
        return 1;
    case msggetminmax: {
        auto* limits = (MinMaxInfo*)lparam;
        limits->maxtrackwidth = display.maxwidth;
        limits->maxtrackheight = display.maxheight;
        return 0;
    }
    case msgkeydown:
        input.lastscan = scanof(lparam);
        if (input.lastscan == scanf11) input.lastscan = scanf10;
        input.keydown[input.lastscan] = 1;
        input.keypending = 1;
        break;
    case msgkeyup:
        input.lastscan = scanof(lparam);
        if (modifier(input.lastscan)) input.keydown[input.lastscan] = 0;
        break;
    case msgchar:
        if (input.lastscan >= 0) input.keydown[input.lastscan] = 0;
        input.lastscan = -1;
        input.charpending[wparam & 0xFF] = 1;
        input.keypending = 1;
        break;
    case msgpointermove:
        pointermove(lparam);
        break;
    case msgleftdown:
    case msgleftdouble:
        input.leftbutton = 1;
        input.pointerevent = 1;
        break;
    case msgleftup:
        input.leftbutton = -1;
        input.pointerevent = 1;
        break;
    case msgrightdown:
        input.rightbutton = 1;
        input.pointerevent = 1;
        break;
    case msgrightup:
        input.rightbutton = -1;
        input.pointerevent = 0;
        break;
    default:
        break;
    }
    return platformdefaultproc(window, message, wparam, lparam);
}

int16_t pollinput(uint8_t* ch, int16_t* mods, int16_t nowait) {
    *ch = 0;
    for (;;) {
        pump(nowait);
        // An inactive program waits, still repainting, until it is active again.
        if (nowait == 0 && !input.appactive) continue;
        if (input.pointerevent) {
            *mods = modifierbits();
            input.pointerevent = 0;
            return -1;
        }
        if (!input.keypending) break;
        int16_t bits = modifierbits();
        int32_t character = lowestpending(input.charpending, false);
        int32_t scan = character < 0 ? lowestpending(input.keydown, true) : -1;
        if (character < 0 && scan < 0) {
            input.keypending = 0;
            continue;
        }
        *mods = bits;
        // A character message with code 0 comes out as the scan code 0.
        if (character > 0) {
            *ch = (uint8_t)character;
            return 0;
        }
        *ch = (uint8_t)(scan > 0 ? scan : 0);
        return 1;
    }
    if (nowait == 0) platformsleep(idlemilliseconds);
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
