#include "app/find.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/listpanel.h"
#include "platform/headless.h"
#include "screen/framebuffer.h"
#include "tests/support/builders_session.h"

namespace {

EntryList* namedlist(const std::vector<std::string>& names) {
    EntryList* list = newlist();
    for (size_t i = 0; i < names.size(); ++i) {
        Entry* e = listentry(list, (int32_t)i + 1);
        memcpy(e->name, names[i].data(), std::min(names[i].size(), sizeof e->name - 1));
        e->size = -1;
    }
    return list;
}

TEST(Find, NameContainsIgnoresAsciiCaseAndKeepsOtherBytes) {
    struct Case {
        const char* name;
        const char* needle; // lower case, as findslot makes it
        bool found;
    } cases[] = {
        {"Balls.30FB", "ball", true},
        {"Balls.30FB", "30fb", true},
        {"Balls.30FB", "s.3", true},
        {"Balls.30FB", "balls.30fbx", false},
        {"ab\x01"
         "cd",
         "\x01"
         "c",
         true}, // control bytes are plain bytes
        {"ab\x01"
         "cd",
         "bc", false},
        {"caf\xC9", "caf\xE9", false}, // only ASCII letters fold
        {"", "a", false},
        {"x", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namecontains(c.name, strlen(c.name) + 1, c.needle, strlen(c.needle)), c.found)
            << c.name << " / " << c.needle;
    // A name that fills its field without a terminator is read only as far as the field.
    char full[8];
    memset(full, 'a', sizeof full);
    EXPECT_TRUE(namecontains(full, sizeof full, "aaaaaaaa", 8));
    EXPECT_FALSE(namecontains(full, sizeof full, "aaaaaaaaa", 9));
}

TEST(Find, FindSlotWrapsBothWaysAndSaysWhenNothingMatches) {
    EntryList* list = namedlist({"acat", "bdog", "cCAT", "dbird", "ecow"});
    struct Case {
        const char* text;
        int32_t from, direction, slot;
    } cases[] = {
        {"cat", 1, 1, 1},  // the start slot itself counts
        {"cat", 2, 1, 3},  // upper case in the name
        {"CAT", 4, 1, 1},  // wraps past the end
        {"cat", 2, -1, 1}, // backwards
        {"cat", 0, -1, 3}, // backwards from before the first: round to the last
        {"cat", 6, 1, 1},  // forwards from past the last: round to the first
        {"d", 5, -1, 4},     {"zebra", 1, 1, 0},
        {"o", 3, 1, 5},      {"cow", 1, -1, 5}, // backwards round the start to the last
        {"zebra", 3, -1, 0},                    // backwards round, nothing matches
    };
    for (const Case& c : cases)
        EXPECT_EQ(findslot(list, c.text, c.from, c.direction), c.slot)
            << c.text << " from " << c.from << " dir " << c.direction;
    freelist(list);
    EntryList* none = namedlist({});
    EXPECT_EQ(findslot(none, "a", 1, 1), 0);
    freelist(none);
}

// A needle longer than the field holds is cut there, never read past it.
TEST(Find, FindSlotTakesAtMostTheFieldsText) {
    std::string longname(60, 'q');
    EntryList* list = namedlist({"first", longname});
    std::string text(200, 'q');
    EXPECT_EQ(findslot(list, text.c_str(), 1, 1), 0) << "63 q's are not in 60";
    EXPECT_EQ(findslot(list, text.substr(0, 60).c_str(), 1, 1), 2);
    freelist(list);
}

// The side panel above the field as 0xRRGGBB, from the screen buffer and as the window shows it.
struct Panel {
    std::vector<int32_t> buffer, shown;
};
Panel sidepanel() {
    Panel p;
    for (int32_t y = 0; y < findfieldtop(); y++)
        for (int32_t x = 0; x < viewx; x++) {
            const uint8_t* b = pixeladdress(framebuffer.screenpixels, x, y);
            p.buffer.push_back(b[2] << 16 | b[1] << 8 | b[0]);
            p.shown.push_back(headlesspixel(x, y));
        }
    return p;
}

// A character that moves the selection on the same page redraws only the two rows and the
// header; one that scrolls redraws the list. Either way the panel is what the whole list drawn
// again gives, and the window shows it.
TEST(Find, ACharacterGivesThePanelOfAWholeListRedraw) {
    fixture::AppScreen screen;
    std::vector<std::string> names;
    for (int32_t i = 1; i <= 60; ++i)
        names.push_back((i == 9 ? "x" : i == 50 ? "y" : "n") + std::to_string(i));
    EntryList* list = namedlist(names);
    listentry(list, 5)->selected = 1;
    listentry(list, 1)->firstshown = 1;
    drawlist(list, listfull);
    FindField field = {{}, 5, true, 5};
    struct Case {
        const char* what;
        uint8_t ch;
        int32_t slot;
    } cases[] = {{"a move on the page", 'x', 9}, {"a move that scrolls", 'y', 50}};
    for (const Case& c : cases) {
        field.typed = {};
        ASSERT_TRUE(findtype(list, nullptr, &field, c.ch)) << c.what;
        ASSERT_TRUE(listentry(list, c.slot)->selected) << c.what;
        const Panel typed = sidepanel();
        EXPECT_TRUE(typed.shown == typed.buffer) << c.what << ": the window shows the panel";
        drawlist(list, listfull);
        EXPECT_TRUE(typed.buffer == sidepanel().buffer) << c.what;
    }
    EXPECT_NE(firstshownslot(list, 50), 1) << "the second move scrolled";
    freelist(list);
}

} // namespace
