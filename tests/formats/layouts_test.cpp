// Container layouts: read -> write gives every exact container back byte for byte, any other
// one in a form the parsers list the same; changed items move the others; what does not fit
// is refused.
#include "formats/layouts.h"

#include <gtest/gtest.h>

#include "formats/tree.h"
#include "tests/support/builders_containers.h"

namespace {

using fixture::Bytes;

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The four pixels start with first and the padding up to size repeats it, so records made with
// different values differ and misplaced bytes show in a comparison. A size below the record's own
// length would cut it short.
Bytes record(uint8_t first, size_t size) {
    Bytes r = fixture::shprecord(0x7B, 2, 2, {first, 2, 3, 4});
    r.resize(size, first);
    return r;
}

// A BIGF whose directory lists its items out of data order, with bytes between and after them
// and header fields that mean nothing to the parser.
Bytes gappedbigf() {
    // Each directory entry is an offset, a size and a name with its ending zero, so the two
    // entries take 2 * 8 + 2 + 3 bytes after the 16 of the header and dirend is 37.
    fixture::ByteWriter w;
    w.text("BIGF").be32(0x11223344).be32(2).be32(0x55667788);
    const uint32_t dirend = 16 + 2 * 8 + 2 + 3;
    // "b" is listed first but its data lies last: two filler bytes, the four of "AAAA" and three
    // more fillers put "BBB" at dirend + 9, or 46. These offsets and the order of the raw bytes
    // below must change together.
    w.be32(dirend + 9).be32(3).cstring("b").be32(dirend + 2).be32(4).cstring("aa");
    w.raw({0xEE, 0xEF}).text("AAAA").raw({1, 2, 3}).text("BBB").raw({9, 9});
    return w.bytes;
}

// An SHP container whose directory is not in offset order, with a gap and trailing bytes
// past the total size.
Bytes gappedshp() {
    const Bytes one = record(1, 20), two = record(2, 24);
    // The 16-byte header and two 8-byte entries end at 32. "one" takes 32 to 52, four gap bytes
    // follow, "two" starts at 56 and the total size given is 80; the five 0xCD bytes lie beyond
    // it.
    const uint32_t first = 16 + 2 * 8;
    Bytes shp = fixture::shpdirectory("GIMX", {{"two ", first + 20 + 4}, {"one ", first}},
                                      first + 20 + 4 + 24);
    // A changed fourth signature byte must survive the round trip, so a writer that put a fixed
    // letter there would fail.
    shp[3] = 'Q';
    shp.insert(shp.end(), one.begin(), one.end());
    shp.insert(shp.end(), 4, 0xAB);
    shp.insert(shp.end(), two.begin(), two.end());
    shp.insert(shp.end(), 5, 0xCD);
    return shp;
}

struct Case {
    const char* what;
    Bytes container;
    const char* name;
};

// Used by two tests: one writes these back unchanged, the other replaces the first item. A case
// added here has to satisfy both.
std::vector<Case> exactcases() {
    const std::vector<fixture::Item> items = {{"first.shp", record(5, 40)}, {"x", text("xyz")}};
    return {
        {"BIGF", fixture::bigf(items), "a.big"},
        {"BIGF out of order, gaps, odd header", gappedbigf(), "a.big"},
        {"BIGF without items", fixture::bigf({}), "a.big"},
        {"C0 FB", fixture::c0fb(items), "a.c0"},
        {"SHP with any letter and id", fixture::shp("WRAP", {{"ab", record(1, 30)}}, 'Z'), "a"},
        {"SHP out of order with a gap and a tail", gappedshp(), "a.shp"},
        {"a .qpp list", fixture::qpp({{"!pal", text("palette")}, {"img1", record(3, 20)}}),
         "a.qpp"},
    };
}

TEST(Layouts, ExactContainersWriteBackByteForByte) {
    for (const Case& c : exactcases()) {
        SCOPED_TRACE(c.what);
        // The file name goes in along with the bytes, so each case carries a name suited to its
        // format.
        const LayoutKind kind = detectlayout(c.container.data(), c.container.size(), c.name);
        ASSERT_NE(kind, LayoutKind::none);
        const ContainerLayout layout = readlayout(kind, c.container.data(), c.container.size());
        std::string error;
        Bytes written;
        ASSERT_EQ(writelayout(layout, &written, &error), 1) << error;
        EXPECT_EQ(written, c.container);
    }
}

// Items that share bytes, lie past the end or are listed in an order their sizes contradict.
std::vector<Case> normalcases() {
    const uint32_t first = 16 + 3 * 8;
    // With three entries the data starts at 40. "aaaa" and "bbbb" both point there, and "cccc"
    // points to 60, inside the single 30-byte record that ends at the total size of 70.
    Bytes shared = fixture::shpdirectory(
        "GIMX", {{"aaaa", first}, {"bbbb", first}, {"cccc", first + 20}}, first + 30);
    Bytes rest = record(7, 30);
    shared.insert(shared.end(), rest.begin(), rest.end());

    Bytes past = fixture::bigf({{"in", text("inside")}, {"out", text("outside")}});
    // 27 skips the header, the first entry's offset and size, and "in" with its zero.
    fixture::putbe32(past, 16 + 8 + 3, 5000); // the second item's offset

    Bytes decreasing = fixture::qpp({{"aaaa", record(1, 20)}, {"bbbb", record(2, 20)}});
    fixture::putle32(decreasing, 6 + 8, 30); // the first item starts after the second

    Bytes lyingcount = fixture::bigf({{"only", text("one")}});
    // Byte 8 holds the item count; the directory has one entry but now claims 1000.
    fixture::putbe32(lyingcount, 8, 1000);
    return {
        {"SHP items at one offset", shared, "a.shp"},
        {"BIGF item past the end", past, "a.big"},
        {".qpp offsets decreasing", decreasing, "a.qpp"},
        {"BIGF count larger than its directory", lyingcount, "a.big"},
    };
}

TEST(Layouts, OtherContainersListTheSameItemsWithTheSameBytes) {
    for (const Case& c : normalcases()) {
        SCOPED_TRACE(c.what);
        const LayoutKind kind = detectlayout(c.container.data(), c.container.size(), c.name);
        const ContainerLayout layout = readlayout(kind, c.container.data(), c.container.size());
        std::string error;
        Bytes written;
        ASSERT_EQ(writelayout(layout, &written, &error), 1) << error;
        // Guards the case itself: a container that came back identical would belong in exactcases
        // and would show nothing about rewriting.
        EXPECT_NE(written, c.container);
        std::string difference;
        EXPECT_TRUE(samelistings(c.container, written, c.name, &difference)) << difference;
    }
}

TEST(Layouts, AChangedItemMovesTheOthersAndKeepsTheirBytes) {
    for (const Case& c : exactcases()) {
        SCOPED_TRACE(c.what);
        const LayoutKind kind = detectlayout(c.container.data(), c.container.size(), c.name);
        ContainerLayout layout = readlayout(kind, c.container.data(), c.container.size());
        // The BIGF without items has no items[0] to replace.
        if (layout.items.empty()) continue;
        ContainerLayout changed = layout;
        // At 100 bytes this is longer than any item in exactcases, so data stored after it can't
        // stay where it was.
        changed.items[0].data = record(9, 100);
        std::string error;
        Bytes written;
        ASSERT_EQ(writelayout(changed, &written, &error), 1) << error;
        const ContainerLayout back = readlayout(kind, written.data(), written.size());
        ASSERT_EQ(back.items.size(), layout.items.size());
        for (size_t i = 0; i < layout.items.size(); ++i) {
            EXPECT_EQ(back.items[i].name, layout.items[i].name);
            EXPECT_EQ(back.items[i].data, i == 0 ? record(9, 100) : layout.items[i].data);
        }
    }
}

TEST(Layouts, NamesAndOffsetsThatDoNotFitAreRefused) {
    // The explicit length keeps the zero inside the name. A BIGF directory ends names at a zero,
    // so this one would read back as "a".
    ContainerLayout bigf{LayoutKind::bigf, {}, {{std::string("a\0b", 3), {}, {}}}, {}, {}};
    ContainerLayout shp{LayoutKind::shp, {}, {{"five5", {}, {}}}, {}, {}};
    // 0x1000000 bytes is one more than a 24-bit size can express.
    ContainerLayout c0fb{LayoutKind::c0fb, {}, {{"big", Bytes(0x1000000, 0), {}}}, {}, {}};
    // 0x8000 items is one more than 32767, the largest signed 16-bit number.
    ContainerLayout qpp{
        LayoutKind::qpp, {}, std::vector<LayoutItem>(0x8000, {"aaaa", {}, {}}), {}, {}};
    // Looping over pointers avoids copying the layouts, one of which holds 16 MB.
    for (const ContainerLayout* layout : {&bigf, &shp, &c0fb, &qpp}) {
        std::string error;
        Bytes written;
        EXPECT_EQ(writelayout(*layout, &written, &error), 0) << layoutname(layout->kind);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Layouts, OripNamesRoundTrip) {
    // The last name has 23 characters, the longest that fits; the 24 characters tried below are
    // refused. The empty name in the middle must keep its place.
    const Bytes file = fixture::orip("self.orp", {"first", "", "a name of twenty-three!"});
    const OripLayout orip = readoriplayout(file.data(), file.size());
    // Stops here on a wrong count, because names[0] is written to further down.
    ASSERT_EQ(orip.names.size(), 3u);
    EXPECT_EQ(orip.filename, "self.orp");
    std::string error;
    Bytes written;
    ASSERT_EQ(writeoriplayout(orip, &written, &error), 1) << error;
    EXPECT_EQ(written, file);
    OripLayout toolong = orip;
    toolong.names[0] = std::string(24, 'x');
    EXPECT_EQ(writeoriplayout(toolong, &written, &error), 0);
    EXPECT_NE(error.find("does not fit an ORIP record"), std::string::npos) << error;
}

} // namespace
