// Find by typing in whole sessions under `pixtool play`: the field over the list's bottom,
// the selection it moves in the list and in the grid, n and N, Esc back, and what it does with
// no match and with far too much text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders.h"
#include "tests/support/builders_session.h"
#include "tests/tools/toolfixture.h"

namespace {

using fixture::PngFile;
using fixture::rgb;
using fixture::shotpixel;
using fixture::shotpixels;
using fixture::TempDir;
using toolfixture::play;

const int32_t white = rgb(255, 255, 255), brown = rgb(100, 50, 0), red = rgb(255, 0, 0), black = 0;

// The field at 640 x 480: a white rule at y 455 over the list's bottom, text at (18, 457).
constexpr int32_t fieldtop = 36 + 429 + 1 - 11;

struct Session {
    TempDir dir;
    PngFile operator[](const std::string& name) const {
        PngFile png = fixture::readpng(dir.path + "/" + name + ".png");
        EXPECT_TRUE(png.ok) << name;
        return png;
    }
};

std::string path(const PngFile& shot, const std::string& text) {
    return fixture::textdiff(shotpixels(shot), 24, 14, text, white, brown, 18, 192);
}

std::string field(const PngFile& shot, const std::string& text, int32_t ink = white) {
    return fixture::textdiff(shotpixels(shot), 18, fieldtop + 2, text, ink, black, 16, 181);
}

bool fieldshown(const PngFile& shot) {
    return shotpixel(shot, 16, fieldtop) == white && shotpixel(shot, 196, fieldtop) == white;
}

// Five folders, in list order acat, bdog, ccat, dbird, ecow.
void makelist(Session& s) {
    for (const char* name : {"acat", "bdog", "cCAT", "dbird", "ecow"})
        s.dir.folder(std::string("list/") + name);
}

TEST(PlayFind, TypingMovesToTheFirstMatchFromTheSelectionAndNextAndPreviousWrap) {
    Session s;
    makelist(s);
    auto r = play(s.dir,
                  "key down\n"
                  "char /\ntext Ca\nshot typed.png\n"
                  "char enter\nshot closed.png\n"
                  "char n\nshot next.png\n"
                  "char N\nshot previous.png\n"
                  "char N\nshot previous2.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    // From bdog on, the first name holding "ca" in any case is cCAT.
    EXPECT_EQ(path(s["typed"], "list/cCAT"), "");
    EXPECT_TRUE(fieldshown(s["typed"]));
    EXPECT_EQ(field(s["typed"], "/Ca"), "");
    EXPECT_EQ(path(s["closed"], "list/cCAT"), "");
    EXPECT_FALSE(fieldshown(s["closed"])) << "Enter closes the field";
    EXPECT_EQ(shotpixel(s["closed"], 20, fieldtop + 5), black) << "no text of the field is left";
    EXPECT_EQ(path(s["next"], "list/acat"), "") << "n wraps past the end";
    EXPECT_EQ(path(s["previous"], "list/cCAT"), "") << "N wraps before the start";
    EXPECT_EQ(path(s["previous2"], "list/acat"), "");
}

TEST(PlayFind, EscReturnsAndNoMatchIsRedWithTheSelectionKept) {
    Session s;
    makelist(s);
    auto r = play(s.dir,
                  "key down\nkey down\n"
                  "char /\ntext bi\nshot bird.png\nchar esc\nshot esc.png\n"
                  "char /\ntext zq\nshot none.png\nchar backspace\nshot back.png\n"
                  "char backspace\nchar backspace\nchar enter\n"
                  "char n\nshot n.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(path(s["bird"], "list/dbird"), "");
    EXPECT_EQ(path(s["esc"], "list/cCAT"), "") << "Esc goes back to where / was pressed";
    EXPECT_FALSE(fieldshown(s["esc"]));
    EXPECT_EQ(path(s["none"], "list/cCAT"), "") << "no match keeps the selection";
    EXPECT_EQ(field(s["none"], "/zq", red), "");
    // Backspace leaves "z", which still matches nothing.
    EXPECT_EQ(field(s["back"], "/z", red), "");
    // Esc and an empty field leave no text to find again: n does nothing.
    EXPECT_EQ(path(s["n"], "list/cCAT"), "");
}

// A character the selected name still matches draws the field alone; the screen is the one a
// character that moves the selection there (and draws its rows again) gives.
TEST(PlayFind, ACharacterThatKeepsTheSelectionGivesTheScreenOfOneThatMovesThere) {
    Session s;
    makelist(s);
    auto r = play(s.dir,
                  "char /\ntext ca\nshot kept.png\nchar esc\n"
                  "key down\nkey down\nkey down\nchar /\ntext ca\nshot moved.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    // acat holds "c" and "ca": the selection never moves. From dbird, "c" goes to ecow and
    // "ca" round to acat.
    EXPECT_EQ(path(s["kept"], "list/acat"), "");
    EXPECT_EQ(field(s["kept"], "/ca"), "");
    EXPECT_EQ(path(s["moved"], "list/acat"), "");
    EXPECT_TRUE(toolfixture::sessionshotbytes(s.dir, "kept") ==
                toolfixture::sessionshotbytes(s.dir, "moved"));
}

TEST(PlayFind, ACursorKeyClosesTheFieldAndActsAndTooMuchTextIsCut) {
    Session s;
    makelist(s);
    const std::string longtext(200, 'x');
    auto r = play(s.dir,
                  "char /\ntext d\nkey down\nshot down.png\n"
                  "char /\ntext " +
                      longtext + "\nshot long.png\nchar esc\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    // "d" finds bdog, then Down closes the field and moves on to cCAT.
    EXPECT_EQ(path(s["down"], "list/cCAT"), "");
    EXPECT_FALSE(fieldshown(s["down"]));
    // 63 characters are held; the field shows the last 28 after the slash, in red.
    EXPECT_EQ(field(s["long"], "/" + std::string(28, 'x'), red), "");
}

TEST(PlayFind, InTheGridTheCellsFollow) {
    Session s;
    makelist(s);
    auto r = play(s.dir,
                  "char g\nchar /\ntext cow\nshot grid.png\nchar enter\n"
                  "char /\ntext CAT\nchar enter\nchar n\nshot gridn.png\n",
                  "list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(path(s["grid"], "list/ecow"), "");
    EXPECT_EQ(field(s["grid"], "/cow"), "");
    // The selected cell (the fifth: row 1, column 0) carries the blue frame.
    EXPECT_EQ(shotpixel(s["grid"], 212, 120), rgb(0, 0, 255));
    // From ecow "CAT" wraps to acat; n goes on to cCAT.
    EXPECT_EQ(path(s["gridn"], "list/cCAT"), "");
    EXPECT_EQ(shotpixel(s["gridn"], 212 + 2 * 107, 0), rgb(0, 0, 255));
}

} // namespace
