/*
 * Builds BIGF archives with the fixture builders, patches or cuts some of them, and checks which
 * entries come out and what bytes they hold. A test hands the bytes to a ContainerFile and calls
 * enter() for the entry list; positions in that list count from 1. Passing a listed entry back to
 * enter() goes one level deeper, through packed data as well, which is how the nesting tests walk
 * down. The expected results for damaged input are as much of the list as the data still supports,
 * or an empty list.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

const Bytes junk = ByteWriter().text("junk data").bytes;
// 63 characters is the longest name kept whole; the 100-character name further down is cut to this
// length.
const std::string name63(63, 'n');

TEST(Bigf, ListsEveryDirectoryEntryInOrderTaggedByItsStoredBytes) {
    Bytes inner = bigf({{"deep.dat", junk}});
    Bytes pics = shp("GIMX", {{"img1", shprecord(0x7B, 2, 2, Bytes(4, 1))}});
    Bytes packed = pack10fb(inner);
    std::vector<Item> items = {
        {"packed.10fb", packed}, {"inner.big", inner}, {"pics.shp", pics},
        {"plain.dat", junk},     {name63, junk},
    };
    // One tag per item, in the order of items. The first is 10FB although a BIGF lies inside it,
    // because the tag comes from the bytes as stored, before unpacking.
    std::vector<Tagged> tags = {
        {"10FB", 1, 1}, {"BIGF", 1, 0}, {"SHPX", 1, 0}, {"????", 0, 0}, {"????", 0, 0}};
    for (const Bytes& stored : storedways(bigf(items))) {
        ContainerFile file("archive.big", stored);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr);
        expectarchiveitems(list, &file.entry, items, tags, archivedatastart(items, true));
        // Entering the packed item unpacks it; entering an inner container lists its directory.
        for (int32_t i : {1, 2})
            EXPECT_EQ(entrynames(file.enter(listentry(list, i))),
                      std::vector<std::string>{"deep.dat"});
        EXPECT_EQ(entrynames(file.enter(listentry(list, 3))), std::vector<std::string>{"img1"});
        // Plain data gives a null list, not an empty one; an archive with a count of zero gives an
        // empty list.
        EXPECT_EQ(file.enter(listentry(list, 4)), nullptr);
    }
}

// The last two counts are negative as signed 32-bit numbers. The one entry that follows the header
// must stay unlisted.
TEST(Bigf, CountsOfZeroOrLessGiveAnEmptyList) {
    for (uint32_t count : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes bytes = bigf({{"a", junk}});
        putbe32(bytes, 8, count);
        ContainerFile file("a.big", bytes);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr) << count;
        EXPECT_EQ(listcount(list), 0) << count;
    }
}

TEST(Bigf, DirectoryStopsAtTheEndOfTheData) {
    // Each case: the archive's bytes after a change, and the names it must list.
    Bytes two = bigf({{"first", junk}, {"second", junk}});
    Bytes lying = two;
    // This is the largest positive signed count, so the end of the data has to stop the reading.
    // After two entries the 18 bytes of item data remain: "junk dat" is taken as offset and size,
    // and "ajunk data" as the name.
    putbe32(lying, 8, 0x7FFFFFFF);
    Bytes unterminated = ByteWriter()
                             .text("BIGF")
                             .be32(0)
                             .be32(2)
                             .be32(0)
                             .be32(40)
                             .be32(3)
                             .cstring("a")
                             .be32(40)
                             .be32(3)
                             .text("b-unterminated")
                             .bytes;
    Bytes longname = bigf({{std::string(100, 'x'), junk}, {"after", junk}});
    Bytes emptyname = bigf({{"", junk}, {"kept", junk}});
    // An entry with an empty name is dropped without ending the list, and a cut name must not
    // disturb the entry after it. The header takes 16 bytes, with the count at bytes 8 to 11, so a
    // cut at 10 falls inside the count.
    const fixture::NamesCase cases[] = {
        // The item data after the directory reads as one more entry whose name runs to the end.
        {"count 2^31-1", lying, {"first", "second", "ajunk data"}},
        {"name without terminator", unterminated, {"a", "b-unterminated"}},
        {"name over 63 characters", longname, {std::string(63, 'x'), "after"}},
        {"empty name", emptyname, {"kept"}},
        {"header only", Bytes(two.begin(), two.begin() + 16), {}},
        {"cut inside the header", Bytes(two.begin(), two.begin() + 10), {}},
    };
    fixture::expectentrynames("a.big", cases);
}

TEST(Bigf, ItemsOutsideTheDataAreListedAndOpenEmpty) {
    Bytes bytes = bigf({{"far", junk}, {"negative", junk}});
    putbe32(bytes, 16, 0x10000000); // far past the end
    // The first entry takes 12 bytes, 8 for offset and size and 4 for "far" with its zero, so this
    // is the second entry's offset. As a signed number it is -256.
    putbe32(bytes, 16 + 12, 0xFFFFFF00);
    for (const Bytes& stored : storedways(bytes)) {
        ContainerFile file("a.big", stored);
        EntryList* list = file.enter();
        ASSERT_EQ(listcount(list), 2);
        for (int32_t i = 1; i <= 2; ++i) {
            Entry* e = listentry(list, i);
            EXPECT_STREQ(e->typetag, "????");
            EXPECT_EQ(wholebytes(e), Bytes()) << e->name;
        }
    }
}

TEST(Bigf, ListHoldsEveryItemPastTheViewersShare) {
    std::vector<Item> items;
    for (int i = 0; i < maxentries + 100; ++i)
        items.push_back({"item" + std::to_string(i), {}});
    ContainerFile file("many.big", bigf(items));
    EntryList* list = file.enter();
    ASSERT_EQ(listcount(list), maxentries + 100);
    // Positions count from 1 but the names from 0, so the last position holds the name numbered
    // one lower.
    EXPECT_STREQ(listentry(list, maxentries + 100)->name,
                 ("item" + std::to_string(maxentries + 99)).c_str());
    // A position past the end still gives an entry that can be read, with an empty name.
    EXPECT_EQ(listentry(list, maxentries + 101)->name[0], 0);
}

TEST(Bigf, PackedFileHoldingAnArchiveHoldingAnImageContainerIsOpenedToTheImage) {
    Bytes image = shprecord(0x7B, 4, 2, ByteWriter().text("pixels!!").bytes);
    Bytes sheet = shp("GIMX", {{"!pal", shprecord(0x22, 0, 0)}, {"face", image}});
    Bytes archive = bigf({{"readme", junk}, {"sheet.shp", pack10fb(sheet)}});
    ContainerFile file("data.10fb", pack10fb(archive));
    EXPECT_STREQ(file.entry.typetag, "10FB");
    EntryList* top = file.enter();
    ASSERT_NE(top, nullptr);
    Entry* packedsheet = findentry(top, "sheet.shp");
    ASSERT_NE(packedsheet, nullptr);
    EXPECT_STREQ(packedsheet->typetag, "10FB");
    EntryList* images = file.enter(packedsheet);
    ASSERT_NE(images, nullptr);
    Entry* face = findentry(images, "face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->kind, 1);
    EXPECT_EQ(face->width, 4);
    EXPECT_EQ(face->height, 2);
    // The item's bytes are the whole record, header included, not just its pixels.
    EXPECT_EQ(wholebytes(face), image);
}

} // namespace
