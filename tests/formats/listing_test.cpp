// The viewer's lists made from directories: through a file, a directory larger than the first
// read lists as it does from memory; the slots say which directory item became which entry.
#include "formats/listing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/tags.h"
#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

// Every field the viewer shows or uses, the path only as far as its file name (the ways of
// storing a container put it in folders of their own).
std::string entryfields(const Entry& e) {
    const char* slash = strrchr(e.path, '/');
    return std::string(e.name) + "|" + (slash ? slash + 1 : e.path) + "|" + e.typetag + "|" + std::to_string(e.offset) +
           "|" + std::to_string(e.size) + "|" + std::to_string(e.kind) +
           std::to_string(e.openable) + std::to_string(e.packed) + "|" + std::to_string(e.width) +
           "x" + std::to_string(e.height);
}

std::vector<std::string> listfields(EntryList* list) {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= listcount(list); ++i)
        out.push_back(entryfields(*listentry(list, i)));
    return out;
}

// Many items whose names (with every 97th one empty) make a directory of well over 64 KB.
std::vector<Item> manyitems(size_t count, size_t namelength) {
    std::vector<Item> items;
    for (size_t i = 0; i < count; ++i) {
        std::string name = i % 97 == 5 ? "" : std::to_string(i);
        if (!name.empty()) name.resize(namelength, 'n');
        items.push_back({name, i % 3 ? Bytes{'S', 'H', 'P', 0} : Bytes{0x7B, 0, 0, 0, 2, 0, 3, 0}});
    }
    return items;
}

TEST(Listing, ALargeDirectoryListsTheSameThroughAFileAsFromMemory) {
    struct Case {
        const char* filename;
        Bytes bytes;
        size_t items;
    } cases[] = {
        {"many.big", bigf(manyitems(6000, 40)), 6000 - 62},
        {"many.c0", c0fb(manyitems(6000, 20)), 6000 - 62},
        {"many.shp", shp("GIMX", manyitems(12000, 4)), 12000 - 124},
        {"many.qpp", qpp(manyitems(12000, 4)), 12000 - 124},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        std::vector<std::vector<std::string>> ways;
        for (const Bytes& stored : storedways(c.bytes)) {
            ContainerFile file(c.filename, stored);
            EntryList* list = file.enter();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ((size_t)listcount(list), c.items);
            ways.push_back(listfields(list));
        }
        ASSERT_EQ(ways.size(), 2u);
        EXPECT_EQ(ways[0], ways[1]);
    }
}

TEST(Listing, ANameCutByTheEndOfALargeFileEndsTheList) {
    Bytes bytes = bigf(manyitems(5000, 40));
    const Directory whole =
        readdirectory(LayoutKind::bigf, bytes.data(), bytes.size(), bytes.size());
    bytes.resize((size_t)whole.end - 10); // inside the last name
    for (const Bytes& stored : storedways(bytes)) {
        ContainerFile file("cut.big", stored);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(listcount(list), 5000 - 52);
        // What is left of the last name: 40 characters and its zero, less the 10 cut off.
        EXPECT_EQ(std::string(listentry(list, listcount(list))->name),
                  "4999" + std::string(27, 'n'));
    }
}

TEST(Listing, SlotsSayWhereEachDirectoryItemWasListed) {
    const Bytes junk = ByteWriter().text("data").bytes;
    struct Case {
        const char* filename;
        LayoutKind kind;
        Bytes bytes;
        std::vector<int32_t> slots;
    } cases[] = {
        {"a.big", LayoutKind::bigf, bigf({{"one", junk}, {"", junk}, {"two", junk}}), {1, 0, 2}},
        {"a.c0", LayoutKind::c0fb, c0fb({{"", junk}, {"one", junk}}), {0, 1}},
        {"a.shp", LayoutKind::shp, shp("GIMX", {{"a", junk}, {"", junk}, {"b", junk}}), {1, 0, 2}},
        {"a.qpp",
         LayoutKind::qpp,
         qpp({{"a", junk}, {"", junk}, {"", junk}, {"b", junk}}),
         {1, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        ContainerFile file(c.filename, c.bytes);
        std::vector<int32_t> slots;
        EntryList* list = listcontainer(&file.entry, c.kind, &slots);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(slots, c.slots);
        // The same list as the viewer's, its items' parent links set.
        EntryList* viewer = opencontainer(&file.entry);
        EXPECT_EQ(listfields(list), listfields(viewer));
        EXPECT_EQ(listentry(list, 1)->parent, &file.entry);
        freelist(viewer);
        freelist(list);
    }
}

} // namespace
