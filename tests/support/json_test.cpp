/*
 * Compares the JSON writer's output with exact expected text. One test builds a nested document
 * through the writer's calls, the other runs single strings through the escaping.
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
    // An empty object after a filled one: it needs a comma before it but none inside.
    jsonbeginobject(w);
    jsonendobject(w);
    jsonendarray(w);
    EXPECT_EQ(w.out, R"([{"index":1,"name":"a","open":true,"list":[-2,null]},{}])");
}

// Rows with a given length keep their zero byte, which would otherwise end the string. The last
// two rows expect the same output: C3 A9 passes through, and a lone E9 is widened to it.
TEST(Json, StringsEscapeQuotesBackslashesAndControlCharacters) {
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

} // namespace
