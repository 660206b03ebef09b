// The ORIP file: listed as one whole-file entry followed by the names of its name table;
// nothing inside it is opened (little-endian numbers). Public name: readorip
// (formats/containers.h).
#include <algorithm>
#include <cstring>

#include "formats/containers.h"
#include "formats/listing.h"
#include "formats/source.h"
#include "support/memory.h"

namespace {

void fillwholefile(Entry* whole, Entry* container, const std::string& filename, const uint8_t* data,
                   int32_t size) {
    SETTEXT(whole->name, shownname(filename).c_str());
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
    static const ItemStyle style = {ItemPath::none, ItemTag::fixed, "ORIP", 0};
    EntryList* list = newlist();
    int32_t size;
    uint8_t* data = readwhole(container, &size);
    if (!data) return list;
    const OripDirectory orip = readoripdirectory(data, (size_t)size);
    fillwholefile(listentry(list, 1), container, orip.filename, data, size);
    // The names are items without bytes of their own.
    Directory names;
    for (const std::string& name : orip.names)
        names.items.push_back({name, 0, 0});
    names.viewed = (int64_t)names.items.size();
    listdirectory(list, 1, container, names, style, nullptr);
    freeblock(data);
    return list;
}
