/*
 * Compares titles built from a list of folder names, a shown flag and a zoom with exact strings,
 * and checks which name is taken from a path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/title.h"

namespace {

TEST(Title, PlaceAndZoom) {
    struct Case {
        std::vector<const char*> names;
        int16_t shown, zoom;
        const char* title;
    };
    // In the last two rows both the UTF-8 pair C3 A9 and the lone byte E9 become é, while control
    // byte 01 becomes a question mark.
    const Case cases[] = {
        {{"data"}, 0, 1, "PIXSCOPE 0.32 \u2014 data"},
        {{"data", "archive.big", "balls.30fb"},
         1,
         2,
         "PIXSCOPE 0.32 \u2014 data \u203A archive.big \u203A balls.30fb \u2014 2\u00D7"},
        {{"data", "x"}, 1, -2, "PIXSCOPE 0.32 \u2014 data \u203A x \u2014 1/2\u00D7"},
        {{"/"}, 1, 4, "PIXSCOPE 0.32 \u2014 / \u2014 4\u00D7"},
        {{"data", "caf\xC3\xA9"}, 0, 1, "PIXSCOPE 0.32 \u2014 data \u203A caf\u00E9"},
        {{"data", "caf\xE9\x01"}, 0, 1, "PIXSCOPE 0.32 \u2014 data \u203A caf\u00E9?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placetitle(c.names.data(), (int32_t)c.names.size(), c.shown, c.zoom), c.title);
    EXPECT_EQ(foldername("/games/data"), "data");
    EXPECT_EQ(foldername("/games/data/"), "data");
    EXPECT_EQ(foldername("/"), "/");
    EXPECT_EQ(foldername("a/b//"), "b");
    EXPECT_EQ(foldername("name"), "name");
    // The result depends on where the test runs, so just non-emptiness is checked.
    EXPECT_FALSE(foldername("").empty()) << "the working folder's name";
}

} // namespace
