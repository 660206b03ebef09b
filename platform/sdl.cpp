// The SDL2 back-end: a real window on the desktop, or a full-screen window.
#include "platform/sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/backendops.h"
#include "platform/pixelcopy.h"

namespace {

struct SdlState {
    int16_t started; // 1 after a successful video start, -1 after a failed one
    SDL_Window* window;
    PlatformWindow* owner;
    int16_t fullscreen; // the window covers the display
    int16_t modeswitch; // ... in a display mode of the picture's own size
    // full screen: where the 640 x 480 picture sits on the window's surface
    int32_t offsetx;
    int32_t offsety;
    SDL_Surface* lastsurface; // the window surface the picture was last put on
    int32_t lastwidth;
    int32_t lastheight;
};

SdlState sdl;

// A driver that shows nothing is one nobody could see or type into: without a display the
// window cannot be created, unless such a driver was asked for by name.
bool invisibledriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || getenv("SDL_VIDEODRIVER")) return false;
    return strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0;
}

bool startvideo() {
    if (sdl.started == 0) {
        sdl.started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        if (sdl.started == 1 && invisibledriver()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            sdl.started = -1;
        }
        if (sdl.started == 1) atexit(SDL_Quit);
    }
    return sdl.started == 1;
}

int32_t failure(PlatformOp) {
    return 0;
}

void desktopsize(int32_t* width, int32_t* height) {
    SDL_DisplayMode mode;
    if (startvideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0 &&
        mode.w <= 32767 && mode.h <= 32767) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = *height = 0;
    }
}

// SDL sizes windows by their client area; the decorations are the desktop's.
void outersize(int32_t width, int32_t height, int32_t* outerwidth, int32_t* outerheight) {
    *outerwidth = width;
    *outerheight = height;
}

int16_t createwindow(PlatformWindow* window, const char* title) {
    if (!startvideo()) return 0;
    sdl.window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, window->width,
                         window->height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!sdl.window) return 0;
    sdl.owner = window;
    window->native = sdl.window;
    SDL_StartTextInput();
    return 1;
}

void setmaxsize(PlatformWindow*, int32_t width, int32_t height) {
    if (sdl.window) SDL_SetWindowMaximumSize(sdl.window, width, height);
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

// In a display mode of its own the window's size belongs to the mode.
void movewindow(PlatformWindow*, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!sdl.window || sdl.modeswitch) return;
    SDL_SetWindowPosition(sdl.window, x, y);
    SDL_SetWindowSize(sdl.window, width, height);
}

void destroywindow(PlatformWindow*) {
    if (sdl.window) SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    sdl.owner = nullptr;
    sdl.lastsurface = nullptr;
}

void systempointer(int16_t visible) {
    if (sdl.started == 1) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int16_t createbitmap(PlatformBitmap* bitmap) {
    bitmap->native =
        SDL_CreateRGBSurfaceWithFormatFrom(bitmap->pixels, bitmap->width, bitmap->height, 24,
                                           bitmap->width * 3, SDL_PIXELFORMAT_BGR24);
    return bitmap->native != nullptr;
}

void deletebitmap(PlatformBitmap* bitmap) {
    SDL_FreeSurface((SDL_Surface*)bitmap->native);
    bitmap->native = nullptr;
}

bool surfacemasks(const SDL_Surface* surface, uint32_t masks[3]) {
    masks[0] = surface->format->Rmask;
    masks[1] = surface->format->Gmask;
    masks[2] = surface->format->Bmask;
    return surface->format->BytesPerPixel == 4;
}

// Windowed presentation: the bitmap's rectangle onto the same place of the window.
void present(PlatformWindow*, const PlatformBitmap* bitmap, int32_t x, int32_t y, int32_t width,
             int32_t height) {
    if (!sdl.window) return;
    SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
    if (!target) return;
    if (width > target->w - x) width = target->w - x;
    if (height > target->h - y) height = target->h - y;
    if (width <= 0 || height <= 0) return;
    SDL_Rect rect = {x, y, width, height};
    uint32_t masks[3];
    if (surfacemasks(target, masks) && SDL_LockSurface(target) == 0) {
        copybgrto32(bitmap->pixels + ((size_t)y * (size_t)bitmap->width + (size_t)x) * 3,
                    bitmap->width * 3,
                    (uint8_t*)target->pixels + (size_t)y * (size_t)target->pitch + (size_t)x * 4,
                    target->pitch, width, height, masks);
        SDL_UnlockSurface(target);
    } else {
        SDL_Rect to = rect;
        SDL_BlitSurface((SDL_Surface*)bitmap->native, &rect, target, &to);
    }
    SDL_UpdateWindowSurfaceRects(sdl.window, &rect, 1);
}

int32_t fullscreencreate() {
    return startvideo() ? 0 : platformfailed;
}

int32_t exclusive(PlatformWindow*, int16_t on) {
    if (!sdl.window) return platformfailed;
    if (!on && sdl.fullscreen) {
        if (sdl.modeswitch) SDL_SetWindowFullscreen(sdl.window, 0);
        sdl.fullscreen = 0;
        sdl.modeswitch = 0;
    }
    return 0;
}

// Switches to width x height when the display has that mode. Otherwise the window is made a
// borderless one that covers the display at its own size (moved there by the caller), and the
// picture is centred on it; a desktop-sized full-screen request would depend on a window
// manager being there to honour it.
int32_t setmode(PlatformWindow*, int32_t width, int32_t height, int32_t bits, uint32_t masks[3]) {
    if (!sdl.window) return platformfailed;
    if (!sdl.fullscreen) {
        SDL_DisplayMode want = {0, width, height, 0, nullptr}, got;
        int display = SDL_GetWindowDisplayIndex(sdl.window);
        bool exact = SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got) &&
                     got.w == width && got.h == height;
        if (exact && SDL_SetWindowDisplayMode(sdl.window, &got) == 0 &&
            SDL_SetWindowFullscreen(sdl.window, SDL_WINDOW_FULLSCREEN) == 0) {
            sdl.modeswitch = 1;
        } else {
            SDL_SetWindowBordered(sdl.window, SDL_FALSE);
            SDL_SetWindowResizable(sdl.window, SDL_FALSE);
            SDL_SetWindowMaximumSize(sdl.window, 16384, 16384);
        }
        sdl.fullscreen = 1;
        sdl.lastsurface = nullptr;
    }
    Uint32 format = SDL_GetWindowPixelFormat(sdl.window);
    if (format == SDL_PIXELFORMAT_UNKNOWN || (int32_t)SDL_BYTESPERPIXEL(format) * 8 != bits)
        return platformfailed;
    int depth;
    Uint32 alpha;
    if (!SDL_PixelFormatEnumToMasks(format, &depth, &masks[0], &masks[1], &masks[2], &alpha))
        return platformfailed;
    return masks[0] && masks[1] && masks[2] ? 0 : platformfailed;
}

int32_t restoremode(PlatformWindow* window) {
    return exclusive(window, 0);
}

int16_t createsurface(PlatformSurface* surface) {
    surface->native = SDL_CreateRGBSurfaceFrom(
        surface->pixels, surface->width, surface->height, surface->bytes * 8, surface->pitch,
        surface->masks[0], surface->masks[1], surface->masks[2], 0);
    return surface->native != nullptr;
}

int32_t lock(PlatformSurface*) {
    return 0;
}

// Puts the surface's picture on the window: centred, with black around it on a larger display.
void unlock(PlatformWindow*, PlatformSurface* surface) {
    if (!sdl.window || !surface->native) return;
    SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
    if (!target) return;
    sdl.offsetx = (target->w - surface->width) / 2;
    sdl.offsety = (target->h - surface->height) / 2;
    bool fresh =
        target != sdl.lastsurface || target->w != sdl.lastwidth || target->h != sdl.lastheight;
    if (fresh) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect to = {sdl.offsetx, sdl.offsety, surface->width, surface->height};
    SDL_BlitSurface((SDL_Surface*)surface->native, nullptr, target, &to);
    if (fresh) {
        SDL_UpdateWindowSurface(sdl.window);
    } else {
        SDL_Rect shown = {sdl.offsetx, sdl.offsety, surface->width, surface->height};
        SDL_UpdateWindowSurfaceRects(sdl.window, &shown, 1);
    }
    sdl.lastsurface = target;
    sdl.lastwidth = target->w;
    sdl.lastheight = target->h;
}

void restore(PlatformSurface*) {
    sdl.lastsurface = nullptr;
}

void releasesurface(PlatformSurface* surface) {
    SDL_FreeSurface((SDL_Surface*)surface->native);
    surface->native = nullptr;
}

// PC set-1 scan codes of the keys the program can see, by SDL scan code.
struct KeyCode {
    SDL_Scancode key;
    uint8_t scan;
};

constexpr KeyCode keycodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_KP_ENTER, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_RCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_HOME, 71},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_UP, 72},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_LEFT, 75},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_DOWN, 80},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_PAGEDOWN, 81},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_DELETE, 83},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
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
        return 13;
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_ESCAPE:
        return 27;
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

// Keys pressed with Alt and the F10 key are system keys: the program never sees them.
void keymessage(const SDL_KeyboardEvent& event) {
    uint8_t scan = scancodeof(event.keysym.scancode);
    if (scan == 0 || scan == 56 || scan == 68 || (event.keysym.mod & KMOD_ALT)) return;
    if (event.type == SDL_KEYDOWN)
        post(msgkeydown, keycharacter(event.keysym), keyparam(scan));
    else
        post(msgkeyup, 0, keyparam(scan));
}

// Text input arrives as UTF-8; characters 1 to 255 pass as their codes, others are dropped.
void textmessages(const char* text) {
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

// Pointer coordinates in the 640 x 480 picture, which is centred on a larger full screen.
MessageParam pointer(int32_t x, int32_t y) {
    if (sdl.fullscreen) {
        x -= sdl.offsetx;
        y -= sdl.offsety;
    }
    x = x < -32768 ? -32768 : x > 32767 ? 32767 : x;
    y = y < -32768 ? -32768 : y > 32767 ? 32767 : y;
    return pointparam((int16_t)x, (int16_t)y);
}

void buttonmessage(const SDL_MouseButtonEvent& event) {
    MessageParam at = pointer(event.x, event.y);
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button == SDL_BUTTON_LEFT)
        post(down ? (event.clicks >= 2 ? msgleftdouble : msgleftdown) : msgleftup, 0, at);
    else if (event.button == SDL_BUTTON_RIGHT)
        post(down ? msgrightdown : msgrightup, 0, at);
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
        sdl.lastsurface = nullptr;
        post(msgsize, sizerestored, pointparam((int16_t)event.data1, (int16_t)event.data2));
        post(msgpaint, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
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

const PlatformBackend sdlbackend = {
    failure,    desktopsize,      outersize,     createwindow,   setmaxsize,   showwindow,
    setpopup,   movewindow,       destroywindow, systempointer,  createbitmap, deletebitmap,
    present,    fullscreencreate, exclusive,     setmode,        restoremode,  createsurface,
    lock,       unlock,           restore,       releasesurface, pump,         sleepfor,
    messagebox,
};

void platformselectsdl() {
    platformoffer(&sdlbackend);
    platformselect(platformsdl);
}
