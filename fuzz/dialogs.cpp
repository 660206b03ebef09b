// Fuzz target: the message box and the text-input dialog on the headless display, with the
// text, the pointer, the maximum length and every key and mouse event taken from the input.
// Whatever happens, nothing is read or written outside a buffer, the caller's text never
// grows past what it may hold, and the screen is given back exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/draw.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "screen/scancodes.h"
#include "widgets/inputbox.h"
#include "widgets/messagebox.h"

namespace {

struct Events {
    const uint8_t* data;
    size_t size;
    size_t next;
};

// One event a wait, two input bytes each; once they are used up, every button is let go and
// Esc is typed, which closes either dialog.
void feed(void* context) {
    Events* e = (Events*)context;
    if (e->next + 2 > e->size) {
        headlesspost(msgleftup, 0, pointparam(0, 0));
        headlesspost(msgrightup, 0, pointparam(0, 0));
        headlesspost(msgchar, charesc, 0);
        return;
    }
    const uint8_t kind = e->data[e->next], value = e->data[e->next + 1];
    e->next += 2;
    // The pointer lands on a coarse grid so that buttons and fields are hit often.
    const MessageParam at = pointparam((int16_t)(value % 32 * 20), (int16_t)(value / 32 * 60));
    switch (kind % 7) {
    case 0:
        headlesspost(msgchar, value, 0);
        break;
    case 1:
        headlesspost(msgkeydown, 0, keyparam(value));
        break;
    case 2:
        headlesspost(msgpointermove, 0, at);
        break;
    case 3:
        headlesspost(msgleftdown, 0, at);
        break;
    case 4:
        headlesspost(msgleftup, 0, at);
        break;
    case 5:
        headlesspost(msgrightdown, 0, at);
        break;
    default:
        headlesspost(msgrightup, 0, at);
        break;
    }
}

void opendisplayonce() {
    if (framebuffer.backpixels) return;
    platformselect(platformheadless);
    headlessreset(nullptr);
    registerwindowclass();
    opendisplay(1, displaycompact);
    for (int16_t y = 0; y < framebuffer.screenheight; y += 3)
        fillrect(0, y, framebuffer.screenwidth, 1, y % 256, -2);
}

size_t screenbytes() {
    return (size_t)framebuffer.pitch * (size_t)framebuffer.screenheight * 3;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    opendisplayonce();
    // Bytes 0 to 4: the dialog and its labels, the pointer, the maximum length and the length
    // of the text that follows; the rest are events.
    const bool textinput = data[0] & 1;
    const char* labels = data[0] & 2 ? "Yes\0No\0Cancel\0" : okbutton;
    const int16_t maxlength = data[3];
    const size_t textlength = data[4] < size - 5 ? data[4] : size - 5;
    // The caller's text holds the longer of its first text and maxlength, and no more.
    const size_t room = (textlength > (size_t)maxlength ? textlength : (size_t)maxlength) + 1;
    std::vector<char> text(room);
    memcpy(text.data(), data + 5, textlength);
    text[textlength] = 0;
    const size_t limit = room - 1;

    Events events = {data + 5 + textlength, size - 5 - textlength, 0};
    input.pointerx = (int16_t)(data[1] * 5 % 640);
    input.pointery = (int16_t)(data[2] * 2 % 480);
    input.leftbutton = input.rightbutton = -1;
    headlessfeed(feed, &events);

    const std::vector<uint8_t> screen(framebuffer.screenpixels,
                                      framebuffer.screenpixels + screenbytes());
    if (textinput) {
        inputbox("Filename", text.data(), maxlength);
        if (strlen(text.data()) > limit) __builtin_trap();
    } else {
        messagebox(text.data(), labels);
    }
    if (memcmp(screen.data(), framebuffer.screenpixels, screenbytes()) != 0) __builtin_trap();
    headlessfeed(nullptr, nullptr);
    return 0;
}
