/*
 * Picks an entry's four-character tag and its openable and packed flags from its first bytes or a
 * .qpp name, and turns an entry into the list of its items. Tagging sees the bytes as stored, so a
 * compressed stream is tagged as a stream. Listing first calls openlist, which unpacks, so it sees
 * the container inside. Both ways of listing end in adopt, which links the items to their entry.
 */
#include "formats/tags.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "formats/containers.h"
#include "formats/source.h"

static void settag(uint8_t* bytes, const char* text) {
    memcpy(bytes, text, strlen(text) + 1);
}

int16_t classifytag(uint8_t* bytes, const char* path) {
    if (memcmp(bytes, "BIGF", 4) == 0) {
        settag(bytes, "BIGF");
        return 1;
    }
    // The fourth byte is not compared and stays in the tag, so just the terminator is written.
    if (memcmp(bytes, "SHP", 3) == 0) {
        bytes[4] = 0;
        return 1;
    }
    if (memcmp(bytes, "ORIP", 4) == 0) {
        settag(bytes, "ORIP");
        return 1;
    }
    if (bytes[1] == 0xFB) {
        // Saved first because snprintf writes over bytes. 10 FB becomes "10FB" with result 3,
        // openable and packed; C0 FB becomes "C0FB" with 1, openable alone.
        uint8_t kind = bytes[0];
        if (kind == 0x10 || kind == 0x30 || kind == 0x46 || kind == 0xC0) {
            snprintf((char*)bytes, 5, "%02XFB", kind);
            return kind == 0xC0 ? 1 : 3;
        }
        settag(bytes, "????");
        return 0;
    }
    if (path && endswithname(path, ".qpp")) {
        settag(bytes, ".QPP");
        return 1;
    }
    settag(bytes, "????");
    return 0;
}

// Clears openable but not packed, which is only set here; bytes comes back holding the tag text.
int16_t tagentry(Entry* entry, uint8_t* bytes, const char* path) {
    entry->openable = 0;
    entry->typetag[0] = 0;
    int16_t set = classifytag(bytes, path);
    SETTEXT(entry->typetag, (const char*)bytes);
    if (set & 1) entry->openable = 1;
    if (set & 2) entry->packed = 1;
    return set;
}

void tagitem(Entry* container, Entry* item) {
    uint8_t bytes[8] = {0};
    seekentry(container, item->offset, 0);
    // An item shorter than four bytes is tagged by its own bytes only, the rest as zero.
    readentry(container, bytes, std::clamp<int32_t>(item->size, 0, 4));
    tagentry(item, bytes, nullptr);
}

// The list's items are the entry's: their parent links name it.
static EntryList* adopt(EntryList* list, Entry* entry) {
    if (!list) return nullptr;
    for (int32_t i = 1; i < list->capacity && list->slots[i].name[0]; ++i)
        list->slots[i].parent = entry;
    return list;
}

EntryList* opencontainer(Entry* entry) {
    if (!openlist(entry)) return nullptr;
    uint8_t head[4] = {0};
    readentry(entry, head, 4);
    EntryList* list = nullptr;
    if (memcmp(head, "BIGF", 4) == 0)
        list = readbigf(entry);
    else if (memcmp(head, "SHP", 3) == 0)
        list = readshp(entry);
    else if (memcmp(head, "ORIP", 4) == 0)
        list = readorip(entry);
    else if (head[0] == 0xC0 && head[1] == 0xFB)
        list = readc0fb(entry);
    else if (endswithname(entry->name, ".qpp") || endswithname(entry->name, ".ppv"))
        list = readqpp(entry);
    return adopt(list, entry);
}

EntryList* listcontainer(Entry* entry, LayoutKind kind, std::vector<int32_t>* slots) {
    if (kind == LayoutKind::none || !openlist(entry)) return nullptr;
    // The caller's kind is used without looking at the bytes; whatever is not bigf, shp or c0fb
    // goes to listqpp.
    EntryList* list = kind == LayoutKind::bigf   ? listbigf(entry, slots)
                      : kind == LayoutKind::shp  ? listshp(entry, slots)
                      : kind == LayoutKind::c0fb ? listc0fb(entry, slots)
                                                 : listqpp(entry, slots);
    return adopt(list, entry);
}
