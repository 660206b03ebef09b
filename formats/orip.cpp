// The ORIP file: listed as one whole-file entry followed by the names of its name table;
// nothing inside it is opened (little-endian numbers). Public name: readorip
// (formats/containers.h).
#include <algorithm>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/source.h"
#include "support/memory.h"

namespace {

constexpr int32_t nameoffsetat = 12; // offset of the file's own name
constexpr int32_t recordcountat = 48;
constexpr int32_t firstrecordat = 52;
constexpr int64_t recordsize = 24;

// The 32-bit field at pos, 0 when it does not lie wholly inside the data.
uint32_t fieldat(const uint8_t* data, int32_t size, int32_t pos) {
    return pos + 4 <= size ? getle32(data + pos) : 0;
}

// The zero-terminated text at pos, cut at the end of the data and to the field; empty when
// pos lies outside the data.
void textat(const uint8_t* data, int32_t size, int64_t pos, char* out, size_t outsize) {
    out[0] = 0;
    if (pos < 0 || pos >= size) return;
    size_t length = strnlen((const char*)data + pos, std::min<size_t>(size - pos, outsize - 1));
    memcpy(out, data + pos, length);
    out[length] = 0;
}

void fillwholefile(Entry* whole, Entry* container, const uint8_t* data, int32_t size) {
    textat(data, size, fieldat(data, size, nameoffsetat), whole->name, sizeof whole->name);
    // The whole-file entry must keep a name, or it would end the list.
    if (!whole->name[0]) SETTEXT(whole->name, container->name[0] ? container->name : "ORIP");
    SETTEXT(whole->path, container->path);
    memcpy(whole->typetag, data, (size_t)std::min(size, 4));
    whole->offset = 0;
    whole->size = size;
    whole->wholefile = 1;
}

} // namespace

EntryList* readorip(Entry* container) {
    EntryList* list = newlist();
    int32_t size;
    uint8_t* data = readwhole(container, &size);
    if (!data) return list;
    fillwholefile(listentry(list, 1), container, data, size);
    int32_t filled = 1;
    int64_t count = (int32_t)fieldat(data, size, recordcountat);
    int64_t first = fieldat(data, size, firstrecordat);
    // Records are read only while they start inside the data, so a lying count ends there.
    for (int64_t i = 0; i < count && filled < mostentries; ++i) {
        int64_t pos = first + i * recordsize;
        if (pos >= size) break;
        char name[64];
        textat(data, size, pos, name, sizeof name);
        // An empty name would end the list early and hide every later name.
        if (!name[0]) continue;
        Entry* item = listentry(list, ++filled);
        SETTEXT(item->name, name);
        SETTEXT(item->typetag, "ORIP");
    }
    freeblock(data);
    return list;
}
