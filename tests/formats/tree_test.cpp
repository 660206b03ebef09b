// Container trees: every level unpacked and read, and written back re-encoding only the
// levels that changed.
#include "formats/tree.h"

#include <gtest/gtest.h>

#include "tests/support/builders_containers.h"
#include "tests/support/builders_tree.h"

namespace {

using fixture::Bytes;

// Expands a nested container file into a tree of items, edits or keeps it, rebuilds it and
// compares the result with the input. Most checks start from the same modded fixture: expandtree
// fills in the levels, rebuilditem writes them back into root.stored, and samelistings compares
// two files by content where their bytes may differ. The last tests cover the size budget and the
// packing of single streams.
TreeItem readtree(const Bytes& file) {
    TreeItem root;
    root.name = "mod.big";
    root.stored = ownpiece(file);
    TreeBudget budget;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failure the root is still returned.
    EXPECT_TRUE(expandtree(root, true, budget, &error)) << error;
    return root;
}

// Gives the first item of that name, or null if there is none or the item was not read as a
// container. The pointer leads into the tree itself, so edits through it reach the rebuild.
TreeItem* child(TreeItem& item, const std::string& name) {
    if (!item.inner) return nullptr;
    for (TreeItem& c : item.inner->items)
        if (c.name == name) return &c;
    return nullptr;
}

TEST(Tree, EveryLevelIsUnpackedAndRead) {
    TreeItem root = readtree(fixture::moddedtree());
    EXPECT_EQ(root.streamkind, 0x10);
    ASSERT_TRUE(root.inner);
    EXPECT_EQ(root.inner->layout.kind, LayoutKind::bigf);
    TreeItem* shp = child(root, "car.shp");
    ASSERT_TRUE(shp && shp->inner);
    EXPECT_EQ(shp->streamkind, 0x10);
    EXPECT_EQ(shp->inner->layout.kind, LayoutKind::shp);
    EXPECT_EQ(shp->inner->items.size(), 5u);
    TreeItem* list = child(root, "list.c0");
    ASSERT_TRUE(list && list->inner);
    EXPECT_EQ(list->inner->layout.kind, LayoutKind::c0fb);
    TreeItem* readme = child(root, "readme");
    ASSERT_TRUE(readme);
    EXPECT_FALSE(readme->inner);
}

TEST(Tree, NothingChangedWritesTheFileBackAndReencodingListsTheSame) {
    const Bytes file = fixture::moddedtree();
    TreeItem root = readtree(file);
    std::string error;
    ASSERT_TRUE(rebuilditem(root, false, &error)) << error;
    EXPECT_EQ(root.stored.copy(), file);
    // With true the levels are encoded again even though nothing changed, so the bytes may differ
    // and the listings are compared instead.
    ASSERT_TRUE(rebuilditem(root, true, &error)) << error;
    std::string difference;
    EXPECT_TRUE(samelistings(file, root.stored.copy(), "mod.big", &difference)) << difference;
}

TEST(Tree, AChangedItemRepacksTheLevelsAroundItOnly) {
    const Bytes file = fixture::moddedtree();
    TreeItem root = readtree(file);
    TreeItem* shp = child(root, "car.shp");
    const Bytes listbefore = child(root, "list.c0")->stored.copy();
    TreeItem* img1 = child(*shp, "img1");
    const Bytes replaced = fixture::shprecord(0x7B, 4, 2, {7, 6, 5, 4, 3, 2, 1, 0});
    img1->data = replaced;
    // The flag is set on the item alone; rebuilditem has to find it from the root and repack
    // car.shp and the file around it.
    img1->changed = true;
    std::string error;
    ASSERT_TRUE(rebuilditem(root, false, &error)) << error;
    EXPECT_EQ(child(root, "list.c0")->stored.copy(), listbefore);

    // Reading the rebuilt bytes afresh matters, since the tree in root already holds the new img1
    // whether or not it was written.
    TreeItem back = readtree(root.stored.copy());
    EXPECT_EQ(back.streamkind, 0x10);
    TreeItem* backshp = child(back, "car.shp");
    ASSERT_TRUE(backshp);
    EXPECT_EQ(backshp->streamkind, 0x10);
    EXPECT_EQ(child(*backshp, "img1")->data, replaced);
    EXPECT_EQ(child(*backshp, "img2")->data, child(*shp, "img2")->data);
    std::string difference;
    EXPECT_FALSE(samelistings(file, root.stored.copy(), "mod.big", &difference));
    EXPECT_NE(difference.find("img1"), std::string::npos) << difference;
}

TEST(Tree, AStreamLargerThanTheBudgetIsRefused) {
    TreeItem root;
    root.name = "big.bin";
    // The three FF bytes state an unpacked size of 16,777,215, far above the budget of 1,048,576
    // set below.
    root.stored = ownpiece({0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0x00});
    TreeBudget budget;
    budget.bytes = 1 << 20;
    std::string error;
    EXPECT_FALSE(expandtree(root, true, budget, &error));
    EXPECT_NE(error.find("big.bin"), std::string::npos);
}

TEST(Tree, PackingGivesAStreamOfItsKindOrSaysWhyNot) {
    const Bytes data(1000, 7);
    for (uint8_t kind : {0x10, 0x30, 0x46}) {
        SCOPED_TRACE(kind);
        Bytes packed;
        std::string error;
        ASSERT_EQ(packstream(kind, data, &packed, &error), 1) << error;
        EXPECT_EQ(packed[0], kind);
        EXPECT_EQ(unpackstream(packed.data(), packed.size()), data);
    }
    // Messages are compared whole: kind 0x20 appears in decimal as 32, and the second size is one
    // byte over the limit.
    const struct {
        uint8_t kind;
        size_t size;
        const char* error;
    } refused[] = {
        {0x20, 10, "no stream kind 32"},
        {0x10, streamlargest + 1, "larger than a stream can hold (16,777,215 bytes)"},
    };
    for (const auto& c : refused) {
        Bytes packed;
        std::string error;
        EXPECT_EQ(packstream(c.kind, Bytes(c.size, 1), &packed, &error), 0);
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
