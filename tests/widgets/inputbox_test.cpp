/*
 * Runs inputbox against scripted keys and mouse steps on the headless display. The call blocks
 * until the dialog ends, so what the box looks like is checked by probes between the steps, and
 * the result, the caller's text and the restored screen are checked after it returns. A script has
 * to end with a step that closes the dialog, because a further wait stops the test program. The
 * fixed coordinates hold only for a pointer starting at (320, 240), since the box is placed around
 * it.
 */
#include "widgets/inputbox.h"

#include <cstring>
#include <string>

#include "tests/support/builders_session.h"
#include "tests/widgets/dialogfixture.h"

namespace {

using namespace dialogtest;

// "Filename", maxlength 63, pointer at (320, 240): the box is 388 x 47 at (108, 218); the
// field's bevel spans (112, 233) to (491, 246) and its text row starts at 235; "Cancel" covers
// columns 255..300 and "Ok" 303..348 of rows 250..260.
TEST_F(Dialog, InputBoxDrawsTitleFieldCaretAndButtons) {
    const int32_t light = rgbof(1), dark = rgbof(3), grey = rgbof(2), black = rgbof(0);
    char text[64] = "abc";
    // The probes capture the locals by reference, which works because they run inside the inputbox
    // call below, while this test's variables still exist.
    run({probe([&] {
             EXPECT_EQ(shownat(108, 218), light);
             EXPECT_EQ(shownat(495, 218), dark);
             EXPECT_EQ(shownat(495, 264), dark);
             // The title is centred in the box: 8 characters are 48 pixels, and 108 + (388 - 48) /
             // 2 = 278.
             EXPECT_EQ(fixture::textdiff(278, 220, "Filename", light, grey, 277, 48), "");
             EXPECT_EQ(shownat(300, 233), dark) << "field top";
             EXPECT_EQ(shownat(112, 240), dark) << "field left";
             EXPECT_EQ(shownat(491, 240), light) << "field right";
             EXPECT_EQ(shownat(300, 246), light) << "field bottom";
             // "abc" centred: (379 - 18) / 2 = 180 right of the bevel; caret bar after it.
             EXPECT_EQ(fixture::textdiff(292, 235, "abc", light, grey, 291, 18), "");
             // The caret starts where the text ends, 292 + 18 = 310, and is three columns wide, so
             // column 313 is field again.
             for (int16_t x = 310; x < 313; ++x)
                 EXPECT_EQ(shownat(x, 240), black) << x;
             EXPECT_EQ(shownat(313, 240), grey);
             // The pointer at row 240 is over the field, above the button rows 250 to 260, so no
             // button is highlighted until it moves.
             EXPECT_EQ(shownat(256, 251), grey) << "no button highlighted";
             EXPECT_EQ(shownat(255, 250), light);
             EXPECT_EQ(shownat(348, 260), dark);
         }),
         key(scanhome), probe([&] {
             EXPECT_EQ(shownat(293, 240), black) << "caret over the first character";
             EXPECT_EQ(shownat(310, 240), grey) << "old caret gone";
         }),
         move(320, 255),
         probe([&] { EXPECT_EQ(shownat(304, 251), rgbof(4)) << "hover highlights Ok"; }),
         character(27)});
    EXPECT_EQ(inputbox("Filename", text, 63), 0);
    EXPECT_TRUE(usedup());
}

TEST_F(Dialog, InputBoxEditingKeys) {
    struct Case {
        const char* name;
        const char* initial;
        int16_t maxlength;
        std::vector<Step> steps;
        // -1 is Enter on a text that is not empty and 1 a click on Ok. 0 covers Esc, Cancel and
        // Enter on an empty text, so 0 alone does not tell whether the buffer was changed.
        int16_t result;
        std::string text; // the caller's buffer afterwards
    };
    // The caret starts behind the initial text, so two Lefts in "abc" put it after the "a" and X
    // gives "aXbc". With maxlength 3, "ab" takes c, refuses d, loses c to Backspace and takes e,
    // giving "abe". Of 64 q's only 63 are kept, so Backspace and Z leave 62 q's and a Z. Esc drops
    // the typed d, while a click on Cancel writes it back.
    const Case cases[] = {
        {"Enter on text", "abc", 63, {character(13)}, -1, "abc"},
        {"Enter on empty", "", 63, {character(13)}, 0, ""},
        {"Enter after deleting all", "ab", 63, {character(8), character(8), character(13)}, 0, ""},
        {"Home, Delete", "abc", 63, {key(scanhome), key(scandelete), character(13)}, -1, "bc"},
        {"End, Backspace",
         "abc",
         63,
         {key(scanhome), key(scanend), character(8), character(13)},
         -1,
         "ab"},
        {"insert in the middle",
         "abc",
         63,
         {key(scanleft), key(scanleft), character('X'), character(13)},
         -1,
         "aXbc"},
        {"Left stops at 0",
         "ab",
         63,
         {key(scanhome), key(scanleft), character('X'), character(13)},
         -1,
         "Xab"},
        {"Right stops at the end",
         "ab",
         63,
         {key(scanright), character('c'), character(13)},
         -1,
         "abc"},
        {"Delete at the end does nothing", "abc", 63, {key(scandelete), character(13)}, -1, "abc"},
        {"Backspace at 0 does nothing",
         "abc",
         63,
         {key(scanhome), character(8), character(13)},
         -1,
         "abc"},
        {"Delete inside",
         "abc",
         63,
         {key(scanhome), key(scanright), key(scandelete), character(13)},
         -1,
         "ac"},
        {"keys without an effect",
         "abc",
         63,
         {character(9), key(scanup), key(scaninsert), character(127), character(200), character(31),
          character(13)},
         -1,
         "abc"},
        {"space and tilde are printable", "", 63, typed(" ~") + typed("\r"), -1, " ~"},
        {"Esc leaves the buffer", "abc", 63, {character('d'), character(27)}, 0, "abc"},
        {"maxlength refuses more", "ab", 3, typed("cd\r"), -1, "abc"},
        {"Backspace makes room again", "ab", 3, typed("cd\be\r"), -1, "abe"},
        {"64th character refused", "", 63, typed(std::string(64, 'q') + "\bZ\r"), -1,
         std::string(62, 'q') + "Z"},
        {"click on Ok", "abc", 63, {character('d'), press(320, 255), release(320, 255)}, 1, "abcd"},
        {"click on Cancel still writes back",
         "abc",
         63,
         {character('d'), press(270, 255), release(270, 255)},
         0,
         "abcd"},
        {"release off the button clicks nothing",
         "abc",
         63,
         {press(270, 255), release(270, 300), character(27)},
         0,
         "abc"},
    };
    for (const Case& c : cases) {
        // Reopening also puts the pointer back at (320, 240); an earlier case may have left it at
        // (270, 300), which would move the box away from the click positions.
        openscreen(0);
        const std::vector<uint8_t> screen = copyof(framebuffer.screenpixels);
        char text[100] = {0};
        strcpy(text, c.initial);
        run(c.steps);
        EXPECT_EQ(inputbox("Filename", text, c.maxlength), c.result) << c.name;
        EXPECT_EQ(std::string(text), c.text) << c.name;
        // A dialog that closed before its script was through would leave steps over, even if the
        // result happened to match.
        EXPECT_TRUE(usedup()) << c.name;
        EXPECT_EQ(copyof(framebuffer.screenpixels), screen) << c.name << ": screen restored";
    }
}

TEST_F(Dialog, InputBoxWidth) {
    struct Case {
        const char* name;
        std::string title;
        int16_t maxlength;
        // Both columns belong to the box, so left 237 and width 130 give right 366.
        int16_t left, right; // the box's outer columns
    };
    // The width is 6 pixels a character plus 10, for the longer of title and field, and the field
    // counts as at least 20 characters. That gives 20 * 6 + 10 = 130 for maxlength 5 and 63 * 6 +
    // 10 = 388 for maxlength 63.
    const Case cases[] = {
        // Field of 20 characters: 130 wide, 320 - ((130 - 102) / 2 + 46 + 23) = 237.
        {"maxlength below 20", "T", 5, 237, 366},
        {"maxlength 63", "Directory", 63, 108, 495},
        // Title of 80 characters: 490 wide, 320 - ((490 - 102) / 2 + 69) = 57.
        {"title wider than field", std::string(80, 'T'), 63, 57, 546},
    };
    for (const Case& c : cases) {
        openscreen(0);
        const std::vector<uint8_t> before = shownpicture();
        char text[64] = "";
        run({probe([&] {
                 EXPECT_EQ(shownat(c.left, 218), rgbof(1)) << c.name;
                 EXPECT_EQ(shownat(c.right, 218), rgbof(3)) << c.name;
                 // Three bytes per pixel and 640 pixels per row lead to the first pixel right of
                 // the box in the picture taken beforehand; if it is unchanged, the box ends at
                 // c.right. The column is used as it is, so this needs an xorigin of 0.
                 const uint8_t* p = &before[(218 * 640 + (size_t)c.right + 1) * 3];
                 EXPECT_EQ(shownat(c.right + 1, 218), p[0] << 16 | p[1] << 8 | p[2]) << c.name;
             }),
             character(27)});
        EXPECT_EQ(inputbox(c.title.c_str(), text, c.maxlength), 0);
    }
}

TEST_F(Dialog, InputBoxTooLargeIsNotShownAndLeavesTheText) {
    const std::vector<uint8_t> picture = shownpicture();
    char text[300] = "keep";
    // With no steps, any wait for input ends the program with an error, so the calls below must
    // return without waiting.
    run({});
    // A field of 200 characters needs 200 * 6 + 10 = 1210 columns, more than the 640 of the
    // screen.
    EXPECT_EQ(inputbox("Filename", text, 200), 0);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(shownpicture(), picture);
    pointto(320, 240);
    // Here the title alone is too wide, 110 * 6 + 10 = 670, although maxlength is small.
    EXPECT_EQ(inputbox(std::string(110, 'T').c_str(), text, 10), 0);
    EXPECT_STREQ(text, "keep");
}

// A first text longer than the working text and than the field is cut, shown only in part and
// never drawn outside the box.
TEST_F(Dialog, InputBoxLongFirstTextStaysInsideTheBox) {
    const std::vector<uint8_t> screen = copyof(framebuffer.screenpixels);
    // The last byte becomes the terminator, which leaves 1499 characters. The vector is also the
    // buffer the result is written back to.
    std::vector<char> text(1500, 'x');
    text[1499] = 0;
    // The bounds are the 388 x 47 box at (108, 218). ASSERT_TRUE only leaves this lambda, so the
    // script goes on and the dialog still gets its closing key.
    const auto insidebox = [&] {
        for (const Point& p : changedpixels(screen, framebuffer.screenpixels))
            ASSERT_TRUE(p.x >= 108 && p.x <= 495 && p.y >= 218 && p.y <= 264) << p.x << "," << p.y;
    };
    // Looks at the field with the caret at the end, at the start, and after an edit near the end.
    // The Backspace there removes one character of the 999, which are not cut down to maxlength
    // 63.
    run({probe(insidebox), key(scanhome), probe(insidebox), key(scanend), key(scanleft),
         character(8), probe(insidebox), character(13)});
    EXPECT_EQ(inputbox("Filename", text.data(), 63), -1);
    EXPECT_EQ(strlen(text.data()), 998u) << "cut to 999, then one removed";
    EXPECT_EQ(copyof(framebuffer.screenpixels), screen);
}

} // namespace
