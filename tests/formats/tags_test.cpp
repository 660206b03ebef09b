/*
 * Checks how data is recognised from its first four bytes or its file name, and how entry lists
 * grow, end and get cut. Classifying replaces the bytes with a printable tag and returns a set of
 * flags; tagging an entry stores both in it. The list test works on one list throughout, so its
 * steps depend on their order.
 */
#include "formats/tags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formats/entry.h"

namespace {

// The set is 0 for unknown data, 1 for openable and 3 for openable and packed, so C0FB opens
// without being a packed stream.
TEST(Tags, ClassifyTagByFirstBytesThenByName) {
    struct Case {
        std::string bytes;
        const char* path;
        const char* tag;
        int16_t set;
    } cases[] = {
        {"BIGF", nullptr, "BIGF", 1},
        {"SHPX", nullptr, "SHPX", 1},
        {"SHP\x01", nullptr, "SHP\x01", 1},
        {"ORIP", nullptr, "ORIP", 1},
        {std::string("\x10\xFB\x00\x05", 4), nullptr, "10FB", 3},
        {std::string("\x30\xFB\x00\x05", 4), nullptr, "30FB", 3},
        {std::string("\x46\xFB\x00\x05", 4), nullptr, "46FB", 3},
        {std::string("\xC0\xFB\x00\x05", 4), nullptr, "C0FB", 1},
        {std::string("\x11\xFB\x00\x05", 4), nullptr, "????", 0},
        {std::string("\x11\xFB\x00\x05", 4), "a.qpp", "????", 0}, // the 0xFB test comes first
        {"BIGF", "x.QPP", "BIGF", 1},
        {"junk", "pics.QpP", ".QPP", 1},
        {"junk", ".qpp", "????", 0}, // the name must be longer than its suffix
        {"junk", "pics.ppv", "????", 0},
        {"junk", nullptr, "????", 0},
        {std::string(4, '\0'), "dir/a.qpp", ".QPP", 1},
    };
    for (const Case& c : cases) {
        // Four bytes are copied into a zeroed buffer of eight, which keeps the tag terminated for
        // the string comparison. The copy goes by length because some cases contain zero bytes.
        uint8_t bytes[8] = {0};
        memcpy(bytes, c.bytes.data(), 4);
        EXPECT_EQ(classifytag(bytes, c.path), c.set) << c.tag;
        EXPECT_STREQ((const char*)bytes, c.tag);
    }
}

TEST(Tags, TagEntryKeepsOtherFlagsAndClearsOpenable) {
    Entry e;
    memset(&e, 0, sizeof e);
    // Set beforehand so that the unknown tag has a flag to clear, while kind and wholefile must
    // come through unchanged.
    e.openable = 1;
    e.kind = 3;
    e.wholefile = 1;
    uint8_t bytes[8] = {'j', 'u', 'n', 'k', 0};
    EXPECT_EQ(tagentry(&e, bytes, nullptr), 0);
    EXPECT_EQ(e.openable, 0);
    EXPECT_EQ(e.kind, 3);
    EXPECT_EQ(e.wholefile, 1);
    EXPECT_STREQ(e.typetag, "????");
    uint8_t packed[8] = {0x46, 0xFB, 0, 0, 1, 0};
    EXPECT_EQ(tagentry(&e, packed, nullptr), 3);
    EXPECT_TRUE(e.openable && e.packed);
    EXPECT_STREQ(e.typetag, "46FB");
}

TEST(Entries, ListsEndAtTheFirstEmptyNameAndWalkBackToTheirStart) {
    EntryList* list = newlist();
    EXPECT_EQ(listcount(list), 0);
    // The block grows as slots are asked for, past the viewer's 2998, with an empty slot after.
    for (int32_t i = 1; i <= 5000; ++i)
        SETTEXT(listentry(list, i)->name, "x");
    EXPECT_EQ(listcount(list), 5000);
    // Slots count from 1, so index 5001 is the empty one that ends the list and the capacity has
    // to exceed it.
    EXPECT_GT(list->capacity, 5001);
    EXPECT_EQ(list->slots[5001].name[0], 0);
    EXPECT_EQ(liststart(&list->slots[1]), &list->slots[1]);
    EXPECT_EQ(liststart(&list->slots[4000]), &list->slots[1]);
    // The return value is the number of entries dropped, so cutting again to the same length gives
    // 0.
    EXPECT_EQ(cutlist(list, maxentries), 5000 - maxentries);
    EXPECT_EQ(listcount(list), maxentries);
    EXPECT_EQ(cutlist(list, maxentries), 0);
    std::string longname(100, 'n');
    SETTEXT(list->slots[1].name, longname.c_str());
    // Text longer than the name field is cut to 63 characters.
    EXPECT_EQ(strlen(list->slots[1].name), 63u);
    freelist(list);
    freelist(nullptr);
}

} // namespace
