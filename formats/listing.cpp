/*
 * Turns a container's directory into entries of a list. The directory comes first, from
 * readentrydirectory, which parses it from memory or from a growing prefix read through the
 * container. listdirectory then skips unnamed items, fills entries up to mostentries and, when the
 * style asks for stored bytes, tags the new entries in a second pass.
 */
#include "formats/listing.h"

#include <algorithm>

#include "formats/source.h"
#include "formats/tags.h"

namespace {

// The first read of a directory through a file: most directories fit in it, and one read of
// it costs no more than a few small ones.
constexpr size_t firstprefix = 64 * 1024;

// name must not be empty; listdirectory sees to that. ItemTag::storedbytes leaves typetag alone
// here, and a name starting with '!' leaves kind as the entry had it.
void fillentry(Entry* item, const DirectoryItem& from, const std::string& name, Entry* container,
               const ItemStyle& style) {
    SETTEXT(item->name, name.c_str());
    if (style.path == ItemPath::container) SETTEXT(item->path, container->path);
    if (style.path == ItemPath::name) SETTEXT(item->path, name.c_str());
    if (style.tag == ItemTag::fixed) SETTEXT(item->typetag, style.text);
    if (style.tag == ItemTag::name) SETTEXT(item->typetag, name.c_str());
    if (name[0] != '!') item->kind = style.kind;
    item->offset = (int32_t)from.offset;
    item->size = (int32_t)from.size;
}

} // namespace

ItemTag itemtagging(LayoutKind kind) {
    switch (kind) {
    case LayoutKind::shp:
        return ItemTag::fixed;
    case LayoutKind::qpp:
        return ItemTag::name;
    default:
        return ItemTag::storedbytes;
    }
}

Directory readentrydirectory(Entry* container, LayoutKind kind) {
    const EntrySource* src = container->source;
    const size_t size = src ? (size_t)std::max<int32_t>(src->size, 0) : 0;
    constexpr DirectoryReach reach = DirectoryReach::list;
    if (src && src->data) return readdirectory(kind, src->data, size, size, reach);
    std::vector<uint8_t> prefix;
    size_t want = std::min(size, firstprefix);
    // Every pass reads more of the container, up to all of it, where the directory is whole.
    while (true) {
        const size_t had = prefix.size();
        prefix.resize(want);
        // Bytes of earlier passes stay in prefix, so only those from had on are read.
        seekentry(container, (int32_t)had, 0);
        readentry(container, prefix.data() + had, (int32_t)(want - had));
        Directory dir = readdirectory(kind, prefix.data(), prefix.size(), size, reach);
        if (!dir.needed) return dir;
        // At least doubling keeps the passes few when needed grows slowly: after 65536 bytes with
        // needed at 70000, the next prefix is 131072 bytes, or size if that is less.
        want = std::min(size, std::max((size_t)dir.needed, 2 * prefix.size()));
    }
}

EntryList* listdirectory(EntryList* list, int32_t filled, Entry* container, const Directory& dir,
                         const ItemStyle& style, std::vector<int32_t>* slots) {
    if (slots) slots->assign(dir.items.size(), 0);
    const int32_t first = filled;
    const int64_t viewed = std::min<int64_t>(dir.viewed, (int64_t)dir.items.size());
    for (int64_t i = 0; i < viewed && filled < mostentries; ++i) {
        const DirectoryItem& from = dir.items[(size_t)i];
        const std::string name = shownname(from.name);
        if (name.empty()) continue;
        fillentry(listentry(list, ++filled), from, name, container, style);
        // filled was raised before this, so listed items have slots from 1 up and 0 stays free for
        // the others.
        if (slots) (*slots)[(size_t)i] = filled;
    }
    // Starting after first leaves entries that were in the list before this call untouched.
    if (style.tag == ItemTag::storedbytes)
        for (int32_t i = first + 1; i <= filled; ++i)
            tagitem(container, listentry(list, i));
    return list;
}
