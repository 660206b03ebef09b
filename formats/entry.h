// Entry records, the open state an entry owns, and fixed-capacity entry lists. The data
// source (formats/source.h) opens entries; here they are only released.
// Public names: Entry, EntryList, EntrySource, maxentries, mostentries, newlist, freelist,
// growlist, listentry, isdirectoryentry, cutlist, liststart, listcount, closeentry, setentrytext.
#pragma once
#include <cstddef>
#include <cstdint>

struct FileHandle;

// The open state of one entry: its whole data in memory, or the open file it is read from.
struct EntrySource {
    uint8_t* data;      // whole data (unpacked); null when read through handle
    FileHandle* handle; // open file of an uncompressed file on disk
    int32_t position;   // read position inside the entry's data
    int32_t base;       // where the entry's data starts in the file read through a handle
    int32_t size;       // size of the data as readers see it
};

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

// Zero-filled slots: slot 0 is the empty header, entries from slot 1, the first slot with an
// empty name ends the list. The block grows as slots are asked for, and always holds one empty
// slot past the highest asked for, so a list always ends inside it. A list holds every entry its
// source has (bounded by the data: each entry takes bytes of a directory or a folder); the
// viewer shows the first maxentries of them in sort order.
constexpr int32_t maxentries = 2998;
// A folder or directory claiming more is cut here, so that no list outgrows what memory can
// reasonably hold (about 250 MB of records).
constexpr int32_t mostentries = 1 << 20;

struct EntryList {
    Entry* slots;
    int32_t capacity; // slots in the block
};

EntryList* newlist();
// Releases every entry's own source, then the block; null is ignored.
void freelist(EntryList* list);
// Makes room for slot i and the empty slot after it; called by listentry.
void growlist(EntryList* list, int32_t i);

// Slot i of a list (1 is the first entry), made when it is not there yet. Growing moves the
// slots, so a list being filled is reached through listentry, not through kept pointers.
inline Entry* listentry(EntryList* list, int32_t i) {
    if (i + 1 >= list->capacity) growlist(list, i);
    return &list->slots[i];
}
// A directory of the directory scan: it has no bytes of its own, and opening it as a file would
// be fatal.
inline bool isdirectoryentry(const Entry* entry) {
    return entry->size == -1 && !entry->parent;
}
// Releases the entry's own source (its data block and its file), not its parents'.
void closeentry(Entry* entry);
// Cuts the list after its first count entries (their sources closed); returns how many went.
int32_t cutlist(EntryList* list, int32_t count);
int32_t listcount(const EntryList* list);
// First entry of the list an entry belongs to, found by walking back to an empty slot.
Entry* liststart(Entry* entry);

// Copies text into a fixed entry field, cut to fit and always terminated.
void setentrytext(char* field, size_t fieldsize, const char* text);
#define SETTEXT(field, text) setentrytext((field), sizeof(field), (text))
