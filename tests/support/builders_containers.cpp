/*
 * Builds container bytes in memory, writes them to temporary files and opens those, so that a test
 * can compare the entries listed with the items it put in. Plain builders forward to the
 * production writers, while archiveplaces lays out its directory itself and streambomb patches a
 * finished archive, which lets both describe items that share bytes. ContainerFile owns the file,
 * its entry and the lists entered through it, so entry pointers taken from those lists must not
 * outlive it.
 */
#include "tests/support/builders_containers.h"

#include <gtest/gtest.h>

#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/memory.h"

namespace fixture {

Bytes streambomb(int entries) {
    const std::vector<uint8_t> zeros(0xFFFFFF, 0);
    const Bytes stream = encode30fb(zeros.data(), zeros.size());
    std::vector<Item> items;
    // Only the first item carries the stream; the others are empty, so the archive holds the
    // packed bytes once however many entries name them.
    for (int i = 0; i < entries; ++i)
        items.push_back({"e" + std::to_string(i), i == 0 ? stream : Bytes{}});
    Bytes archive = bigf(items);
    // Every directory entry (offset, size, name) is made to name the first one's bytes.
    const size_t first = 16;
    // Reads the offset bigf wrote in the first directory record, most significant byte first, so
    // there must be at least one entry.
    const uint32_t offset = (uint32_t)(archive[first] << 24 | archive[first + 1] << 16 |
                                       archive[first + 2] << 8 | archive[first + 3]);
    size_t at = first;
    for (const Item& item : items) {
        putbe32(archive, at, offset);
        putbe32(archive, at + 4, (uint32_t)stream.size());
        // A record is two 4-byte fields, the name and its zero: "e0" takes 8 + 2 + 1 = 11 bytes,
        // so the second record is at 27.
        at += 8 + item.name.size() + 1;
    }
    return archive;
}

uint32_t archivedatastart(const std::vector<Item>& items, bool wide) {
    return wide ? bigfdatastart(items) : c0fbdatastart(items);
}

void expectarchiveitems(EntryList* list, Entry* container, const std::vector<Item>& items,
                        const std::vector<Tagged>& tags, uint32_t firstdata) {
    // A wrong count ends only this function, before any entry is indexed; the calling test carries
    // on.
    ASSERT_EQ(listcount(list), (int32_t)items.size());
    int32_t offset = (int32_t)firstdata;
    for (size_t i = 0; i < items.size(); ++i) {
        // List positions count from 1, item indexes from 0.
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
    // A null result becomes empty bytes, so a caller can't tell a failed read from an empty entry.
    Bytes bytes = data ? Bytes(data, data + size) : Bytes();
    freeblock(data);
    return bytes;
}

Bytes bigf(const std::vector<Item>& items) {
    return makebigf(items);
}

Bytes c0fb(const std::vector<Item>& items) {
    return makec0fb(items);
}

Bytes shpdirectory(const std::string& id, const std::vector<ShpPlace>& places, uint32_t total) {
    return makeshpdirectory(id, places, total);
}

Bytes shp(const std::string& id, const std::vector<Item>& records, char fourth) {
    return makeshp(id, records, fourth);
}

Bytes shprecord(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                uint32_t attached) {
    return makeshprecord(code, width, height, pixels, attached);
}

Bytes qpp(const std::vector<Item>& items) {
    return makeqpp(items);
}

Bytes qpprecord(uint16_t width, uint16_t height, const Bytes& pixels) {
    return makeqpprecord(width, height, pixels);
}

Bytes orip(const std::string& filename, const std::vector<std::string>& names) {
    return makeorip(filename, names);
}

Bytes pack10fb(const Bytes& data) {
    return encode10fb(data.data(), data.size());
}

std::vector<Bytes> storedways(const Bytes& container) {
    return {container, pack10fb(container)};
}

// Overwrites in place and never grows the block: a field reaching past the end makes at() throw.
void putle32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = (uint8_t)(value >> (8 * i));
}

void putbe32(Bytes& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = (uint8_t)(value >> (24 - 8 * i));
}

// Members are initialised in declaration order, so the folder exists before the file is written
// and its entry made.
ContainerFile::ContainerFile(const std::string& name, const Bytes& contents)
    : entry(fileentry(dir.file(name, contents))) {}

ContainerFile::~ContainerFile() {
    // An inner list may have been opened from an entry of an outer one, so the latest goes first.
    // The folder is removed only after this body, once the entry is closed.
    for (auto list = lists.rbegin(); list != lists.rend(); ++list)
        freelist(*list);
    closeentry(&entry);
}

EntryList* ContainerFile::enter(Entry* container) {
    // The fixture keeps ownership of the list returned; a caller that freed it would have it freed
    // again by the destructor.
    EntryList* list = opencontainer(container ? container : &entry);
    if (list) lists.push_back(list);
    return list;
}

Entry* findentry(EntryList* list, const std::string& name) {
    // An entry with an empty name marks the end of the list. A null list finds nothing, and of
    // equal names the first wins.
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

void expectentrynames(const std::string& filename, std::span<const NamesCase> cases) {
    for (const NamesCase& c : cases) {
        for (const Bytes& stored : storedways(c.bytes)) {
            // Built anew for each stored form, so lists and folder are gone before the next; a
            // failed ASSERT_NE below skips all remaining cases.
            ContainerFile file(filename, stored);
            EntryList* list = file.enter();
            ASSERT_NE(list, nullptr) << c.what;
            EXPECT_EQ(entrynames(list), c.names) << c.what;
        }
    }
}

Bytes archiveplaces(bool wide, const std::vector<ArchivePlace>& places, uint32_t total) {
    const int width = wide ? 4 : 3;
    Bytes out = wide ? Bytes{'B', 'I', 'G', 'F', 0, 0, 0, 0} : Bytes{0xC0, 0xFB, 0, 0};
    // Appends the low bytes of value, most significant first: 0x01000010 in 3 bytes becomes 00 00
    // 10, losing its top byte.
    const auto put = [&out](uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back((uint8_t)(value >> (8 * i)));
    };
    put((uint32_t)places.size(), wide ? 4 : 2);
    if (wide) put(0, 4);
    for (const ArchivePlace& place : places) {
        put(place.offset, width);
        put(place.size, width);
        out.insert(out.end(), place.name.begin(), place.name.end());
        out.push_back(0);
    }
    // Only ever pads: a total smaller than the directory leaves it whole.
    if (out.size() < total) out.resize(total, 0);
    return out;
}

} // namespace fixture
