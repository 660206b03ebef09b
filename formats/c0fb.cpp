// The C0 FB list: a small archive whose directory gives 24-bit offsets and sizes and
// zero-terminated names (big-endian numbers). Its items are tagged by their first bytes.
// Public names: readc0fb, listc0fb (formats/containers.h).
#include "formats/containers.h"
#include "formats/listing.h"

EntryList* listc0fb(Entry* container, std::vector<int32_t>* slots) {
    static const ItemStyle style = {ItemPath::container, itemtagging(LayoutKind::c0fb), nullptr, 0};
    const Directory dir = readentrydirectory(container, LayoutKind::c0fb);
    return listdirectory(newlist(), 0, container, dir, style, slots);
}

EntryList* readc0fb(Entry* container) {
    return listc0fb(container, nullptr);
}
