/*
 * Checks how a QPP container becomes an entry list. A signature, a 16-bit count, a table of
 * four-byte names and a table of 32-bit offsets come before the item data. No size is stored: an
 * item ends where the next one in table order starts, and the last ends with the data. The tests
 * compare names, offsets and sizes, also for tables that lie or are cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

std::vector<Item> fiveitems() {
    return {{"!pal", ByteWriter().le16(0x0300).fill(10, 9).bytes},
            {"car1", qpprecord(8, 2, Bytes(16, 1))},
            {"car2", qpprecord(4, 1, Bytes(4, 2))},
            {"tree", qpprecord(12, 3, Bytes(36, 3))},
            {"sky", qpprecord(4, 4, Bytes(16, 4))}};
}

TEST(Qpp, ItemsGetTheirNamesKindSixAndOffsetsAfterBothTables) {
    std::vector<Item> items = fiveitems();
    Bytes bytes = qpp(items);
    // A .ppv list only reaches the parser packed: stored plain it is not listed at all.
    for (const auto& [filename, stored] :
         {std::pair<std::string, Bytes>{"cars.qpp", bytes}, {"cars.PPV", pack10fb(bytes)}}) {
        ContainerFile file(filename, stored);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr) << filename;
        ASSERT_EQ(listcount(list), 5);
        // The signature and count take 6 bytes, and an item's name and offset 4 each, so the first
        // item starts at 46 and, being 12 bytes long, puts the second at 58.
        int32_t offset = 6 + 8 * 5;
        for (int32_t i = 0; i < 5; ++i) {
            Entry* e = listentry(list, i + 1);
            SCOPED_TRACE(items[i].name);
            EXPECT_EQ(e->name, items[i].name);
            EXPECT_EQ(e->path, items[i].name);
            EXPECT_EQ(e->typetag, items[i].name);
            EXPECT_EQ(e->kind, i == 0 ? 0 : 6);
            EXPECT_EQ(e->offset, offset);
            EXPECT_EQ(e->size, (int32_t)items[i].data.size());
            EXPECT_EQ(e->openable | e->packed | e->wholefile, 0);
            EXPECT_EQ(e->parent, &file.entry);
            EXPECT_EQ(wholebytes(e), items[i].data);
            offset += (int32_t)items[i].data.size();
        }
    }
}

TEST(Qpp, SizesFollowTheTableOrderAndNegativeOnesShowAsZero) {
    struct Case {
        const char* what;
        std::vector<uint32_t> offsets; // as stored, from the end of the tables
        int32_t datasize;              // after the tables
        std::vector<int32_t> sizes;
    } cases[] = {
        {"increasing", {0, 10, 30}, 50, {10, 20, 20}},
        {"decreasing", {30, 10, 0}, 50, {0, 0, 50}},
        {"equal", {5, 5, 5}, 50, {0, 0, 45}},
        {"last past the end", {0, 80}, 50, {80, 0}},
        {"offset of 2^32-1", {0, 0xFFFFFFFF}, 50, {0x7FFFFFFF - 22, 0}},
    };
    for (const Case& c : cases) {
        ByteWriter out;
        out.text("QPP0").le16((uint32_t)c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i)
            out.text("abc" + std::to_string(i));
        for (uint32_t offset : c.offsets)
            out.le32(offset);
        int32_t base = (int32_t)out.size();
        out.fill((size_t)c.datasize, 0x55);
        ContainerFile file("t.qpp", out.bytes);
        EntryList* list = file.enter();
        ASSERT_EQ(listcount(list), (int32_t)c.sizes.size()) << c.what;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            Entry* e = listentry(list, (int32_t)i + 1);
            // With two items the tables end at 22. Adding an offset of 2^32-1 to that does not fit
            // 32 bits, so the sum is made in 64 bits and capped at 2^31-1.
            EXPECT_EQ(e->offset,
                      (int32_t)std::min<int64_t>(base + (int64_t)c.offsets[i], INT32_MAX))
                << c.what;
            // Offsets 30, 10, 0 give 10 - 30 and 0 - 10, both shown as 0, then 50 - 0 for the
            // last. The end of the data does not cap an item with a successor: offsets 0 and 80
            // give 80 though only 50 bytes are there.
            EXPECT_EQ(e->size, c.sizes[i]) << c.what << " item " << i;
        }
    }
}

TEST(Qpp, TablesStopAtTheEndOfTheData) {
    Bytes bytes = qpp(fiveitems());
    Bytes lying = bytes;
    lying[4] = 0xFF, lying[5] = 0x7F; // 32767 items
    Bytes negative = bytes;
    // Only the high byte changes, so the count 5 becomes 0x8005, which is -32763 as a signed
    // 16-bit number.
    negative[5] = 0x80;
    Bytes unnamed = qpp({{"one", {1}}, {std::string(4, '\0'), {2}}, {"two", {3}}});
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> names;
    } cases[] = {
        // The offset table of 32767 items would start far past the data: nothing is read.
        {"count 32767", lying, {}},
        {"negative count", negative, {}},
        {"cut inside the offset table",
         Bytes(bytes.begin(), bytes.begin() + 6 + 20 + 9),
         {"!pal", "car1"}},
        {"count only", Bytes(bytes.begin(), bytes.begin() + 6), {}},
        {"cut inside the count", Bytes(bytes.begin(), bytes.begin() + 5), {}},
        {"empty name", unnamed, {"one", "two"}},
    };
    for (Case& c : cases) {
        ContainerFile file("t.qpp", c.bytes);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr) << c.what;
        // The cut at 6 + 20 + 9 bytes leaves all five names but only two whole offsets and one
        // byte of a third, so two items are listed.
        EXPECT_EQ(entrynames(list), c.names) << c.what;
    }
    // The item before an unnamed one still ends where the unnamed one starts.
    ContainerFile file("t.qpp", unnamed);
    // Dropping the unnamed item before the sizes are worked out would give 2 here.
    EXPECT_EQ(findentry(file.enter(), "one")->size, 1);
}

TEST(Qpp, ListHoldsEveryItemAndTheLastEndsWithTheData) {
    // The remainder keeps names within four characters, i0 to i999. Past 1000 items names repeat,
    // and items of the same name must still be listed separately.
    std::vector<Item> items;
    for (int i = 0; i < maxentries + 2; ++i)
        items.push_back({"i" + std::to_string(i % 1000), {1, 2}});
    ContainerFile file("many.qpp", qpp(items));
    EntryList* list = file.enter();
    ASSERT_EQ(listcount(list), maxentries + 2);
    EXPECT_EQ(listentry(list, maxentries)->size, 2);
    EXPECT_EQ(listentry(list, maxentries + 2)->size, 2);
}

} // namespace
