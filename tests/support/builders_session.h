// The browser on the headless display inside a test: the screen opened and laid out as
// start-up does, a scripted run of keys with probes between them, and checks of shown pixels
// and texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "screen/scancodes.h"
#include "tests/support/builders_images.h"

namespace fixture {

// The headless display opened in the compact layout (640 x 480), the static layout drawn and
// the view, palette and browse state as at start; everything is closed again at the end.
struct AppScreen {
    explicit AppScreen(bool fullscreen = false);
    // The window at scale 1 on a 3840 x 2160 desktop, made width x height: the screen follows
    // it and is laid out for that size.
    AppScreen(int32_t width, int32_t height);
    ~AppScreen();
    AppScreen(const AppScreen&) = delete;
    AppScreen& operator=(const AppScreen&) = delete;
};

// Keys and probes in order. While the program waits for input, the probes up to the next key
// run and then that key is posted; once the script is used up, Esc is posted for every level
// still open.
struct Script {
    struct Step {
        uint8_t code; // scan code or character
        bool ischaracter;
        bool shift;
        bool ctrl;
        std::function<void()> probe; // set: a probe, not a key
    };
    std::vector<Step> steps;
    size_t next = 0;
    std::vector<uint8_t> released; // modifiers to let go of at the next wait
    int32_t escapes = 0;           // Esc posted after the script was used up

    Script& key(uint8_t scan, bool shift = false, bool ctrl = false);
    Script& character(uint8_t code);
    Script& probe(std::function<void()> check);
    // The same key or character count times.
    Script& keys(uint8_t scan, int32_t count, bool shift = false, bool ctrl = false);
    Script& characters(uint8_t code, int32_t count);
    // Installs the script as the display's input and runs it to its end.
    void attach();
    bool finished() const { return next == steps.size(); }
};

// One shown pixel of the picture as 0xRRGGBB, wherever the scale and the centring put it.
int32_t shown(int32_t x, int32_t y);
inline int32_t rgb(int32_t r, int32_t g, int32_t b) {
    return r << 16 | g << 8 | b;
}

// A picture's pixel (x, y) as 0xRRGGBB, -1 outside it.
using PixelSource = std::function<int32_t(int32_t x, int32_t y)>;

// Describes where the band of one text line (rows y + 1 to y + 8, columns from left to
// left + width - 1) differs from text drawn at (x, y) in colour ink on background paper;
// empty when it matches. Without a source it reads what the headless display shows.
std::string textdiff(const PixelSource& pixel, int32_t x, int32_t y, const std::string& text,
                     int32_t ink, int32_t paper, int32_t left, int32_t width);
std::string textdiff(int32_t x, int32_t y, const std::string& text, int32_t ink, int32_t paper,
                     int32_t left, int32_t width);

// The texts the panel shows for a directory row and for the palette line.
std::string dirrow(const std::string& name);
std::string palline(const std::string& name);
// Indices 50 + (x + y) % 200 of a width x height image, row by row: every pixel tells where
// it came from.
Bytes gradient(int32_t width, int32_t height);

// Pixel (x, y) of a shot read with readpng, -1 outside it or when it could not be read.
int32_t shotpixel(const PngFile& shot, int32_t x, int32_t y);
// The shot's pixels as a source for textdiff; the shot must outlive it.
PixelSource shotpixels(const PngFile& shot);

// Runs a test inside a folder as the working directory, and releases the palette table
// that loading palette files from it filled.
struct InFolder {
    std::string before;
    explicit InFolder(const std::string& path);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
};

// A palette file of six RGB8 entries, all black but entry 5, which has the given colour.
Bytes rgb8file(uint8_t r, uint8_t g, uint8_t b);

} // namespace fixture
