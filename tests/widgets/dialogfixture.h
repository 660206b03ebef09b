// Drives the dialogs on the headless display: input handed out one step per wait, as a person
// would give it while the dialog waits, with probes of the screen between the steps.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/screen/screenfixture.h"
#include "widgets/buttons.h"

namespace dialogtest {

struct Posted {
    uint16_t kind;
    MessageParam wparam;
    MessageParam lparam;
};

// One wait's worth of input, and a probe run just before it is posted.
struct Step {
    std::vector<Posted> messages;
    std::function<void()> probe;
};

inline Step key(uint8_t scan) {
    return {{{msgkeydown, 0, keyparam(scan)}}, nullptr};
}
inline Step character(uint8_t c) {
    return {{{msgchar, c, 0}}, nullptr};
}
// Pointer steps take UI coordinates; the window's client x is xorigin further right.
inline MessageParam at(int16_t x, int16_t y) {
    return pointparam((int16_t)(x + framebuffer.xorigin), y);
}
inline Step move(int16_t x, int16_t y) {
    return {{{msgpointermove, 0, at(x, y)}}, nullptr};
}
inline Step press(int16_t x, int16_t y) {
    return {{{msgpointermove, 0, at(x, y)}, {msgleftdown, 0, at(x, y)}}, nullptr};
}
inline Step release(int16_t x, int16_t y) {
    return {{{msgpointermove, 0, at(x, y)}, {msgleftup, 0, at(x, y)}}, nullptr};
}
inline Step probe(std::function<void()> check) {
    return {{}, std::move(check)};
}

// One character step for each character of text.
inline std::vector<Step> typed(const std::string& text) {
    std::vector<Step> steps;
    for (char c : text)
        steps.push_back(character((uint8_t)c));
    return steps;
}

inline std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Feed {
    std::vector<Step> steps;
    size_t next = 0;
    void attach(std::vector<Step> newsteps);
    bool usedup() const { return next == steps.size(); }
};

// A dialog that still waits when its steps are used up would otherwise be told to quit, which
// ends the whole test program with status 0; fail loudly instead.
inline void feedstep(void* context) {
    Feed* feed = (Feed*)context;
    while (feed->next < feed->steps.size()) {
        Step& step = feed->steps[feed->next++];
        if (step.probe) step.probe();
        if (step.messages.empty()) continue;
        for (const Posted& p : step.messages)
            headlesspost(p.kind, p.wparam, p.lparam);
        return;
    }
    fprintf(stderr, "the dialog still waits after its last input step\n");
    fflush(stderr);
    _exit(1);
}

// Hands the steps to the display as its input, from the first.
inline void Feed::attach(std::vector<Step> newsteps) {
    steps = std::move(newsteps);
    next = 0;
    headlessfeed(feedstep, this);
}

// Every test starts on a fresh windowed 640 x 480 display with a grey picture drawn, so that
// the restored screen has something to be compared with; the pointer starts at (320, 240).
class Dialog : public ::testing::Test {
  protected:
    Feed feed;
    void SetUp() override { openscreen(0); }
    void TearDown() override {
        headlessfeed(nullptr, nullptr);
        closetestdisplay();
    }
    void openscreen(int16_t flags) {
        opentestdisplay(flags);
        for (int16_t y = 0; y < framebuffer.screenheight; y += 8)
            fillrect(0, y, (int16_t)(framebuffer.screenwidth - framebuffer.xorigin), 4,
                     (y / 8) % 2 ? 11 : 5, -2);
        pointto(320, 240);
    }
    void pointto(int16_t x, int16_t y) {
        input.pointerx = x;
        input.pointery = y;
    }
    void run(std::vector<Step> steps) { feed.attach(std::move(steps)); }
    bool usedup() const { return feed.usedup(); }
};

// 0xRRGGBB of the shown pixel at UI coordinates.
inline int32_t shownat(int32_t x, int32_t y) {
    return headlesspicturepixel(x + framebuffer.xorigin, y);
}

// What the display shows, whole.
inline std::vector<uint8_t> shownpicture() {
    int32_t width = 0, height = 0;
    const uint8_t* rgb = headlessshown(&width, &height);
    if (!rgb) return {};
    return std::vector<uint8_t>(rgb, rgb + (size_t)width * (size_t)height * 3);
}

} // namespace dialogtest
