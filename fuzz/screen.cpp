// Fuzz target: drawing primitives, text and presentation with coordinates and sizes from the
// input, on the headless display, windowed or full screen (the first byte chooses), with
// resizes, pointer input at client positions, wheel notches and switches to full screen and
// back between them; a window opened at a scale has its framebuffer follow the client area
// and takes the scale keys and any asked scale, however bad. A batch closed at the end must
// leave the screen buffer a copy of the back buffer, and a window showing all of it. Then
// command-line parsing of the input as text. Nothing may be written outside the buffers;
// batches are kept within their nesting limit so that no fatal path ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/displaystate.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/present.h"
#include "screen/scancodes.h"
#include "tests/screen/headlessdisplay.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
    int16_t s16() {
        uint8_t lo = at < size ? data[at] : 0, hi = at + 1 < size ? data[at + 1] : 0;
        at += 2;
        return (int16_t)(lo | hi << 8);
    }
    uint8_t u8() { return at < size ? data[at++] : 0; }
    int32_t colour() { return (int32_t)(int16_t)s16() * 1021; }
    bool more() const { return at < size; }
};

int16_t openflags = -1;
int16_t openscale = -1;

// scale > 0: the viewer's window, whose framebuffer follows its client area.
void ensuredisplay(int16_t flags, int16_t scale) {
    if (flags == openflags && scale == openscale) return;
    // A desktop 184 rows high gives a 120-row window, so windowed inputs present little.
    const HeadlessSetup setup = desktopof(1024, 184);
    resetscreen(&setup);
    registerwindowclass();
    display.scale = scale;
    opendisplay(1, (int16_t)(displaycompact | flags));
    openflags = flags;
    openscale = scale;
}

// Ctrl with a scale key (or without Ctrl, a plain key), read at once.
void scalekey(uint8_t which) {
    constexpr uint8_t scans[] = {scanequals, scanminus, scankeypadplus, scankeypadminus};
    const bool ctrl = which & 4;
    if (ctrl) headlesspost(msgkeydown, 0, keyparam(scanctrl));
    headlesspost(msgkeydown, 0, keyparam(scans[which % 4]));
    headlesspost(msgkeyup, 0, keyparam(scans[which % 4]));
    if (ctrl) headlesspost(msgkeyup, 0, keyparam(scanctrl));
    uint8_t ch;
    for (int32_t i = 0; i < 4; ++i)
        peekkey(&ch);
}

// Pointer and wheel input at a client position, read at once by the program.
void pointerinput(int16_t x, int16_t y, uint8_t which, int16_t notches) {
    constexpr uint16_t kinds[] = {msgpointermove, msgleftdown, msgleftup,    msgrightdown,
                                  msgrightup,     msgwheel,    msgleftdouble};
    const uint16_t kind = kinds[which % (sizeof kinds / sizeof kinds[0])];
    headlessclient(kind, kind == msgwheel ? (MessageParam)(uint16_t)notches : 0, x, y);
    uint8_t ch;
    peekkey(&ch);
}

void drawone(Reader& r) {
    uint8_t op = r.u8() % 18;
    int16_t a = r.s16(), b = r.s16(), c = r.s16(), d = r.s16();
    static uint8_t pixels[64 * 64 * 3];
    switch (op) {
    case 0:
        plot(a, b, r.colour());
        break;
    case 1:
        drawline(a, b, c, d, r.colour());
        break;
    case 2:
        fillrect(a, b, c, d, r.colour(), (int16_t)(r.u8() & 1 ? -1 : -2));
        break;
    case 3:
        raisedbox(a, b, c, d, (int16_t)r.colour());
        break;
    case 4:
        sunkenbox(a, b, c, d, (int16_t)r.colour());
        break;
    case 5:
        patternbox(a, b, c, d, (int16_t)r.colour());
        break;
    case 6:
        recolour(a, b, c, d, r.u8(), r.u8());
        break;
    case 7:
        putpixels(a, b, (int16_t)(c & 63), (int16_t)(d & 63), pixels);
        break;
    case 8:
        getpixels(a, b, (int16_t)(c & 63), (int16_t)(d & 63), pixels);
        break;
    case 9: {
        char text[24];
        size_t n = r.u8() % sizeof text;
        for (size_t i = 0; i < n; i++)
            text[i] = (char)(r.u8() | 1);
        text[n] = 0;
        drawtext(a, b, text, r.colour());
        break;
    }
    case 10:
        if (framebuffer.bufferedraw < 5) startfullredraw();
        break;
    case 11:
        if (framebuffer.bufferedraw > 0) endfullredraw((int16_t)(a & 1 ? 1 : -1));
        break;
    case 12:
        // Sizes stay below 4096 x 2048 so that one run does not spend its time allocating.
        headlessresize(a % 4096, b % 2048);
        break;
    case 13:
        pointerinput(a, b, r.u8(), c);
        break;
    case 14: {
        headlesspost(msgfullscreen, 0, 0);
        uint8_t ch;
        peekkey(&ch);
        break;
    }
    case 15:
        // Only between batches, as the browse loop does it.
        if (framebuffer.bufferedraw == 0) followwindow();
        break;
    case 16:
        scalekey(r.u8());
        break;
    case 17:
        platformsetscale(a % 12, c, d);
        break;
    }
}

// A batch closed with 1 leaves the screen buffer a copy of the whole back buffer, whatever was
// drawn before (only where they may differ is copied), and a window shows every pixel of it
// (only what it may not show is converted). A drawn pointer covers pixels, so a window that
// has one is not compared, nor a screen too large to compare quickly.
void expectwholeframe() {
    if (!framebuffer.displayready || !framebuffer.screenpixels) return;
    startfullredraw();
    endfullredraw(1);
    const size_t bytes = (size_t)framebuffer.pitch * (size_t)framebuffer.screenheight * 3;
    if (memcmp(framebuffer.screenpixels, framebuffer.backpixels, bytes) != 0) __builtin_trap();
    if (framebuffer.fullscreen || platformfullscreen() || display.pointerdrawn ||
        (int32_t)framebuffer.screenwidth * framebuffer.screenheight > 640 * 480)
        return;
    for (int32_t y = 0; y < framebuffer.screenheight; y++)
        for (int32_t x = 0; x < framebuffer.screenwidth; x++) {
            const uint8_t* p = pixeladdress(framebuffer.screenpixels, x, y);
            const int32_t shown = headlesspicturepixel(x, y); // -1: outside a small window
            if (shown != -1 && shown != (p[2] << 16 | p[1] << 8 | p[0])) __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ensuredisplay(data[0] & 1 ? displayfullscreen : 0,
                  (int16_t)(data[0] & 2 ? data[0] >> 2 & 7 : 0));
    Reader r = {data, size, 1};
    for (int steps = 0; r.more() && steps < 32; steps++)
        drawone(r);
    while (framebuffer.bufferedraw > 0)
        endfullredraw(-1);
    expectwholeframe();

    std::string line((const char*)data, size);
    line = line.c_str(); // up to the first zero, as a command line arrives
    StartOptions options;
    parsecommandline(line.c_str(), &options);
    if (strnlen(options.startpath, sizeof options.startpath) >= sizeof options.startpath)
        __builtin_trap();
    return 0;
}
