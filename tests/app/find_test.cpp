#include "app/find.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

} // namespace
