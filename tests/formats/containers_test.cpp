// Tests of the container parsers called as opencontainer calls them: on an open entry whose
// first four bytes were read, returning a list whose parent links are still unset.
#include "formats/containers.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/source.h"
#include "tests/support/builders_containers.h"

namespace {

using namespace fixture;

struct ParserCase {
    const char* filename;
    Bytes bytes;
    EntryList* (*parser)(Entry* container);
    std::vector<std::string> names;
};

TEST(Containers, EachParserListsAnOpenContainerAndLeavesTheParentLinksToItsCaller) {
    const Bytes junk = ByteWriter().text("data").bytes;
    const ParserCase cases[] = {
        {"a.big", bigf({{"one", junk}, {"two", junk}}), readbigf, {"one", "two"}},
        {"a.shp", shp("GIMX", {{"pic1", shprecord(0x7B, 1, 1, {1})}}), readshp, {"pic1"}},
        {"a.orp", orip("SELF", {"name"}), readorip, {"SELF", "name"}},
        {"a.c0", c0fb({{"item", junk}}), readc0fb, {"item"}},
        {"a.qpp",
         qpp({{"!pal", junk}, {"car1", qpprecord(4, 1, {4, 1})}}),
         readqpp,
         {"!pal", "car1"}},
    };
    for (const ParserCase& c : cases) {
        SCOPED_TRACE(c.filename);
        ContainerFile file(c.filename, c.bytes);
        ASSERT_EQ(openlist(&file.entry), 1);
        uint8_t head[4];
        readentry(&file.entry, head, sizeof head);
        EntryList* list = c.parser(&file.entry);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(entrynames(list), c.names);
        for (int32_t i = 1; i <= listcount(list); ++i)
            EXPECT_EQ(listentry(list, i)->parent, nullptr);
        freelist(list);
    }
}

} // namespace
