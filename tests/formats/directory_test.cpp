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

} // namespace
