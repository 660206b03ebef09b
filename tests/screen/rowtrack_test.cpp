// Presentation that copies and converts only what changed: whatever is drawn, in a batch or
// not, every presentation leaves the window showing exactly what converting its whole
// rectangle would, and every batch leaves the screen buffer a copy of the whole back buffer.
#include "screen/rowtrack.h"

#include <functional>
#include <string>
#include <vector>

#include "screen/uicolours.h"
#include "screenfixture.h"

namespace {

// What the window must show: in every rectangle presented so far, the screen buffer's pixels
// as they were when it was presented.
struct ShownModel {
    std::vector<int32_t> pixels; // 0xRRGGBB, screenwidth x screenheight
    int32_t width = 0;
    int32_t presents = 0;

    // The window shows the screen buffer whole (just opened, or composed again by the window).
    void takewhole() {
        width = framebuffer.screenwidth;
        pixels.assign((size_t)width * (size_t)framebuffer.screenheight, 0);
        for (int32_t y = 0; y < framebuffer.screenheight; y++)
            for (int32_t x = 0; x < width; x++)
                pixels[(size_t)y * width + x] = screenat(x, y);
        presents = headlesscounts()->presents;
    }
    // The rectangle of a presentation made since the last call (the steps make one at most).
    void follow() {
        if (headlesscounts()->presents == presents) return;
        presents = headlesscounts()->presents;
        const Rect r = presented();
        for (int32_t y = r.y; y < r.y + r.height; y++)
            for (int32_t x = r.x; x < r.x + r.width; x++)
                pixels[(size_t)y * width + x] = screenat(x, y);
    }
};

// Every framebuffer pixel as the window shows it, at the scale in force, against the model.
void expectshown(const ShownModel& model, const std::string& step) {
    int32_t wrong = 0, firstx = -1, firsty = -1;
    for (int32_t y = 0; y < framebuffer.screenheight; y++)
        for (int32_t x = 0; x < framebuffer.screenwidth; x++)
            if (headlesspicturepixel(x, y) != model.pixels[(size_t)y * model.width + x] &&
                wrong++ == 0)
                firstx = x, firsty = y;
    EXPECT_EQ(wrong, 0) << step << ": first at " << firstx << "," << firsty;
}

void expectscreencopiesback(const std::string& step) {
    EXPECT_TRUE(copyof(framebuffer.screenpixels) == copyof(framebuffer.backpixels)) << step;
}

// Pixel bytes that differ from their neighbours in every row and column.
std::vector<uint8_t> picture(int32_t width, int32_t height, int32_t seed) {
    std::vector<uint8_t> p((size_t)width * height * 3);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = (uint8_t)(i * 37 + seed * 11 + i / 97);
    return p;
}

// The viewer's display: a window at a scale whose screen follows it.
void openfollowing(int16_t scale) {
    HeadlessSetup setup = desktopof(1920, 1080);
    resetscreen(&setup);
    registerwindowclass();
    display.scale = scale;
    opendisplay(1, displaycompact);
}

struct Step {
    const char* what;
    std::function<void()> draw;
    bool batch; // ends in a batch: the screen buffer is then the whole back buffer
};

TEST(RowTrack, EveryPresentationShowsWhatConvertingItsWholeRectangleWould) {
    openfollowing(1);
    ShownModel model;
    model.takewhole();
    const std::vector<uint8_t> small = picture(40, 30, 1), big = picture(300, 200, 2);
    const Step steps[] = {
        {"a fill", [] { fillrect(10, 10, 100, 50, uired, -2); }, false},
        {"a fill leaving the back buffer black", [] { fillrect(50, 30, 80, 40, uiblue, -1); },
         false},
        {"a batch closed with -1 shows only what it marked",
         [&] {
             startfullredraw();
             fillrect(0, 0, 640, 480, uigreen, -2);
             rendertext(20, 100, "NOT SHOWN YET", uiwhite);
             putpixels(300, 300, 40, 30, small.data());
             endfullredraw(-1);
         },
         true},
        {"a small fill shows its own rectangle only",
         [] { fillrect(600, 400, 10, 10, uiwhite, -2); }, false},
        {"a batch closed with 1 shows the rows left behind too",
         [] {
             startfullredraw();
             rendertext(20, 120, "NOW", uiwhite);
             endfullredraw(1);
         },
         true},
        {"the same frame drawn again",
         [&] {
             startfullredraw();
             fillrect(0, 0, 640, 480, uigreen, -2);
             rendertext(20, 100, "NOT SHOWN YET", uiwhite);
             rendertext(20, 120, "NOW", uiwhite);
             putpixels(300, 300, 40, 30, small.data());
             endfullredraw(1);
         },
         true},
        {"a picture over the background, then the background alone",
         [&] {
             startfullredraw();
             fillrect(200, 0, 440, 480, uibrown, -2);
             putpixels(250, 150, 300, 200, big.data());
             endfullredraw(1);
             startfullredraw();
             fillrect(200, 0, 440, 480, uibrown, -2);
             endfullredraw(1);
         },
         true},
        {"a raised box", [] { raisedbox(5, 5, 150, 90, uigrey); }, false},
        {"a sunken box", [] { sunkenbox(20, 20, 100, 60, uiblack); }, false},
        {"a pattern box", [] { patternbox(300, 20, 400, 80, uinavy); }, false},
        {"a line", [] { drawline(0, 479, 639, 0, uiviolet); }, false},
        {"a recolour", [] { recolour(200, 0, 440, 480, uibrown, uidarkred); }, false},
        {"a text", [] { drawtext(210, 300, "TEXT", uiwhite); }, false},
        {"a batch that draws over its own drawing",
         [&] {
             startfullredraw();
             fillrect(0, 0, 212, 480, uibrown, -2);
             fillrect(16, 36, 180, 400, uiblack, -1);
             rendertext(18, 40, "ROW", uiwhite);
             fillrect(212, 0, 428, 480, uiblue, -2);
             putpixels(260, 100, 300, 200, big.data());
             endfullredraw(1);
         },
         true},
        {"a pixel changed behind presentation comes with a repaint",
         [] {
             framebuffer.screenpixels[(479 * (size_t)framebuffer.pitch + 639) * 3] = 200;
             windowproc(display.window, msgpaint, 0, 0);
         },
         false},
    };
    for (const Step& s : steps) {
        s.draw();
        model.follow();
        expectshown(model, s.what);
        if (s.batch) expectscreencopiesback(s.what);
    }
    closetestdisplay();
}

// New buffers (a larger window) and a new scale: the window is composed again from the new
// screen buffer, and what is drawn from then on is shown as a whole conversion would.
TEST(RowTrack, AfterAResizeAndAScaleChangeEverythingIsShownAgain) {
    openfollowing(1);
    const std::vector<uint8_t> big = picture(300, 200, 3);
    startfullredraw();
    fillrect(0, 0, 640, 480, uigrey, -2);
    putpixels(100, 100, 300, 200, big.data());
    endfullredraw(1);
    struct Change {
        const char* what;
        int32_t clientwidth, clientheight, scale;
    } changes[] = {
        {"a larger window", 1000, 700, 1},
        {"the same size at scale 2", 1400, 1000, 2},
        {"back to scale 1, smaller", 800, 600, 1},
    };
    for (const Change& c : changes) {
        headlessresize(c.clientwidth, c.clientheight);
        platformsetscale(c.scale, 640, 480);
        ASSERT_EQ(followwindow(), 1) << c.what;
        ASSERT_EQ(platformscale(), c.scale) << c.what;
        ShownModel model;
        model.takewhole();
        expectshown(model, c.what);
        // The frame before the change, drawn again in the new buffers, is every pixel new.
        for (int32_t frame = 0; frame < 2; frame++) {
            startfullredraw();
            fillrect(0, 0, framebuffer.screenwidth, framebuffer.screenheight, uigrey, -2);
            putpixels((int16_t)(100 + frame * 7), 100, 300, 200, big.data());
            endfullredraw(1);
            model.follow();
            expectshown(model, std::string(c.what) + ", frame " + std::to_string(frame));
            expectscreencopiesback(c.what);
        }
    }
    closetestdisplay();
}

// A back-buffer run of one colour that a fill of that colour need not write again is
// forgotten wherever anything else writes the back buffer, so that the next fill covers it.
TEST(RowTrack, AFillOverItsOwnColourStillCoversWhatWasDrawnOnIt) {
    const std::vector<uint8_t> small = picture(20, 10, 4);
    const Step writers[] = {
        {"plot", [] { plot(300, 200, uiwhite); }, true},
        {"line", [] { drawline(250, 150, 350, 250, uiwhite); }, true},
        {"text", [] { rendertext(260, 200, "ABC", uiwhite); }, true},
        {"picture", [&] { putpixels(290, 190, 20, 10, small.data()); }, true},
        {"recolour", [] { recolour(280, 180, 40, 40, uigrey, uired); }, true},
        {"another colour", [] { fillrect(280, 180, 40, 40, uiblue, -2); }, true},
        {"a raw pixel", [] { putpixel(framebuffer.backpixels, 300, 200, uiwhite); }, true},
        {"a plot outside the batch", [] { plot(300, 200, uiwhite); }, false},
        {"a fill outside the batch leaving the back black",
         [] { fillrect(280, 180, 40, 40, uired, -1); }, false},
    };
    for (const Step& w : writers) {
        opentestdisplay(0);
        startfullredraw();
        fillrect(200, 100, 200, 200, uigrey, -2);
        if (w.batch) w.draw();
        endfullredraw(1);
        if (!w.batch) w.draw();
        startfullredraw();
        fillrect(200, 100, 200, 200, uigrey, -2);
        endfullredraw(1);
        int32_t wrong = 0;
        for (int32_t y = 100; y < 300; y++)
            for (int32_t x = 200; x < 400; x++)
                wrong += backat(x, y) != rgbof(uigrey) || headlesspixel(x, y) != rgbof(uigrey);
        EXPECT_EQ(wrong, 0) << w.what;
        expectscreencopiesback(w.what);
        closetestdisplay();
    }
}

} // namespace
