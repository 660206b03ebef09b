#include "app/batchrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/source.h"

namespace {

TEST(BatchNames, JoinNameAndCleanForms) {
    struct Case {
        std::string prefix, name, joined;
        int16_t fits;
    };
    const Case cases[] = {
        {"", "A0", "A0", 1},
        {"out/", "A0", "out/A0", 1},
        {"out/C.SHP", "A0", "out/C.SHP_A0", 1},
        {"out/C_", "A0", "out/C_A0", 1},
        {"out/", "../../x", "out/______x", 1},
        {"out/", "a\\b/c", "out/a_b_c", 1},
        {"out/", "a.b.c", "out/a.b.c", 1},
        {"out/", "...", "out/___", 1},
        {"out/", "..", "out/__", 1},
        // Control bytes and 127 become "_" too; nothing, or a lone dot, is no name.
        {"out/", "a\x01z\x1f\x7f\t", "out/a_z___", 1},
        {"out/", "\n", "out/_", 1},
        {"out/", ".", "out/_", 1},
        {"out/", "", "out/_", 1},
        {"out/", ".x", "out/.x", 1},
        {"out/", "\x80\xff", "out/\x80\xff", 1},
        {std::string(504, 'p') + "/", "ABCDEF", std::string(504, 'p') + "/ABCDEF", 1},
        {std::string(504, 'p') + "/", "ABCDEFG", std::string(504, 'p') + "/ABCDEF", 0},
        {std::string(511, 'p'), "A", std::string(511, 'p'), 0},
        {std::string(600, 'p'), "A", std::string(511, 'p'), 0},
    };
    for (const Case& c : cases) {
        char out[512];
        memset(out, 'z', sizeof out);
        EXPECT_EQ(joinname(c.prefix.c_str(), c.name.c_str(), out, sizeof out), c.fits) << c.name;
        EXPECT_EQ(std::string(out), c.joined) << c.name;
    }
}

// Names are claimed in order; one given before (ignoring ASCII case) gets the first free ~N
// in front of the extension that the batch adds, or at the end of a raw name.
TEST(BatchNames, ClaimsGiveEveryFileANameOfItsOwn) {
    NameClaims claims;
    struct Case {
        const char* stem;
        const char* extension;
        const char* given;
    };
    const Case cases[] = {
        {"out/A0", ".png", "out/A0.png"},     {"out/A0", ".png", "out/A0~2.png"},
        {"out/a0", ".PNG", "out/a0~3.PNG"},   {"out/A0~2", ".png", "out/A0~2~2.png"},
        {"out/x.txt", "", "out/x.txt"},       {"out/X.TXT", "", "out/X.TXT~2"},
        {"out/x.txt~2", "", "out/x.txt~2~2"}, {"out/\xc9", ".png", "out/\xc9.png"},
        {"out/\xe9", ".png", "out/\xe9.png"},
    };
    for (const Case& c : cases) {
        char out[64] = "";
        EXPECT_EQ(claimname(claims, c.stem, c.extension, out, sizeof out), 1) << c.stem;
        EXPECT_STREQ(out, c.given);
    }
    char small[13];
    EXPECT_EQ(claimname(claims, "out/A0", ".png", small, sizeof small), 1);
    EXPECT_STREQ(small, "out/A0~4.png");
    for (int n = 5; n <= 9; ++n)
        EXPECT_EQ(claimname(claims, "out/A0", ".png", small, sizeof small), 1);
    EXPECT_EQ(claimname(claims, "out/A0", ".png", small, sizeof small), 0) << "~10 is too long";
}

// A name that an item takes literally is skipped by the ~N of later clashes, in any case.
TEST(BatchNames, ClashesSkipNamesGivenLiterally) {
    NameClaims claims;
    const char* const stems[][2] = {{"a", "a"},     {"a", "a~2"}, {"a~3", "a~3"},   {"A", "A~4"},
                                    {"a~5", "a~5"}, {"a", "a~6"}, {"a~4", "a~4~2"}, {"a", "a~7"}};
    for (const auto& c : stems) {
        char out[32] = "";
        EXPECT_EQ(claimname(claims, c[0], "", out, sizeof out), 1) << c[0];
        EXPECT_STREQ(out, c[1]);
    }
    // Thousands of equal names each take the next suffix.
    char out[32] = "";
    for (int n = 2; n <= 20000; ++n)
        ASSERT_EQ(claimname(claims, "b", ".png", out, sizeof out), 1);
    EXPECT_STREQ(out, "b~19999.png");
}

// A hand-made chain: a file, an archive item in it, items of those.
struct Chain {
    std::vector<Entry> entries = std::vector<Entry>(8);
    Entry* add(int i, Entry* parent, int32_t offset, int32_t size, bool packed = false) {
        Entry* e = &entries[(size_t)i];
        *e = Entry{};
        SETTEXT(e->name, "x");
        e->parent = parent;
        e->offset = offset;
        e->size = size;
        e->packed = packed ? 1 : 0;
        return e;
    }
};

TEST(BatchRepeats, ContainersThatRepeatOneAroundThemAreFound) {
    Chain c;
    Entry* file = c.add(0, nullptr, 0, 36);
    EXPECT_TRUE(repeatsenclosing(c.add(1, file, 0, 36))) << "the whole file again";
    EXPECT_TRUE(repeatsenclosing(c.add(2, file, 0, 99))) << "cut to the file, the whole again";
    EXPECT_FALSE(repeatsenclosing(c.add(3, file, 0, 35)));
    EXPECT_FALSE(repeatsenclosing(c.add(4, file, 1, 35)));
    Entry* inner = c.add(5, file, 4, 20);
    EXPECT_TRUE(repeatsenclosing(c.add(6, inner, 0, 20))) << "its parent again";
    EXPECT_FALSE(repeatsenclosing(c.add(7, inner, 0, 19)));

    // The unpacked data of a packed file is other data than the file's own bytes; an item
    // covering it is entered once, and its own whole-covering item is caught.
    Chain p;
    Entry* packed = p.add(0, nullptr, 0, 50, true);
    EntrySource unpacked = {};
    unpacked.size = 50;
    packed->source = &unpacked;
    Entry* whole = p.add(1, packed, 0, 50);
    EXPECT_FALSE(repeatsenclosing(whole));
    EXPECT_TRUE(repeatsenclosing(p.add(2, whole, 0, 50)));
    EXPECT_TRUE(repeatsenclosing(p.add(3, whole, 0, 80)));
}

TEST(BatchBudget, SixtyFourTimesTheFilePlusSixtyFourMegabytes) {
    WorkBudget budget = startbudget(1000);
    EXPECT_EQ(budget.left, 64 * 1000 + (64 << 20));
    EXPECT_TRUE(spendwork(budget, 64 << 20));
    EXPECT_TRUE(spendwork(budget, 64 * 1000));
    EXPECT_FALSE(spendwork(budget, 1));
    EXPECT_EQ(startbudget(-5).left, 64 << 20);
}

} // namespace
