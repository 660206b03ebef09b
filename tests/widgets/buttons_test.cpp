/*
 * Tests the button group on a drawn headless screen, then the helpers a dialog is built from:
 * saving the pixels under a box, reading keys, waiting for the mouse and placing the box. The
 * button tests call pollbuttons and keybuttons directly, since a group carries its armed and
 * highlighted button from one call to the next. The dialog tests that need input feed it through
 * run, one step per wait. Both kinds share the globals input and framebuffer, which the fixture
 * sets up before each test.
 */
#include "widgets/buttons.h"

#include "tests/widgets/dialogfixture.h"

namespace {

using namespace dialogtest;

TEST(TextWidth, CountsCharactersUpToTheTerminatorOrTheLimit) {
    widgetmetrics.charwidth = 6;
    struct Case {
        const char* text;
        int16_t n;
        int16_t width;
    };
    // A limit of -1 means none, so counting runs to the terminator. At 6 pixels a character, "abc"
    // limited to 2 gives 12, while a limit of 5 still stops after 3 characters and gives 18.
    const Case cases[] = {
        {"abc", -1, 18}, {"abc", 2, 12}, {"abc", 5, 18}, {"abc", 0, 0}, {"", -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(textwidth(c.text, c.n), c.width) << c.text << " " << c.n;
}

// Two buttons 40 x 11 side by side: "A" at x 100..139, "B" at 142..181, rows 50..60.
class Buttons : public Dialog {
  protected:
    // Owned by the fixture and freed in TearDown, so a test that puts another group here must free
    // the old one first.
    ButtonGroup* group = nullptr;
    void SetUp() override {
        Dialog::SetUp();
        widgetsetup();
        group = newbuttons(4);
        ASSERT_EQ(addbutton(group, "A", 100, 50, 40, 11), 0);
        ASSERT_EQ(addbutton(group, "B", 142, 50, 40, 11), 1);
        drawbuttons(group);
    }
    void TearDown() override {
        freebuttons(group);
        Dialog::TearDown();
    }
    // Sets the pointer state as the window procedure would, then polls.
    int16_t pollat(int16_t x, int16_t y, bool held) {
        pointto(x, y);
        // Positive means held, negative means up. The group sees only this state at each poll, so
        // a press or click shows as a change between two polls.
        input.leftbutton = held ? 1 : -1;
        return pollbuttons(group);
    }
};

// Looks of button k by its top-left corner (1 raised, 3 sunken) and its face.
int32_t corner(int16_t k) {
    // 42 is the step from A's left column 100 to B's 142, so k = 1 reads (142, 50).
    return screenat(100 + 42 * k, 50);
}
int32_t face(int16_t k) {
    // Two pixels in from the corner is past the edge and still left of the label, which starts at
    // column 117 on A.
    return screenat(100 + 42 * k + 2, 52);
}

TEST_F(Buttons, AddButtonCentresTheLabelAndStopsAtCapacity) {
    const Button& a = group->buttons[0];
    // Right and bottom are inclusive: 100 + 40 - 1 = 139 and 50 + 11 - 1 = 60.
    EXPECT_EQ(a.right, 139);
    EXPECT_EQ(a.bottom, 60);
    // The one-character label starts at column 100 + 17 = 117 and at row 50 + 2 = 52.
    EXPECT_EQ(a.labelx, 100 + (40 - 6) / 2);
    EXPECT_EQ(a.labely, 50 + (11 - 9 + 2) / 2);
    EXPECT_EQ(group->buttons[2].left, -1);

    ButtonGroup* small = newbuttons(1);
    EXPECT_EQ(addbutton(small, "X", 0, 0, 10, 10), 0);
    EXPECT_EQ(addbutton(small, "Y", 20, 0, 10, 10), -1);
    // A group of capacity 1 still has a slot 1 that can be read; its left of -1 marks it as
    // holding no button, and the refused "Y" must not change that.
    EXPECT_EQ(small->buttons[1].left, -1);
    freebuttons(small);
}

TEST_F(Buttons, MouseSequencesGiveTheirCodes) {
    struct Poll {
        int16_t x, y;
        bool held;
        // 0x4000 + k means the pointer is on button k without a click, plain k means button k was
        // clicked, and -2 means the pointer is on no button.
        int16_t code;
    };
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    };
    // Polls within a case build on each other. Leaving all buttons with the mouse up disarms A, so
    // coming back gives 0x4000 and not 0. A release seen over B does not disarm A, so the next
    // poll over A still counts as its click.
    const Case cases[] = {
        {"press and release on A", {{110, 55, true, 0x4000}, {110, 55, false, 0}}},
        {"release outside clicks nothing",
         {{110, 55, true, 0x4000}, {10, 10, false, -2}, {110, 55, false, 0x4000}}},
        {"held onto B arms B",
         {{110, 55, true, 0x4000}, {150, 55, true, 0x4001}, {150, 55, false, 1}}},
        {"release over B, straight back to A clicks A",
         {{110, 55, true, 0x4000}, {150, 55, false, 0x4001}, {110, 55, false, 0}}},
        {"the gap between the buttons is no button", {{140, 55, false, -2}, {141, 55, true, -2}}},
        {"inclusive bounds", {{139, 60, true, 0x4000}, {139, 60, false, 0}}},
    };
    for (const Case& c : cases) {
        // A fresh group for each case keeps a button left armed by one case from producing a click
        // in the next.
        freebuttons(group);
        group = newbuttons(4);
        addbutton(group, "A", 100, 50, 40, 11);
        addbutton(group, "B", 142, 50, 40, 11);
        for (size_t i = 0; i < c.polls.size(); ++i)
            EXPECT_EQ(pollat(c.polls[i].x, c.polls[i].y, c.polls[i].held), c.polls[i].code)
                << c.name << ", poll " << i;
    }
    ButtonGroup* none = newbuttons(2);
    // An empty group answers -1, which differs from the -2 of a pointer that misses existing
    // buttons.
    EXPECT_EQ(pollbuttons(none), -1);
    EXPECT_EQ(keybuttons(none, keytab), -1);
    freebuttons(none);
}

TEST_F(Buttons, PressLooksFollowThePointer) {
    const int32_t light = rgbof(1), dark = rgbof(3), grey = rgbof(2), hot = rgbof(4);
    EXPECT_EQ(corner(0), light);
    pollat(110, 55, true);
    EXPECT_EQ(corner(0), dark) << "pressed A is sunken";
    EXPECT_EQ(face(0), hot) << "and highlighted";
    // The mouse stays held during the move, so this single poll must both raise A and sink B.
    pollat(150, 55, true);
    EXPECT_EQ(corner(0), light) << "A back to normal";
    EXPECT_EQ(face(0), grey);
    EXPECT_EQ(corner(1), dark);
    EXPECT_EQ(face(1), hot);
    pollat(10, 10, true);
    EXPECT_EQ(corner(1), light) << "leaving releases B";
    EXPECT_EQ(face(1), grey) << "and, out of keyboard mode, drops the highlight";
    EXPECT_EQ(group->hot, nullptr);
}

TEST_F(Buttons, KeyboardModeMovesTheHighlightWithWrapAround) {
    const int32_t grey = rgbof(2), hot = rgbof(4);
    EXPECT_EQ(keybuttons(group, 'x'), -1) << "the first key only switches keyboard mode on";
    EXPECT_EQ(face(0), hot);
    EXPECT_EQ(face(1), grey);
    struct Case {
        int16_t key;
        int16_t code;
    };
    // Each key starts from the highlight the previous one left. Tab from B wraps to A, and Up from
    // A wraps back to B. Enter returns the plain index 1 because B is highlighted, and Home leaves
    // the highlight on B.
    const Case sequence[] = {
        {'x', 0x4000},     {keytab, 0x4001},  {keytab, 0x4000},  {keyup, 0x4001},
        {keyleft, 0x4000}, {keyleft, 0x4001}, {keydown, 0x4000}, {keyright, 0x4001},
        {keyenter, 1},     {keyhome, 0x4001},
    };
    for (const Case& c : sequence)
        EXPECT_EQ(keybuttons(group, c.key), c.code) << c.key;
    EXPECT_EQ(face(0), grey);
    EXPECT_EQ(face(1), hot);
    pollat(10, 10, false);
    EXPECT_EQ(face(1), hot) << "in keyboard mode the highlight stays when the pointer leaves";
}

TEST_F(Buttons, KeyboardModeDisarmsAPressedButton) {
    pollat(110, 55, true);
    // The first key switches to keyboard mode, which raises A again and forgets the press;
    // otherwise the release below would return 0, a click.
    keybuttons(group, 0);
    EXPECT_EQ(corner(0), rgbof(1));
    EXPECT_EQ(pollat(110, 55, false), 0x4000) << "no click without a new press";
}

TEST_F(Dialog, SaveUnderAndRestoreGiveBackTheScreenExactly) {
    const std::vector<uint8_t> screen = copyof(framebuffer.screenpixels);
    const std::vector<uint8_t> picture = shownpicture();
    saveunder(200, 100, 120, 60);
    raisedbox(200, 100, 319, 159, 2);
    fillrect(210, 110, 50, 20, 4, -2);
    // Makes sure the drawing changed something, since the comparison after restoreunder would
    // otherwise prove nothing.
    ASSERT_NE(copyof(framebuffer.screenpixels), screen);
    restoreunder();
    EXPECT_EQ(copyof(framebuffer.screenpixels), screen);
    EXPECT_EQ(shownpicture(), picture);
    EXPECT_EQ(screensave.block, nullptr);
    restoreunder(); // nothing saved: nothing happens
    EXPECT_EQ(copyof(framebuffer.screenpixels), screen);
}

TEST_F(Dialog, DialogKeyCodes) {
    run({character('a'), key(scanleft), move(5, 5), character(0), character(27)});
    widgetsetup();
    EXPECT_EQ(dialogkey(), 'a');
    // A key without a character comes back with its scan code in the high byte and zero in the low
    // byte, so it cannot be mistaken for a character.
    EXPECT_EQ(dialogkey(), 0x4B00);
    EXPECT_EQ(dialogkey(), -1);
    EXPECT_EQ(dialogkey(), -1) << "a zero code is no key";
    EXPECT_EQ(dialogkey(), 27);
}

TEST_F(Dialog, WaitButtonsUpWaitsForBothButtons) {
    input.leftbutton = 1;
    input.rightbutton = 1;
    // The probe runs in the wait after the left button went up and finds the right one still down.
    // Had waitbuttonsup returned too early, the last step would be left over and usedup would
    // fail.
    run({{{{msgleftup, 0, at(5, 5)}}, nullptr},
         probe([] { EXPECT_GT(input.rightbutton, 0); }),
         {{{msgrightup, 0, at(5, 5)}}, nullptr}});
    waitbuttonsup();
    EXPECT_TRUE(usedup());
    EXPECT_LE(input.leftbutton, 0);
    EXPECT_LE(input.rightbutton, 0);
}

// Box 200 x 50 with two buttons of 46 below a panel of 13: without clamping the pointer lies
// 4 + 2 = 6 pixels left of the middle of the last button and 4 above its middle row.
TEST_F(Dialog, PlacementPutsThePointerOnTheLastButtonAndClamps) {
    widgetsetup();
    // The string ends in two zero bytes, one written and one implied, so an empty label closes the
    // list. Both buttons get the width of the longer label: 6 * 6 + 10 = 46.
    const ButtonRow row = measurerow("Cancel\0Ok\0", 2);
    EXPECT_EQ(row.count, 2);
    EXPECT_EQ(row.width, 46);
    EXPECT_EQ(row.rowwidth, 102);
    struct Case {
        int16_t px, py;
        int32_t boxw, boxh;
        int16_t fits, x, y;
    };
    // In the first case 49 is (200 - 102) / 2, the space left of the button row, 46 the first
    // button and 23 half of the last, giving x = 202. At (639, 479) the box is pushed back to 640
    // - 200 = 440 and 480 - 50 = 430. A box of exactly 640 x 480 still fits.
    const Case cases[] = {
        {320, 240, 200, 50, 1, 320 - (49 + 46 + 23), 240 - 13 - 4 - 5},
        {5, 5, 200, 50, 1, 0, 0},
        {639, 479, 200, 50, 1, 440, 430},
        {300, 453, 200, 50, 1, 300 - 118, 430}, // would end one row below the screen
        {320, 240, 640, 480, 1, 0, 0},
        {320, 240, 641, 50, 0, 0, 0},
        {320, 240, 200, 481, 0, 0, 0},
    };
    for (const Case& c : cases) {
        pointto(c.px, c.py);
        int16_t x = -99, y = -99;
        ASSERT_EQ(placedialog(c.boxw, c.boxh, row, 13, &x, &y), c.fits) << c.px << "," << c.py;
        if (!c.fits) continue;
        EXPECT_EQ(x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(y, c.y) << c.px << "," << c.py;
    }
}

TEST_F(Dialog, FullScreenPlacementKeepsTheBoxInsideTheFramebuffer) {
    openscreen(displayfullscreen);
    ASSERT_EQ(framebuffer.xorigin, 20);
    widgetsetup();
    const ButtonRow row = measurerow("OK\0", 1);
    pointto(619, 240);
    int16_t x = 0, y = 0;
    ASSERT_EQ(placedialog(100, 40, row, 13, &x, &y), 1);
    // The framebuffer column is the UI column plus 20, so the box must stop at x = 520 for its
    // right edge to touch column 639.
    EXPECT_EQ(x + 100 + framebuffer.xorigin, 640);
    pointto(619, 240);
    EXPECT_EQ(placedialog(621, 40, row, 13, &x, &y), 0) << "620 columns are left of the edge";
}

} // namespace
