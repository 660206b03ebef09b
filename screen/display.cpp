#include "screen/display.h"

#include <cstdio>
#include <cstring>

#include "platform/scale.h"
#include "platform/window.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/rowtrack.h"
#include "screen/present.h"
#include "screen/uicolours.h"
#include "support/console.h"
#include "support/memory.h"
#include "support/version.h"

namespace {

constexpr int16_t compactwidth = 640;
constexpr int16_t compactheight = 480;
// The UI is laid out for this many text cells; full screen centres them.
constexpr int16_t layoutcells = 100;
// A desktop too small for any sensible layout still gets a screen the list can lay out on.
constexpr int32_t minimumheight = 120;

// The full-screen pointer, top row first; 0 is transparent, 1 to 3 are the UI colours named
// below.
static_assert(uiwhite == 1 && uigrey == 2 && uidarkgrey == 3);
constexpr uint8_t pointersprite[16][16] = {
    {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 3, 3, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3},
};

// Pitch counts pixels, so the factor 3 turns the product into bytes: 640 x 480 gives 921600. Both
// heap buffers have this size, so the geometry must be set before either is allocated.
size_t bufferbytes() {
    return (size_t)framebuffer.pitch * (size_t)framebuffer.screenheight * 3;
}

void presentwhole() {
    markdirty(0, 0, framebuffer.screenwidth, framebuffer.screenheight);
    updatescreen();
}

// The display mode back, the exclusive level left, the surface and its screen buffer gone.
void releaseexclusive() {
    if (display.exclusive) {
        checkresult(platformrestoremode(), "RestoreDisplayMode");
        checkresult(platformexclusive(display.window, 0), "SetCooperativeLevel");
        display.exclusive = 0;
    }
    platformreleasesurface(display.surface);
    display.surface = nullptr;
    if (display.interface || display.device) platformreleasefullscreen();
    display.interface = 0;
    display.device = 0;
    freemem(framebuffer.screenpixels);
}

// The sprite as the window layer draws it: UI colours with an opaque mark.
void givepointersprite() {
    uint32_t words[16][16];
    for (int32_t row = 0; row < 16; row++)
        for (int32_t col = 0; col < 16; col++) {
            uint8_t v = pointersprite[row][col];
            // The 0x01 mark keeps opaque black, 0x01000000, apart from 0, which means transparent.
            words[row][col] = v == 0 ? 0
                                     : 0x01000000u | (uint32_t)uipalette[v][0] << 16 |
                                           (uint32_t)uipalette[v][1] << 8 | uipalette[v][2];
        }
    platformsetpointer(words);
}

} // namespace

int16_t opendisplay(int16_t create, int16_t flags) {
    framebuffer.xorigin = 0;
    framebuffer.fullscreen = flags & displayfullscreen;
    framebuffer.pixelbytes = 3;
    int32_t usable = compactheight;
    if (!framebuffer.fullscreen) {
        int32_t width, height;
        platformdesktopsize(&width, &height);
        usable = height - desktopreserve;
    }
    framebuffer.screenwidth = compactwidth;
    framebuffer.screenheight = compactheight;
    if (!framebuffer.fullscreen && usable < compactheight)
        framebuffer.screenheight = (int16_t)(usable < minimumheight ? minimumheight : usable);
    setfontmetrics();
    if (framebuffer.fullscreen) framebuffer.xorigin = (compactwidth - charwidth * layoutcells) / 2;
    framebuffer.pitch = (int16_t)((framebuffer.screenwidth + 3) & ~3);
    display.leastheight = framebuffer.screenheight;
    framebuffer.backpixels = (uint8_t*)getmem((int32_t)bufferbytes());
    forgetrows();
    setuipalette();
    givepointersprite();
    if (create == 1) {
        openwindow();
        if (framebuffer.fullscreen) {
            openfullscreen();
            initpointer();
        }
        framebuffer.displayready = 1;
    }
    presentwhole();
    if (framebuffer.fullscreen) {
        platformshowwindow(display.window, 0);
        platformsetpopupstyle(display.window);
        int32_t width, height;
        platformdesktopsize(&width, &height);
        platformmovewindow(display.window, 0, 0, width, height);
        platformshowwindow(display.window, 1);
    }
    presentwhole();
    return 1;
}

int16_t openwindow() {
    if (!display.window) {
        int32_t width, height, n = display.scale > 0 ? display.scale : fittingscale();
        platformouterwindowsize(framebuffer.screenwidth * n, framebuffer.screenheight * n, &width,
                                &height);
        snprintf(display.title, sizeof display.title, "%s", versiontext());
        // The banner names the failed step; a person needs to read that there is no display.
        if (platformcreatewindow(windowclassname, display.title, width, height, &display.window))
            fatalerror("CreateWindowEx(): no display could be opened%s%s",
                       platformfailure()[0] ? ": " : "", platformfailure());
        // Full screen too: F11 from there gives a window at this scale.
        if (display.scale > 0)
            platformsetscale(n, framebuffer.screenwidth, framebuffer.screenheight);
        platformshowwindow(display.window, 1);
        platformupdatewindow(display.window);
    }
    if (platformgetcanvas(display.window, &display.canvas)) fatalerror("GetDC()");
    if (framebuffer.fullscreen) return 1;
    if (platformcreatememory(display.canvas, &display.memory)) fatalerror("CreateCompatibleDC()");
    if (platformcreatebitmap(display.memory, framebuffer.pitch, framebuffer.screenheight,
                             &framebuffer.screenpixels, &display.bitmap))
        fatalerror("CreateDIBSection()");
    if (platformselectbitmap(display.memory, display.bitmap)) fatalerror("SelectObject()");
    forgetrows();
    return 1;
}

int16_t openfullscreen() {
    checkresult(platformfullscreencreate(), "DirectDrawCreate (No DirectX!");
    display.device = 1;
    checkresult(platformfullscreeninterface(), "QueryInterface (No DirectX 3 or better!)");
    display.interface = 1;
    checkresult(platformexclusive(display.window, 1), "SetCooperativeLevel");
    display.exclusive = 1;
    // 24 bits first: the framebuffer's own layout needs no widening.
    display.surfacebytes = 3;
    if (platformsetmode(framebuffer.pitch, framebuffer.screenheight, 24) != 0) {
        display.surfacebytes = 4;
        if (platformsetmode(framebuffer.pitch, framebuffer.screenheight, 32) != 0)
            fatalerror("Couldn't set 24-bit or 32-bit fullscreen mode");
    }
    checkresult(platformcreatesurface(&display.surface), "CreateSurface");
    uint32_t red = 0, green = 0, blue = 0;
    checkresult(platformsurfacemasks(display.surface, &red, &green, &blue), "GetPixelFormat");
    display.redshift = getddmask(red);
    display.greenshift = getddmask(green);
    display.blueshift = getddmask(blue);
    framebuffer.screenpixels = (uint8_t*)getmem((int32_t)bufferbytes());
    forgetrows();
    return 1;
}

void closedisplay() {
    framebuffer.displayready = 0;
    if (framebuffer.fullscreen) {
        releaseexclusive();
    } else {
        platformdeletememory(display.memory);
        platformdeletebitmap(display.bitmap); // the screen buffer goes with it
        display.memory = nullptr;
        display.bitmap = nullptr;
    }
    framebuffer.screenpixels = nullptr;
    platformdeletecanvas(display.canvas);
    display.canvas = nullptr;
    if (display.window) platformdestroywindow(display.window);
    display.window = nullptr;
    freemem(framebuffer.backpixels);
    framebuffer.backpixels = nullptr;
}

// Counts the zero bits below the lowest set bit: 0x00FF0000 gives 16. A zero mask is refused
// first, since the loop would never meet a set bit.
int16_t getddmask(uint32_t mask) {
    if (mask == 0) fatalerror("getddmask() zero mask!");
    int16_t bit = 0;
    while (!(mask & 1))
        mask >>= 1, bit++;
    return bit;
}

void setdisplaytitle(const char* title) {
    // Compares at most 511 bytes, the longest text the title field can hold beside its terminator.
    if (!display.window || strncmp(display.title, title, sizeof display.title - 1) == 0) return;
    // A cut title must not end inside a character's UTF-8 bytes.
    size_t length = strlen(title);
    if (length >= sizeof display.title) {
        length = sizeof display.title - 1;
        // title[length] is the first byte to be dropped; while it is a continuation byte the cut
        // moves back. A three-byte character at 510 to 512 moves the cut from 511 to 510 and is
        // left out whole.
        while (length > 0 && ((uint8_t)title[length] & 0xC0) == 0x80)
            --length;
    }
    memcpy(display.title, title, length);
    display.title[length] = 0;
    platformsettitle(display.window, display.title);
}

int16_t displayfollows() {
    return display.scale > 0 && framebuffer.displayready;
}

namespace {

int32_t between(int32_t value, int32_t least, int32_t most) {
    return value < least ? least : value > most ? most : value;
}

// Both buffers at the new size, black; the old ones go only once the new ones exist.
int16_t makebuffers(int32_t width, int32_t height) {
    const int32_t pitch = (width + 3) & ~3;
    PlatformBitmap* bitmap = nullptr;
    uint8_t* pixels = nullptr;
    if (platformcreatebitmap(display.memory, pitch, height, &pixels, &bitmap)) return 0;
    if (platformselectbitmap(display.memory, bitmap)) {
        platformdeletebitmap(bitmap);
        return 0;
    }
    platformdeletebitmap(display.bitmap);
    display.bitmap = bitmap;
    framebuffer.screenpixels = pixels;
    freemem(framebuffer.backpixels);
    framebuffer.screenwidth = (int16_t)width;
    framebuffer.screenheight = (int16_t)height;
    framebuffer.pitch = (int16_t)pitch;
    framebuffer.backpixels = (uint8_t*)getmem((int32_t)bufferbytes());
    framebuffer.dirty = {0, 0, 0, 0};
    forgetrows();
    return 1;
}

// From the exclusive full screen of a -fullscreen start to the viewer's window, whose screen
// follows it from here on: the mode and the surface go, the window's bitmap comes, with the
// window's layout (no origin) and the system's pointer.
int16_t leaveexclusive() {
    hidepointer();
    releaseexclusive();
    framebuffer.screenpixels = nullptr;
    framebuffer.fullscreen = 0;
    framebuffer.xorigin = 0;
    platformsystempointer(1);
    if (platformcreatememory(display.canvas, &display.memory)) fatalerror("CreateCompatibleDC()");
    platformsetscale(display.scale, compactwidth, display.leastheight);
    // Buffers of the start size first, so that the screen is whole whatever the window is.
    if (!makebuffers(compactwidth, display.leastheight)) fatalerror("CreateDIBSection()");
    return 1;
}

} // namespace

int16_t followwindow() {
    if (!displayfollows() || framebuffer.bufferedraw > 0) return 0;
    // Started full screen, the screen keeps its full-screen layout until F11 gives a window.
    int16_t changed = 0;
    if (framebuffer.fullscreen) {
        if (platformfullscreen()) return 0;
        changed = leaveexclusive();
    }
    int32_t clientwidth, clientheight;
    platformclientsize(&clientwidth, &clientheight);
    const int32_t n = displayscale();
    const int32_t width = between(clientwidth / n, compactwidth, largestscreen);
    const int32_t height = between(clientheight / n, display.leastheight, largestscreen);
    if (width == framebuffer.screenwidth && height == framebuffer.screenheight) return changed;
    return makebuffers(width, height);
}

int16_t displayscale() {
    const int32_t n = platformscale();
    return (int16_t)(n < 1 ? 1 : n);
}

int16_t fittingscale() {
    int32_t width, height;
    platformusablearea(&width, &height);
    // Measures against the fixed 640 x 480 and not the framebuffer, so the result doesn't depend
    // on opendisplay having run.
    return (int16_t)largestscale(width, height, compactwidth, compactheight);
}
