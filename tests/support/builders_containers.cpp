#include "tests/support/builders_containers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codecs/encode10fb.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/memory.h"

namespace fixture {

namespace {

// The archive-style layout shared by BIGF and C0 FB: a header, then per item an offset, a
// size and the zero-terminated name, then the items' data.
Bytes namedarchive(ByteWriter header, const std::vector<Item>& items, bool wide) {
    uint32_t offset = archivedatastart(items, wide);
    for (const Item& item : items) {
        if (wide)
            header.be32(offset).be32((uint32_t)item.data.size());
        else
            header.be24(offset).be24((uint32_t)item.data.size());
        header.cstring(item.name);
        offset += (uint32_t)item.data.size();
    }
    for (const Item& item : items)
        header.raw(item.data);
    return header.bytes;
}

std::string fourchars(const std::string& name) {
    std::string four = name.substr(0, 4);
    four.resize(4, '\0');
    return four;
}

} // namespace

uint32_t archivedatastart(const std::vector<Item>& items, bool wide) {
    size_t start = wide ? 16 : 6;
    for (const Item& item : items)
        start += (wide ? 8 : 6) + item.name.size() + 1;
    return (uint32_t)start;
}

void expectarchiveitems(EntryList* list, Entry* container, const std::vector<Item>& items,
                        const std::vector<Tagged>& tags, uint32_t firstdata) {
    ASSERT_EQ(listcount(list), (int32_t)items.size());
    int32_t offset = (int32_t)firstdata;
    for (size_t i = 0; i < items.size(); ++i) {
        Entry* e = listentry(list, (int32_t)i + 1);
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(e->name, items[i].name);
        EXPECT_STREQ(e->path, container->path);
        EXPECT_EQ(e->parent, container);
        EXPECT_STREQ(e->typetag, tags.at(i).tag);
        EXPECT_EQ(e->openable, tags[i].openable);
        EXPECT_EQ(e->packed, tags[i].packed);
        EXPECT_EQ(e->offset, offset);
        EXPECT_EQ(e->size, (int32_t)items[i].data.size()); // a packed item: its packed size
        EXPECT_EQ(e->kind | e->wholefile | e->width | e->height, 0);
        offset += (int32_t)items[i].data.size();
    }
}

Bytes wholebytes(Entry* entry) {
    int32_t size = 0;
    uint8_t* data = readwhole(entry, &size);
    Bytes bytes = data ? Bytes(data, data + size) : Bytes();
    freeblock(data);
    return bytes;
}

Bytes bigf(const std::vector<Item>& items) {
    ByteWriter header;
    header.text("BIGF").be32(0).be32((uint32_t)items.size()).be32(0);
    return namedarchive(header, items, true);
}

Bytes c0fb(const std::vector<Item>& items) {
    ByteWriter header;
    header.raw({0xC0, 0xFB, 0, 0}).be16((uint32_t)items.size());
    return namedarchive(header, items, false);
}

Bytes shpdirectory(const std::string& id, const std::vector<ShpPlace>& places, uint32_t total) {
    ByteWriter out;
    out.text("SHPX").le32(total).le32((uint32_t)places.size()).text(fourchars(id));
    for (const ShpPlace& place : places)
        out.text(fourchars(place.name)).le32(place.offset);
    return out.bytes;
}

Bytes shp(const std::string& id, const std::vector<Item>& records, char fourth) {
    std::vector<ShpPlace> places;
    uint32_t offset = (uint32_t)(16 + 8 * records.size());
    for (const Item& record : records) {
        places.push_back({record.name, offset});
        offset += (uint32_t)record.data.size();
    }
    ByteWriter out;
    out.raw(shpdirectory(id, places, offset));
    out.bytes[3] = (uint8_t)fourth;
    for (const Item& record : records)
        out.raw(record.data);
    return out.bytes;
}

Bytes shprecord(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                uint32_t attached) {
    return ByteWriter()
        .u8(code)
        .le24(attached)
        .le16(width)
        .le16(height)
        .fill(8, 0)
        .raw(pixels)
        .bytes;
}

Bytes qpp(const std::vector<Item>& items) {
    ByteWriter out;
    out.text("QPP0").le16((uint32_t)items.size());
    for (const Item& item : items)
        out.text(fourchars(item.name));
    uint32_t offset = 0;
    for (const Item& item : items) {
        out.le32(offset);
        offset += (uint32_t)item.data.size();
    }
    for (const Item& item : items)
        out.raw(item.data);
    return out.bytes;
}

Bytes qpprecord(uint16_t width, uint16_t height, const Bytes& pixels) {
    return ByteWriter().le16(width / 4u).le16(height).fill(12, 0).raw(pixels).bytes;
}

Bytes orip(const std::string& filename, const std::vector<std::string>& names) {
    constexpr uint32_t headersize = 56, recordsize = 24;
    uint32_t nameat = headersize + recordsize * (uint32_t)names.size();
    ByteWriter out;
    out.text("ORIP").fill(8, 0).le32(nameat).fill(32, 0);
    out.le32((uint32_t)names.size()).le32(headersize);
    for (const std::string& name : names) {
        Bytes record(recordsize, 0);
        memcpy(record.data(), name.data(), std::min<size_t>(name.size(), recordsize - 1));
        out.raw(record);
    }
    out.cstring(filename);
    return out.bytes;
}

Bytes pack10fb(const Bytes& data) {
    return encode10fb(data.data(), data.size());
}

std::vector<Bytes> storedways(const Bytes& container) {
    return {container, pack10fb(container)};
}

void putle32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = (uint8_t)(value >> (8 * i));
}

void putbe32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = (uint8_t)(value >> (24 - 8 * i));
}

ContainerFile::ContainerFile(const std::string& name, const Bytes& contents)
    : entry(fileentry(dir.file(name, contents))) {}

ContainerFile::~ContainerFile() {
    for (auto list = lists.rbegin(); list != lists.rend(); ++list)
        freelist(*list);
    closeentry(&entry);
}

EntryList* ContainerFile::enter(Entry* container) {
    EntryList* list = opencontainer(container ? container : &entry);
    if (list) lists.push_back(list);
    return list;
}

Entry* findentry(EntryList* list, const std::string& name) {
    for (int32_t i = 1; list && listentry(list, i)->name[0]; ++i)
        if (name == listentry(list, i)->name) return listentry(list, i);
    return nullptr;
}

std::vector<std::string> entrynames(EntryList* list) {
    std::vector<std::string> names;
    for (int32_t i = 1; list && listentry(list, i)->name[0]; ++i)
        names.push_back(listentry(list, i)->name);
    return names;
}

} // namespace fixture
