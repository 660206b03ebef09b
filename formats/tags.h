// Type tags (the four-character type text of an entry) and container detection.
// Public names: classifytag, tagentry, tagitem, opencontainer, listcontainer (endswithname is
// in formats/directory.h).
#pragma once
#include <cstdint>
#include <vector>

#include "formats/directory.h"
#include "formats/entry.h"

// bytes: the entry's first four bytes in a buffer of at least 5, rewritten into the tag text.
// Returns bit 0 openable, bit 1 packed.
int16_t classifytag(uint8_t* bytes, const char* path);
int16_t tagentry(Entry* entry, uint8_t* bytes, const char* path);
// Tags an item of an archive or list by its first four stored bytes.
void tagitem(Entry* container, Entry* item);
// The entry's inner list, or null when it holds no recognised container.
EntryList* opencontainer(Entry* entry);
// The inner list that opencontainer gives an entry holding a container of kind, with the list
// slot of every directory item in slots (see listdirectory). Null when kind is none or the
// entry cannot be opened.
EntryList* listcontainer(Entry* entry, LayoutKind kind, std::vector<int32_t>* slots);
