/*
 * Checks the JSON writer, the string escaper and the reader against fixed texts. The writer test
 * makes its calls in document order and compares the whole output, so one misplaced comma fails
 * it. The escaper is tried alone and then paired with the reader, which must give back the bytes
 * that went in. The other reader tests look at the tree, at the offset where reading stopped, and
 * at the exact error text with its byte position.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Json, CommasAndNestingArePlacedByTheWriter) {
    JsonWriter w;
    jsonbeginarray(w);
    jsonbeginobject(w);
    jsonkey(w, "index");
    jsonnumber(w, 1);
    jsonkey(w, "name");
    jsonstring(w, "a");
    jsonkey(w, "open");
    jsonbool(w, true);
    jsonkey(w, "list");
    jsonbeginarray(w);
    jsonnumber(w, -2);
    jsonnull(w);
    jsonendarray(w);
    jsonendobject(w);
    jsonbeginobject(w);
    jsonendobject(w);
    jsonendarray(w);
    EXPECT_EQ(w.out, R"([{"index":1,"name":"a","open":true,"list":[-2,null]},{}])");
}

TEST(Json, StringsEscapeQuotesBackslashesAndControlCharacters) {
    // The two-argument std::string keeps a zero byte, at which a plain literal would end.
    struct Case {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s", R"("q\"b\\s")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("\0x", 2), R"("\u0000x")"},
        {"\xc3\xa9", "\"\xc3\xa9\""},
        {"\xe9", "\"\xc3\xa9\""}, // not UTF-8: read as Latin-1
    };
    for (const Case& c : cases) {
        std::string out;
        appendjsonstring(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

// Depth comes first, then the count of values. Both are well above what the texts read with it
// need, so neither limit decides those cases.
constexpr JsonLimits roomy = {8, 1000};

TEST(Json, WrittenStringsReadBackAsTheyWere) {
    for (const std::string& text :
         {std::string("plain"), std::string("q\"b\\s\n\t\x01"), std::string("\0x", 2),
          std::string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")}) {
        std::string json;
        appendjsonstring(json, text);
        JsonValue v;
        size_t end = 0;
        std::string error;
        ASSERT_EQ(readjson(json, roomy, &v, &end, &error), 1) << error;
        EXPECT_EQ(v.type, JsonValue::string);
        EXPECT_EQ(v.text, text);
        EXPECT_EQ(end, json.size());
    }
}

TEST(Json, ReaderBuildsTheTreeAndStopsAfterTheValue) {
    const std::string text =
        R"( {"a": [1, -20, true, null], "b": {"c": "\u00e9\ud83d\ude00"}, "a": 2}  x)";
    JsonValue v;
    size_t end = 0;
    std::string error;
    ASSERT_EQ(readjson(text, roomy, &v, &end, &error), 1) << error;
    // Spaces on both sides of the value are skipped, so end points at the x and not at the gap
    // before it.
    EXPECT_EQ(text.substr(end), "x");
    ASSERT_EQ(v.type, JsonValue::object);
    const JsonValue* a = v.member("a"); // the first of two
    ASSERT_TRUE(a && a->type == JsonValue::array && a->items.size() == 4);
    EXPECT_EQ(a->items[1].integer, -20);
    EXPECT_TRUE(a->items[2].flag);
    EXPECT_EQ(a->items[3].type, JsonValue::null);
    const JsonValue* b = v.member("b");
    ASSERT_TRUE(b && b->member("c"));
    // The pair d83d, de00 joins into U+1F600: 0x10000 + 0x3d * 0x400 + 0x200, which UTF-8 writes
    // as four bytes.
    EXPECT_EQ(b->member("c")->text, "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(v.member("missing"), nullptr);
}

TEST(Json, ReaderRefusesWhatItDoesNotExpectAndSaysWhere) {
    // Positions count from 0. In the last case the array is a value too: the array, 1 and 2 use up
    // the limit of 3, so the 3 at byte 7 is refused.
    struct Case {
        std::string text;
        JsonLimits limits;
        std::string error;
    } cases[] = {
        {"", roomy, "the text ends early at byte 0"},
        {"[1,", roomy, "the text ends early at byte 3"},
        {"[1 2]", roomy, "a missing ',' at byte 4"},
        {"{\"a\" 1}", roomy, "a missing ':' at byte 5"},
        {"{1: 2}", roomy, "a missing key at byte 1"},
        {"\"abc", roomy, "a cut string at byte 4"},
        {"\"a\x01\"", roomy, "a control character in a string at byte 3"},
        {"\"\\x\"", roomy, "a bad escape at byte 3"},
        {"\"\\ud800\\u0041\"", roomy, "a bad surrogate pair at byte 13"},
        {"1.5", roomy, "a number that is not whole at byte 1"},
        {"1234567890123456", roomy, "a number too large at byte 15"},
        {"-", roomy, "a bad number at byte 1"},
        {"nul", roomy, "an unknown word at byte 0"},
        {"[[1]]", {2, 1000}, ""}, // two levels are within a depth of 2
        {"[[[1]]]", {2, 1000}, "nesting too deep at byte 2"},
        {"[1, 2, 3]", {8, 3}, "too many values at byte 7"},
    };
    for (const Case& c : cases) {
        JsonValue v;
        size_t end = 0;
        std::string error;
        // An empty error in the table means that the read must succeed and return 1.
        EXPECT_EQ(readjson(c.text, c.limits, &v, &end, &error), c.error.empty() ? 1 : 0) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

} // namespace
