#include "tests/support/builders_images.h"

#include <cstring>

#include "formats/source.h"
#include "support/memory.h"
#include "tests/support/builders_containers.h"

namespace fixture {

Bytes paletterecord(uint8_t code, int16_t count, const Bytes& entries) {
    return ByteWriter().u8(code).le24(0).le16((uint16_t)count).fill(10, 0).raw(entries).bytes;
}

Bytes imagewithattached(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                        const Bytes& attached) {
    constexpr uint32_t headersize = 16;
    Bytes record = shprecord(code, width, height, pixels, headersize + (uint32_t)pixels.size());
    record.insert(record.end(), attached.begin(), attached.end());
    return record;
}

MemoryList::MemoryList(const std::vector<MemoryItem>& contents)
    : outer(newlist()), items(newlist()) {
    Bytes all;
    for (const MemoryItem& m : contents)
        all.insert(all.end(), m.data.begin(), m.data.end());
    Entry* container = listentry(outer, 1);
    SETTEXT(container->name, "memory");
    container->size = (int32_t)all.size();
    // Opened by hand: openlist finds the source attached and only rewinds it.
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    src->data = (uint8_t*)allocblock((int32_t)all.size());
    if (!all.empty()) memcpy(src->data, all.data(), all.size());
    src->size = (int32_t)all.size();
    container->source = src;
    int32_t offset = 0;
    for (size_t i = 0; i < contents.size(); ++i) {
        Entry* e = listentry(items, (int32_t)i + 1);
        SETTEXT(e->name, contents[i].name.c_str());
        e->kind = contents[i].kind & 15;
        e->parent = container;
        e->offset = offset;
        e->size = (int32_t)contents[i].data.size();
        offset += e->size;
    }
}

MemoryList::~MemoryList() {
    freelist(items);
    freelist(outer);
}

Entry* MemoryList::item(const std::string& name) {
    return findentry(items, name);
}

} // namespace fixture
