// The .qpp/.ppv list: a count, a table of four-character item names, a table of item offsets
// counted from the end of both tables, then short-header image records and palettes
// (little-endian numbers). An item's name is also its path and its type text.
// Public names: readqpp, listqpp (formats/containers.h).
#include "formats/containers.h"
#include "formats/listing.h"

namespace {

constexpr uint8_t runlengthshortheader = 6;

} // namespace

EntryList* listqpp(Entry* container, std::vector<int32_t>* slots) {
    static const ItemStyle style = {ItemPath::name, itemtagging(LayoutKind::qpp), nullptr,
                                    runlengthshortheader};
    const Directory dir = readentrydirectory(container, LayoutKind::qpp);
    return listdirectory(newlist(), 0, container, dir, style, slots);
}

EntryList* readqpp(Entry* container) {
    return listqpp(container, nullptr);
}
