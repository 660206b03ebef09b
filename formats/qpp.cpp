// The .qpp/.ppv list: a count, a table of four-character item names, a table of item offsets
// counted from the end of both tables, then short-header image records and palettes
// (little-endian numbers). Public name: readqpp (formats/containers.h).
#include <algorithm>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/dirreader.h"
#include "support/memory.h"

namespace {

constexpr int64_t tablesat = 6; // the name table follows the 4 header bytes and the count
constexpr int32_t runlengthshortheader = 6;

// Offsets of the first count items as they lie in the data, each counted from base. The
// caller has checked that the offset table holds count fields.
void readoffsets(DirReader* reader, int64_t* offsets, int32_t count, int64_t base) {
    for (int32_t i = 0; i < count; ++i) {
        uint8_t field[4];
        readfield(reader, field, sizeof field);
        offsets[i] = std::min<int64_t>(base + getle32(field), INT32_MAX);
    }
}

// Sizes follow the table order: each item runs to the next item's offset, the last one to
// the end of the data. A table that is not increasing would give a negative size; such an
// item is shown as empty.
int32_t itemsize(const int64_t* offsets, int32_t i, int32_t count, int64_t end) {
    int64_t next = i + 1 < count ? offsets[i + 1] : end;
    return (int32_t)std::clamp<int64_t>(next - offsets[i], 0, INT32_MAX);
}

} // namespace

EntryList* readqpp(Entry* container) {
    EntryList* list = newlist();
    DirReader reader;
    startreader(&reader, container, 4);
    uint8_t countfield[2];
    if (!readfield(&reader, countfield, sizeof countfield)) return list;
    int64_t count = (int16_t)getle16(countfield);
    if (count <= 0) return list;
    int64_t offsetsat = tablesat + 4 * count, base = tablesat + 8 * count;

    // Only the items whose offset field lies inside the data are read (their names come
    // before it); one offset past a full list still ends its last item.
    int64_t readable = std::min(count, std::max<int64_t>(reader.end - offsetsat, 0) / 4);
    int32_t known = (int32_t)std::min<int64_t>(readable, mostentries + 1);
    int32_t listed = std::min(known, mostentries);
    int64_t* offsets = (int64_t*)allocblock((int32_t)(known * sizeof(int64_t)));
    reader.position = offsetsat;
    readoffsets(&reader, offsets, known, base);

    reader.position = tablesat;
    int32_t filled = 0;
    for (int32_t i = 0; i < listed; ++i) {
        char name[5] = {0};
        readfield(&reader, (uint8_t*)name, 4);
        // An empty name would end the list early and hide every later item.
        if (!name[0]) continue;
        Entry* item = listentry(list, ++filled);
        SETTEXT(item->name, name);
        SETTEXT(item->path, name);
        SETTEXT(item->typetag, name);
        if (name[0] != '!') item->kind = runlengthshortheader;
        item->offset = (int32_t)offsets[i];
        item->size = itemsize(offsets, i, known, reader.end);
    }
    freeblock(offsets);
    return list;
}
