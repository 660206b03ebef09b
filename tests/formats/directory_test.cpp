// The directory readers on a prefix of a container: they either read the directory as from
// the whole container or say how many more bytes they need, never fewer than they were given.
#include "formats/directory.h"

#include <gtest/gtest.h>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

struct Case {
    const char* what;
    LayoutKind kind;
    Bytes bytes;
};

Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<Case> cases() {
    const Bytes junk = ByteWriter().text("data").bytes;
    const std::vector<Item> items = {{"one", junk}, {"", junk}, {"a longer name", junk}};
    Bytes lying = shp("GIMX", {{"pic1", shprecord(0x7B, 1, 1, {1})}});
    putle32(lying, 8, 1000); // more items than the data holds
    return {
        {"BIGF", LayoutKind::bigf, bigf(items)},
        {"BIGF cut inside a name", LayoutKind::bigf, cut(bigf(items), 16 + 8 + 4 + 1 + 8 + 3)},
        {"BIGF cut inside a place", LayoutKind::bigf, cut(bigf(items), 16 + 5)},
        {"BIGF without items", LayoutKind::bigf, bigf({})},
        {"C0 FB", LayoutKind::c0fb, c0fb(items)},
        {"SHP", LayoutKind::shp, shp("GIMX", {{"pic1", junk}, {"", junk}, {"pic2", junk}})},
        {"SHP with a lying count", LayoutKind::shp, lying},
        {"qpp", LayoutKind::qpp, qpp({{"!pal", junk}, {"car1", junk}, {"car2", junk}})},
        {"qpp cut in its offsets", LayoutKind::qpp, cut(qpp({{"ab", junk}, {"cd", junk}}), 16)},
        {"header only", LayoutKind::shp, cut(shp("GIMX", {}), 10)},
    };
}

void expectsame(const Directory& a, const Directory& b) {
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(a.items[i].name, b.items[i].name) << i;
        EXPECT_EQ(a.items[i].offset, b.items[i].offset) << i;
        EXPECT_EQ(a.items[i].size, b.items[i].size) << i;
    }
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.viewed, b.viewed);
}

TEST(Directory, APrefixReadsAsTheWholeOrAsksForMore) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const Directory whole =
            readdirectory(c.kind, c.bytes.data(), c.bytes.size(), c.bytes.size());
        EXPECT_EQ(whole.needed, 0);
        bool asked = false;
        for (size_t available = 0; available <= c.bytes.size(); ++available) {
            // The prefix lies in a block of its own size, so a read past it is caught.
            const Bytes prefix(c.bytes.begin(), c.bytes.begin() + (ptrdiff_t)available);
            const Directory dir = readdirectory(c.kind, prefix.data(), available, c.bytes.size());
            if (dir.needed) {
                asked = true;
                EXPECT_GT(dir.needed, (int64_t)available);
                EXPECT_LE(dir.needed, (int64_t)c.bytes.size());
            } else {
                expectsame(dir, whole);
            }
        }
        EXPECT_TRUE(asked || whole.items.empty()); // a short header holds no directory
    }
}

// A directory of more entries than a list holds, each entry with an offset of its own.
Bytes manyentries(LayoutKind kind, int64_t count) {
    ByteWriter w;
    if (kind == LayoutKind::shp) {
        w.text("SHP ").le32(0).le32((uint32_t)count).text("GIMX");
        for (int64_t i = 0; i < count; ++i)
            w.text(i % 3 ? "item" : std::string(4, '\0')).le32((uint32_t)(16 + 8 * count + i));
    } else {
        w.text("BIGF").be32(0).be32((uint32_t)count).be32(0);
        for (int64_t i = 0; i < count; ++i)
            w.be32((uint32_t)i).be32(1).cstring(i % 3 ? "n" : "");
    }
    return w.bytes;
}

TEST(Directory, TheListReadsNoFurtherThanAFullListReaches) {
    const int64_t count = 2 * (int64_t)mostentries;
    for (LayoutKind kind : {LayoutKind::shp, LayoutKind::bigf}) {
        SCOPED_TRACE(kind == LayoutKind::shp ? "SHP" : "BIGF");
        const Bytes bytes = manyentries(kind, count);
        const Directory whole = readdirectory(kind, bytes.data(), bytes.size(), bytes.size());
        const Directory list =
            readdirectory(kind, bytes.data(), bytes.size(), bytes.size(), DirectoryReach::list);
        ASSERT_EQ((int64_t)whole.items.size(), count);
        // SHP: the first mostentries entries; BIGF: up to the mostentries-th named one.
        const int64_t read = kind == LayoutKind::shp ? mostentries : mostentries / 2 * 3;
        ASSERT_EQ((int64_t)list.items.size(), read);
        for (int64_t i = 0; i < read; i += 997) {
            EXPECT_EQ(list.items[(size_t)i].name, whole.items[(size_t)i].name) << i;
            EXPECT_EQ(list.items[(size_t)i].offset, whole.items[(size_t)i].offset) << i;
            // SHP entries without a name are left out of the list, so it gives them no size.
            const bool sized = kind != LayoutKind::shp || whole.items[(size_t)i].name[0] != 0;
            EXPECT_EQ(list.items[(size_t)i].size, sized ? whole.items[(size_t)i].size : 0) << i;
        }
        // A prefix is asked for only as far as the list reads.
        const Directory start =
            readdirectory(kind, bytes.data(), 4096, bytes.size(), DirectoryReach::list);
        EXPECT_GT(start.needed, 4096);
        EXPECT_LT(start.needed, (int64_t)bytes.size());
    }
}

TEST(Directory, TheListKeepsTheShownPartOfALongName) {
    const std::string name(100, 'x');
    const Bytes bytes = bigf({{name, {1, 2}}});
    const Directory whole =
        readdirectory(LayoutKind::bigf, bytes.data(), bytes.size(), bytes.size());
    const Directory list = readdirectory(LayoutKind::bigf, bytes.data(), bytes.size(), bytes.size(),
                                         DirectoryReach::list);
    ASSERT_EQ(whole.items.size(), 1u);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(whole.items[0].name, name);
    EXPECT_EQ(list.items[0].name, name.substr(0, 63));
    EXPECT_EQ(list.end, whole.end);
}

} // namespace
