// The SHP image container: a 16-byte header (total size, item count, directory id), a
// directory of four-character names with offsets, then image and palette records
// (little-endian numbers). Its items are typed by the directory id; an image item's width and
// height come from its record header. Public names: readshp, listshp (formats/containers.h).
#include <cctype>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/listing.h"
#include "formats/source.h"

namespace {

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

} // namespace

EntryList* listshp(Entry* container, std::vector<int32_t>* slots) {
    const Directory dir = readentrydirectory(container, LayoutKind::shp);
    uint8_t header[16] = {0};
    if (!dir.items.empty()) {
        seekentry(container, 0, 0);
        readentry(container, header, sizeof header);
    }
    char id[5] = {0};
    memcpy(id, header + 12, 4);
    uint8_t kind = isimageid(id) ? 1 : 0;
    if (kind && isrunlengthname(container->name)) kind += 2;
    const ItemStyle style = {ItemPath::container, itemtagging(LayoutKind::shp), id, kind};
    EntryList* list = listdirectory(newlist(), 0, container, dir, style, slots);
    for (int32_t i = 1; listentry(list, i)->name[0]; ++i)
        readimagesize(container, listentry(list, i));
    return list;
}

EntryList* readshp(Entry* container) {
    return listshp(container, nullptr);
}
