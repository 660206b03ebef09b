#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/backendops.h"
#include "platform/errorbox.h"
#include "platform/presenter.h"
#include "platform/scale.h"
#include "platform/simulation.h"
#include "screen/scancodes.h"

namespace {

const PlatformBackend* backend = &headlessbackend;
PlatformKind backendkind = platformheadless;
// Set once the program has chosen a back-end; until then the error box shows nothing.
bool backendselected = false;
// The SDL back-end's operations once the window library has offered them; pixtool never links
// that library, so nothing here may name them directly.
const PlatformBackend* sdlops = nullptr;
// Copied into a window when it is created, so a later registration does not reach an existing
// window.
WindowProc classproc = nullptr;
PlatformWindow* onlywindow = nullptr;

// The message queue: a ring of messages. It is bounded; when a program stops polling, input
// beyond the ring is dropped rather than grown without limit.
constexpr int32_t queuesize = 4096;
Message queue[queuesize];
// Index of the oldest message. The free slot is derived as head plus count, modulo the size, so a
// full ring and an empty one differ by their count and every slot can be used.
int32_t queuehead = 0;
int32_t queuecount = 0;

// Makes the message the next one to be popped. Adding queuesize - 1 steps back by one without
// going negative: head 0 becomes 4095.
void queuepostfront(const Message& message) {
    if (queuecount == queuesize) return;
    queuehead = (queuehead + queuesize - 1) % queuesize;
    queue[queuehead] = message;
    queuecount++;
}

// Whether Ctrl is held, as the key messages taken from the queue say: with it, the scale keys
// and the wheel change the scale.
bool ctrlheld = false;

Message queuepop() {
    Message message = queue[queuehead];
    queuehead = (queuehead + 1) % queuesize;
    queuecount--;
    if ((message.kind == msgkeydown || message.kind == msgkeyup) &&
        ((message.lparam >> 16) & 0xFF) == scanctrl)
        ctrlheld = message.kind == msgkeydown;
    return message;
}

// A message without a window, such as the quit message, matches whichever window is asked for.
bool forwindow(const Message& message, PlatformWindow* window) {
    return message.window == window || message.window == nullptr;
}

// Meaningful only while queuecount is above 0.
Message& queuelast() {
    return queue[(queuehead + queuecount - 1) % queuesize];
}

// Dropped paths live in a small ring: a drop message points to its slot, which stays valid
// until that many later drops have come.
constexpr int32_t dropslots = 4;
// Includes the closing zero, so the longest path kept has 4095 bytes.
constexpr size_t droppathsize = 4096;
char drops[dropslots][droppathsize];
int32_t nextdrop = 0;

// Where the window was before it covered the desktop, to go back there.
struct Placement {
    // Also set by platformexclusive, which saves no rectangle; that is why it is separate from
    // saved.
    int16_t fullscreen;
    // 1 once placefullscreen has filled in the rectangle below; while 0, placewindowed works one
    // out.
    int16_t saved;
    int32_t x, y, width, height;
};
Placement placement;
PlatformWindow* exclusivewindow = nullptr;

// The scan code is read from bits 16 to 23 of lparam. The SDL back-end posts msgfullscreen for F11
// instead, so this test serves F11 arriving as an ordinary key message.
bool fullscreenkey(const Message& m) {
    return (m.kind == msgkeydown || m.kind == msgkeyup) && ((m.lparam >> 16) & 0xFF) == scanf11;
}

// Ctrl with Plus (the = key), Minus or the keypad's + and -: the scale one up or down. Only
// while the program asks for a scale, so that its picture follows the window.
int32_t scalekey(const Message& m) {
    if (m.kind != msgkeydown || !ctrlheld || presenterwantedscale() <= 0 || exclusivewindow)
        return 0;
    const uint8_t scan = (uint8_t)((m.lparam >> 16) & 0xFF);
    if (scan == scanequals || scan == scankeypadplus) return 1;
    if (scan == scanminus || scan == scankeypadminus) return -1;
    return 0;
}

// Ctrl with the wheel: a notch up is one scale up.
int32_t scalewheel(const Message& m) {
    if (m.kind != msgwheel || !ctrlheld || presenterwantedscale() <= 0 || exclusivewindow) return 0;
    const int16_t notches = (int16_t)(uint16_t)(m.wparam & 0xFFFF);
    return notches > 0 ? 1 : notches < 0 ? -1 : 0;
}

// Tells the program the client area's size: its picture follows it.
void postsize(PlatformWindow* window) {
    int32_t width, height;
    presenterclientsize(&width, &height);
    queuepost({window, msgsize, sizerestored,
               pointparam((int16_t)(width > 32767 ? 32767 : width), (int16_t)height)});
    window->paintpending = 1;
    queuepost({window, msgpaint, 0, 0});
}

// One scale up or down, 1 to maxscale, the window keeping its size; a scale at which the least
// picture does not fit the window changes nothing.
void changescale(int32_t direction) {
    const int32_t before = presenterwantedscale(), shown = presenterscale();
    const int32_t want = std::clamp(shown + direction, (int32_t)1, maxscale);
    presenterwantscale(want, 0, 0);
    if (presenterscale() == shown) {
        presenterwantscale(before, 0, 0);
        return;
    }
    if (onlywindow) postsize(onlywindow);
}

// The window layer's own messages at the head of the queue are taken and acted on here.
void takeownmessages() {
    while (queuecount > 0) {
        const Message& head = queue[queuehead];
        if (int32_t step = scalekey(head) + scalewheel(head)) {
            queuepop();
            changescale(step);
            continue;
        }
        if (head.kind != msgfullscreen && !fullscreenkey(head)) return;
        bool toggle = head.kind == msgfullscreen || head.kind == msgkeydown;
        queuepop();
        if (toggle) platformtogglefullscreen();
    }
}

} // namespace

void queuepost(const Message& message) {
    if (queuecount == queuesize) return;
    // A storm of wheel notches becomes one message instead of filling the queue.
    if (message.kind == msgwheel && queuecount > 0 && queuelast().kind == msgwheel &&
        queuelast().lparam == message.lparam && queuelast().window == message.window) {
        // The notches are a signed 16-bit number in the low half of wparam: 65535 stands for -1,
        // and joined with 3 it gives 2. Only a wheel message at the very end of the queue is
        // extended, so notches never move past other input.
        int32_t sum = (int16_t)(uint16_t)(queuelast().wparam & 0xFFFF) +
                      (int16_t)(uint16_t)(message.wparam & 0xFFFF);
        // Limited before it is narrowed again: 32767 + 1 would otherwise turn into -32768 and
        // reverse the direction.
        sum = sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum;
        queuelast().wparam = (MessageParam)(uint16_t)(int16_t)sum;
        return;
    }
    queue[(queuehead + queuecount) % queuesize] = message;
    queuecount++;
}

// The path is copied because the SDL back-end frees its string right after this call. The message
// carries only the address of the slot.
void queuedrop(const char* path) {
    char* slot = drops[nextdrop];
    nextdrop = (nextdrop + 1) % dropslots;
    size_t length = path ? strlen(path) : 0;
    // A path longer than the slot would name another file when cut; it is kept as empty, which
    // names none.
    if (length >= droppathsize) length = 0;
    memcpy(slot, path ? path : "", length);
    slot[length] = 0;
    queuepost({onlywindow, msgdrop, (MessageParam)slot, 0});
}

int32_t queuelength() {
    return queuecount;
}

PlatformWindow* currentwindow() {
    return onlywindow;
}

void platformoffer(const PlatformBackend* ops) {
    sdlops = ops;
}

void platformselect(PlatformKind kind) {
    if (kind == platformsdl && !sdlops) kind = platformheadless;
    backendkind = kind;
    backend = kind == platformsdl ? sdlops : &headlessbackend;
    queuehead = 0;
    queuecount = 0;
    ctrlheld = false;
    placement = Placement{};
    presenterreset();
    backendselected = true;
}

PlatformKind platformcurrent() {
    return backendkind;
}

void showerrorbox(const char* text) {
    if (backendselected) backend->messagebox(onlywindow, text);
}

namespace {

// The display the headless back-end simulates; null on a real one.
DisplaySimulation* simulation() {
    return backendkind == platformheadless ? headlesssimulation() : nullptr;
}

// The code a step fails with on the simulated display, 0 when it goes on.
int32_t simulatedfailure(HeadlessFailure step) {
    DisplaySimulation* s = simulation();
    return s ? s->failures[step] : 0;
}

HeadlessCounts* simulationcounts() {
    DisplaySimulation* s = simulation();
    return s ? &s->counts : nullptr;
}

} // namespace

void platformregisterclass(const char*, WindowProc proc) {
    classproc = proc;
}

void platformdesktopsize(int32_t* width, int32_t* height) {
    backend->desktopsize(width, height);
}

// Both back-ends size a window by its client area; the desktop draws the decorations around it.
void platformouterwindowsize(int32_t width, int32_t height, int32_t* outerwidth,
                             int32_t* outerheight) {
    *outerwidth = width;
    *outerheight = height;
}

namespace {
char failurereason[256];
} // namespace

const char* platformfailure() {
    return failurereason;
}

// Copies the text, since a string such as the one from SDL_GetError can be overwritten by later
// calls. It is cut at 255 characters; null clears it.
void platformsetfailure(const char* reason) {
    snprintf(failurereason, sizeof failurereason, "%s", reason ? reason : "");
}

int32_t platformcreatewindow(const char*, const char* title, int32_t outerwidth,
                             int32_t outerheight, PlatformWindow** out) {
    *out = nullptr;
    if (int32_t code = simulatedfailure(failcreatewindow)) return code;
    if (onlywindow || outerwidth <= 0 || outerheight <= 0) return platformfailed;
    auto* window = (PlatformWindow*)calloc(1, sizeof(PlatformWindow));
    if (!window) return platformfailed;
    window->proc = classproc;
    window->width = outerwidth;
    window->height = outerheight;
    window->paintpending = 1;
    if (int32_t code = backend->createwindow(window, title)) {
        free(window);
        return code;
    }
    onlywindow = window;
    presenterresize(outerwidth, outerheight);
    // The procedure may limit how large the user makes the window; 0 is no limit.
    MinMaxInfo limits = {0, 0};
    platformsendmessage(window, msggetminmax, 0, (MessageParam)&limits);
    backend->setmaxsize(window, limits.maxtrackwidth, limits.maxtrackheight);
    *out = window;
    return 0;
}

void platformshowwindow(PlatformWindow* window, int16_t show) {
    if (window) backend->showwindow(window, show);
}

// The flag is cleared by platformbeginpaint, not here; a procedure that handles msgpaint without
// calling it is sent another paint at each update.
void platformupdatewindow(PlatformWindow* window) {
    if (!window || !window->paintpending) return;
    platformsendmessage(window, msgpaint, 0, 0);
}

void platformsetpopupstyle(PlatformWindow* window) {
    if (window) backend->setpopup(window);
}

void platformmovewindow(PlatformWindow* window, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
    if (!window) return;
    backend->movewindow(window, x, y, width, height);
    presenterresize(width, height);
    // The repaint is asked for twice over: the flag serves platformupdatewindow, the queued
    // message serves the message loop.
    window->paintpending = 1;
    queuepost({window, msgpaint, 0, 0});
}

void platformdestroywindow(PlatformWindow* window) {
    if (!window) return;
    backend->destroywindow(window);
    // Messages still queued for the window would reach a procedure with nothing to act on.
    int32_t kept = 0;
    // Compacts the ring in place. kept never exceeds i, so a write cannot overtake the messages
    // still to be read. With window, quit, window queued, quit moves to the head and the count
    // becomes 1.
    for (int32_t i = 0; i < queuecount; i++) {
        const Message& message = queue[(queuehead + i) % queuesize];
        if (message.window != window) queue[(queuehead + kept++) % queuesize] = message;
    }
    queuecount = kept;
    if (onlywindow == window) onlywindow = nullptr;
    free(window);
    presenterreset();
    placement = Placement{};
}

void platformbeginpaint(PlatformWindow* window) {
    if (window) window->paintpending = 0;
}

void platformendpaint(PlatformWindow*) {}

void platformsystempointer(int16_t visible) {
    backend->systempointer(visible);
}

// Clearing the pending flag matters here too, or a window whose procedure leaves painting to this
// default would stay due for a paint.
intptr_t platformdefaultproc(PlatformWindow* window, uint16_t message, MessageParam, MessageParam) {
    if (message == msgpaint) platformbeginpaint(window);
    if (message == msgsetcursor) backend->systempointer(1);
    return 0;
}

int32_t platformgetcanvas(PlatformWindow* window, PlatformCanvas** out) {
    *out = nullptr;
    if (int32_t code = simulatedfailure(failgetcanvas)) return code;
    if (!window) return platformfailed;
    auto* canvas = (PlatformCanvas*)calloc(1, sizeof(PlatformCanvas));
    if (!canvas) return platformfailed;
    canvas->window = window;
    *out = canvas;
    return 0;
}

void platformdeletecanvas(PlatformCanvas* canvas) {
    free(canvas);
}

int32_t platformcreatememory(PlatformCanvas* canvas, PlatformMemory** out) {
    *out = nullptr;
    if (int32_t code = simulatedfailure(failcreatememory)) return code;
    if (!canvas) return platformfailed;
    *out = (PlatformMemory*)calloc(1, sizeof(PlatformMemory));
    return *out ? 0 : platformfailed;
}

int32_t platformcreatebitmap(PlatformMemory* memory, int32_t width, int32_t height,
                             uint8_t** pixels, PlatformBitmap** out) {
    *pixels = nullptr;
    *out = nullptr;
    if (!memory || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return platformfailed;
    if (int32_t code = simulatedfailure(failcreatebitmap)) return code;
    auto* bitmap = (PlatformBitmap*)calloc(1, sizeof(PlatformBitmap));
    if (!bitmap) return platformfailed;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels = (uint8_t*)calloc((size_t)width * (size_t)height, 3);
    if (!bitmap->pixels) {
        free(bitmap);
        return platformfailed;
    }
    *pixels = bitmap->pixels;
    *out = bitmap;
    return 0;
}

int32_t platformselectbitmap(PlatformMemory* memory, PlatformBitmap* bitmap) {
    if (int32_t code = simulatedfailure(failselectbitmap)) return code;
    if (!memory || !bitmap) return platformfailed;
    memory->selected = bitmap;
    presenterbitmap(bitmap);
    return 0;
}

namespace {

// The copy of both presents: rows null copies the whole rectangle. False when nothing could be
// copied (no window bitmap).
bool presentbitmap(PlatformCanvas* canvas, PlatformMemory* memory, int32_t x, int32_t y,
                   int32_t width, int32_t height, const RowSpan* rows) {
    if (!canvas || !memory || !memory->selected) return false;
    const PlatformBitmap* bitmap = memory->selected;
    // Keep the copy inside the bitmap; the back-end clips to the window.
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    if (width > bitmap->width - x) width = bitmap->width - x;
    if (height > bitmap->height - y) height = bitmap->height - y;
    if (width <= 0 || height <= 0) return true;
    if (rows)
        presenterbitmaprows(x, y, width, height, rows);
    else
        presenterbitmaprect(x, y, width, height);
    if (HeadlessCounts* counts = simulationcounts()) {
        counts->presents++;
        counts->presentx = x;
        counts->presenty = y;
        counts->presentwidth = width;
        counts->presentheight = height;
    }
    return true;
}

} // namespace

void platformpresent(PlatformCanvas* canvas, PlatformMemory* memory, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
    presentbitmap(canvas, memory, x, y, width, height, nullptr);
}

int16_t platformpresentrows(PlatformCanvas* canvas, PlatformMemory* memory, int32_t x, int32_t y,
                            int32_t width, int32_t height, const RowSpan* rows) {
    return presentbitmap(canvas, memory, x, y, width, height, rows) ? 1 : 0;
}

void platformdeletememory(PlatformMemory* memory) {
    free(memory);
}

void platformdeletebitmap(PlatformBitmap* bitmap) {
    if (!bitmap) return;
    free(bitmap->pixels);
    free(bitmap);
}

// Full screen. On every back-end the exclusive mode is the window covering the desktop and the
// surface is a picture in memory that the presenter converts into whatever the display shows,
// so every depth is offered and the display mode is never changed. The device and its
// interface have no state of their own: they are that facility, which either exists or not.
// A simulated display may fail a step, offer fewer depths, place the channels otherwise, pad
// the surface rows and answer locks with "busy" or "lost".
namespace {
uint32_t modemasks[3] = {0, 0, 0};
int32_t modewidth = 0, modeheight = 0, modebytes = 0;
constexpr uint32_t eightbitmasks[3] = {0xFF0000, 0xFF00, 0xFF};

bool depthoffered(int32_t bits) {
    const DisplaySimulation* s = simulation();
    if (!s) return bits == 24 || bits == 32;
    return (bits == 24 && s->offer24) || (bits == 32 && s->offer32);
}

// The simulated display's answer to a lock: busy, lost, or 0 to go on.
int32_t simulatedlock() {
    DisplaySimulation* s = simulation();
    if (!s) return 0;
    if (s->busyanswers > 0) {
        s->busyanswers--;
        return surfacebusy;
    }
    if (s->lostanswers > 0) {
        s->lostanswers--;
        return surfacelost;
    }
    return 0;
}
} // namespace

int32_t platformfullscreencreate() {
    return simulatedfailure(failfullscreencreate);
}

int32_t platformfullscreeninterface() {
    return simulatedfailure(failfullscreeninterface);
}

int32_t platformexclusive(PlatformWindow* window, int16_t exclusive) {
    if (int32_t code = simulatedfailure(exclusive ? failexclusive : failnormal)) return code;
    if (!window) return platformfailed;
    exclusivewindow = exclusive ? window : nullptr;
    // The exclusive window covers the desktop; from there F11 brings a window back.
    placement.fullscreen = exclusive;
    return 0;
}

int32_t platformsetmode(int32_t width, int32_t height, int32_t bits) {
    if (!exclusivewindow || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return platformfailed;
    if (!depthoffered(bits)) return platformfailed;
    const DisplaySimulation* s = simulation();
    memcpy(modemasks, s ? s->masks : eightbitmasks, sizeof modemasks);
    modewidth = width;
    modeheight = height;
    modebytes = bits / 8;
    if (HeadlessCounts* counts = simulationcounts()) counts->modebits = bits;
    return 0;
}

int32_t platformrestoremode() {
    if (int32_t code = simulatedfailure(failrestoremode)) return code;
    modewidth = modeheight = modebytes = 0;
    HeadlessCounts* counts = simulationcounts();
    if (exclusivewindow && counts) counts->modebits = 0;
    return 0;
}

int32_t platformcreatesurface(PlatformSurface** out) {
    *out = nullptr;
    if (int32_t code = simulatedfailure(failcreatesurface)) return code;
    if (modebytes != 3 && modebytes != 4) return platformfailed;
    auto* surface = (PlatformSurface*)calloc(1, sizeof(PlatformSurface));
    if (!surface) return platformfailed;
    const DisplaySimulation* s = simulation();
    surface->width = modewidth;
    surface->height = modeheight;
    surface->bytes = modebytes;
    surface->pitch = modewidth * modebytes + (s ? s->rowpadding : 0);
    memcpy(surface->masks, modemasks, sizeof modemasks);
    surface->pixels = (uint8_t*)calloc((size_t)surface->pitch * (size_t)modeheight, 1);
    if (!surface->pixels) {
        free(surface);
        return platformfailed;
    }
    *out = surface;
    presentersurface(surface);
    return 0;
}

int32_t platformsurfacemasks(PlatformSurface* surface, uint32_t* red, uint32_t* green,
                             uint32_t* blue) {
    if (int32_t code = simulatedfailure(failsurfacemasks)) return code;
    if (!surface) return platformfailed;
    *red = surface->masks[0];
    *green = surface->masks[1];
    *blue = surface->masks[2];
    return 0;
}

int32_t platformsurfacelock(PlatformSurface* surface, int16_t, uint8_t** address, int32_t* pitch) {
    if (!surface) return platformfailed;
    if (int32_t code = simulatedfailure(faillock)) return code;
    if (int32_t code = simulatedlock()) return code;
    *address = surface->pixels;
    *pitch = surface->pitch;
    return 0;
}

void platformsurfaceunlock(PlatformSurface* surface) {
    HeadlessCounts* counts = simulationcounts();
    if (surface && counts) counts->unlocks++;
}

int32_t platformsurfacerestore(PlatformSurface* surface) {
    if (!surface) return platformfailed;
    if (HeadlessCounts* counts = simulationcounts()) counts->restores++;
    return 0;
}

void platformreleasesurface(PlatformSurface* surface) {
    if (!surface) return;
    presentersurface(nullptr);
    free(surface->pixels);
    free(surface);
}

void platformreleasefullscreen() {
    exclusivewindow = nullptr;
}

int16_t platformgetmessage(Message* message) {
    takeownmessages();
    // Pumps again when all that arrived was a full-screen request, since taking it leaves the
    // queue empty. For msgquit the message is still filled in, and only the result is 0.
    while (queuecount == 0) {
        backend->pump(1);
        takeownmessages();
    }
    *message = queuepop();
    return message->kind == msgquit ? 0 : 1;
}

// Does not wait: the back-end is pumped once, and only if nothing is queued. Only the head is
// examined, so a message for another window there gives 0 even if a matching one follows.
int16_t platformpeekmessage(Message* message, PlatformWindow* window, int16_t remove) {
    takeownmessages();
    if (queuecount == 0) backend->pump(0);
    takeownmessages();
    if (queuecount == 0 || !forwindow(queue[queuehead], window)) return 0;
    *message = remove ? queuepop() : queue[queuehead];
    return 1;
}

void platformtranslatemessage(const Message* message) {
    // Belongs between fetching a key-down and fetching the next message: the character goes to the
    // front of the queue, so it follows its key before any later input. Enter, with 13 in wparam,
    // yields msgchar 13.
    if (message->kind == msgkeydown && message->wparam != 0)
        queuepostfront({message->window, msgchar, message->wparam & 0xFF, message->lparam});
}

intptr_t platformdispatchmessage(const Message* message) {
    // The quit message has no window and ends here.
    if (!message->window) return 0;
    return platformsendmessage(message->window, message->kind, message->wparam, message->lparam);
}

intptr_t platformsendmessage(PlatformWindow* window, uint16_t kind, MessageParam wparam,
                             MessageParam lparam) {
    if (!window) return 0;
    if (!window->proc) return platformdefaultproc(window, kind, wparam, lparam);
    return window->proc(window, kind, wparam, lparam);
}

void platformpostquit(int32_t code) {
    // Queued at the end, so earlier input is delivered first. Having no window, it also survives
    // platformdestroywindow's clearing of the queue.
    queuepost({nullptr, msgquit, (MessageParam)code, 0});
}

void platformsleep(int32_t milliseconds) {
    backend->sleep(milliseconds);
}

void platformmessagebox(PlatformWindow* owner, const char* text) {
    backend->messagebox(owner, text);
}

void platformsurfacepresent(PlatformSurface* surface, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    // Only reports the rectangle; it reaches the display with the next platformflush.
    if (surface) presentersurfacerect(x, y, width, height);
}

void platformflush() {
    int32_t x, y, width, height, cw, ch;
    const uint32_t* words = presenterwords(&cw, &ch);
    // The damage is asked for last, so without a window or a picture the presenter is not made to
    // give it up.
    if (!onlywindow || !words || !presentertakedamage(&x, &y, &width, &height)) return;
    // The client width doubles as the pitch, counted in words, because the rows of the picture are
    // adjacent.
    backend->upload(onlywindow, words, cw, x, y, width, height);
}

int32_t platformscale() {
    return presenterscale();
}

void platformsetscale(int32_t scale, int32_t leastwidth, int32_t leastheight) {
    presenterwantscale(scale, leastwidth, leastheight);
}

int32_t platformwantedscale() {
    return presenterwantedscale();
}

void platformclientsize(int32_t* width, int32_t* height) {
    presenterclientsize(width, height);
}

void platformsetpointer(const uint32_t sprite[16][16]) {
    presentersetpointer(sprite);
}

void platformshowpointer(int16_t x, int16_t y) {
    presentershowpointer(x, y);
}

void platformhidepointer() {
    presenterhidepointer();
}

int16_t platformfullscreen() {
    return placement.fullscreen;
}

void platformusablearea(int32_t* width, int32_t* height) {
    backend->usablearea(width, height);
}

void platformsettitle(PlatformWindow* window, const char* title) {
    if (window) backend->settitle(window, title ? title : "");
}

namespace {

// Back to a window: where it was, or, after a start in full screen, a window of the scale that
// fits the usable area, centred on it.
void placewindowed(PlatformWindow* window) {
    if (!placement.saved) {
        int32_t uw, uh, sw, sh;
        backend->usablearea(&uw, &uh);
        presentersourcesize(&sw, &sh);
        // At the scale the program asked for, when it fits.
        int32_t n = largestscale(uw, uh, sw, sh);
        if (presenterwantedscale() > 0 && presenterwantedscale() < n) n = presenterwantedscale();
        placement.width = sw * n;
        placement.height = sh * n;
        placement.x = uw > placement.width ? (uw - placement.width) / 2 : 0;
        placement.y = uh > placement.height ? (uh - placement.height) / 2 : 0;
    }
    backend->placewindow(window, 1, placement.x, placement.y, placement.width, placement.height);
    placement.fullscreen = 0;
    // The drawn pointer belongs to full screen; the window has the system's own.
    if (!exclusivewindow) {
        platformhidepointer();
        backend->systempointer(1);
    }
}

void placefullscreen(PlatformWindow* window) {
    // Must be read before the window is placed over the desktop, or the way back would lead to the
    // full-screen rectangle.
    backend->windowrect(window, &placement.x, &placement.y, &placement.width, &placement.height);
    placement.saved = 1;
    int32_t width, height;
    backend->desktopsize(&width, &height);
    backend->placewindow(window, 0, 0, 0, width, height);
    placement.fullscreen = 1;
}

} // namespace

void platformtogglefullscreen() {
    PlatformWindow* window = onlywindow;
    if (!window) return;
    if (placement.fullscreen)
        placewindowed(window);
    else
        placefullscreen(window);
    // A program whose picture follows the window makes it the new size (after a start in the
    // exclusive full screen, once it is a window); else it is repainted.
    if (presenterwantedscale() > 0 || exclusivewindow) {
        postsize(window);
        return;
    }
    window->paintpending = 1;
    queuepost({window, msgpaint, 0, 0});
}
