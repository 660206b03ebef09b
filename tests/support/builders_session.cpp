/*
 * Runs the browser on the headless display for tests and compares what it shows with what is
 * expected. An AppScreen opens the display and resets the global view state; an attached Script
 * then feeds it one key per wait for input, running probes in between. The checks compute the
 * expected pixels from the font and read the real ones through a PixelSource, either from the live
 * display or from a saved shot. The AppScreen has to exist before a script is attached, since
 * opening it resets the headless display.
 */
#include "tests/support/builders_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "app/browse.h"
#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/startup.h"
#include "app/view.h"
#include "formats/image.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/input.h"

namespace fixture {

namespace {

// This state is global and would leak from one test into the next, so it is reset both after
// opening and before closing the display.
void resetbrowser() {
    zoom = 1;
    panx = pany = 0;
    bgindex = 0;
    bgcolour[0] = bgcolour[1] = bgcolour[2] = 0;
    nesting = 0;
    clearimage();
}

// Each call posts at most one scripted key. Modifiers go up at the start of the following call: a
// shifted key posts shift down and key down now, and shift up at the next wait, before any probe
// runs. A probe therefore sees the state after the key before it.
void feedscript(void* context) {
    Script& script = *(Script*)context;
    for (uint8_t scan : script.released)
        headlesspost(msgkeyup, 0, keyparam(scan));
    script.released.clear();
    // next moves on before the probe's body runs, so a last probe already finds finished() true.
    while (script.next < script.steps.size() && script.steps[script.next].probe)
        script.steps[script.next++].probe();
    if (script.next == script.steps.size()) {
        ++script.escapes;
        headlesspost(msgchar, charesc, 0);
        return;
    }
    const Script::Step& step = script.steps[script.next++];
    if (step.ischaracter) {
        headlesspost(msgchar, step.code, 0);
        return;
    }
    if (step.shift) script.released.push_back(scanleftshift);
    if (step.ctrl) script.released.push_back(scanctrl);
    // released was emptied above, so it holds just this step's modifiers. They go down before the
    // key so that they are held when it arrives.
    for (uint8_t scan : script.released)
        headlesspost(msgkeydown, 0, keyparam(scan));
    headlesspost(msgkeydown, 0, keyparam(step.code));
}

} // namespace

AppScreen::AppScreen(bool fullscreen) {
    headlessreset(nullptr);
    platformselect(platformheadless);
    registerwindowclass();
    opendisplay(1, (int16_t)(displaycompact | (fullscreen ? displayfullscreen : 0)));
    setlayout();
    drawlayout();
    resetbrowser();
    palchoice = -1;
}

AppScreen::AppScreen(int32_t width, int32_t height) {
    const HeadlessSetup setup = {3840, 2160, 0, 1, {0xFF0000, 0xFF00, 0xFF}};
    headlessreset(&setup);
    platformselect(platformheadless);
    registerwindowclass();
    display.scale = 1;
    opendisplay(1, displaycompact);
    // The resize comes after the open, and followwindow takes up the new size before the layout is
    // computed from it.
    headlessresize(width, height);
    followwindow();
    setlayout();
    drawlayout();
    resetbrowser();
    palchoice = -1;
}

AppScreen::~AppScreen() {
    // The feed holds a bare pointer to the Script, and a Script declared after this object is
    // already destroyed by now, so the feed is detached first.
    headlessfeed(nullptr, nullptr);
    resetbrowser();
    closedisplay();
}

Script& Script::key(uint8_t scan, bool shift, bool ctrl) {
    steps.push_back({scan, false, shift, ctrl, nullptr});
    return *this;
}

Script& Script::character(uint8_t code) {
    steps.push_back({code, true, false, false, nullptr});
    return *this;
}

// check must hold a callable: feedscript tells probes from keys by it, and an empty one would be
// posted as key code 0.
Script& Script::probe(std::function<void()> check) {
    steps.push_back({0, false, false, false, std::move(check)});
    return *this;
}

Script& Script::keys(uint8_t scan, int32_t count, bool shift, bool ctrl) {
    for (int32_t i = 0; i < count; ++i)
        key(scan, shift, ctrl);
    return *this;
}

Script& Script::characters(uint8_t code, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        character(code);
    return *this;
}

// Rewinds the script, so it can be attached again. The object must stay at its address while the
// feed is installed.
void Script::attach() {
    next = 0;
    escapes = 0;
    released.clear();
    headlessfeed(feedscript, this);
}

int32_t shown(int32_t x, int32_t y) {
    return headlesspicturepixel(x, y);
}

std::string textdiff(const PixelSource& pixel, int32_t x, int32_t y, const std::string& text,
                     int32_t ink, int32_t paper, int32_t left, int32_t width) {
    std::string report;
    int32_t mismatches = 0;
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t col = left; col < left + width; ++col) {
            // Glyph column k of character i is drawn at x - 1 + 6 i + k, from bit 6 - k. The
            // cell is 6 wide whether or not a display has set the metrics.
            constexpr int32_t cell = 6;
            // With x = 10, column 16 has offset 16 - 9 = 7: character 1, glyph column 1, bit 5.
            int32_t offset = col - (x - 1);
            bool set = false;
            // The sign is tested first because -1 / 6 rounds to 0 and would pass for the first
            // character.
            if (offset >= 0 && offset / cell < (int32_t)text.size()) {
                uint8_t c = (uint8_t)text[offset / cell];
                int32_t k = offset % cell;
                set = c < 128 && (smallfont[c * 8 + row] >> (6 - k) & 1);
            }
            int32_t want = set ? ink : paper;
            int32_t got = pixel(col, y + 1 + row);
            // Every mismatch is counted, but only the first four are described, which keeps the
            // report short.
            if (got != want && mismatches++ < 4) {
                char line[96];
                snprintf(line, sizeof line, "(%d,%d) shows %06X, want %06X; ", col, y + 1 + row,
                         got, want);
                report += line;
            }
        }
    }
    if (mismatches)
        report =
            "text \"" + text + "\": " + std::to_string(mismatches) + " pixels differ: " + report;
    return report;
}

std::string textdiff(int32_t x, int32_t y, const std::string& text, int32_t ink, int32_t paper,
                     int32_t left, int32_t width) {
    return textdiff(headlesspixel, x, y, text, ink, paper, left, width);
}

// Colour types other than 2 also give -1, since the index assumes three bytes per pixel: in a shot
// 640 wide, (2, 1) starts at (640 + 2) * 3 = 1926.
int32_t shotpixel(const PngFile& shot, int32_t x, int32_t y) {
    if (!shot.ok || shot.colourtype != 2 || x < 0 || y < 0 || (uint32_t)x >= shot.width ||
        (uint32_t)y >= shot.height)
        return -1;
    const uint8_t* p = &shot.samples[((size_t)y * shot.width + (size_t)x) * 3];
    return p[0] << 16 | p[1] << 8 | p[2];
}

PixelSource shotpixels(const PngFile& shot) {
    return [&shot](int32_t x, int32_t y) { return shotpixel(shot, x, y); };
}

// The working directory belongs to the whole process, so objects of this type must be nested, each
// going back to the folder it found.
InFolder::InFolder(const std::string& path) {
    char buffer[PATH_MAX];
    before = getcwd(buffer, sizeof buffer) ? buffer : ".";
    EXPECT_EQ(chdir(path.c_str()), 0);
}

InFolder::~InFolder() {
    freepalettes();
    EXPECT_EQ(chdir(before.c_str()), 0);
}

Bytes rgb8file(uint8_t r, uint8_t g, uint8_t b) {
    Bytes entries(6 * 3, 0);
    // Entry 5 starts at byte 5 * 3 = 15.
    entries[15] = r, entries[16] = g, entries[17] = b;
    return paletterecord(0x24, 6, entries);
}

std::string dirrow(const std::string& name) {
    char text[40];
    // The name is padded or cut to 12 characters, so the mark stays in its column: "sub" gets nine
    // blanks.
    snprintf(text, sizeof text, "  %-12.12s           (DIR)", name.c_str());
    return text;
}

std::string palline(const std::string& name) {
    char text[40];
    snprintf(text, sizeof text, "PAL: %-20.20s", name.c_str());
    return text;
}

// Values stay within 50 to 249: (3, 2) gives 55, and (150, 50) wraps round to 50.
Bytes gradient(int32_t width, int32_t height) {
    Bytes b;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.push_back((uint8_t)(50 + (x + y) % 200));
    return b;
}

} // namespace fixture
