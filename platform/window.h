// The windowing layer under the display and input code: one top-level window with an
// off-screen 24-bit bitmap presented rectangle by rectangle, an exclusive full-screen surface
// that is locked for direct writes, a message queue dispatched to the window procedure, a
// 10 ms sleep and a modal message box. Two back-ends provide it, chosen at run time
// (platform/backend.h); nothing above this folder knows which one runs.
//
// Results: every call that can fail returns int32_t, 0 on success, else a non-zero code
// (platformfailed, surfacebusy, surfacelost, or the code of a failure the headless back-end
// simulates); a call that creates something hands it out through its last parameter, null on
// failure. platformfailure() gives the platform's own words for the last failure.
//
// Public names: the handle types, MessageKind, Message, WindowProc, MinMaxInfo, the
// platformfailed/surfacebusy/surfacelost results and the platform* functions below.
#pragma once
#include <cstdint>

#include "platform/limits.h"

struct PlatformWindow;  // the one top-level window
struct PlatformCanvas;  // a window's own drawing context, fetched once
struct PlatformMemory;  // a memory context that holds the off-screen bitmap
struct PlatformBitmap;  // the off-screen top-down 24-bit bitmap (bytes blue, green, red)
struct PlatformSurface; // the full-screen primary surface
struct RowSpan;         // some columns of one row (platform/picture.h)

typedef uintptr_t MessageParam;

constexpr int32_t surfacebusy = 0x5C0A0001;    // the surface is still drawing: ask again
constexpr int32_t surfacelost = 0x5C0A0002;    // the surface was lost: restore, then ask again
constexpr int32_t platformfailed = 0x5C0A0003; // any other failure

// Messages and their parameters:
// - msgkeydown, msgkeyup: lparam bits 16-23 hold the PC set-1 scan code of the key; wparam is
//   the character that translating a key-down produces (0 when it produces none).
// - msgchar: wparam is the character code (0 to 255).
// - msgpointermove and the button messages: lparam bits 0-15 are the client x and bits 16-31
//   the client y, each a signed 16-bit value.
// - msgactivate: the low 16 bits of wparam are non-zero when the window became active.
// - msgactivateapp: wparam is non-zero when the application became active.
// - msgsize: wparam is sizeminimised when the window was minimised, else sizerestored;
//   lparam holds the new client width (bits 0-15) and height (bits 16-31).
// - msggetminmax: lparam points to a MinMaxInfo that the procedure fills in.
// - msgsetcursor: the pointer entered or moved inside the window.
// - msgpaint: the window needs repainting; the procedure calls platformbeginpaint and
//   platformendpaint around its painting.
// - msgdestroy: the window is being closed.
// - msgwheel: the low 16 bits of wparam are the signed number of notches (positive: up, away
//   from the user); lparam is the pointer position as for a pointer move.
// - msgdrop: wparam points to the dropped path's text, which the window layer keeps until
//   several later drops have come; lparam is unused.
// - msgfullscreen: switch between the window and full screen; the window layer takes it
//   itself (as it takes the F11 key).
// - msgquit: wparam is the exit code given to platformpostquit.
enum MessageKind : uint16_t {
    msgnone,
    msgdestroy,
    msgsize,
    msgactivate,
    msgactivateapp,
    msgpaint,
    msgsetcursor,
    msggetminmax,
    msgkeydown,
    msgkeyup,
    msgchar,
    msgpointermove,
    msgleftdown,
    msgleftdouble,
    msgleftup,
    msgrightdown,
    msgrightup,
    msgwheel,
    msgdrop,
    msgfullscreen,
    msgquit,
};

constexpr MessageParam sizerestored = 0;
constexpr MessageParam sizeminimised = 1;

struct Message {
    PlatformWindow* window; // null for the quit message
    uint16_t kind;
    MessageParam wparam;
    MessageParam lparam;
};

struct MinMaxInfo {
    int32_t maxtrackwidth;
    int32_t maxtrackheight;
};

typedef intptr_t (*WindowProc)(PlatformWindow* window, uint16_t message, MessageParam wparam,
                               MessageParam lparam);

// Packing helpers for the parameters above.
inline MessageParam keyparam(uint8_t scancode) {
    return (MessageParam)scancode << 16;
}
inline MessageParam pointparam(int16_t x, int16_t y) {
    return (MessageParam)(uint16_t)x | ((MessageParam)(uint16_t)y << 16);
}

// Window class and window.
void platformregisterclass(const char* classname, WindowProc proc);
void platformdesktopsize(int32_t* width, int32_t* height);
// The outer size of a window whose client area is width x height.
void platformouterwindowsize(int32_t width, int32_t height, int32_t* outerwidth,
                             int32_t* outerheight);
// Why the last window or display call of the back-end failed, in the platform's words; empty
// when it gave none. Back-ends record it with platformsetfailure.
const char* platformfailure();
void platformsetfailure(const char* reason);
int32_t platformcreatewindow(const char* classname, const char* title, int32_t outerwidth,
                             int32_t outerheight, PlatformWindow** window);
void platformshowwindow(PlatformWindow* window, int16_t show);
// Sends a pending paint message to the window procedure at once.
void platformupdatewindow(PlatformWindow* window);
// Drops caption and border: a plain pop-up.
void platformsetpopupstyle(PlatformWindow* window);
void platformmovewindow(PlatformWindow* window, int32_t x, int32_t y, int32_t width,
                        int32_t height);
void platformdestroywindow(PlatformWindow* window);
void platformbeginpaint(PlatformWindow* window);
void platformendpaint(PlatformWindow* window);
void platformsystempointer(int16_t visible);
intptr_t platformdefaultproc(PlatformWindow* window, uint16_t message, MessageParam wparam,
                             MessageParam lparam);

// Off-screen bitmap and windowed presentation.
int32_t platformgetcanvas(PlatformWindow* window, PlatformCanvas** canvas);
void platformdeletecanvas(PlatformCanvas* canvas);
int32_t platformcreatememory(PlatformCanvas* canvas, PlatformMemory** memory);
// A zero-filled top-down bitmap of width x height pixels of 3 bytes, rows packed width * 3
// bytes apart; *pixels receives its memory, which lives until platformdeletebitmap.
int32_t platformcreatebitmap(PlatformMemory* memory, int32_t width, int32_t height,
                             uint8_t** pixels, PlatformBitmap** bitmap);
int32_t platformselectbitmap(PlatformMemory* memory, PlatformBitmap* bitmap);
// Plain copy of a rectangle of the selected bitmap to the same place of the window.
void platformpresent(PlatformCanvas* canvas, PlatformMemory* memory, int32_t x, int32_t y,
                     int32_t width, int32_t height);
// The same copy when only some columns of each row can differ from what the window shows:
// rows holds one span a bitmap row, and only those columns inside the rectangle are copied.
// 0 when there is no bitmap to copy from.
int16_t platformpresentrows(PlatformCanvas* canvas, PlatformMemory* memory, int32_t x, int32_t y,
                            int32_t width, int32_t height, const RowSpan* rows);
void platformdeletememory(PlatformMemory* memory);
void platformdeletebitmap(PlatformBitmap* bitmap);

// Full screen.
constexpr int16_t lockwriteonly = 1;
constexpr int16_t lockreadwrite = 0;

int32_t platformfullscreencreate();
int32_t platformfullscreeninterface();
// exclusive 1: exclusive full screen for the window; 0: back to normal.
int32_t platformexclusive(PlatformWindow* window, int16_t exclusive);
int32_t platformsetmode(int32_t width, int32_t height, int32_t bits);
int32_t platformrestoremode();
int32_t platformcreatesurface(PlatformSurface** surface);
int32_t platformsurfacemasks(PlatformSurface* surface, uint32_t* red, uint32_t* green,
                             uint32_t* blue);
// Locks the whole surface: *address receives its top-left pixel, *pitch its row distance in
// bytes. The surface covers the width x height of the mode that was set.
int32_t platformsurfacelock(PlatformSurface* surface, int16_t flags, uint8_t** address,
                            int32_t* pitch);
void platformsurfaceunlock(PlatformSurface* surface);
int32_t platformsurfacerestore(PlatformSurface* surface);
void platformreleasesurface(PlatformSurface* surface);
void platformreleasefullscreen();

// Message queue.
// Takes the next message, waiting until there is one; 0 when it is the quit message.
int16_t platformgetmessage(Message* message);
// 1 when a message for the window is waiting (removed from the queue when remove is 1).
int16_t platformpeekmessage(Message* message, PlatformWindow* window, int16_t remove);
// A key-down that produces a character queues its msgchar to follow it at once.
void platformtranslatemessage(const Message* message);
intptr_t platformdispatchmessage(const Message* message);
intptr_t platformsendmessage(PlatformWindow* window, uint16_t kind, MessageParam wparam,
                             MessageParam lparam);
void platformpostquit(int32_t code);
void platformsleep(int32_t milliseconds);

// A modal box with the error icon and one OK button; owner may be null.
void platformmessagebox(PlatformWindow* owner, const char* text);

// Presentation on today's screens. The window shows the picture at the largest whole scale
// from 1 to 8 that fits its client area, centred on black; pointer positions in messages are
// picture positions. Full screen is the window without border over the whole desktop, at the
// scale that fits it; F11 and Alt+Enter switch there and back inside the window layer, and
// never reach the window procedure.
int32_t platformscale();
// The scale the program asks for, from 1 to 8 (values beyond are cut; 0: none, the picture
// takes the largest that fits, centred), and the least picture it lays out. The scale stays
// while that least picture fits the client area at it and is lowered only as far as that
// needs; the program makes its picture as large as the client area holds at the scale in
// force (platformclientsize / platformscale), and is told with a size message whenever that
// may have changed. Ctrl with Plus, =, Minus or the keypad's + and -, and Ctrl with the wheel,
// step the scale inside the window layer, the window keeping its size.
void platformsetscale(int32_t scale, int32_t leastwidth, int32_t leastheight);
int32_t platformwantedscale();
// The client area in device pixels.
void platformclientsize(int32_t* width, int32_t* height);
// 1 while the window covers the desktop, whether the program started so or the user switched.
int16_t platformfullscreen();
void platformtogglefullscreen();
// The desktop area a window may take.
void platformusablearea(int32_t* width, int32_t* height);
void platformsettitle(PlatformWindow* window, const char* title);
// The drawn pointer, 16 x 16 words 0x01RRGGBB (0: transparent), shown at a picture position
// at the picture's scale, over the border around the picture too.
void platformsetpointer(const uint32_t sprite[16][16]);
void platformshowpointer(int16_t x, int16_t y);
void platformhidepointer();
// After an unlock: the rectangle of the full-screen surface that changed.
void platformsurfacepresent(PlatformSurface* surface, int32_t x, int32_t y, int32_t width,
                            int32_t height);
// Puts everything composed since the last call on the display, in one upload.
void platformflush();
