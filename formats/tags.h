// Type tags (the four-character type text of an entry) and container detection.
// Public names: classifytag, tagentry, tagitem, opencontainer, endswithname.
#pragma once
#include <cstdint>

#include "formats/entry.h"

// bytes: the entry's first four bytes in a buffer of at least 5, rewritten into the tag text.
// Returns bit 0 openable, bit 1 packed.
int16_t classifytag(uint8_t* bytes, const char* path);
int16_t tagentry(Entry* entry, uint8_t* bytes, const char* path);
// Tags an item of an archive or list by its first four stored bytes.
void tagitem(Entry* container, Entry* item);
// The entry's inner list, or null when it holds no recognised container.
EntryList* opencontainer(Entry* entry);

// True when text is longer than four characters and ends in the four-character suffix,
// ignoring case.
bool endswithname(const char* text, const char* suffix);
