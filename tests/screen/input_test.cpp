/*
 * Queues window messages on the headless back-end and checks what the polling functions and the
 * `input` record report for them. Small builders make the messages, `post` queues them before a
 * poll runs, and `feedstep` hands over one batch a wait, which separates pending input from input
 * that arrives during the wait. `poll` turns a `pollinput` call into a value that can be compared
 * with a table. Pointer events and empty polls both return -1, so the tests read `input.event` to
 * tell them apart.
 */
#include "screenfixture.h"

namespace {

// The three arguments of `headlesspost`, kept as data so that tables can hold whole message
// sequences.
struct Posted {
    uint16_t kind;
    MessageParam wparam;
    MessageParam lparam;
};

// Steps handed out one a wait, as input that arrives while the program waits.
struct Steps {
    // The outer vector has one entry a wait, the inner one the messages that arrive together in
    // it.
    std::vector<std::vector<Posted>> steps;
    // Counts the batches handed out so far; tests read it afterwards to learn how many waits a
    // call went through.
    size_t next = 0;
};

void feedstep(void* context) {
    auto* s = (Steps*)context;
    // Once the batches are used up, a further wait gets no message from here.
    if (s->next >= s->steps.size()) return;
    for (const Posted& p : s->steps[s->next])
        headlesspost(p.kind, p.wparam, p.lparam);
    s->next++;
}

void post(const std::vector<Posted>& messages) {
    for (const Posted& p : messages)
        headlesspost(p.kind, p.wparam, p.lparam);
}

// The character travels in `wparam` beside the scan code in `lparam`. With 'a' the poll reports
// the character, {0, 'a', 0}; with 0 it reports the key itself, as {1, scanup, 0}.
Posted keydown(uint8_t scan, uint8_t character = 0) {
    return {msgkeydown, character, keyparam(scan)};
}
Posted keyup(uint8_t scan) {
    return {msgkeyup, 0, keyparam(scan)};
}
Posted typed(uint8_t character) {
    return {msgchar, character, 0};
}
Posted moved(int16_t x, int16_t y) {
    return {msgpointermove, 0, pointparam(x, y)};
}

// A `result` of 0 means `ch` is a character, 1 that it is a scan code (or character 0), and -1
// that there is no key. `mods` adds 1 for shift and 2 for ctrl, so both held give 3.
struct Result {
    int16_t result;
    uint8_t ch;
    int16_t mods;
    bool operator==(const Result& o) const {
        return result == o.result && ch == o.ch && mods == o.mods;
    }
};

// Lets a failed comparison print readable numbers; without the cast `ch` would come out as a raw
// character.
std::ostream& operator<<(std::ostream& out, const Result& r) {
    return out << "{" << r.result << ", " << (int)r.ch << ", " << r.mods << "}";
}

Result poll(int16_t nowait) {
    // The start values are ones the tables never expect, so an output that `pollinput` leaves
    // alone shows: after an empty poll `mods` is still 99, while `ch` has been set to 0.
    Result r = {0, 0xEE, 99};
    r.result = pollinput(&r.ch, &r.mods, nowait);
    return r;
}

// What the poll hands out for input that is queued before it runs, until it reports nothing:
// everything, in the order it came.
TEST_F(WindowedScreen, PendingInputComesOutInOrderAndWhole) {
    struct Case {
        const char* name;
        std::vector<Posted> messages;
        std::vector<Result> results;
    };
    const Case cases[] = {
        {"b then a", {typed('b'), typed('a')}, {{0, 'b', 0}, {0, 'a', 0}}},
        {"a twice", {typed('a'), typed('a')}, {{0, 'a', 0}, {0, 'a', 0}}},
        {"a burst of hello",
         {keydown(scanletterh, 'h'), keyup(scanletterh), keydown(scanlettere, 'e'),
          keyup(scanlettere), keydown(scanletterl, 'l'), keyup(scanletterl),
          keydown(scanletterl, 'l'), keyup(scanletterl), keydown(scanlettero, 'o'),
          keyup(scanlettero)},
         {{0, 'h', 0}, {0, 'e', 0}, {0, 'l', 0}, {0, 'l', 0}, {0, 'o', 0}}},
        {"shift right", {keydown(scanleftshift), keydown(scanright)}, {{1, scanright, 1}}},
        {"ctrl up", {keydown(scanctrl), keydown(scanup)}, {{1, scanup, 2}}},
        {"right shift and ctrl home",
         {keydown(scanrightshift), keydown(scanctrl), keydown(scanhome)},
         {{1, scanhome, 3}}},
        {"shift for one key only",
         {keydown(scanleftshift), keydown(scanright), keyup(scanright), keyup(scanleftshift),
          keydown(scanright)},
         {{1, scanright, 1}, {1, scanright, 0}}},
        {"character 0", {typed(0)}, {{1, 0, 0}}},
        {"key with its character", {keydown(scanlettera, 'a')}, {{0, 'a', 0}}},
        {"characters before keys",
         {typed('z'), keydown(scandown)},
         {{0, 'z', 0}, {1, scandown, 0}}},
        {"a character clears its key", {keydown(scandown), typed('z')}, {{0, 'z', 0}}},
        {"keys as they came",
         {keydown(scanpagedown), keydown(scanpageup)},
         {{1, scanpagedown, 0}, {1, scanpageup, 0}}},
        {"released key still pending", {keydown(scanup), keyup(scanup)}, {{1, scanup, 0}}},
        {"modifier released",
         {keydown(scanleftshift), keyup(scanleftshift), keydown(scanleft)},
         {{1, scanleft, 0}}},
        {"pointer after a key", {typed('a'), moved(5, 6)}, {{0, 'a', 0}, {-1, 0, 0}}},
        {"pointer with ctrl", {keydown(scanctrl), moved(5, 6)}, {{-1, 0, 2}}},
        {"move then right release", {moved(5, 6), {msgrightup, 0, 0}}, {{-1, 0, 0}}},
        {"right press", {{msgrightdown, 0, 0}}, {{-1, 0, 0}}},
        {"shift alone", {keydown(scanleftshift), keyup(scanleftshift)}, {}},
        {"F11 belongs to the window layer",
         {keydown(scanf11), keyup(scanf11), typed('q')},
         {{0, 'q', 0}}},
        {"so does Alt+Enter", {{msgfullscreen, 0, 0}, typed('q')}, {{0, 'q', 0}}},
    };
    for (const Case& c : cases) {
        // A new display for each case also clears the input state. The case "shift right" never
        // releases its shift, which would otherwise turn up in the modifiers of the next one.
        opentestdisplay(0);
        post(c.messages);
        for (const Result& want : c.results)
            EXPECT_EQ(poll(1), want) << c.name;
        // One poll more than the case has results, so a surplus event fails here. For "shift
        // alone", whose list is empty, this is the first poll.
        Result none = poll(1);
        EXPECT_EQ(none.result, -1) << c.name;
        EXPECT_EQ(none.mods, 99) << c.name << ": nothing reported leaves mods alone";
        EXPECT_EQ(none.ch, 0) << c.name;
        EXPECT_EQ(input.event, msgnone) << c.name;
    }
}

// Each pointer message is its own event, so a press and its release that arrive together
// (a tap on a touchpad) both reach the program, and so does every wheel notch.
TEST_F(WindowedScreen, EveryPointerMessageIsReportedWithItsButtons) {
    // The event together with the pointer and button state left in `input` after it. A button is 0
    // before its first use, 1 while down and -1 once released.
    struct Seen {
        uint16_t event;
        int16_t x, y, left, right, wheel;
        bool operator==(const Seen& o) const {
            return event == o.event && x == o.x && y == o.y && left == o.left && right == o.right &&
                   wheel == o.wheel;
        }
    };
    post({moved(123, 45),
          {msgleftdown, 0, 0},
          {msgleftup, 0, 0},
          {msgleftdouble, 0, 0},
          {msgleftup, 0, 0},
          {msgrightdown, 0, 0},
          {msgrightup, 0, 0},
          {msgwheel, (uint16_t)-3, pointparam(7, 8)},
          moved(-4, 500)});
    // Nine messages give eight events: the right release shows up as the -1 in the wheel event's
    // row. That row keeps the pointer at 123, 45 although the wheel message carried 7, 8, and the
    // last move still carries the wheel's -3.
    const Seen want[] = {
        {msgpointermove, 123, 45, 0, 0, 0}, {msgleftdown, 123, 45, 1, 0, 0},
        {msgleftup, 123, 45, -1, 0, 0},     {msgleftdouble, 123, 45, 1, 0, 0},
        {msgleftup, 123, 45, -1, 0, 0},     {msgrightdown, 123, 45, -1, 1, 0},
        {msgwheel, 123, 45, -1, -1, -3},    {msgpointermove, -4, 500, -1, -1, -3},
    };
    for (const Seen& w : want) {
        ASSERT_EQ(poll(1).result, -1);
        Seen got = {input.event,      input.pointerx,    input.pointery,
                    input.leftbutton, input.rightbutton, input.wheel};
        EXPECT_EQ(got, w) << "event " << w.event;
    }
    EXPECT_EQ(poll(1).result, -1);
    EXPECT_EQ(input.event, msgnone) << "the right release is no event of its own";
}

TEST_F(WindowedScreen, WheelNotchesAtOnePlaceAddUpWithoutOverflow) {
    // Notches at the same position merge into a single event with their sum; the one posted a row
    // lower, at 201, must not be added to it.
    for (int32_t i = 0; i < 10000; i++)
        headlesspost(msgwheel, 1, pointparam(300, 200));
    headlesspost(msgwheel, (uint16_t)-2, pointparam(300, 201));
    ASSERT_EQ(poll(1).result, -1);
    EXPECT_EQ(input.wheel, 10000);
    ASSERT_EQ(poll(1).result, -1);
    EXPECT_EQ(input.wheel, -2) << "elsewhere: a wheel event of its own";
    // 40 x 1000 = 40000 is more than a signed 16-bit count holds, so the sum stops at 32767
    // instead of turning negative.
    for (int32_t i = 0; i < 40; i++)
        headlesspost(msgwheel, 1000, pointparam(1, 1));
    ASSERT_EQ(poll(1).result, -1);
    EXPECT_EQ(input.wheel, 32767);
}

TEST_F(WindowedScreen, AnEmptyQueueWithoutWaitingReturnsAtOnce) {
    int32_t sleeps = headlesscounts()->sleeps;
    EXPECT_EQ(poll(1).result, -1);
    EXPECT_EQ(headlesscounts()->sleeps, sleeps);
}

TEST_F(WindowedScreen, AWaitingPollWithNothingToReportSleeps) {
    // A key release wakes the poll but gives it nothing to report, so it returns -1 after a single
    // sleep.
    Steps steps{{{keyup(scanup)}}};
    // The feeder keeps a pointer to a local variable, so it is unhooked before the test returns.
    headlessfeed(feedstep, &steps);
    int32_t sleeps = headlesscounts()->sleeps;
    EXPECT_EQ(poll(0).result, -1);
    EXPECT_EQ(headlesscounts()->sleeps, sleeps + 1);
    headlessfeed(nullptr, nullptr);
}

TEST_F(WindowedScreen, AWaitingPollWaitsPastAModifierAlone) {
    Steps steps{{{keydown(scanleftshift), keyup(scanleftshift)}, {keydown(scanlettera, 'x')}}};
    headlessfeed(feedstep, &steps);
    uint8_t ch;
    // Neither 0 nor a modifier value expected here, so the later check for 0 proves that `getkey`
    // wrote it.
    int16_t mods = 5;
    EXPECT_EQ(getkey(&ch, &mods), 0);
    EXPECT_EQ(ch, 'x');
    EXPECT_EQ(mods, 0);
    // Press and release came in one batch and left nothing to report, so the call waited a second
    // time.
    EXPECT_EQ(steps.next, 2u);
    // A release that arrives on its own wakes the poll, which reports no key.
    Steps apart{{{keydown(scanleftshift)}, {keyup(scanleftshift)}}};
    headlessfeed(feedstep, &apart);
    EXPECT_EQ(getkey(&ch, &mods), -1);
    EXPECT_EQ(apart.next, 2u);
    headlessfeed(nullptr, nullptr);
}

TEST_F(WindowedScreen, AnInactiveProgramWaitsButIsRepainted) {
    // Minimising makes the program inactive with 'z' already queued. The second wait brings a
    // paint message, the third the activation that lets `waitkey` return the key.
    Steps steps{
        {{{msgsize, sizeminimised, 0}, typed('z')}, {{msgpaint, 0, 0}}, {{msgactivate, 1, 0}}}};
    headlessfeed(feedstep, &steps);
    int32_t presents = headlesscounts()->presents;
    uint8_t ch;
    EXPECT_EQ(waitkey(&ch), 0);
    EXPECT_EQ(ch, 'z');
    EXPECT_EQ(steps.next, 3u) << "the key waited for the activation";
    EXPECT_EQ(headlesscounts()->presents, presents + 1) << "the repaint while inactive";
    // peekkey does not wait for activation
    post({{msgactivate, 0x10000, 0}, typed('y')}); // low 16 bits 0: inactive
    EXPECT_EQ(peekkey(&ch), 0);
    EXPECT_EQ(ch, 'y');
    EXPECT_EQ(input.appactive, 0);
    headlessfeed(nullptr, nullptr);
}

TEST_F(WindowedScreen, ActivationMessages) {
    struct Case {
        uint16_t kind;
        MessageParam wparam;
        int16_t active;
    };
    const Case cases[] = {
        {msgactivate, 1, 1},    {msgactivate, 0x10000, 0}, {msgactivate, 0x20001, 1},
        {msgactivateapp, 0, 0}, {msgactivateapp, 2, 1},    {msgsize, sizeminimised, 0},
    };
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected value, so a message that is ignored
        // fails the check.
        input.appactive = (int16_t)!c.active;
        windowproc(display.window, c.kind, c.wparam, 0);
        EXPECT_EQ(input.appactive, c.active) << c.kind << " " << c.wparam;
    }
    input.appactive = 1;
    windowproc(display.window, msgsize, sizerestored, 0);
    EXPECT_EQ(input.appactive, 1);
}

TEST(InputDeath, TheQuitMessageEndsTheProcessWithItsCode) {
    // `EXPECT_EXIT` runs its block in a child process, so neither the exit nor the display opened
    // there touches the test program.
    EXPECT_EXIT(
        {
            opentestdisplay(0);
            platformpostquit(3);
            uint8_t ch;
            peekkey(&ch);
        },
        ::testing::ExitedWithCode(3), "");
    // The loop has no way out of its own: the block ends when `getkey` ends the process on the
    // closed window, with code 0.
    EXPECT_EXIT(
        {
            opentestdisplay(0);
            headlesspost(msgdestroy, 0, 0); // closing the window
            uint8_t ch;
            int16_t mods;
            for (;;)
                getkey(&ch, &mods);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
