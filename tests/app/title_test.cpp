/*
 * Checks the window title made from the names along the browsed place, the zoom and the window
 * scale, and the way a path is reduced to a folder name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/title.h"

namespace {

TEST(Title, PlaceZoomAndScale) {
    struct Case {
        std::vector<const char*> names;
        // With shown at 0, neither zoom nor fit leaves a trace in the title. A negative zoom is a
        // reduction, so -2 prints as 1/2.
        int16_t shown, zoom, fit, scale;
        const char* title;
    };
    // Names come out as UTF-8: the pair C3 A9 is kept, a lone E9 is read as Latin-1, and the
    // control byte 01 turns into a question mark.
    const Case cases[] = {
        {{"data"}, 0, 1, 0, 1, "PIXSCOPE 0.32 \u2014 data \u2014 scale 1"},
        {{"data", "archive.big", "balls.30fb"},
         1,
         2,
         0,
         2,
         "PIXSCOPE 0.32 \u2014 data \u203A archive.big \u203A balls.30fb \u2014 2\u00D7 \u2014 "
         "scale 2"},
        {{"data", "archive.big", "balls.30fb"},
         1,
         2,
         1,
         2,
         "PIXSCOPE 0.32 \u2014 data \u203A archive.big \u203A balls.30fb \u2014 2\u00D7 fit "
         "\u2014 scale 2"},
        {{"data", "x"},
         1,
         -2,
         0,
         1,
         "PIXSCOPE 0.32 \u2014 data \u203A x \u2014 1/2\u00D7 \u2014 scale 1"},
        {{"/"}, 1, 4, 1, 8, "PIXSCOPE 0.32 \u2014 / \u2014 4\u00D7 fit \u2014 scale 8"},
        // fit mode names no zoom while no image is shown, but the scale stays.
        {{"data"}, 0, 4, 1, 3, "PIXSCOPE 0.32 \u2014 data \u2014 scale 3"},
        {{"data", "caf\xC3\xA9"},
         0,
         1,
         0,
         1,
         "PIXSCOPE 0.32 \u2014 data \u203A caf\u00E9 \u2014 scale 1"},
        {{"data", "caf\xE9\x01"},
         0,
         1,
         0,
         1,
         "PIXSCOPE 0.32 \u2014 data \u203A caf\u00E9? \u2014 scale 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            placetitle(c.names.data(), (int32_t)c.names.size(), c.shown, c.zoom, c.fit, c.scale),
            c.title);
    // Trailing slashes are ignored, except that the root keeps its own.
    EXPECT_EQ(foldername("/games/data"), "data");
    EXPECT_EQ(foldername("/games/data/"), "data");
    EXPECT_EQ(foldername("/"), "/");
    EXPECT_EQ(foldername("a/b//"), "b");
    EXPECT_EQ(foldername("name"), "name");
    // This name depends on where the test runs, so it is only required not to be empty.
    EXPECT_FALSE(foldername("").empty()) << "the working folder's name";
}

} // namespace
