// The BIGF archive: a 16-byte header with the item count, then a directory of offsets, sizes
// and zero-terminated names (big-endian numbers). Its items are tagged by their first bytes.
// Public names: readbigf, listbigf (formats/containers.h).
#include "formats/containers.h"
#include "formats/listing.h"

EntryList* listbigf(Entry* archive, std::vector<int32_t>* slots) {
    static const ItemStyle style = {ItemPath::container, itemtagging(LayoutKind::bigf), nullptr, 0};
    const Directory dir = readentrydirectory(archive, LayoutKind::bigf);
    return listdirectory(newlist(), 0, archive, dir, style, slots);
}

EntryList* readbigf(Entry* archive) {
    return listbigf(archive, nullptr);
}
