/*
 * Runs whole viewer sessions under `pixtool play` and judges them from outside: by exit status, by
 * standard error and by the pixels of the shots a script takes. The play helper writes the script
 * into the test's temporary folder and runs the tool from there, so relative start folders and
 * shot names land inside that folder. Each test makes its own temporary folder, so no session sees
 * another's files. README's event words are also collected and looked up in the help text and the
 * manual page, which keeps the three in step.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::TempDir;

// The shell parses viewerwords as it stands, so a caller quotes any word that holds a blank. A
// session that hangs is killed after 60 seconds and comes back with a non-zero status instead of
// stalling the run.
fixture::CommandResult play(const TempDir& dir, const std::string& script,
                            const std::string& viewerwords) {
    std::string path = dir.file("script.txt", Bytes(script.begin(), script.end()));
    return fixture::runcommand("cd " + dir.path + " && timeout 60 " + PIXTOOL_PATH + " play " +
                               path + " " + viewerwords);
}

// Packs a pixel as 0xRRGGBB, so red 100, green 50, blue 0 gives 0x643200. The samples must be
// three bytes a pixel and x, y inside the picture; neither is checked here.
int32_t pixelof(const fixture::PngFile& png, uint32_t x, uint32_t y) {
    const uint8_t* p = &png.samples[((size_t)y * png.width + x) * 3];
    return p[0] << 16 | p[1] << 8 | p[2];
}

// The event words README gives for a script: the first word of every quoted form between
// "one event a line" and the exit status, leaving out the lists in parentheses (key names,
// character names) and the viewer's words.
std::set<std::string> readmeeventwords() {
    const Bytes bytes = fixture::readfile(std::string(SOURCE_DIR) + "/README.md");
    const std::string readme(bytes.begin(), bytes.end());
    const size_t from = readme.find("one event a line");
    // If either phrase is gone from README, to is npos, the loop does not run and the set stays
    // empty, which the caller's minimum count turns into a failure.
    const size_t to = readme.find("The exit status is the viewer's own", from);
    std::set<std::string> words;
    int depth = 0;
    bool quoted = false;
    std::string span;
    for (size_t i = from; i < to && to != std::string::npos; ++i) {
        const char c = readme[i];
        // A backtick both opens and closes a span. Parentheses count only outside spans, so one
        // inside a quoted form cannot upset the depth.
        if (c == '`') {
            if (quoted && depth == 0) {
                const std::string first = span.substr(0, span.find(' '));
                // A form without a blank is taken whole. Only lower-case letters pass, so a word
                // such as -fullscreen is dropped.
                if (std::regex_match(first, std::regex("[a-z]+"))) words.insert(first);
            }
            quoted = !quoted;
            span.clear();
        } else if (quoted) {
            span += c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    return words;
}

TEST(Play, TheHelpAndTheManualNameEveryEventWordOfReadme) {
    const std::set<std::string> words = readmeeventwords();
    // Without a minimum, a README that yields no words would let the loop below pass with nothing
    // checked.
    EXPECT_GE(words.size(), 18u);
    EXPECT_TRUE(words.count("dblclick") && words.count("busy") && words.count("title"));
    auto help = fixture::runcommand(std::string(PIXTOOL_PATH) + " play --help");
    ASSERT_EQ(help.status, 0) << help.err;
    const Bytes man = fixture::readfile(std::string(SOURCE_DIR) + "/docs/man/pixtool.1");
    const std::string manual(man.begin(), man.end());
    // If the entry is missing, substr throws on npos and the test fails. The text is cut at the
    // next .TP below, so a word found only under a later entry does not count.
    const std::string play = manual.substr(manual.find(".BI \"play \""));
    for (const std::string& word : words) {
        // The neighbours must not be lower-case letters, so "shots" does not count as "shot".
        const std::regex whole("(^|[^a-z])" + word + "([^a-z]|$)");
        EXPECT_TRUE(std::regex_search(help.out, whole)) << word << " is not in play --help";
        EXPECT_TRUE(std::regex_search(play.substr(0, play.find(".TP")), whole))
            << word << " is not in pixtool(1)";
    }
}

TEST(Play, ShotsShowTheLayoutAndEscEndsTheRun) {
    TempDir dir;
    dir.folder("tree/one");
    dir.folder("tree/two");
    auto r = play(dir,
                  "# look, move, look again\nshot " + dir.path + "/a.png\nkey down\n" + "shot " +
                      dir.path + "/b.png\nchar esc\n",
                  "tree");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* name : {"/a.png", "/b.png"}) {
        std::string report;
        EXPECT_TRUE(fixture::passespngcheck(dir.path + name, &report)) << report;
        fixture::PngFile png = fixture::readpng(dir.path + name);
        // Stops here on an unreadable shot, since pixelof would index its samples.
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.width, 640u);
        EXPECT_EQ(png.height, 480u);
        EXPECT_EQ(png.colourtype, 2); // RGB
        EXPECT_EQ(pixelof(png, 5, 470), 0x643200) << "side panel";
        EXPECT_EQ(pixelof(png, 14, 34), 0x555555) << "list frame, dark corner";
        EXPECT_EQ(pixelof(png, 198, 467), 0xFFFFFF) << "list frame, light corner";
    }
    EXPECT_NE(fixture::readfile(dir.path + "/a.png"), fixture::readfile(dir.path + "/b.png"))
        << "Down moved the selection between the shots";
}

TEST(Play, FullScreenShotsShowTheCentredLayout) {
    TempDir dir;
    dir.folder("tree/one");
    auto r = play(dir, "shot " + dir.path + "/f.png\nchar esc\n", "-fullscreen tree");
    EXPECT_EQ(r.status, 0) << r.err;
    fixture::PngFile png = fixture::readpng(dir.path + "/f.png");
    ASSERT_TRUE(png.ok);
    // The whole 1024 x 768 desktop, the 640 x 480 picture in its middle at (192, 144).
    EXPECT_EQ(png.width, 1024u);
    EXPECT_EQ(png.height, 768u);
    // Full screen moves the layout 20 pixels right within the picture: the points at x 5 and 14 in
    // the window test are at 25 and 34 here, with y unchanged.
    EXPECT_EQ(pixelof(png, 192 + 25, 144 + 470), 0x643200);
    EXPECT_EQ(pixelof(png, 192 + 34, 144 + 34), 0x555555);
    EXPECT_EQ(pixelof(png, 192 + 5, 144 + 470), 0) << "left of the 600-pixel layout";
    EXPECT_EQ(pixelof(png, 100, 300), 0) << "the border";
}

TEST(Play, TheEndOfTheScriptOrCloseEndsTheViewer) {
    TempDir dir;
    dir.folder("tree/one");
    // Covers a script that runs out, one with a line left after close, an empty one and one ending
    // in typed text.
    for (const char* script : {"key down\n", "close\nkey down\n", "", "text hello World!\n"}) {
        auto r = play(dir, script, "tree");
        EXPECT_EQ(r.status, 0) << script << r.err;
    }
}

TEST(Play, ScriptErrorsNameTheLineAndExitOne) {
    TempDir dir;
    dir.folder("tree/one");
    struct Case {
        const char* script;
        const char* message;
    };
    // Blank and comment lines count towards the line number, hence :3 for the third line of "\n#
    // fine\nchar ab\n". A coordinate of 40000 is refused with the same message as a missing one.
    const Case cases[] = {
        {"key up\njump 3\n", ":2: unknown word 'jump'"},
        {"key sideways\n", ":1: unknown key name 'sideways'"},
        {"key up shift shift\n", ":1: unknown word 'shift'"},
        {"\n# fine\nchar ab\n", ":3: unknown character 'ab'"},
        {"move 10\n", ":1: needs two coordinates X Y: 'move'"},
        {"click 10 40000\n", ":1: needs two coordinates X Y: 'click'"},
        {"text a\tb\n", ":1: text cannot type '\t'"},
        {"shot\n", ":1: shot needs a file name"},
        {"close now\n", ":1: unknown word 'now'"},
        {"shot /nonexistent/folder/x.png\nchar esc\n",
         ":1: cannot write shot '/nonexistent/folder/x.png'"},
    };
    for (const Case& c : cases) {
        auto r = play(dir, c.script, "tree");
        EXPECT_EQ(r.status, 1) << c.script;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " gave: " << r.err;
    }
    // Calls the tool directly because the play helper would create the script first.
    auto missing = fixture::runcommand(std::string(PIXTOOL_PATH) + " play /no/such/script.txt");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read script '/no/such/script.txt'"), std::string::npos);
}

TEST(Play, AViewerThatEndsEarlySaysSo) {
    TempDir dir;
    dir.folder("tree/one");
    auto r = play(dir, "char esc\nkey down\n", "tree");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("the viewer ended before line 2"), std::string::npos) << r.err;
}

// A start folder too long to browse is a start-up error; with no terminal it is also shown in
// a message box (a line on standard error on the headless display).
TEST(Play, AStartPathTooLongToBrowseIsAStartUpError) {
    TempDir dir;
    // The folder is never created, so the expected message also shows that the length is reported
    // rather than the absence.
    auto r = play(dir, "close\n", "-pcx " + std::string(130, 'd'));
    EXPECT_EQ(r.status, 1);
    const std::string message = std::string(130, 'd') + ": path too long";
    EXPECT_NE(r.err.find("pixscope: " + message + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("message box (no owner): " + message), std::string::npos) << r.err;
}

// Each word after SCRIPT reaches the viewer as one word, blanks and all.
TEST(Play, ViewerWordsArriveUntouched) {
    TempDir dir;
    dir.folder("My Games");
    fixture::writefile(dir.path + "/My Games/x.10fb", Bytes{0x10, 0xFB, 0, 0, 1, 0xFC, 'x'});
    // The inner quotes are for the shell. The empty standard error expected below also means that
    // --bogus draws no complaint.
    auto r = play(dir, "shot shot.png\nclose\n", "'My Games' --bogus");
    EXPECT_EQ(r.status, 0) << r.err;
    // Split at the blank, "My" would be no folder and the viewer would end before the shot.
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/shot.png"));
    auto split = play(dir, "shot split.png\nclose\n", "My Games");
    EXPECT_NE(split.err.find("the viewer ended before line 1"), std::string::npos) << split.err;
}

} // namespace
