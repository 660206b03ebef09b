/*
 * Checks how name bytes of unknown encoding become text. nametoutf8 decides for the whole name at
 * once: valid UTF-8 is kept, and a single bad byte makes every byte Latin-1. The other tests cover
 * names made fit for titles and for one-line list entries.
 */
#include "support/nametext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string s(const char* bytes) {
    return std::string(bytes);
}

TEST(NameText, ValidUtf8StaysAsItIsAndAnythingElseIsReadAsLatin1) {
    struct Case {
        std::string name;
        std::string text;
    } cases[] = {
        {"plain.shp", "plain.shp"},
        {s("caf\xc3\xa9"), s("caf\xc3\xa9")},               // UTF-8 e-acute kept
        {s("caf\xe9"), s("caf\xc3\xa9")},                   // Latin-1 e-acute widened
        {s("\xc3\xa9\xe9"), s("\xc3\x83\xc2\xa9\xc3\xa9")}, // one bad byte: all Latin-1
        {s("\xc0\xaf"), s("\xc3\x80\xc2\xaf")},             // overlong slash is no UTF-8
        {s("\xed\xa0\x80"), s("\xc3\xad\xc2\xa0\xc2\x80")}, // a surrogate is no UTF-8
        {s("\xf4\x90\x80\x80"), s("\xc3\xb4\xc2\x90\xc2\x80\xc2\x80")}, // past U+10FFFF
        {s("\xe2\x82"), s("\xc3\xa2\xc2\x82")},                         // cut short at the end
        {s("\xf0\x9f\x98\x80"), s("\xf0\x9f\x98\x80")},                 // four bytes kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nametoutf8(c.name.data(), c.name.size()), c.text) << c.name;
        EXPECT_TRUE(isutf8(c.text.data(), c.text.size())) << c.name;
    }
}

TEST(NameText, EveryByteGivesValidUtf8) {
    std::string all;
    // Starts at 1, leaving out the zero byte. The run is not valid UTF-8, as 80 follows 7F with no
    // lead byte, so all of it is read as Latin-1.
    for (int b = 1; b < 256; ++b)
        all += (char)b;
    const std::string text = nametoutf8(all.data(), all.size());
    EXPECT_TRUE(isutf8(text.data(), text.size()));
    // 127 ASCII bytes stay single and 128 upper ones take two each, 383 in all.
    EXPECT_EQ(text.size(), 127u + 2u * 128u);
}

TEST(NameText, TitlesShowControlCharactersAsQuestionMarks) {
    // The literal is split after 7F because a hex escape would take the following c as another
    // digit. The lone 85 makes the name Latin-1, where it is a control character.
    const std::string name = s("a\tb\x7f"
                               "c\x1b[2J\x85");
    EXPECT_EQ(nametotitle(name.data(), name.size()), "a?b?c?[2J?");
    // C2 9B is one control character in UTF-8, so its two bytes give one question mark.
    const std::string utf8 = s("\xc2\x9b"
                               "x\xc3\xa9");
    EXPECT_EQ(nametotitle(utf8.data(), utf8.size()), s("?x\xc3\xa9"));
}

TEST(NameText, ListEscapesKeepOneEntryOnOneLine) {
    const std::string name = s("a\\b\tc\nd\x01\x1f\x7f\xe9 e");
    // Unlike in titles, E9 stays a raw byte here, neither escaped nor widened.
    EXPECT_EQ(escapename(name.data(), name.size()), s("a\\\\b\\tc\\nd\\x01\\x1f\\x7f\xe9 e"));
    EXPECT_EQ(hexbytes(name.data(), 4), "615c6209");
}

} // namespace
