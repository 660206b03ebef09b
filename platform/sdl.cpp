// The SDL2 back-end: a real window on the desktop, which may cover the whole desktop without a
// border. The client area is the presenter's picture, converted into whatever pixel layout
// the window surface has when it is put on the display.
#include "platform/sdl.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/backendops.h"
#include "platform/presenter.h"
#include "platform/window.h"
#include "screen/scancodes.h"

namespace {

struct SdlState {
    int16_t started; // 1 after a successful video start, -1 after a failed one
    SDL_Window* window;
    PlatformWindow* owner;
    int32_t pointerx; // the last pointer position, in device pixels
    int32_t pointery;
    // A scale key was pressed with Ctrl: the text the desktop makes of it is no character.
    int16_t swallowtext;
};

SdlState sdl;

// A driver that shows nothing is one nobody could see or type into: without a display the
// window cannot be created, unless such a driver was asked for by name.
bool invisibledriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || getenv("SDL_VIDEODRIVER")) return false;
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

// When the X server goes away, Xlib calls exit, and SDL_Quit at exit then talks to the lost
// display: it aborts or waits for ever. Nothing is left to restore, so the process ends at
// once. Xlib is already loaded by SDL's X11 driver; it is looked up, not linked.
int displaylost(void*) {
    static const char text[] = "pixscope: the connection to the display was lost\n";
    const ssize_t written = write(2, text, sizeof text - 1);
    (void)written;
    _exit(1);
}

void endwhenthedisplayislost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    typedef int (*IoErrorHandler)(void*);
    typedef IoErrorHandler (*SetIoErrorHandler)(IoErrorHandler);
    auto set = (SetIoErrorHandler)dlsym(xlib, "XSetIOErrorHandler");
    if (set) set(displaylost);
    dlclose(xlib);
}

bool startvideo() {
    if (sdl.started == 0) {
        sdl.started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        if (sdl.started != 1) platformsetfailure(SDL_GetError());
        if (sdl.started == 1 && invisibledriver()) {
            platformsetfailure("only a video driver that shows nothing is available");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            sdl.started = -1;
        }
        if (sdl.started == 1) {
            endwhenthedisplayislost();
            atexit(SDL_Quit);
        }
    }
    return sdl.started == 1;
}

int displayindex() {
    int index = sdl.window ? SDL_GetWindowDisplayIndex(sdl.window) : 0;
    return index < 0 ? 0 : index;
}

void boundsof(bool usable, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    SDL_Rect r = {0, 0, 0, 0};
    bool got = startvideo() && (usable ? SDL_GetDisplayUsableBounds(displayindex(), &r)
                                       : SDL_GetDisplayBounds(displayindex(), &r)) == 0;
    if (!got || r.w <= 0 || r.h <= 0 || r.w > 32767 || r.h > 32767) r = {0, 0, 0, 0};
    *x = r.x;
    *y = r.y;
    *width = r.w;
    *height = r.h;
}

void desktopsize(int32_t* width, int32_t* height) {
    int32_t x, y;
    boundsof(false, &x, &y, width, height);
}

void usablearea(int32_t* width, int32_t* height) {
    int32_t x, y;
    boundsof(true, &x, &y, width, height);
}

// Device pixels per window unit, as a fraction: more than 1 on a HiDPI desktop.
void pixelratio(int32_t* pixels, int32_t* units) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(sdl.window, &w, &h);
    SDL_GetWindowSizeInPixels(sdl.window, &pw, &ph);
    *pixels = pw > 0 && w > 0 ? pw : 1;
    *units = pw > 0 && w > 0 ? w : 1;
}

void clientresized() {
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(sdl.window, &pw, &ph);
    presenterresize(pw, ph);
}

int32_t createwindow(PlatformWindow* window, const char* title) {
    if (!startvideo()) return platformfailed;
    sdl.window = SDL_CreateWindow(
        title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window->width, window->height,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!sdl.window) {
        platformsetfailure(SDL_GetError());
        return platformfailed;
    }
    // On a HiDPI desktop the scale counts device pixels: the window is made as many device
    // pixels large as asked for.
    int32_t pixels, units;
    pixelratio(&pixels, &units);
    if (pixels != units)
        SDL_SetWindowSize(sdl.window, window->width * units / pixels,
                          window->height * units / pixels);
    sdl.owner = window;
    window->native = sdl.window;
    SDL_StartTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return 0;
}

void setmaxsize(PlatformWindow*, int32_t width, int32_t height) {
    if (sdl.window && width > 0 && height > 0) SDL_SetWindowMaximumSize(sdl.window, width, height);
}

void showwindow(PlatformWindow*, int16_t show) {
    if (!sdl.window) return;
    if (show) {
        SDL_ShowWindow(sdl.window);
        SDL_RaiseWindow(sdl.window);
    } else {
        SDL_HideWindow(sdl.window);
    }
}

void setpopup(PlatformWindow*) {
    if (!sdl.window) return;
    SDL_SetWindowBordered(sdl.window, SDL_FALSE);
    SDL_SetWindowResizable(sdl.window, SDL_FALSE);
}

// x, y, width and height are device pixels; SDL places windows in its own units.
void movewindow(PlatformWindow*, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!sdl.window) return;
    int32_t pixels, units;
    pixelratio(&pixels, &units);
    SDL_SetWindowPosition(sdl.window, x * units / pixels, y * units / pixels);
    SDL_SetWindowSize(sdl.window, width * units / pixels, height * units / pixels);
}

void placewindow(PlatformWindow* window, int16_t bordered, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    if (!sdl.window) return;
    SDL_SetWindowBordered(sdl.window, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl.window, bordered ? SDL_TRUE : SDL_FALSE);
    movewindow(window, x, y, width, height);
    clientresized();
}

void windowrect(PlatformWindow*, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    int wx = 0, wy = 0, pw = 0, ph = 0;
    if (sdl.window) {
        SDL_GetWindowPosition(sdl.window, &wx, &wy);
        SDL_GetWindowSizeInPixels(sdl.window, &pw, &ph);
    }
    int32_t pixels = 1, units = 1;
    if (sdl.window) pixelratio(&pixels, &units);
    *x = wx * pixels / units;
    *y = wy * pixels / units;
    *width = pw;
    *height = ph;
}

void destroywindow(PlatformWindow*) {
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.owner = nullptr;
}

void systempointer(int16_t visible) {
    if (sdl.started == 1) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// One rectangle of the client words into the window surface, in the surface's own layout
// (16-bit desktops included), and onto the display.
void upload(PlatformWindow*, const uint32_t* words, int32_t pitch, int32_t x, int32_t y,
            int32_t width, int32_t height) {
    if (!sdl.window) return;
    SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
    if (!target) return;
    if (width > target->w - x) width = target->w - x;
    if (height > target->h - y) height = target->h - y;
    if (width <= 0 || height <= 0) return;
    const int32_t bytes = target->format->BytesPerPixel;
    SDL_ConvertPixels(
        width, height, SDL_PIXELFORMAT_RGB888, words + (size_t)y * (size_t)pitch + (size_t)x,
        pitch * 4, target->format->format,
        (uint8_t*)target->pixels + (size_t)y * (size_t)target->pitch + (size_t)x * (size_t)bytes,
        target->pitch);
    SDL_Rect rect = {x, y, width, height};
    SDL_UpdateWindowSurfaceRects(sdl.window, &rect, 1);
}

void uploadall() {
    int32_t width, height;
    const uint32_t* words = presenterwords(&width, &height);
    if (words) upload(sdl.owner, words, width, 0, 0, width, height);
}

// Xlib converts a title by the C library's character type, and in the "C" locale the program
// runs in, a title with characters beyond ASCII (its dashes and arrows) does not convert: the
// window would keep its old title. The title is set in a UTF-8 locale and the program's is put
// back at once.
void settitle(PlatformWindow*, const char* title) {
    if (!sdl.window) return;
    const char* current = setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(sdl.window, title);
    setlocale(LC_CTYPE, saved.c_str());
}

// PC set-1 scan codes of the keys the program can see, by SDL scan code.
struct KeyCode {
    SDL_Scancode key;
    uint8_t scan;
};

constexpr KeyCode keycodes[] = {
    {SDL_SCANCODE_ESCAPE, scanesc},
    {SDL_SCANCODE_1, scandigit1},
    {SDL_SCANCODE_2, scandigit2},
    {SDL_SCANCODE_3, scandigit3},
    {SDL_SCANCODE_4, scandigit4},
    {SDL_SCANCODE_5, scandigit5},
    {SDL_SCANCODE_6, scandigit6},
    {SDL_SCANCODE_7, scandigit7},
    {SDL_SCANCODE_8, scandigit8},
    {SDL_SCANCODE_9, scandigit9},
    {SDL_SCANCODE_0, scandigit0},
    {SDL_SCANCODE_MINUS, scanminus},
    {SDL_SCANCODE_EQUALS, scanequals},
    {SDL_SCANCODE_BACKSPACE, scanbackspace},
    {SDL_SCANCODE_TAB, scantab},
    {SDL_SCANCODE_Q, scanletterq},
    {SDL_SCANCODE_W, scanletterw},
    {SDL_SCANCODE_E, scanlettere},
    {SDL_SCANCODE_R, scanletterr},
    {SDL_SCANCODE_T, scanlettert},
    {SDL_SCANCODE_Y, scanlettery},
    {SDL_SCANCODE_U, scanletteru},
    {SDL_SCANCODE_I, scanletteri},
    {SDL_SCANCODE_O, scanlettero},
    {SDL_SCANCODE_P, scanletterp},
    {SDL_SCANCODE_LEFTBRACKET, scanleftbracket},
    {SDL_SCANCODE_RIGHTBRACKET, scanrightbracket},
    {SDL_SCANCODE_RETURN, scanenter},
    {SDL_SCANCODE_KP_ENTER, scanenter},
    {SDL_SCANCODE_LCTRL, scanctrl},
    {SDL_SCANCODE_RCTRL, scanctrl},
    {SDL_SCANCODE_A, scanlettera},
    {SDL_SCANCODE_S, scanletters},
    {SDL_SCANCODE_D, scanletterd},
    {SDL_SCANCODE_F, scanletterf},
    {SDL_SCANCODE_G, scanletterg},
    {SDL_SCANCODE_H, scanletterh},
    {SDL_SCANCODE_J, scanletterj},
    {SDL_SCANCODE_K, scanletterk},
    {SDL_SCANCODE_L, scanletterl},
    {SDL_SCANCODE_SEMICOLON, scansemicolon},
    {SDL_SCANCODE_APOSTROPHE, scanapostrophe},
    {SDL_SCANCODE_GRAVE, scangrave},
    {SDL_SCANCODE_LSHIFT, scanleftshift},
    {SDL_SCANCODE_BACKSLASH, scanbackslash},
    {SDL_SCANCODE_Z, scanletterz},
    {SDL_SCANCODE_X, scanletterx},
    {SDL_SCANCODE_C, scanletterc},
    {SDL_SCANCODE_V, scanletterv},
    {SDL_SCANCODE_B, scanletterb},
    {SDL_SCANCODE_N, scanlettern},
    {SDL_SCANCODE_M, scanletterm},
    {SDL_SCANCODE_COMMA, scancomma},
    {SDL_SCANCODE_PERIOD, scanperiod},
    {SDL_SCANCODE_SLASH, scanslash},
    {SDL_SCANCODE_KP_DIVIDE, scanslash},
    {SDL_SCANCODE_RSHIFT, scanrightshift},
    {SDL_SCANCODE_KP_MULTIPLY, scankeypadmultiply},
    {SDL_SCANCODE_SPACE, scanspace},
    {SDL_SCANCODE_CAPSLOCK, scancapslock},
    {SDL_SCANCODE_F1, scanf1},
    {SDL_SCANCODE_F2, scanf2},
    {SDL_SCANCODE_F3, scanf3},
    {SDL_SCANCODE_F4, scanf4},
    {SDL_SCANCODE_F5, scanf5},
    {SDL_SCANCODE_F6, scanf6},
    {SDL_SCANCODE_F7, scanf7},
    {SDL_SCANCODE_F8, scanf8},
    {SDL_SCANCODE_F9, scanf9},
    {SDL_SCANCODE_F10, scanf10},
    {SDL_SCANCODE_HOME, scanhome},
    {SDL_SCANCODE_KP_7, scanhome},
    {SDL_SCANCODE_UP, scanup},
    {SDL_SCANCODE_KP_8, scanup},
    {SDL_SCANCODE_PAGEUP, scanpageup},
    {SDL_SCANCODE_KP_9, scanpageup},
    {SDL_SCANCODE_KP_MINUS, scankeypadminus},
    {SDL_SCANCODE_LEFT, scanleft},
    {SDL_SCANCODE_KP_4, scanleft},
    {SDL_SCANCODE_KP_5, scankeypad5},
    {SDL_SCANCODE_RIGHT, scanright},
    {SDL_SCANCODE_KP_6, scanright},
    {SDL_SCANCODE_KP_PLUS, scankeypadplus},
    {SDL_SCANCODE_END, scanend},
    {SDL_SCANCODE_KP_1, scanend},
    {SDL_SCANCODE_DOWN, scandown},
    {SDL_SCANCODE_KP_2, scandown},
    {SDL_SCANCODE_PAGEDOWN, scanpagedown},
    {SDL_SCANCODE_KP_3, scanpagedown},
    {SDL_SCANCODE_INSERT, scaninsert},
    {SDL_SCANCODE_KP_0, scaninsert},
    {SDL_SCANCODE_DELETE, scandelete},
    {SDL_SCANCODE_KP_PERIOD, scandelete},
    {SDL_SCANCODE_F11, scanf11},
    {SDL_SCANCODE_F12, scanf12},
};

uint8_t scancodeof(SDL_Scancode key) {
    for (const KeyCode& k : keycodes)
        if (k.key == key) return k.scan;
    return 0;
}

// The character a key-down produces besides the printable ones, which come as text input:
// the control characters of Enter, Backspace, Tab and Esc, and Ctrl with a letter.
uint8_t keycharacter(const SDL_Keysym& key) {
    switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return charenter;
    case SDL_SCANCODE_BACKSPACE:
        return charbackspace;
    case SDL_SCANCODE_TAB:
        return chartab;
    case SDL_SCANCODE_ESCAPE:
        return charesc;
    default:
        break;
    }
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return (uint8_t)(key.sym - SDLK_a + 1);
    return 0;
}

void post(uint16_t kind, MessageParam wparam, MessageParam lparam) {
    if (sdl.owner) queuepost({sdl.owner, kind, wparam, lparam});
}

// Keys pressed with Alt and the F10 key are system keys: the program never sees them. F11 and
// Alt+Enter switch to full screen and back, once a press: a key held down repeats its press.
void keymessage(const SDL_KeyboardEvent& event) {
    uint8_t scan = scancodeof(event.keysym.scancode);
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    if ((alt && scan == scanenter) || scan == scanf11) {
        if (event.type == SDL_KEYDOWN && !event.repeat) post(msgfullscreen, 0, 0);
        return;
    }
    if (scan == 0 || scan == scanalt || scan == scanf10 || alt) return;
    const bool scalekey = scan == scanequals || scan == scanminus || scan == scankeypadplus ||
                          scan == scankeypadminus;
    if (scalekey && (event.keysym.mod & KMOD_CTRL)) sdl.swallowtext = event.type == SDL_KEYDOWN;
    if (event.type == SDL_KEYDOWN)
        post(msgkeydown, keycharacter(event.keysym), keyparam(scan));
    else
        post(msgkeyup, 0, keyparam(scan));
}

// Text input arrives as UTF-8; characters 1 to 255 pass as their codes, others are dropped.
void textmessages(const char* text) {
    if (sdl.swallowtext) {
        sdl.swallowtext = 0;
        return;
    }
    const auto* p = (const uint8_t*)text;
    while (*p) {
        uint32_t code = *p++;
        int32_t more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (code >= 0xC0) code &= 0x3F >> more;
        for (; more > 0 && (*p & 0xC0) == 0x80; more--)
            code = code << 6 | (*p++ & 0x3F);
        if (more == 0 && code < 256) post(msgchar, code, 0);
    }
}

// A client position in device pixels as the pointer parameter of the picture position.
MessageParam pictureposition(int32_t x, int32_t y) {
    int16_t px, py;
    presentermap(x, y, &px, &py);
    return pointparam(px, py);
}

// A window position in SDL's units as the picture position the presenter maps it to.
MessageParam pointer(int32_t x, int32_t y) {
    int32_t pixels, units;
    pixelratio(&pixels, &units);
    sdl.pointerx = x * pixels / units;
    sdl.pointery = y * pixels / units;
    return pictureposition(sdl.pointerx, sdl.pointery);
}

// Every button and wheel message follows a move to its place, so the program knows where it is.
void buttonmessage(const SDL_MouseButtonEvent& event) {
    MessageParam at = pointer(event.x, event.y);
    post(msgpointermove, 0, at);
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button == SDL_BUTTON_LEFT)
        post(down ? (event.clicks >= 2 ? msgleftdouble : msgleftdown) : msgleftup, 0, at);
    else if (event.button == SDL_BUTTON_RIGHT)
        post(down ? msgrightdown : msgrightup, 0, at);
}

void wheelmessage(const SDL_MouseWheelEvent& event) {
    int32_t notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (notches == 0) return;
    notches = notches < -32768 ? -32768 : notches > 32767 ? 32767 : notches;
    MessageParam at = pictureposition(sdl.pointerx, sdl.pointery);
    post(msgpointermove, 0, at);
    post(msgwheel, (MessageParam)(uint16_t)(int16_t)notches, at);
}

void activation(int16_t active) {
    post(msgactivateapp, (MessageParam)active, 0);
    post(msgactivate, (MessageParam)active, 0);
}

void windowmessage(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        activation(1);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        activation(0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        post(msgsize, sizeminimised, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        post(msgsize, sizerestored, 0);
        activation(1);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        clientresized();
        post(msgsize, sizerestored, pointparam((int16_t)event.data1, (int16_t)event.data2));
        post(msgpaint, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // What the window showed is still in the client words: it is back at once, whether
        // the program is active or busy.
        uploadall();
        post(msgpaint, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        post(msgdestroy, 0, 0);
        break;
    default:
        break;
    }
}

void translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keymessage(event.key);
        break;
    case SDL_TEXTINPUT:
        textmessages(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        post(msgsetcursor, 0, 0);
        post(msgpointermove, 0, pointer(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        buttonmessage(event.button);
        break;
    case SDL_MOUSEWHEEL:
        wheelmessage(event.wheel);
        break;
    case SDL_DROPFILE:
        if (sdl.owner) queuedrop(event.drop.file);
        SDL_free(event.drop.file);
        break;
    case SDL_WINDOWEVENT:
        windowmessage(event.window);
        break;
    case SDL_QUIT:
        post(msgdestroy, 0, 0);
        break;
    default:
        break;
    }
}

void pump(int16_t wait) {
    if (sdl.started != 1) {
        // Without a display nothing can ever arrive; a waiting program is told to quit.
        if (wait) platformpostquit(0);
        return;
    }
    SDL_Event event;
    if (wait) {
        int32_t before = queuelength();
        while (queuelength() == before) {
            if (!SDL_WaitEvent(&event)) {
                platformpostquit(0);
                return;
            }
            translate(event);
        }
    }
    while (SDL_PollEvent(&event))
        translate(event);
}

void sleepfor(int32_t milliseconds) {
    SDL_Delay((Uint32)milliseconds);
}

void messagebox(PlatformWindow* owner, const char* text) {
    SDL_Window* parent = owner ? (SDL_Window*)owner->native : nullptr;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, parent);
}

} // namespace

constexpr PlatformBackend sdlbackend = {
    .desktopsize = desktopsize,
    .usablearea = usablearea,
    .createwindow = createwindow,
    .setmaxsize = setmaxsize,
    .showwindow = showwindow,
    .setpopup = setpopup,
    .movewindow = movewindow,
    .placewindow = placewindow,
    .windowrect = windowrect,
    .destroywindow = destroywindow,
    .settitle = settitle,
    .systempointer = systempointer,
    .upload = upload,
    .pump = pump,
    .sleep = sleepfor,
    .messagebox = messagebox,
};
static_assert(complete(sdlbackend));

void platformselectsdl() {
    platformoffer(&sdlbackend);
    platformselect(platformsdl);
}
