/*
 * Builds C0 FB archives, whose directory follows a 6-byte header, and checks their listing, tags
 * and nested entry through ContainerFile and enter(). Damaged directories are compared by the
 * names that can still be read from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

const Bytes junk = ByteWriter().text("not a container").bytes;

TEST(C0fb, ItemsGet24BitOffsetsAndSizesAndAreTaggedByTheirStoredBytes) {
    Bytes inner = bigf({{"deep", junk}});
    std::vector<Item> items = {{"packed", pack10fb(inner)},
                               {"sheet", shp("WRAP", {})},
                               {"text", junk},
                               {std::string(63, 'q'), junk}};
    std::vector<Tagged> tags = {{"10FB", 1, 1}, {"SHPX", 1, 0}, {"????", 0, 0}, {"????", 0, 0}};
    for (const Bytes& stored : storedways(c0fb(items))) {
        ContainerFile file("list.c0", stored);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr);
        expectarchiveitems(list, &file.entry, items, tags, archivedatastart(items, false));
        EXPECT_EQ(entrynames(file.enter(listentry(list, 1))), std::vector<std::string>{"deep"});
    }
}

TEST(C0fb, DirectoryStopsAtTheEndOfTheData) {
    Bytes two = c0fb({{"first", junk}, {"second", junk}});
    Bytes lying = two;
    // Bytes 4 and 5 are the big-endian count. Past the two real entries, the 6 bytes "not a " are
    // taken as offset and size, and the rest of the item data as a name.
    lying[4] = lying[5] = 0xFF;
    Bytes unterminated =
        ByteWriter().raw({0xC0, 0xFB, 0, 0}).be16(1).be24(0).be24(0).text("open").bytes;
    // The cut inside an entry keeps the 6-byte header, the 12 bytes of "first" (3 + 3 + 6) and 4
    // bytes of the next entry, which is dropped.
    const fixture::NamesCase cases[] = {
        // The item data after the directory reads as one more entry whose name runs to the end.
        {"count 65535", lying, {"first", "second", "containernot a container"}},
        {"name without terminator", unterminated, {"open"}},
        {"name over 63 characters",
         c0fb({{std::string(70, 'z'), junk}, {"next", junk}}),
         {std::string(63, 'z'), "next"}},
        {"empty name", c0fb({{"", junk}, {"kept", junk}}), {"kept"}},
        {"cut inside an entry", Bytes(two.begin(), two.begin() + 6 + 12 + 4), {"first"}},
        {"cut inside the count", Bytes(two.begin(), two.begin() + 5), {}},
    };
    fixture::expectentrynames("list.c0", cases);
}

} // namespace
