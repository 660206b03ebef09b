// Entry records and fixed-capacity entry lists.
// Public names: Entry, EntryList, EntrySource, listslots, maxentries, newlist, freelist,
// listentry, liststart, listcount, setentrytext.
#pragma once
#include <cstddef>
#include <cstdint>

struct EntrySource;

// One listed thing: a directory, a file, or an item inside a container.
struct Entry {
    char path[128];  // file path, or the container's path for its items
    char name[64];   // shown and sorted; empty marks the end of a list
    char typetag[8]; // four-character type text, empty for directories
    uint8_t openable : 1;
    uint8_t kind : 4; // non-zero: an image item (1 container image, 2 run-length, 4 short header)
    uint8_t wholefile : 1;
    uint8_t packed : 1;
    Entry* parent; // the container's entry; null for entries of the directory scan
    EntrySource* source;
    int32_t offset; // inside the parent's unpacked data
    int32_t size;   // stored size; -1 for a directory
    uint8_t selected : 2;
    uint8_t firstshown : 2;
    int16_t width;
    int16_t height;
};

// 3000 zero-filled slots: slot 0 is the empty header, entries from slot 1, the first slot with
// an empty name ends the list. The last slot is never filled, so a list always ends inside.
constexpr int32_t listslots = 3000;
constexpr int32_t maxentries = listslots - 2;

struct EntryList {
    Entry slots[listslots];
};

EntryList* newlist();
// Releases every entry's own source, then the block; null is ignored.
void freelist(EntryList* list);

// Slot i of a list (1 is the first entry).
inline Entry* listentry(EntryList* list, int32_t i) {
    return &list->slots[i];
}
int32_t listcount(const EntryList* list);
// First entry of the list an entry belongs to, found by walking back to an empty slot.
Entry* liststart(Entry* entry);

// Copies text into a fixed entry field, cut to fit and always terminated.
void setentrytext(char* field, size_t fieldsize, const char* text);
#define SETTEXT(field, text) setentrytext((field), sizeof(field), (text))
