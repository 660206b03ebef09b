/*
 * Checks how an ORIP container becomes an entry list: entry 1 stands for the complete file, and
 * the entries after it carry only the names of its records. The containers are built as bytes,
 * wrapped in a ContainerFile and opened with enter(). One test covers well-formed files, the other
 * damages single fields and compares the names that remain.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

TEST(Orip, WholeFileEntryThenOneEntryPerNameRecord) {
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{}, std::vector<std::string>{"alpha", "beta.tga", "c"}}) {
        Bytes bytes = orip("WORLD.ORP", names);
        for (const Bytes& stored : storedways(bytes)) {
            ContainerFile file("world.orp", stored);
            EntryList* list = file.enter();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(listcount(list), 1 + (int32_t)names.size());
            Entry* whole = listentry(list, 1);
            // The name in the data is in capitals and the file's own in small letters, so this
            // shows that the data's name is taken.
            EXPECT_STREQ(whole->name, "WORLD.ORP");
            EXPECT_STREQ(whole->typetag, "ORIP");
            EXPECT_STREQ(whole->path, file.entry.path);
            EXPECT_EQ(whole->offset, 0);
            EXPECT_EQ(whole->size, (int32_t)bytes.size()); // the unpacked size
            EXPECT_EQ(whole->wholefile, 1);
            EXPECT_EQ(whole->kind | whole->openable | whole->packed, 0);
            EXPECT_EQ(whole->parent, &file.entry);
            EXPECT_EQ(wholebytes(whole), bytes);
            for (size_t i = 0; i < names.size(); ++i) {
                // Entry numbers start at 1 and the complete file takes that one, so names[0] is
                // entry 2.
                Entry* e = listentry(list, (int32_t)i + 2);
                EXPECT_EQ(e->name, names[i]);
                EXPECT_STREQ(e->typetag, "ORIP");
                EXPECT_STREQ(e->path, "");
                EXPECT_EQ(e->offset, 0);
                EXPECT_EQ(e->size, 0);
                EXPECT_EQ(e->kind | e->openable | e->packed | e->wholefile, 0);
                EXPECT_EQ(e->parent, &file.entry);
            }
        }
    }
}

TEST(Orip, NamesAndRecordsOutsideTheDataAreCutOrLeftOut) {
    Bytes two = orip("SELF", {"one", "two"});
    Bytes lying = two;
    putle32(lying, 48, 0x7FFFFFFF);
    Bytes farname = two;
    // Offset 12 holds where the own name starts; when that lies past the data, the name the file
    // was opened under takes its place.
    putle32(farname, 12, 0x7FFFFFF0);
    Bytes farrecords = two;
    // Offset 52 holds where the records start. As a signed 32-bit number this value is -16, so a
    // signed comparison with the end alone would let it through.
    putle32(farrecords, 52, 0xFFFFFFF0);
    Bytes gaps = orip("SELF", {"one", "", "three"});
    Bytes unterminated = two;
    unterminated.pop_back(); // the file's own name loses its terminator
    std::string longname(80, 'L');
    Bytes overlong = ByteWriter().raw(orip(longname, {})).bytes;
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> names;
    } cases[] = {
        // Records are read while they start inside the data: the file's own name at the end
        // reads as one more record.
        {"count 2^31-1", lying, {"SELF", "one", "two", "SELF"}},
        {"own name outside the data", farname, {"file.orp", "one", "two"}},
        {"records outside the data", farrecords, {"SELF"}},
        {"empty record name", gaps, {"SELF", "one", "three"}},
        {"own name without terminator", unterminated, {"SELF", "one", "two"}},
        {"own name over 63 characters", overlong, {std::string(63, 'L')}},
        // Fields past the end read as 0: the own name is then the text at offset 0.
        {"signature only", Bytes(two.begin(), two.begin() + 4), {"ORIP"}},
    };
    for (Case& c : cases) {
        ContainerFile file("file.orp", c.bytes);
        EntryList* list = file.enter();
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(entrynames(list), c.names) << c.what;
        // Damage to names or records must not cost the entry for the complete file.
        EXPECT_EQ(listentry(list, 1)->wholefile, 1) << c.what;
    }
}

} // namespace
