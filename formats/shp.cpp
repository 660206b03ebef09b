// The SHP image container: a 16-byte header (total size, item count, directory id), a
// directory of four-character names with offsets, then image and palette records
// (little-endian numbers). Public name: readshp (formats/containers.h).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/dirreader.h"
#include "formats/source.h"
#include "support/memory.h"

namespace {

// An item lies at most this far before the next one; a larger gap is taken for a broken
// offset, and the item then runs to the container's total size instead.
constexpr int64_t largestgap = 40000000;

struct ShpItem {
    char name[5];
    int32_t offset;
};

bool isimageid(const char* id) {
    static const char* const imageids[] = {"GIMX", "FACE", "WRAP", "SPIT"};
    for (const char* image : imageids)
        if (memcmp(id, image, 4) == 0) return true;
    return false;
}

// The last four characters of the container's name, ignoring case; a name of exactly four
// characters is compared whole.
bool isrunlengthname(const char* name) {
    size_t n = strlen(name);
    if (n < 4) return false;
    char tail[5] = {0};
    for (size_t i = 0; i < 4; ++i)
        tail[i] = (char)tolower((unsigned char)name[n - 4 + i]);
    return strcmp(tail, ".qpp") == 0 || strcmp(tail, ".ppv") == 0;
}

// Distance to the nearest larger offset (sorted holds every item's offset, ascending), or to
// the total size when there is none within the largest gap. Never negative.
int32_t itemsize(int32_t offset, const int64_t* sorted, int32_t count, int64_t total) {
    const int64_t* next = std::upper_bound(sorted, sorted + count, (int64_t)offset);
    int64_t size = total - offset;
    if (next != sorted + count && *next - offset < largestgap) size = *next - offset;
    return (int32_t)std::clamp<int64_t>(size, 0, INT32_MAX);
}

// Width and height from the record header at the item's offset, -1 when its code is not
// one of an image record.
void readimagesize(Entry* container, Entry* item) {
    static const uint8_t imagecodes[] = {0x7B, 0xFB, 0x41, 0x78, 0x7D};
    uint8_t header[16];
    seekentry(container, item->offset, 0);
    readentry(container, header, sizeof header);
    item->width = item->height = -1;
    for (uint8_t code : imagecodes) {
        if (header[0] != code) continue;
        item->width = (int16_t)getle16(header + 4);
        item->height = (int16_t)getle16(header + 6);
    }
}

void fillitem(Entry* item, const ShpItem& from, Entry* container, const char* id, int kind) {
    SETTEXT(item->name, from.name);
    SETTEXT(item->path, container->path);
    SETTEXT(item->typetag, id);
    item->offset = from.offset;
    item->kind = (uint8_t)(from.name[0] == '!' ? 0 : kind);
}

} // namespace

EntryList* readshp(Entry* container) {
    EntryList* list = newlist();
    DirReader reader;
    startreader(&reader, container, 4);
    uint8_t header[12];
    if (!readfield(&reader, header, sizeof header)) return list;
    int64_t total = getle32(header);
    int64_t count = (int32_t)getle32(header + 4);
    char id[5] = {0};
    memcpy(id, header + 8, 4);
    int kind = isimageid(id) ? 1 : 0;
    if (kind && isrunlengthname(container->name)) kind += 2;

    // Only as many directory entries as the data holds and the list can take are read.
    int64_t room = std::max<int64_t>(reader.end - 16, 0) / 8;
    count = std::clamp<int64_t>(count, 0, std::min<int64_t>(mostentries, room));
    ShpItem* items = (ShpItem*)allocblock((int32_t)(count * sizeof(ShpItem)));
    int64_t* sorted = (int64_t*)allocblock((int32_t)(count * sizeof(int64_t)));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t field[8];
        readfield(&reader, field, sizeof field);
        memcpy(items[i].name, field, 4);
        items[i].offset = (int32_t)getle32(field + 4);
        sorted[i] = items[i].offset;
    }
    std::sort(sorted, sorted + count);

    int32_t filled = 0;
    for (int32_t i = 0; i < count; ++i) {
        // An empty name would end the list early and hide every later item.
        if (!items[i].name[0]) continue;
        Entry* item = listentry(list, ++filled);
        fillitem(item, items[i], container, id, kind);
        readimagesize(container, item);
        item->size = itemsize(item->offset, sorted, (int32_t)count, total);
    }
    freeblock(sorted);
    freeblock(items);
    return list;
}
