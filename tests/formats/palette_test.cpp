// Tests of palette conversion (every entry coding, the count and bound rules, records that
// lie), of the search for a palette item among an image's siblings, and of palette items
// that are image records with an attachment.
#include "formats/palette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/image.h"
#include "support/memory.h"
#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace {

using fixture::Bytes;
using fixture::ByteWriter;
using fixture::MemoryList;
using fixture::paletterecord;

// One entry more than a palette holds, so that a write past the capacity shows.
struct Target {
    PaletteEntry entries[paletteentries + 1];
    Target() {
        for (PaletteEntry& e : entries)
            e = {0xA5, 0xA5, 0xA5, 0xA5};
    }
    bool untouched(int32_t i) const {
        const PaletteEntry& e = entries[i];
        return e.red == 0xA5 && e.green == 0xA5 && e.blue == 0xA5 && e.alpha == 0xA5;
    }
};

int16_t convert(Target& t, const Bytes& record, int32_t bound = -1) {
    return convertpalette(t.entries, record.data(), bound < 0 ? (int32_t)record.size() : bound);
}

void expectentry(const PaletteEntry& e, int r, int g, int b, int a) {
    EXPECT_EQ(e.red, r);
    EXPECT_EQ(e.green, g);
    EXPECT_EQ(e.blue, b);
    EXPECT_EQ(e.alpha, a);
}

struct CodingCase {
    uint8_t code;
    Bytes entry;
    PaletteEntry expected;
    const char* label;
};

TEST(ConvertPalette, EveryEntryCoding) {
    const CodingCase cases[] = {
        {0x22, {0x3F, 0x00, 0x20}, {252, 0, 128, 255}, "RGB6 22"},
        {0x40, {0x01, 0x02, 0x03}, {4, 8, 12, 255}, "RGB6 40"},
        {0xC0, {0x3F, 0x3F, 0x3F}, {252, 252, 252, 255}, "RGB6 C0"},
        // Six-bit values above 63 keep only the low 8 bits of the product.
        {0x22, {0x41, 0x00, 0x00}, {4, 0, 0, 255}, "RGB6 22"},
        {0x24, {0x01, 0x02, 0xFE}, {1, 2, 254, 255}, "RGB8 24"},
        {0x23, {0xE0, 0x07}, {8, 248, 0, 255}, "BGR15 23"},
        {0x2D, {0xE0, 0x07}, {8, 248, 0, 255}, "BGR15 2D"},
        {0x29, {0xE0, 0x07}, {0, 248, 0, 255}, "BGR15 29"},
        {0x23, {0x1F, 0x00}, {0, 0, 248, 255}, "BGR15 23"},
        {0x29, {0x1F, 0x00}, {0, 0, 248, 255}, "BGR15 29"},
        // The top bit: outside the 15 bits of 0x23, the top of red in 0x29.
        {0x23, {0x00, 0x80}, {0, 0, 0, 255}, "BGR15 23"},
        {0x29, {0x00, 0x80}, {128, 0, 0, 255}, "BGR15 29"},
        {0x2E, {0x1F, 0x00, 0x55, 0x80}, {248, 0, 0, 0x80}, "RGBA15 2E"},
        {0x2E, {0x00, 0x7C, 0x55, 0x10}, {0, 0, 248, 0x10}, "RGBA15 2E"},
        {0x2A, {0x01, 0x02, 0x03, 0x04}, {3, 2, 1, 4}, "BGRA 2A"},
        {0x7C, {0x01, 0x02, 0x03, 0x04}, {3, 2, 1, 4}, "BGRA 7C"},
        {0xFF, {0x01, 0x02, 0x03, 0x04}, {1, 2, 3, 4}, "???? FF"},
    };
    for (const CodingCase& c : cases) {
        SCOPED_TRACE(c.label);
        Target t;
        ASSERT_EQ(convert(t, paletterecord(c.code, 1, c.entry)), 1);
        expectentry(t.entries[0], c.expected.red, c.expected.green, c.expected.blue,
                    c.expected.alpha);
        EXPECT_STREQ(decoded.palettelabel, c.label);
        EXPECT_EQ(decoded.palettecode, c.code);
        EXPECT_TRUE(t.untouched(c.code == 0xFF ? 256 : 1));
    }
}

TEST(ConvertPalette, SecondEntryStartsAfterTheFirst) {
    Target t;
    ASSERT_EQ(convert(t, paletterecord(0x22, 2, {0x3F, 0, 0x20, 1, 2, 3})), 1);
    expectentry(t.entries[0], 252, 0, 128, 255);
    expectentry(t.entries[1], 4, 8, 12, 255);
    EXPECT_TRUE(t.untouched(2));
}

struct CountCase {
    const char* what;
    uint8_t code;
    int16_t count;
    int32_t entriespresent; // entry bytes in the record
    int32_t bound;          // -1: the record's size
    int32_t converted;      // entries written
};

TEST(ConvertPalette, CountAndBoundRules) {
    const CountCase cases[] = {
        {"count 300, bound 100, 3-byte entries", 0x22, 300, 300, 100, 28},
        {"a bound ending inside an entry takes that entry", 0x22, 300, 300, 101, 29},
        {"count 0", 0x22, 0, 4, -1, 0},
        {"count -5", 0x22, -5, 4, -1, 0},
        {"count 30,000 is cut at the bound", 0x24, 30000, 10, -1, 10},
        {"count 30,000 with room stops at the palette's end", 0x2A, 30000, 600, -1, 500},
        {"count 500 exactly", 0x2A, 500, 500, -1, 500},
        {"code 0xFF converts 256 whatever the count", 0xFF, 1, 256, -1, 256},
        {"code 0xFF with a negative count", 0xFF, -1, 256, -1, 256},
        {"one entry even when the bound leaves no room", 0x22, 5, 5, 16, 1},
        {"one entry even when the bound is inside the header", 0x2A, 5, 5, 10, 1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t size = c.code == 0x22 || c.code == 0x24 ? 3 : 4;
        Bytes entries((size_t)(c.entriespresent * size), 0x11);
        Bytes record = paletterecord(c.code, c.count, entries);
        Target t;
        EXPECT_EQ(convert(t, record, c.bound), 1);
        if (c.converted > 0) {
            EXPECT_FALSE(t.untouched(c.converted - 1));
        }
        EXPECT_TRUE(t.untouched(c.converted));
    }
}

TEST(ConvertPalette, NothingAtOrPastTheBoundIsRead) {
    // Entry bytes lie after the bound; the entry that must be converted reads them as zero.
    Target t;
    ASSERT_EQ(convert(t, paletterecord(0x24, 2, {9, 9, 9, 9, 9, 9}), 17), 1);
    expectentry(t.entries[0], 9, 0, 0, 255);
    EXPECT_TRUE(t.untouched(1));
}

TEST(ConvertPalette, UnknownCodeLeavesTheTargetAndStillLabels) {
    Target t;
    EXPECT_EQ(convert(t, paletterecord(0x30, 4, Bytes(12, 1))), 0);
    EXPECT_TRUE(t.untouched(0));
    EXPECT_STREQ(decoded.palettelabel, "???? 30");
    EXPECT_EQ(decoded.palettecode, 0x30);
}

TEST(ConvertPalette, TinyAndEmptyRecords) {
    Target t;
    // A palette file of 3 bytes: the code is read, the count lies outside and counts as 0.
    EXPECT_EQ(convert(t, {0x22, 5, 0}), 1);
    EXPECT_STREQ(decoded.palettelabel, "RGB6 22");
    EXPECT_TRUE(t.untouched(0));
    EXPECT_EQ(convertpalette(t.entries, nullptr, 0), 0);
    EXPECT_STREQ(decoded.palettelabel, "???? 00");
    EXPECT_EQ(convertpalette(t.entries, nullptr, -5), 0);
    EXPECT_TRUE(t.untouched(0));
}

TEST(SetFilePalette, ClearsEveryEntryBeforeConverting) {
    Target t;
    ASSERT_EQ(setfilepalette(t.entries, paletterecord(0x24, 1, {1, 2, 3}).data(), 19), 1);
    expectentry(t.entries[0], 1, 2, 3, 255);
    expectentry(t.entries[1], 0, 0, 0, 0);
    expectentry(t.entries[paletteentries - 1], 0, 0, 0, 0);
    EXPECT_TRUE(t.untouched(paletteentries));
}

// A palette item whose one entry's red value names it, so the test sees which item was taken.
fixture::MemoryItem palitem(const std::string& name, uint8_t id, size_t padding = 0) {
    Bytes record = paletterecord(0x24, 1, {id, 0, 0});
    record.resize(record.size() + padding, 0);
    return {name, record, 0};
}

constexpr size_t big = 1400; // padding that makes an item too large for the third pass

struct SearchCase {
    const char* what;
    std::vector<fixture::MemoryItem> items; // the image is the one named by image
    const char* image;
    int found; // id of the item converted; 0 = none
};

TEST(FindPalette, PassesInOrder) {
    const Bytes img = fixture::shprecord(0x7B, 1, 1, {0});
    const SearchCase cases[] = {
        {"!pal before a matching name",
         {palitem("!abc", 2), palitem("!pal", 1), {"xabc", img}},
         "xabc",
         1},
        {"!PAL in capitals", {palitem("!abc", 2), palitem("!PAL7", 1), {"xabc", img}}, "xabc", 1},
        {"!Pal is no pass-1 name",
         {palitem("!Pal", 1, big), palitem("PAL", 3), {"xabc", img}},
         "xabc",
         3},
        {"same three characters after the first",
         {palitem("!abd", 1, big), palitem("!abc", 2, big), {"xabc", img}},
         "xabc",
         2},
        {"a shorter name matches a shorter name",
         {palitem("!ab", 1, big), palitem("!a", 2, big), {"xa", img}},
         "xa",
         2},
        {"only the three characters after the first count",
         {palitem("!abcz", 2, big), {"xabcy", img}},
         "xabcy",
         2},
        {"small ! item", {palitem("!zzz", 1, big), palitem("!qqq", 2), {"xabc", img}}, "xabc", 2},
        {"1400 bytes is still small", {palitem("!zzz", 2, big - 19), {"xabc", img}}, "xabc", 2},
        {"small ! item before a PAL name",
         {palitem("PAL1", 1), palitem("!q", 2), {"xabc", img}},
         "xabc",
         2},
        {"PAL prefix", {palitem("PAL1", 3), {"xabc", img}}, "xabc", 3},
        {"pal prefix", {{"xabc", img}, palitem("pal", 3)}, "xabc", 3},
        {"Pal is no prefix", {palitem("Pal1", 3), {"xabc", img}}, "xabc", 0},
        {"no palette item", {palitem("abc", 3), {"xabc", img}}, "xabc", 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryList list(c.items);
        Target t;
        EXPECT_EQ(findpalette(list.item(c.image), t.entries), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(t.entries[0].red, c.found);
        } else {
            EXPECT_TRUE(t.untouched(0));
        }
    }
}

TEST(FindPalette, FoundItemOfUnknownCodeStillEndsTheSearch) {
    MemoryList list({{"!pal", paletterecord(0x30, 1, {1, 2, 3}), 0},
                     palitem("PAL", 3),
                     {"img", fixture::shprecord(0x7B, 1, 1, {0})}});
    Target t;
    EXPECT_EQ(findpalette(list.item("img"), t.entries), 1);
    EXPECT_TRUE(t.untouched(0));
    EXPECT_STREQ(decoded.palettelabel, "???? 30");
}

struct LoadCase {
    const char* what;
    Bytes data;
    size_t from; // where the returned record starts in data
};

TEST(LoadPaletteItem, AttachedRecordOfAnImageItem) {
    const Bytes pal = paletterecord(0x24, 1, {1, 2, 3});
    const Bytes img7b = fixture::imagewithattached(0x7B, 2, 1, {0, 0}, pal);
    const Bytes img78 = fixture::imagewithattached(0x78, 1, 1, {0, 0}, pal);
    const Bytes img41 = fixture::imagewithattached(0x41, 2, 1, {0, 0}, pal);
    const LoadCase cases[] = {
        {"0x7B with an attachment", img7b, 18},
        {"0x78 with an attachment", img78, 18},
        {"0x41 is not looked into", img41, 0},
        {"attachment at the very end", fixture::shprecord(0x7B, 1, 1, {0}, 17), 0},
        {"attachment past the end", fixture::shprecord(0x7B, 1, 1, {0}, 400), 0},
        {"no attachment", fixture::shprecord(0x7B, 1, 1, {0}), 0},
        {"plain palette record", pal, 0},
        {"item shorter than an attachment field", {0x7B, 1}, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryList list({{"!pal", c.data, 0}});
        int32_t size = -1;
        uint8_t* record = loadpaletteitem(list.item("!pal"), &size);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(size, (int32_t)(c.data.size() - c.from));
        EXPECT_EQ(Bytes(record, record + size), Bytes(c.data.begin() + (long)c.from, c.data.end()));
        freeblock(record);
    }
}

// A list of bare entries for the search, which looks only at names, sizes and whether an item
// is a directory (size -1, no parent). The name fields hold other bytes after the names' ends.
struct Listed {
    std::string name;
    int32_t size;
};
constexpr int32_t folder = -1;

EntryList* listof(const std::vector<Listed>& items) {
    EntryList* list = newlist();
    for (size_t i = 0; i < items.size(); ++i) {
        Entry* e = listentry(list, (int32_t)i + 1);
        // Bytes past a name's end are no part of it: here they are not zero.
        memset(e->name, 'A' + (int)(i % 26), sizeof e->name);
        SETTEXT(e->name, items[i].name.c_str());
        e->size = items[i].size;
    }
    return list;
}

// The item findpaletteitem takes for every entry of a list, by the walk (no batch active).
std::vector<Entry*> walked(EntryList* list) {
    std::vector<Entry*> found;
    for (int32_t i = 1; list->slots[i].name[0]; ++i)
        found.push_back(findpaletteitem(&list->slots[i]));
    return found;
}

// Inside a batch every entry of the list must get what the walk gave it.
void expectbatchagrees(EntryList* list, const std::vector<Entry*>& expected) {
    ListPalettes batch;
    startpalettes(&batch, &list->slots[1]);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(findpaletteitem(&list->slots[i + 1]), expected[i]) << "entry " << i + 1;
    endpalettes(&batch);
}

constexpr int32_t smallitem = 1400; // the largest "!" item the third pass takes
constexpr int32_t largeitem = 1401;

struct BatchCase {
    const char* what;
    std::vector<Listed> items;
    int32_t image; // slot of the image searched for
    int32_t found; // slot of the item it takes; 0 = none
};

TEST(FindPalette, ABatchTakesTheItemTheWalkTakes) {
    const BatchCase cases[] = {
        {"a candidate of every pass: !pal wins",
         {{"PAL1", 10}, {"!q", 10}, {"!abc", largeitem}, {"!pal", largeitem}, {"xabc", 99}},
         5,
         4},
        {"!pal and !PAL: the first", {{"!PAL", 10}, {"!pal", 10}, {"xabc", 99}}, 3, 1},
        {"two items share the name part: the first",
         {{"!abc", largeitem}, {"!abc", largeitem}, {"xabc", 99}},
         3,
         1},
        {"the name part beats a small ! item before it",
         {{"!q", 10}, {"!abc", largeitem}, {"xabc", 99}},
         3,
         2},
        {"one character after the first",
         {{"!ab", largeitem}, {"!a", largeitem}, {"xa", 99}},
         3,
         2},
        {"two characters after the first",
         {{"!a", largeitem}, {"!ab", largeitem}, {"xab", 99}},
         3,
         2},
        {"a one-character image takes a bare !",
         {{"!a", largeitem}, {"!", largeitem}, {"x", 99}},
         3,
         2},
        {"only three characters count", {{"!abcz", largeitem}, {"xabcy", 99}}, 2, 1},
        {"bytes above 127 in the name part",
         {{"!\xE9"
           "ab",
           largeitem},
          {"x\xE9"
           "ab",
           99}},
         2,
         1},
        {"above 127, one byte other",
         {{"!\xE9"
           "ab",
           largeitem},
          {"x\xE9"
           "ac",
           99}},
         2,
         0},
        {"small ! item",
         {{"!zzz", largeitem}, {"!qqq", smallitem}, {"pal", 10}, {"xabc", 99}},
         4,
         2},
        {"pal prefix last", {{"xabc", 99}, {"PALx", 10}, {"pal", 10}}, 1, 2},
        {"folders are never taken",
         {{"!pal", folder}, {"!abc", folder}, {"PAL", folder}, {"!q", largeitem}, {"xabc", 99}},
         5,
         0},
        {"a folder before the item taken",
         {{"!pal", folder}, {"!abc", largeitem}, {"xabc", 99}},
         3,
         2},
        {"no palette item", {{"abc", 10}, {"Pal", 10}, {"!Pal", largeitem}, {"xabc", 99}}, 4, 0},
        {"the image is its own palette item", {{"!abc", 10}}, 1, 1},
        {"no item shares the name part, no ! item is small",
         {{"!x", largeitem}, {"yx", 99}, {"zq", 99}},
         3,
         0},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        EntryList* list = listof(c.items);
        Entry* image = &list->slots[c.image];
        Entry* expected = c.found ? &list->slots[c.found] : nullptr;
        EXPECT_EQ(findpaletteitem(image), expected);
        ListPalettes batch;
        startpalettes(&batch, &list->slots[1]);
        EXPECT_EQ(findpaletteitem(image), expected);
        endpalettes(&batch);
        expectbatchagrees(list, walked(list));
        freelist(list);
    }
}

// Lists made of the names and sizes the passes tell apart, in every kind of order: a batch
// agrees with the walk for every entry of every list.
TEST(FindPalette, ABatchAgreesWithTheWalkOnManyLists) {
    const char* names[] = {"!pal", "!PAL", "!Pal", "!",   "!a",  "!ab", "!abc", "!abd",
                           "!b",   "pal",  "PAL",  "Pal", "x",   "xa",  "xab",  "xabc",
                           "ya",   "yab",  "zabd", "p",   "!pa", "xpa"};
    const int32_t sizes[] = {folder, 0, 10, smallitem, largeitem};
    uint32_t seed = 2024;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<Listed> items(1 + next(30));
        for (Listed& item : items)
            item = {names[next(sizeof names / sizeof names[0])], sizes[next(5)]};
        EntryList* list = listof(items);
        SCOPED_TRACE("round " + std::to_string(round));
        expectbatchagrees(list, walked(list));
        freelist(list);
    }
}

// A batch answers only for its own list; another list is walked as before. Batches nest, and
// once a batch has ended the list is walked again, so later changes to it are seen.
TEST(FindPalette, BatchesNestAndAnswerOnlyForTheirList) {
    EntryList* a = listof({{"!abc", largeitem}, {"xabc", 99}});
    EntryList* b = listof({{"PAL", 10}, {"xabc", 99}});
    ListPalettes outer, inner;
    startpalettes(&outer, &a->slots[2]);
    EXPECT_EQ(findpaletteitem(&b->slots[2]), &b->slots[1]);
    EXPECT_EQ(findpaletteitem(&a->slots[2]), &a->slots[1]);
    startpalettes(&inner, &b->slots[1]);
    EXPECT_EQ(findpaletteitem(&b->slots[2]), &b->slots[1]);
    EXPECT_EQ(findpaletteitem(&a->slots[2]), &a->slots[1]);
    endpalettes(&inner);
    EXPECT_EQ(findpaletteitem(&a->slots[2]), &a->slots[1]);
    endpalettes(&outer);
    SETTEXT(a->slots[1].name, "!abd");
    EXPECT_EQ(findpaletteitem(&a->slots[2]), nullptr);
    freelist(a);
    freelist(b);
}

} // namespace
