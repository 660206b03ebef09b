#include "formats/entry.h"

#include <cstring>

#include "formats/source.h"
#include "support/memory.h"

EntryList* newlist() {
    return (EntryList*)allocblock((int32_t)sizeof(EntryList));
}

void freelist(EntryList* list) {
    if (!list) return;
    for (int32_t i = 1; i < listslots && list->slots[i].name[0]; ++i)
        closeentry(&list->slots[i]);
    freeblock(list);
}

int32_t listcount(const EntryList* list) {
    int32_t n = 0;
    while (n + 1 < listslots && list->slots[n + 1].name[0])
        ++n;
    return n;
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
