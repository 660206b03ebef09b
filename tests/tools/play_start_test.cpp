// Start-up sessions of the viewer under `pixtool play`: help and version, start paths that
// cannot be browsed, a data file as the start path, and going up from a relative start path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_images.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::Bytes;
using fixture::readfile;
using fixture::TempDir;
using toolfixture::pixtool;
using toolfixture::play;

// A copy of the sample tree to start in.
struct SampleTree {
    TempDir dir;
    SampleTree() { EXPECT_EQ(pixtool("samples " + dir.path + " >/dev/null").status, 0); }
};

// Where two shots differ inside the list panel's text area (16..196 x 36..466), as "x,y";
// empty when they agree.
std::string listdiff(const std::string& a, const std::string& b) {
    const fixture::PngFile one = fixture::readpng(a), two = fixture::readpng(b);
    if (!one.ok || !two.ok) return "a shot is missing";
    for (int32_t y = 36; y < 467; ++y)
        for (int32_t x = 16; x < 197; ++x)
            if (fixture::shotpixel(one, x, y) != fixture::shotpixel(two, x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

TEST(PlayStart, HelpAndVersionInEveryFormPrintAndExitZero) {
    TempDir dir;
    for (const char* word : {"--help", "-h", "-help", "/help", "/?", "--HELP", "-Help"}) {
        const auto r = play(dir, "", word);
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out.substr(0, 16), "usage: pixscope ") << word;
        for (const char* line : {"\n-fullscreen ", "\n-pcx ", "\n-scale N ", "\n-version "})
            EXPECT_NE(r.out.find(line), std::string::npos) << word << ": " << line;
        EXPECT_EQ(r.err, "") << word;
    }
    for (const char* word : {"--version", "-version", "/version", "/VERSION"}) {
        const auto r = play(dir, "", word);
        EXPECT_EQ(r.status, 0) << word;
        EXPECT_EQ(r.out, "PIXSCOPE 0.32\n") << word;
    }
}

// One line on standard error naming the path and the reason, exit 1, and no window: the
// script's first line is never reached.
TEST(PlayStart, PathsThatCannotBeBrowsedFailBeforeAnyWindow) {
    SampleTree tree;
    tree.dir.folder("empty");
    struct Case {
        const char* path;
        const char* line;
    };
    const Case cases[] = {
        {"missing", "pixscope: missing: No such file or directory\n"},
        {"FIRE.PAL", "pixscope: FIRE.PAL: not a data file\n"},
        {"empty", "pixscope: empty: the folder lists no entries\n"},
        {"/dev/null", "pixscope: /dev/null: not a folder or a data file\n"},
    };
    for (const Case& c : cases) {
        const auto r = play(tree.dir, "shot never.png\n", c.path);
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.line) << c.path;
        EXPECT_FALSE(std::filesystem::exists(tree.dir.path + "/never.png")) << c.path;
    }
    // A relative start path that fits, whose absolute form does not, is refused too.
    std::string deep = "abcdefghij";
    while (tree.dir.path.size() + 1 + deep.size() <= 127)
        deep += "/abcdefghij";
    ASSERT_LE(deep.size(), 127u);
    tree.dir.folder(deep);
    const auto r = play(tree.dir, "shot never.png\n", deep);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "pixscope: " + deep + ": path too long\n");
}

// Started on archive.big, the viewer shows what Enter on it shows in its folder; Esc and
// Backspace come back to the folder's list with the file selected.
TEST(PlayStart, ADataFileIsEnteredAtOnceAsTheFirstLevel) {
    SampleTree tree;
    const std::string& d = tree.dir.path;
    ASSERT_EQ(play(tree.dir, "shot folder.png\nchar enter\nshot inside.png\n", "").status, 0);
    for (const char* out : {"esc", "backspace"}) {
        const auto r =
            play(tree.dir, std::string("shot started.png\nchar ") + out + "\nshot back.png\n",
                 "archive.big");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readfile(d + "/started.png"), readfile(d + "/inside.png")) << out;
        EXPECT_EQ(readfile(d + "/back.png"), readfile(d + "/folder.png")) << out;
    }
}

// A session in a folder of its own, with the viewer's words.
fixture::CommandResult playin(const std::string& folder, const std::string& script,
                              const std::string& words) {
    fixture::writefile(folder + "/session.txt", Bytes(script.begin(), script.end()));
    return fixture::runcommand("cd " + folder + " && " + PIXTOOL_PATH + " play session.txt " +
                               words);
}

// From the relative start path "streams", and from none, Backspace shows the parent folder
// with its first entry selected: the same list as a session started on that folder.
TEST(PlayStart, GoingUpFromARelativeStartPathShowsTheParent) {
    TempDir outer;
    outer.folder("before");
    outer.folder("zafter");
    const std::string tree = outer.folder("tree");
    ASSERT_EQ(pixtool("samples " + tree + " >/dev/null").status, 0);
    ASSERT_EQ(playin(tree, "shot " + outer.path + "/top.png\n", "").status, 0);
    auto r = playin(tree, "key down\nchar backspace\nshot " + outer.path + "/up.png\n", "streams");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listdiff(outer.path + "/up.png", outer.path + "/top.png"), "");
    ASSERT_EQ(playin(tree, "shot " + outer.path + "/above.png\n", outer.path).status, 0);
    r = playin(tree, "key end\nchar backspace\nshot " + outer.path + "/up2.png\n", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listdiff(outer.path + "/up2.png", outer.path + "/above.png"), "");
}

} // namespace
