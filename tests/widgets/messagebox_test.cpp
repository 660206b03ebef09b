/*
 * Runs messagebox against scripted input on the headless display and checks its layout, its
 * results and that the screen comes back unchanged. Drawing is checked by probes while the call
 * waits, the rest after it returns. The box is placed so that its last button lies under the
 * pointer, which is why the expected coordinates depend on where the pointer starts. Cases that
 * must not open a box are given no input, so a wait would stop the test program.
 */
#include "widgets/messagebox.h"

#include <string>

#include "tests/support/builders_session.h"
#include "tests/widgets/dialogfixture.h"

namespace {

using namespace dialogtest;

// The box of "Write error" with "OK" opened with the pointer at (320, 240): 76 x 36 at
// (286, 218); panel at (290, 222), 67 wide and 13 high; the OK button at (313..334, 239..249).
TEST_F(Dialog, MessageBoxDrawsItsFrameTextAndHighlightedButton) {
    const int32_t light = rgbof(1), dark = rgbof(3), grey = rgbof(2), hot = rgbof(4);
    run({probe([&] {
             EXPECT_EQ(shownat(286, 218), light);
             // The box is 11 * 6 + 10 = 76 wide and 36 high, so its last column is 286 + 75 = 361
             // and its last row 218 + 35 = 253.
             EXPECT_EQ(shownat(361, 218), dark);
             EXPECT_EQ(shownat(361, 253), dark);
             EXPECT_EQ(shownat(286, 253), light);
             EXPECT_EQ(shownat(287, 219), grey);
             EXPECT_NE(shownat(362, 240), grey) << "nothing right of the box";
             EXPECT_EQ(shownat(300, 223), dark) << "panel top";
             EXPECT_EQ(shownat(290, 234), dark) << "panel left";
             EXPECT_EQ(shownat(357, 230), light) << "panel right";
             EXPECT_EQ(shownat(300, 235), light) << "panel bottom";
             // The text starts in column 290, which is also the panel's left edge, so the
             // comparison begins one column further right.
             EXPECT_EQ(fixture::textdiff(290, 224, "Write error", light, grey, 291, 64), "");
             EXPECT_EQ(shownat(313, 239), light) << "button raised";
             EXPECT_EQ(shownat(334, 249), dark);
             // Unlike the input box, a message box opens with a button highlighted, so Enter works
             // at once.
             EXPECT_EQ(shownat(314, 240), hot) << "the only button starts highlighted";
         }),
         character(13)});
    EXPECT_EQ(messagebox("Write error", okbutton), 0);
    EXPECT_TRUE(usedup());
}

TEST_F(Dialog, MessageBoxResults) {
    struct Case {
        const char* name;
        const char* text;
        const char* labels;
        std::vector<Step> steps;
        // Buttons count from 1, except that the last one gives 0: with A, B and C the results are
        // 1, 2 and 0, and a lone OK gives 0. messageboxesc stands apart from these.
        int16_t result;
    };
    // "Yes\0No\0" under "Save?": buttons of 28 at x 282..309 and 312..339, rows 239..249.
    const char yesno[] = "Yes\0No\0";
    // The written zero and the one the literal adds make an empty label, which ends the list. A
    // char array keeps the zeros between the labels.
    const char three[] = "A\0B\0C\0";
    // The pointer starts at (320, 240), inside the last button, yet Enter alone chooses the first:
    // the highlight does not start under the pointer. A click without moving still chooses the
    // last. For a click, the button under the release counts, so dragging from Yes to No gives 0,
    // and releasing outside both gives nothing until Esc closes the box.
    const Case cases[] = {
        {"OK by Enter", "Write error", okbutton, {character(13)}, 0},
        {"Esc is told apart from OK", "Write error", okbutton, {character(27)}, messageboxesc},
        {"OK by a click where the pointer is",
         "Write error",
         okbutton,
         {press(320, 240), release(320, 240)},
         0},
        {"other keys change nothing",
         "Write error",
         okbutton,
         {character('x'), key(scandown), character(9), character(13)},
         0},
        {"first highlighted: Enter chooses it", "Save?", yesno, {character(13)}, 1},
        {"Tab then Enter chooses the last", "Save?", yesno, {character(9), character(13)}, 0},
        {"Esc is told apart from the last",
         "Save?",
         yesno,
         {character(9), character(27)},
         messageboxesc},
        {"click on the first", "Save?", yesno, {press(290, 244), release(290, 244)}, 1},
        {"click without moving: the last", "Save?", yesno, {press(320, 240), release(320, 240)}, 0},
        {"press on one, drag to the other and release: the other",
         "Save?",
         yesno,
         {press(290, 244), release(320, 244)},
         0},
        {"press on one, leave, release: nothing",
         "Save?",
         yesno,
         {press(290, 244), move(100, 100), release(100, 100), character(27)},
         messageboxesc},
        {"Left from the first wraps to the last",
         "Save?",
         yesno,
         {key(scanleft), character(13)},
         0},
        {"three buttons: Tab, Enter", "?", three, {character(9), character(13)}, 2},
        {"three buttons: Up wraps to the last", "?", three, {key(scanup), character(13)}, 0},
    };
    for (const Case& c : cases) {
        // Puts the pointer back at (320, 240), because the box follows it and the click positions
        // in the table are fixed.
        openscreen(0);
        const std::vector<uint8_t> screen = copyof(framebuffer.screenpixels);
        // The framebuffer and the displayed picture are compared separately, since restoring the
        // one without updating the other would leave the box visible.
        const std::vector<uint8_t> picture = shownpicture();
        run(c.steps);
        EXPECT_EQ(messagebox(c.text, c.labels), c.result) << c.name;
        EXPECT_TRUE(usedup()) << c.name;
        EXPECT_EQ(copyof(framebuffer.screenpixels), screen) << c.name << ": screen restored";
        EXPECT_EQ(shownpicture(), picture) << c.name << ": display restored";
    }
}

// Lines "A", "AAA", "AAAAA": measures 12 and 24 (each with its line feed) and 30, so the box
// is 40 wide, its inner width 31, and the lines start 9, 3 and 0 right of the panel's left.
TEST_F(Dialog, MessageBoxCentresEveryLineInItsOwnRow) {
    const int32_t light = rgbof(1), grey = rgbof(2);
    // Box at (304, 196), 40 x 58; panel from (308, 200), 35 high.
    const int16_t ix = 308, iy = 200;
    run({probe([&] {
             const char* texts[] = {"A", "AAA", "AAAAA"};
             // Half of what remains of the inner width 31, rounded down: (31 - 12) / 2 = 9, (31 -
             // 24) / 2 = 3 and (31 - 30) / 2 = 0. The counted line feed is why "A" starts at 9 and
             // not at 12.
             const int16_t offsets[] = {9, 3, 0};
             // Rows are 11 apart and start 2 below the panel's top, so the lines are at 202, 213
             // and 224.
             for (int j = 0; j < 3; ++j)
                 EXPECT_EQ(fixture::textdiff(ix + offsets[j], iy + 2 + 11 * j, texts[j], light,
                                             grey, ix + 1, 30),
                           "")
                     << "line " << j;
             // The bottom row is 253, as in the box with one line: extra lines move the top up,
             // here by 22 rows from 218 to 196.
             EXPECT_EQ(shownat(304, 196 + 57), light) << "box bottom-left corner";
             // The panel's bottom edge lies 3 * 11 + 2 = 35 rows below its top.
             EXPECT_EQ(shownat(ix, iy + 35), light) << "panel bottom at 3 rows";
         }),
         character(13)});
    EXPECT_EQ(messagebox("A\nAAA\nAAAAA", okbutton), 0);
}

TEST_F(Dialog, MessageBoxTrailingLineFeedAddsNoRow) {
    // The box grows upwards: with one row its top edge is row 218, with two it would be 207.
    const std::vector<uint8_t> before = shownpicture();
    // Gives the colour a pixel had before the box opened, from three bytes per pixel in rows of
    // 640.
    const auto original = [&](int32_t x, int32_t y) {
        const uint8_t* p = &before[((size_t)y * 640 + (size_t)x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    };
    run({probe([&] {
             EXPECT_EQ(shownat(300, 218), rgbof(1));
             EXPECT_EQ(shownat(300, 217), original(300, 217));
             // Row 209 would be inside a box with two rows, which would reach from 207 down.
             EXPECT_EQ(shownat(300, 209), original(300, 209));
         }),
         character(13)});
    EXPECT_EQ(messagebox("Write error\n", okbutton), 0);
}

TEST_F(Dialog, MessageBoxWaitsOutAHeldMouseButtonBeforeDrawing) {
    const std::vector<uint8_t> picture = shownpicture();
    input.leftbutton = 1;
    // The first probe runs in the wait for the held button. The release then ends that wait, and
    // the second probe runs in the wait for an answer, when the box is drawn.
    run({probe([&] { EXPECT_EQ(shownpicture(), picture) << "not drawn while held"; }),
         release(320, 240),
         probe([&] { EXPECT_NE(shownpicture(), picture) << "drawn after the release"; }),
         character(13)});
    EXPECT_EQ(messagebox("Write error", okbutton), 0);
    EXPECT_TRUE(usedup());
}

TEST_F(Dialog, MessageBoxTooLargeIsNotShown) {
    const std::vector<uint8_t> picture = shownpicture();
    std::string tall;
    // 60 lines of 11 rows make 660, more than the screen's 480.
    for (int i = 0; i < 60; ++i)
        tall += "line\n";
    // 120 characters need 120 * 6 + 10 = 730 columns, more than 640.
    const std::string wide(120, 'W');
    // A text far longer than the working buffer is cut, never overflowed.
    std::string huge;
    for (int i = 0; i < 3000; ++i)
        huge += "x\n";
    const std::string endless(5000, 'y');
    for (const std::string& text : {tall, wide, huge, endless}) {
        run({});
        // A box that does not fit returns 0, the same as choosing OK, so the caller cannot tell
        // the two apart.
        EXPECT_EQ(messagebox(text.c_str(), okbutton), 0);
        EXPECT_EQ(shownpicture(), picture);
        // No saved area may be left behind by a box that was not drawn.
        EXPECT_EQ(screensave.block, nullptr);
    }
}

TEST_F(Dialog, MessageBoxFullScreenStaysInsideTheFramebuffer) {
    openscreen(displayfullscreen);
    const std::vector<uint8_t> screen = copyof(framebuffer.screenpixels);
    // The last UI column and a row near the top force clamping on both sides: the box moves left
    // to end at the edge, and its top stops at row 0.
    pointto(619, 10);
    run({probe([] {
             // The box's right edge is the framebuffer's last column.
             EXPECT_EQ(bufferat(framebuffer.screenpixels, 639, 20), rgbof(3));
         }),
         character(27)});
    EXPECT_EQ(messagebox("Only PNG supports 24 bit images", okbutton), messageboxesc);
    EXPECT_EQ(copyof(framebuffer.screenpixels), screen);
}

} // namespace
