// The manifest reader takes back whatever the writer writes for any level the readers list:
// names as long as the data holds them and as many items as a level lists, with its own bounds
// following the text's size.
#include "formats/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Manifest manifestof(size_t items, size_t namebytes) {
    Manifest m;
    m.layout = "bigf";
    m.header = {'B', 'I', 'G', 'F'};
    for (size_t i = 0; i < items; ++i) {
        ManifestItem item;
        item.name = std::string(namebytes, (char)('a' + i % 26));
        item.file = "f" + std::to_string(i);
        item.hash = "0123456789abcdef";
        m.items.push_back(item);
    }
    return m;
}

// A 256-byte name and a level of 65,537 items are what unpack writes for data the readers list.
TEST(Manifest, ReadsBackLongNamesAndLargeLevels) {
    struct Case {
        size_t items, namebytes;
    };
    for (const Case& c : {Case{1, 256}, Case{1, 70000}, Case{65537, 1}}) {
        const std::string text = writemanifest(manifestof(c.items, c.namebytes));
        Manifest back;
        std::string error;
        ASSERT_EQ(readmanifest(text, &back, &error), 1) << c.items << " " << c.namebytes << error;
        ASSERT_EQ(back.items.size(), c.items);
        EXPECT_EQ(back.items.back().name.size(), c.namebytes);
        EXPECT_EQ(writemanifest(back), text);
    }
}

// More items than any level lists is a lie, and so is a text that claims more than it holds.
TEST(Manifest, RefusesMoreItemsThanALevelLists) {
    std::string text = "{\"manifest\":\"pixscope 1\",\"layout\":\"bigf\",\"container\":\"\","
                       "\"header\":\"\",\"items\":[{}";
    for (int32_t i = 0; i < mostentries; ++i)
        text += ",{}";
    text += "]}";
    Manifest m;
    std::string error;
    EXPECT_EQ(readmanifest(text, &m, &error), 0);
    EXPECT_EQ(error, "1048577 items (at most 1048576)");
}

} // namespace
