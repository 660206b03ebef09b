#include "formats/source.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "support/memory.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"

namespace {

using fixture::Bytes;
using fixture::ByteWriter;
using fixture::TempDir;

// A 10 FB stream decoding to "abcabc": three literals, then a copy of three from three back.
const Bytes abcabc = {0x10, 0xFB, 0x00, 0x00, 0x06, 0x03, 0x02, 0x61, 0x62, 0x63, 0xFC};

// An item of the given container entry, as a parser would fill it.
Entry item(Entry* parent, int32_t offset, int32_t size, const char* name = "item") {
    Entry e;
    memset(&e, 0, sizeof e);
    SETTEXT(e.name, name);
    e.parent = parent;
    e.offset = offset;
    e.size = size;
    return e;
}

std::string readtext(Entry* e, int32_t count) {
    std::string s((size_t)count, '\0');
    readentry(e, s.data(), count);
    return s;
}

TEST(Source, PackedFileIsHeldUnpackedInMemory) {
    TempDir dir;
    Entry file = fixture::fileentry(dir.file("a.10fb", abcabc));
    EXPECT_STREQ(file.typetag, "10FB");
    ASSERT_TRUE(openlist(&file));
    ASSERT_NE(file.source, nullptr);
    EXPECT_NE(file.source->data, nullptr);
    EXPECT_EQ(file.source->handle, nullptr);
    EXPECT_EQ(file.source->size, 6);
    EXPECT_TRUE(file.packed);
    EXPECT_EQ(readtext(&file, 6), "abcabc");
    closeentry(&file);
    EXPECT_EQ(file.source, nullptr);
}

TEST(Source, UncompressedFileKeepsItsHandleAndItemsAreCopiedFromTheirOffset) {
    TempDir dir;
    Entry file = fixture::fileentry(dir.file("a.big", ByteWriter().text("0123456789ABCDEF").bytes));
    Entry inner = item(&file, 4, 6);
    Entry innermost = item(&inner, 2, 3);
    ASSERT_TRUE(openlist(&innermost));
    EXPECT_NE(file.source->handle, nullptr);
    EXPECT_EQ(inner.source->base, 4);
    EXPECT_NE(inner.source->data, nullptr);
    EXPECT_EQ(readtext(&innermost, 3), "678");
    EXPECT_EQ(readtext(&inner, 2), "45");
    // openlist on an open chain only rewinds every level.
    uint8_t* held = inner.source->data;
    ASSERT_TRUE(openlist(&innermost));
    EXPECT_EQ(inner.source->data, held);
    EXPECT_EQ(inner.source->position, 0);
    EXPECT_EQ(readtext(&innermost, 3), "678");
    for (Entry* e : {&innermost, &inner, &file})
        closeentry(e);
}

TEST(Source, PackedItemInsideMemoryParentLeavesThePackedBytesAlone) {
    TempDir dir;
    Bytes outer = ByteWriter().text("BIGF").raw(abcabc).bytes;
    Entry file =
        fixture::fileentry(dir.file("outer", ByteWriter()
                                                 .raw({0x10, 0xFB, 0, 0, 15})
                                                 .raw({0xE2}) // twelve literals
                                                 .raw(Bytes(outer.begin(), outer.begin() + 12))
                                                 .raw({0xFF}) // three final ones
                                                 .raw(Bytes(outer.begin() + 12, outer.end()))
                                                 .bytes));
    Entry packed = item(&file, 4, 11);
    ASSERT_TRUE(openlist(&packed));
    EXPECT_EQ(Bytes(file.source->data, file.source->data + 15), outer);
    EXPECT_TRUE(packed.packed);
    EXPECT_EQ(packed.source->size, 6);
    EXPECT_EQ(readtext(&packed, 6), "abcabc");
    EXPECT_EQ(Bytes(file.source->data + 4, file.source->data + 15), abcabc);
    closeentry(&packed);
    closeentry(&file);
}

TEST(Source, ReadsOutsideTheDataAreCutAndReadAsZero) {
    TempDir dir;
    Entry file = fixture::fileentry(dir.file("f", ByteWriter().text("ABCDEFGH").bytes));
    struct Case {
        int32_t offset, size;
        std::string expect; // what the item holds, 8 bytes read from its start
    } cases[] = {
        {6, 100, std::string("GH") + std::string(6, '\0')}, // runs past the parent
        {20, 4, std::string(8, '\0')},                      // starts past the parent
        {-3, 4, std::string(8, '\0')},                      // negative offset
        {0, 0x7FFFFFFF, "ABCDEFGH"},                        // lying size, no huge block
    };
    for (const Case& c : cases) {
        Entry it = item(&file, c.offset, c.size);
        ASSERT_TRUE(openlist(&it));
        EXPECT_LE(it.source->size, 8) << c.offset;
        EXPECT_EQ(readtext(&it, 8), c.expect) << c.offset;
        char past[4] = {1, 1, 1, 1};
        seekentry(&it, 1000, 0);
        EXPECT_EQ(readentry(&it, past, 4), 0);
        EXPECT_EQ(Bytes(past, past + 4), Bytes(4, 0));
        closeentry(&it);
    }
    closeentry(&file);
}

TEST(Source, ShortFilesAreNotCompressedAndSeekModesOtherThanZeroChangeNothing) {
    TempDir dir;
    Entry file = fixture::fileentry(dir.file("tiny", Bytes{0x10, 0xFB}));
    ASSERT_TRUE(openlist(&file));
    EXPECT_NE(file.source->handle, nullptr);
    EXPECT_EQ(file.source->data, nullptr);
    EXPECT_EQ(file.source->size, 2);
    seekentry(&file, 1, 0);
    EXPECT_EQ(seekentry(&file, 0, 1), 1);
    EXPECT_EQ(file.source->position, 1);
    closeentry(&file);
    closeentry(&file); // not open: nothing happens
}

TEST(Source, ChainsDeeperThanTheLimitAreRefused) {
    TempDir dir;
    Entry levels[maxchain + 1];
    levels[0] = fixture::fileentry(dir.file("deep", Bytes(64, 'x')));
    for (int32_t i = 1; i <= maxchain; ++i)
        levels[i] = item(&levels[i - 1], 1, 60 - i);
    EXPECT_TRUE(openlist(&levels[maxchain - 1]));
    int32_t size = 5;
    EXPECT_EQ(readwhole(&levels[maxchain], &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(levels[maxchain].source, nullptr);
    for (int32_t i = maxchain; i >= 0; --i)
        closeentry(&levels[i]);
}

std::string wholetext(Entry* e) {
    int32_t size = -1;
    uint8_t* bytes = readwhole(e, &size);
    std::string s = bytes ? std::string((const char*)bytes, (size_t)size) : "(null)";
    freeblock(bytes);
    return s;
}

TEST(Source, ReadWholeGivesTheUnpackedBytes) {
    TempDir dir;
    Entry file = fixture::fileentry(dir.file("w", abcabc));
    // Not open before: the entry hands over its block and is closed again, and a second read
    // opens it anew.
    EXPECT_EQ(wholetext(&file), "abcabc");
    EXPECT_EQ(file.source, nullptr);
    EXPECT_EQ(wholetext(&file), "abcabc");
    // Open before: it stays open with its data, which readers still see whole.
    ASSERT_TRUE(openlist(&file));
    EXPECT_EQ(wholetext(&file), "abcabc");
    ASSERT_NE(file.source, nullptr);
    seekentry(&file, 0, 0);
    EXPECT_EQ(readtext(&file, 6), "abcabc");
    // An item of the open packed file comes from its parent's bytes; the parent stays open.
    Entry inner = item(&file, 2, 3);
    EXPECT_EQ(wholetext(&inner), "cab");
    EXPECT_EQ(inner.source, nullptr);
    seekentry(&file, 0, 0);
    EXPECT_EQ(readtext(&file, 6), "abcabc");
    closeentry(&file);
}

TEST(Source, BorrowedBytesComeFromTheParentsMemoryWithoutACopy) {
    TempDir dir;
    // The file is packed, so its unpacked data is in memory: "0123456789" with a packed item
    // "abcabc" at 10.
    Bytes data = ByteWriter().text("0123456789").bytes;
    data.insert(data.end(), abcabc.begin(), abcabc.end());
    Entry file = fixture::fileentry(dir.file("p.10fb", fixture::pack10fb(data)));
    ASSERT_TRUE(openlist(&file));
    Entry plain = item(&file, 2, 5);
    int32_t size = 0;
    uint8_t* owned = nullptr;
    const uint8_t* bytes = borrowwhole(&plain, &size, &owned);
    EXPECT_EQ(bytes, file.source->data + 2);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(plain.source, nullptr);
    // Cut by the parent's end: only what is there.
    Entry cut = item(&file, 14, 100);
    EXPECT_EQ(borrowwhole(&cut, &size, &owned), file.source->data + 14);
    EXPECT_EQ(size, (int32_t)data.size() - 14);
    // A packed item is unpacked into a block of its own.
    Entry packed = item(&file, 10, (int32_t)abcabc.size());
    bytes = borrowwhole(&packed, &size, &owned);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(bytes, owned);
    EXPECT_EQ(std::string((const char*)bytes, (size_t)size), "abcabc");
    freeblock(owned);
    // In memory, so nothing is read through the file.
    uint8_t first[16];
    EXPECT_EQ(filebackedsize(&plain, first), -1);
    closeentry(&file);
}

TEST(Source, FileBackedItemsAreReadInPartsWithoutOpeningThem) {
    TempDir dir;
    Bytes data = ByteWriter().text("0123456789").bytes;
    data.insert(data.end(), abcabc.begin(), abcabc.end());
    Entry file = fixture::fileentry(dir.file("plain.big", data));
    Entry inner = item(&file, 3, 5);
    uint8_t first[16];
    ASSERT_EQ(filebackedsize(&inner, first), 5);
    EXPECT_EQ(Bytes(first, first + 16),
              (Bytes{'3', '4', '5', '6', '7', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    char part[6] = {};
    EXPECT_EQ(readfilebacked(&inner, 1, part, 3), 1);
    EXPECT_STREQ(part, "456");
    // Past the item's end: zeros, and the read counts as cut.
    memset(part, 'x', 5);
    EXPECT_EQ(readfilebacked(&inner, 3, part, 5), 0);
    EXPECT_EQ(std::string(part, 5), std::string("67\0\0\0", 5));
    EXPECT_EQ(inner.source, nullptr);
    // A packed item must be unpacked whole; an open one is read as it is.
    Entry packed = item(&file, 10, (int32_t)abcabc.size());
    EXPECT_EQ(filebackedsize(&packed, first), -1);
    ASSERT_TRUE(openlist(&inner));
    EXPECT_EQ(filebackedsize(&inner, first), -1);
    closeentry(&inner);
    closeentry(&file);
}

TEST(Source, ReadWholeOfACutStreamGivesZerosPastWhatWasDecoded) {
    TempDir dir;
    // The header states 9 bytes; the stream ends after the first command's six.
    Bytes cut = abcabc;
    cut[4] = 9;
    cut.pop_back();
    Entry file = fixture::fileentry(dir.file("cut", cut));
    EXPECT_EQ(wholetext(&file), std::string("abcabc\0\0\0", 9));
}

TEST(Source, UnpackDataRefusesOtherHeaders) {
    uint8_t bytes[8] = {0x11, 0xFB, 0, 0, 4, 0xFC, 0, 0};
    int32_t size = 99;
    EXPECT_EQ(unpackdata(bytes, 8, &size, 0), nullptr);
    EXPECT_EQ(size, 99);
    EXPECT_FALSE(ispacked(bytes, &size));
    bytes[0] = 0x46;
    EXPECT_TRUE(ispacked(bytes, &size));
    EXPECT_EQ(size, 4);
}

TEST(SourceDeathTest, UnopenableFileAndNullEntryEndThroughTheDataPath) {
    Entry missing;
    memset(&missing, 0, sizeof missing);
    SETTEXT(missing.path, "/nonexistent/x.big");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            openlist(&missing);
        },
        testing::ExitedWithCode(1), "-- couldn't open '/nonexistent/x.big'\n");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            openlist(nullptr);
        },
        testing::ExitedWithCode(1), "-- openlist\\(\\) zero list");
}

} // namespace
