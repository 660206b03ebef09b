/*
 * Builds shape containers in memory, opens them as files and checks the list of items the parser
 * makes from the directory. The fixture helpers lay out the bytes, ContainerFile holds the file's
 * entry, and its enter() returns the list whose items are then inspected. Items point back to the
 * file's entry as their parent, so the ContainerFile must outlive the use of its list. Two of the
 * tests repeat their checks on the stored forms storedways gives, since packing must not change
 * the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

TEST(Shp, ItemsCarryNameOffsetSizeKindAndImageSize) {
    // The pixel bytes follow the dimensions: 16 colours of 3 bytes make 48, 300 by 2 makes 600,
    // and 2 by 1 at 4 bytes makes 8.
    Bytes palette = shprecord(0x22, 16, 1, Bytes(48, 7));
    Bytes wide = shprecord(0x7B, 300, 2, Bytes(600, 1));
    Bytes deep = shprecord(0x7D, 2, 1, Bytes(8, 2));
    Bytes other = shprecord(0x30, 5, 5);
    std::vector<Item> records = {{"!pal", palette}, {"wide", wide}, {"deep", deep}, {"oth", other}};
    for (const Bytes& stored : storedways(shp("GIMX", records, 'Z'))) {
        ContainerFile file("sheet.shp", stored);
        // A plain file starts with the S of its own tag; the packed form is tagged by its stream
        // header until it is entered.
        EXPECT_STREQ(file.entry.typetag, stored[0] == 'S' ? "SHPZ" : "10FB");
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(listcount(list), 4);
        // The -1 pair marks an item without an image size: the palette and the record of code
        // 0x30. That last item still has kind 1, because kind does not depend on the record's
        // code.
        struct Expected {
            const char* name;
            int kind;
            int16_t width, height;
        } expected[] = {
            {"!pal", 0, -1, -1}, {"wide", 1, 300, 2}, {"deep", 1, 2, 1}, {"oth", 1, -1, -1}};
        // The header takes 16 bytes and each of the four directory entries 8, so the first record
        // starts at 48. The records follow one another without gaps, which lets the loop add up
        // the sizes.
        int32_t offset = 16 + 8 * 4;
        for (int32_t i = 0; i < 4; ++i) {
            Entry* e = listentry(list, i + 1);
            SCOPED_TRACE(expected[i].name);
            EXPECT_STREQ(e->name, expected[i].name);
            EXPECT_STREQ(e->path, file.entry.path);
            EXPECT_STREQ(e->typetag, "GIMX");
            EXPECT_EQ(e->offset, offset);
            EXPECT_EQ(e->size, (int32_t)records[i].data.size());
            EXPECT_EQ(e->kind, expected[i].kind);
            EXPECT_EQ(e->width, expected[i].width);
            EXPECT_EQ(e->height, expected[i].height);
            // Joined with OR, the three flags give zero only when each of them is zero.
            EXPECT_EQ(e->openable | e->packed | e->wholefile, 0);
            EXPECT_EQ(e->parent, &file.entry);
            EXPECT_EQ(wholebytes(e), records[i].data);
            offset += (int32_t)records[i].data.size();
        }
    }
}

TEST(Shp, TheFiveImageCodesGiveTheRecordsWidthAndHeight) {
    for (int code = 0; code < 256; ++code) {
        bool image = code == 0x7B || code == 0xFB || code == 0x41 || code == 0x78 || code == 0x7D;
        // The width 0x8001 has its top bit set and reads as -32767, so a signed 16-bit width stays
        // distinct from the -1 that means no size.
        ContainerFile file("a.shp", shp("FACE", {{"item", shprecord((uint8_t)code, 0x8001, 9)}}));
        Entry* e = listentry(file.enter(), 1);
        EXPECT_EQ(e->width, image ? (int16_t)0x8001 : -1) << code;
        EXPECT_EQ(e->height, image ? 9 : -1) << code;
    }
}

TEST(Shp, KindFollowsTheDirectoryIdTheItemNameAndTheContainerName) {
    struct Case {
        const char* id;
        const char* filename;
        int letterkind; // of an item named with a letter; "!pal" and "!any" always get 0
    } cases[] = {
        {"GIMX", "a.shp", 1}, {"FACE", "a.shp", 1}, {"WRAP", "a.shp", 1},     {"SPIT", "a.shp", 1},
        {"gimx", "a.shp", 0}, {"ABCD", "a.shp", 0}, {"GIMX", "b.qpp", 3},     {"WRAP", "B.PpV", 3},
        {"GIMX", ".qpp", 3},  {"GIMX", "qpp", 1},   {"GIMX", "a.qpp.bak", 1}, {"ABCD", "b.qpp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.filename);
        Bytes record = shprecord(0x7B, 1, 1, {0});
        ContainerFile file(c.filename,
                           shp(c.id, {{"!pal", record}, {"!any", record}, {"pic1", record}}));
        EntryList* list = file.enter();
        ASSERT_EQ(listcount(list), 3);
        EXPECT_EQ(findentry(list, "!pal")->kind, 0);
        EXPECT_EQ(findentry(list, "!any")->kind, 0);
        EXPECT_EQ(findentry(list, "pic1")->kind, c.letterkind);
        EXPECT_STREQ(findentry(list, "pic1")->typetag, c.id);
    }
}

// Sizes are listed in directory order, not offset order. In the unsorted case c runs from 300 to
// the total 400, a from 100 to 150, and b from 150 to 300. An equal offset is not a larger one, so
// items sharing 100 both run to 200. A gap of 39999999 is accepted, but one of 40000000 is passed
// over and the size runs to the total, 40000200 - 100. A total below the offset gives 0, and sizes
// stop at 0x7FFFFFFF.
TEST(Shp, SizeRunsToTheNearestLargerOffsetOrTheTotalSize) {
    struct Case {
        const char* what;
        std::vector<ShpPlace> places;
        uint32_t total;
        std::vector<int32_t> sizes;
    } cases[] = {
        {"sorted", {{"a", 100}, {"b", 150}, {"c", 300}}, 400, {50, 150, 100}},
        {"unsorted", {{"c", 300}, {"a", 100}, {"b", 150}}, 400, {100, 50, 150}},
        {"shared offset", {{"a", 100}, {"b", 100}, {"c", 200}}, 250, {100, 100, 50}},
        {"all at one offset", {{"a", 64}, {"b", 64}}, 100, {36, 36}},
        {"gap just under the bound", {{"a", 100}, {"b", 40000099}}, 40000200, {39999999, 101}},
        {"gap at the bound", {{"a", 100}, {"b", 40000100}}, 40000200, {40000100, 100}},
        {"total before the last item", {{"a", 100}, {"b", 200}}, 150, {100, 0}},
        {"offsets at and past 2^31",
         {{"a", 0x7FFFFFF0}, {"b", 0x80000000}},
         0xFFFFFFFF,
         {0x7FFFFFFF, 0x7FFFFFFF}},
    };
    for (const Case& c : cases) {
        ContainerFile file("a.shp", shpdirectory("GIMX", c.places, c.total));
        EntryList* list = file.enter();
        ASSERT_EQ(listcount(list), (int32_t)c.sizes.size()) << c.what;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(listentry(list, (int32_t)i + 1)->size, c.sizes[i]) << c.what << " item " << i;
            // Records outside the data read as no record.
            EXPECT_EQ(listentry(list, (int32_t)i + 1)->width, -1) << c.what;
        }
    }
}

TEST(Shp, DirectoryStopsAtTheEndOfTheDataAndAtTheListsCapacity) {
    Bytes two =
        shp("GIMX", {{"pic1", shprecord(0x7B, 1, 1, {5})}, {"pic2", shprecord(0x7B, 1, 1, {6})}});
    Bytes lying = ByteWriter()
                      .raw(shpdirectory("GIMX", {{"pic1", 32}, {"pic2", 40}}, 48))
                      .text("AAAAxxxxBBBByyyy")
                      .bytes;
    // The count is the little-endian word at byte 8 of the header.
    putle32(lying, 8, 0x7FFFFFFF);
    Bytes negative = two;
    putle32(negative, 8, 0x80000000);
    // A list ends at its first empty name, so the nameless entry must be skipped and not stored;
    // stored first, it would hide the one after it.
    Bytes unnamed = shpdirectory("GIMX", {{"", 40}, {"kept", 40}}, 40);
    std::vector<ShpPlace> many;
    // Taking the number modulo 1000 keeps names within four characters, the width of a directory
    // name. Names repeat, and the repeats still count as separate items.
    for (int i = 0; i < maxentries + 10; ++i)
        many.push_back({"m" + std::to_string(i % 1000), 0});
    struct Case {
        const char* what;
        // Cut at 30 bytes, the data holds the 16-byte header, one whole entry up to byte 24 and
        // part of the second, so one item is listed.
        Bytes bytes;
        int32_t count;
    } cases[] = {
        // The 16 bytes after the directory read as two more entries, then the data ends.
        {"count 2^31-1", lying, 4},
        {"negative count", negative, 0},
        {"directory cut inside its second entry", Bytes(two.begin(), two.begin() + 30), 1},
        {"header only", Bytes(two.begin(), two.begin() + 16), 0},
        {"cut inside the header", Bytes(two.begin(), two.begin() + 9), 0},
        {"empty name", unnamed, 1},
        {"more items than the viewer shows", shpdirectory("GIMX", many, 0), maxentries + 10},
    };
    for (Case& c : cases) {
        for (const Bytes& stored : storedways(c.bytes)) {
            ContainerFile file("a.shp", stored);
            EntryList* list = file.enter();
            // Even a directory that yields nothing gives a list, an empty one, and not null.
            ASSERT_NE(list, nullptr) << c.what;
            EXPECT_EQ(listcount(list), c.count) << c.what;
        }
    }
}

} // namespace
