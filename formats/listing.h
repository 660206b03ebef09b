// The viewer's entry lists of containers, made from their directories (formats/directory.h):
// the one place where a directory item becomes an entry. The cut of a list at mostentries, the
// rule that an item without a name is not listed, and the tagging of items are applied here.
// Public names: ItemPath, ItemTag, ItemStyle, itemtagging, readentrydirectory, listdirectory.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/directory.h"
#include "formats/entry.h"

enum class ItemPath : uint8_t { none, container, name };
enum class ItemTag : uint8_t { storedbytes, fixed, name };

// How the items of one layout are listed.
struct ItemStyle {
    ItemPath path; // an item's path: empty, its container's path, or its own name
    ItemTag tag;   // its type text: from its first four stored bytes, text, or its own name
    const char* text;
    uint8_t kind; // the image kind of an item whose name does not start with '!'
};

// How a layout's items get their type text: BIGF and C0 FB items from their first stored
// bytes, so that an item may be a container the viewer enters; SHP items from the directory
// id and .qpp/.ppv items from their names, so that they are records, never containers.
ItemTag itemtagging(LayoutKind kind);

// The directory of the open container, read through its data source: straight from its bytes
// when they are in memory, else from a prefix of them grown until the directory fits in it, so
// that a container read through a file is not read whole to be listed.
Directory readentrydirectory(Entry* container, LayoutKind kind);
// Lists the first dir.viewed items of the directory into list after its first filled entries,
// up to mostentries entries in all; items whose name is empty are left out (an empty name
// would end the list). Items tagged by their stored bytes read them through the container's
// data source. slots, when given, gets the list slot of every directory item, 0 for one not
// listed. Returns list.
EntryList* listdirectory(EntryList* list, int32_t filled, Entry* container, const Directory& dir,
                         const ItemStyle& style, std::vector<int32_t>* slots);
