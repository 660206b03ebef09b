#include "formats/entry.h"

#include <cstring>

#include "support/console.h"
#include "support/files.h"
#include "support/memory.h"

namespace {

// Room for a small container's items without growing; most lists are that small.
constexpr int32_t firstcapacity = 16;

} // namespace

EntryList* newlist() {
    EntryList* list = (EntryList*)allocblock((int32_t)sizeof(EntryList));
    list->slots = (Entry*)allocblock((int32_t)(sizeof(Entry) * firstcapacity));
    list->capacity = firstcapacity;
    return list;
}

void growlist(EntryList* list, int32_t i) {
    // Past the largest list nothing is stored; a caller asking for more is at fault.
    if (i < 0 || i > mostentries + 1) fatalnomem("out of memory! (list slot %ld)", (long)i);
    int64_t capacity = list->capacity;
    while (i + 1 >= capacity)
        capacity *= 2;
    Entry* slots = (Entry*)allocblock((int32_t)(sizeof(Entry) * (size_t)capacity));
    memcpy(slots, list->slots, sizeof(Entry) * (size_t)list->capacity);
    // Inner lists name their container by its address in this block, so a list grows only while
    // it is filled, before any of its entries is entered.
    freeblock(list->slots);
    list->slots = slots;
    list->capacity = (int32_t)capacity;
}

void freelist(EntryList* list) {
    if (!list) return;
    for (int32_t i = 1; list->slots[i].name[0]; ++i)
        closeentry(&list->slots[i]);
    freeblock(list->slots);
    freeblock(list);
}

void closeentry(Entry* entry) {
    EntrySource* src = entry->source;
    if (!src) return;
    freeblock(src->data);
    fileclose(src->handle);
    freeblock(src);
    entry->source = nullptr;
}

int32_t listcount(const EntryList* list) {
    int32_t n = 0;
    while (list->slots[n + 1].name[0])
        ++n;
    return n;
}

int32_t cutlist(EntryList* list, int32_t count) {
    const int32_t total = listcount(list);
    for (int32_t i = count + 1; i <= total; ++i) {
        closeentry(&list->slots[i]);
        memset(&list->slots[i], 0, sizeof(Entry));
    }
    return total > count ? total - count : 0;
}

Entry* liststart(Entry* entry) {
    while (entry[-1].name[0])
        --entry;
    return entry;
}

void setentrytext(char* field, size_t fieldsize, const char* text) {
    size_t n = text ? strnlen(text, fieldsize - 1) : 0;
    if (n) memcpy(field, text, n);
    field[n] = 0;
}
