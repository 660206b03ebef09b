/*
 * Checks the way from start options to a running window: reading a command line or an argument
 * array into StartOptions, choosing the window scale, drawing the side panel, and whole runs of
 * pixscopemain. The parser tests are tables of input and expected fields. The screen tests share
 * the global state of a headless platform, so each sets up its own desktop or calls resetscreen
 * first. A test that opens a display through freshdisplay must close it again with
 * closetestdisplay.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/startup.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "tests/screen/screenfixture.h"

namespace {

// exportpng starts at 1 and the pcx switch clears it, while fullscreen starts at 0 and its switch
// sets it. A switch must match a whole word, in either case, after a single - or /. The first
// other word becomes the path and later ones are dropped, so "-bogus data" gives "-bogus".
TEST(CommandLine, SwitchesAndTheStartPath) {
    struct Case {
        const char* line;
        int16_t fullscreen;
        int16_t exportpng;
        const char* path;
    };
    const Case cases[] = {
        {"", 0, 1, ""},
        {"    ", 0, 1, ""},
        {"data", 0, 1, "data"},
        {"   data   -pcx  ", 0, 0, "data"},
        {"-pcx data", 0, 0, "data"},
        {"/FullScreen x", 1, 1, "x"},
        {"-FULLSCREEN", 1, 1, ""},
        {"/pcx /fullscreen", 1, 0, ""},
        {"--fullscreen", 0, 1, "--fullscreen"},
        {"-fullscreenx", 0, 1, "-fullscreenx"},
        {"-bogus data", 0, 1, "-bogus"},
        {"first second", 0, 1, "first"},
        {"-", 0, 1, "-"},
        {"/", 0, 1, "/"},
        {"-pcx\tdata", 0, 1, "-pcx\tdata"}, // only the blank separates words
        {"-PcX /home/user/game -fullscreen", 1, 0, "/home/user/game"},
    };
    for (const Case& c : cases) {
        StartOptions o;
        parsecommandline(c.line, &o);
        EXPECT_EQ(o.fullscreen, c.fullscreen) << '"' << c.line << '"';
        EXPECT_EQ(o.exportpng, c.exportpng) << '"' << c.line << '"';
        EXPECT_STREQ(o.startpath, c.path) << '"' << c.line << '"';
    }
}

// "scale" takes the next word as its value, never as the start path.
TEST(CommandLine, TheScaleSwitchTakesTheNextWord) {
    struct Case {
        const char* line;
        // 0 means that no scale switch was given, -1 that its value was missing or refused.
        // badscale then holds the refused word, or stays empty when there was none.
        int32_t scale;
        const char* path;
        const char* bad;
    };
    // The value is swallowed even when it is refused: "-scale data" leaves the path empty. Too
    // many digits end at 1000 instead of wrapping, and the last of two switches wins.
    const Case cases[] = {
        {"-scale 2 data", 2, "data", ""}, {"data /SCALE 3", 3, "data", ""},
        {"-scale data", -1, "", "data"},  {"-scale 0 data", -1, "data", "0"},
        {"-scale x", -1, "", "x"},        {"-scale", -1, "", ""},
        {"-scale 99 d", 99, "d", ""},     {"-scale 99999999999999 d", 1000, "d", ""},
        {"-scale -2 d", -1, "d", "-2"},   {"-scale 1 -scale 4", 4, "", ""},
        {"--scale 2", 0, "--scale", ""},
    };
    for (const Case& c : cases) {
        StartOptions o;
        parsecommandline(c.line, &o);
        EXPECT_EQ(o.scale, c.scale) << '"' << c.line << '"';
        EXPECT_STREQ(o.startpath, c.path) << '"' << c.line << '"';
        EXPECT_STREQ(o.badscale, c.bad) << '"' << c.line << '"';
    }
}

// What the scale words give on a 1920 x 1080 desktop, where 2 is the largest that fits.
TEST(CommandLine, TheScaleIsCutToTheDesktopWithOneLine) {
    struct Case {
        const char* line;
        int16_t scale;
        const char* message;
    };
    // 3 and 99 are cut to 2, while 0 and x are refused and end at the same 2 as no switch at all,
    // so only the text tells these cases apart. An empty message demands silence.
    const Case cases[] = {
        {"", 2, ""},
        {"-scale 1", 1, ""},
        {"-scale 2", 2, ""},
        {"-scale 3", 2, "pixscope: scale 3 does not fit the desktop; using 2\n"},
        {"-scale 99", 2, "pixscope: scale 99 does not fit the desktop; using 2\n"},
        {"-scale 0", 2, "pixscope: -scale takes a whole number from 1 to 8, not '0'\n"},
        {"-scale x", 2, "pixscope: -scale takes a whole number from 1 to 8, not 'x'\n"},
    };
    for (const Case& c : cases) {
        HeadlessSetup setup = desktopof(1920, 1080);
        resetscreen(&setup);
        StartOptions o;
        parsecommandline(c.line, &o);
        ::testing::internal::CaptureStderr();
        // Fetching the captured text also ends the capture, so each case sees only its own
        // message.
        EXPECT_EQ(choosescale(o), c.scale) << c.line;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.line;
    }
}

TEST(CommandLine, WordsBeyondTheLimitsAreCutOff) {
    // One StartOptions serves all the calls, so the parser has to reset the path each time: "w"
    // must replace the 98 letters, and the null line must empty it.
    StartOptions o;
    std::string many;
    // Lone dashes are ordinary words; 31 of them use up the places, so the switch after them is
    // dropped and exportpng keeps its 1.
    for (int i = 0; i < 31; i++)
        many += "- ";
    parsecommandline((many + "-pcx").c_str(), &o); // the 32nd word
    EXPECT_EQ(o.exportpng, 1);
    EXPECT_STREQ(o.startpath, "-");

    std::string hundred(98, 'a'); // 99 bytes with its terminator: one byte left
    parsecommandline((hundred + " -pcx").c_str(), &o);
    EXPECT_EQ(o.exportpng, 1) << "the switch does not fit in the 100 bytes";
    EXPECT_EQ(std::string(o.startpath), hundred);

    std::string twohundred;
    for (int i = 0; i < 200; i++)
        twohundred += "w ";
    parsecommandline(twohundred.c_str(), &o);
    EXPECT_STREQ(o.startpath, "w");

    // 94 letters and a terminator take 95 of the 100 bytes. The 5 left hold exactly "-pcx" and its
    // terminator, so the cut word looks like the switch but must not count as one.
    parsecommandline((std::string(94, 'a') + " -pcxfoo").c_str(), &o);
    EXPECT_EQ(o.exportpng, 1) << "a word cut to -pcx is no switch";

    std::string thousand(1000, 'p');
    parsecommandline(thousand.c_str(), &o);
    EXPECT_EQ(std::string(o.startpath), std::string(99, 'p')) << "cut inside the word buffer";

    // The switch takes 5 bytes with its terminator, which leaves 95: room for 94 of the path's 500
    // characters and a terminator.
    std::string longpath = "/" + std::string(499, 'd');
    parsecommandline(("-pcx " + longpath).c_str(), &o);
    EXPECT_EQ(o.exportpng, 0);
    EXPECT_EQ(std::string(o.startpath), longpath.substr(0, 94));
    parsecommandline(nullptr, &o);
    EXPECT_STREQ(o.startpath, "");
}

// These words arrive already split, so neither blanks nor the 100-byte buffer matter. Only the
// path has a limit: 127 characters are kept, and a longer one sets pathtoolong.
TEST(ArgumentWords, BlanksStayInsideAWordAndThereIsNoLimitOnWords) {
    const std::string spaced = "/home/user/My Games/art";
    const std::string fits(127, 'f');
    std::vector<std::string> many(40, "x");
    many.push_back("-pcx");
    struct Case {
        std::vector<std::string> words;
        int16_t fullscreen, exportpng;
        std::string path;
        int16_t toolong;
    } cases[] = {
        {{}, 0, 1, "", 0},
        {{spaced, "-fullscreen"}, 1, 1, spaced, 0},
        {{"-pcx data"}, 0, 1, "-pcx data", 0}, // one word with a blank is no switch
        {{"", "-PCX"}, 0, 0, "", 0},
        {many, 0, 0, "x", 0}, // the 41st word still counts
        {{std::string(200, 'a') + " b", "/pcx"}, 0, 0, std::string(127, 'a'), 1},
        {{fits}, 0, 1, fits, 0},
        {{fits + "g"}, 0, 1, fits, 1},
    };
    for (const Case& c : cases) {
        // These pointers borrow the strings in c.words, which outlive the call. The first case
        // passes a count of 0, for which data() may be null.
        std::vector<const char*> words;
        for (const std::string& w : c.words)
            words.push_back(w.c_str());
        StartOptions o;
        parsewords((int)words.size(), words.data(), &o);
        EXPECT_EQ(o.fullscreen, c.fullscreen) << c.path;
        EXPECT_EQ(o.exportpng, c.exportpng) << c.path;
        EXPECT_EQ(std::string(o.startpath), c.path);
        EXPECT_EQ(o.pathtoolong, c.toolong) << c.path;
    }
}

void freshdisplay(int32_t desktopheight) {
    HeadlessSetup setup = desktopof(1024, desktopheight);
    opentestdisplay(0, &setup);
}

TEST(Layout, ValuesFollowTheScreenHeight) {
    struct Case {
        int32_t desktopheight;
        int16_t rows, height;
    };
    // A row is 11 pixels high: 39 * 11 = 429 and 33 * 11 = 363. The position and width of the list
    // stay the same on both desktops.
    const Case cases[] = {{768, 39, 429}, {480, 33, 363}};
    for (const Case& c : cases) {
        freshdisplay(c.desktopheight);
        setlayout();
        EXPECT_EQ(listrows, c.rows);
        EXPECT_EQ(listheight, c.height);
        EXPECT_EQ(listx, 16);
        EXPECT_EQ(listy, 36);
        EXPECT_EQ(listwidth, 180);
        EXPECT_EQ(viewx, 212);
        closetestdisplay();
    }
}

TEST(Layout, DrawlayoutShowsThePanelAndTheListFrame) {
    freshdisplay(768);
    setlayout();
    drawlayout();
    struct Probe {
        int32_t x, y, colour;
    };
    // The panel covers columns 0 to 211, with colour 1 on its left edge and 3 on its right. The
    // list frame, one pixel wide from 14,34 to 198,467, has them the other way round. Points just
    // inside it, as 15,35, and just outside, as 13,34, pin its place and width.
    const Probe probes[] = {
        {0, 0, 1},    {0, 479, 1},   {211, 0, 3},  {211, 479, 3}, {100, 10, 9},
        {5, 470, 9},  {14, 34, 3},   {14, 467, 3}, {198, 34, 1},  {198, 467, 1},
        {100, 34, 3}, {100, 467, 1}, {15, 35, 0},  {197, 466, 0}, {100, 200, 0},
        {13, 34, 9},  {199, 467, 9}, {212, 10, 0}, {639, 479, 0},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(headlesspixel(p.x, p.y), rgbof(p.colour)) << p.x << "," << p.y;
    EXPECT_EQ(rgbof(9), 0x643200) << "the side panel is brown";
    closetestdisplay();
}

// A start path that cannot be browsed is one line on standard error and exit 1, before any
// window opens.
TEST(Startup, AStartPathThatCannotBeBrowsedFailsBeforeAnyWindow) {
    resetscreen();
    testing::internal::CaptureStderr();
    EXPECT_EQ(pixscopemain("-pcx /no/such/directory/here"), 1);
    // Standard error is no terminal here, so the headless message box repeats the line.
    const std::string said = testing::internal::GetCapturedStderr();
    // If there were no newline, npos + 1 would wrap to 0 and the empty substring would fail the
    // comparison.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1),
              "pixscope: /no/such/directory/here: No such file or directory\n");
    EXPECT_EQ(framebuffer.displayready, 0);
    EXPECT_EQ(framebuffer.backpixels, nullptr);
    int32_t w, h;
    headlesswindowsize(&w, &h);
    EXPECT_EQ(w, 0) << "the window is gone";
}

// Filled by escape during the run and read after it. The -1 matches neither expected colour, so a
// run that never waits fails.
struct Seen {
    int32_t waits = 0;
    int32_t frame = -1;
    int32_t panel = -1;
};

// Presses Esc at the first wait, after looking at what the display shows.
void escape(void* context) {
    auto* seen = (Seen*)context;
    // Later waits are still counted, so a total above 1 shows that the first Esc did not end the
    // run.
    if (seen->waits++ > 0) return;
    seen->frame = headlesspixel(198, 467);
    seen->panel = headlesspixel(5, 470);
    headlesspost(msgkeydown, charesc, keyparam(scanesc));
}

TEST(Startup, TheRunBrowsesUntilEscAndReturnsZero) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char dir[] = "/tmp/pixscope-startup-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string sub = std::string(dir) + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    resetscreen();
    Seen seen;
    headlessfeed(escape, &seen);
    EXPECT_EQ(pixscopemain(dir), 0);
    EXPECT_EQ(seen.waits, 1);
    EXPECT_EQ(seen.frame, 0xFFFFFF);
    EXPECT_EQ(seen.panel, 0x643200);
    EXPECT_EQ(exportpng, 1);
    // Drops the pointer to the local seen before it goes out of scope.
    headlessfeed(nullptr, nullptr);
    // rmdir removes only empty directories, so the inner one goes first.
    rmdir(sub.c_str());
    rmdir(dir);
}

} // namespace
