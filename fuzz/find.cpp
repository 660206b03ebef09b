// Fuzz target: find by typing over a list whose names come from the input (control bytes and
// all), with the rest of the input typed into the field however long it is, then "n" and "N";
// every slot found must hold a name that has the text, and the field's text stays within its
// 63 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/find.h"
#include "app/listpanel.h"
#include "fuzz/appfixture.h"
#include "screen/scancodes.h"

namespace {

bool displayopen = false;

struct Typing {
    const uint8_t* text;
    size_t size;
    size_t at;
    bool closed;
};

// Each wait of the field gets the next typed character, and Enter after the last.
void feedtyping(void* context) {
    auto* t = (Typing*)context;
    if (t->at < t->size) {
        headlesspost(msgchar, t->text[t->at++], 0);
    } else if (!t->closed) {
        t->closed = true;
        headlesspost(msgchar, charenter, 0);
    }
}

// Names end at a byte 10; at most 300 of them.
size_t readnames(EntryList* list, const uint8_t* data, size_t size) {
    size_t at = 0;
    int32_t slot = 1;
    while (at < size && slot <= 300 && data[at] != 0) {
        Entry* e = listentry(list, slot);
        size_t n = 0;
        while (at < size && data[at] != 10) {
            if (n + 1 < sizeof e->name && data[at]) e->name[n++] = (char)data[at];
            ++at;
        }
        ++at;
        if (n == 0) e->name[n++] = '_';
        e->size = -1;
        ++slot;
    }
    return at < size ? at + 1 : size;
}

void checkfound(EntryList* list, const char* text, int32_t slot) {
    if (slot == 0) return;
    const Entry& e = list->slots[slot];
    char lowered[findtextsize + 1];
    size_t n = 0;
    for (; text[n] && n < (size_t)findtextsize; ++n)
        lowered[n] = text[n] >= 'A' && text[n] <= 'Z' ? (char)(text[n] + 32) : text[n];
    if (!e.name[0] || !namecontains(e.name, sizeof e.name, lowered, n)) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!displayopen) {
        opencompactdisplay();
        displayopen = true;
    }
    EntryList* list = newlist();
    const size_t typedfrom = readnames(list, data, size);
    if (!list->slots[1].name[0]) {
        freelist(list);
        return 0;
    }
    list->slots[1].selected = 1;
    list->slots[1].firstshown = 1;
    Typing typing = {data + typedfrom, size - typedfrom, 0, false};
    headlessfeed(feedtyping, &typing);
    FindText last = {};
    findfield(list, nullptr, &last);
    headlessfeed(nullptr, nullptr);
    if (last.length < 0 || last.length > findtextsize || last.text[last.length] != 0)
        __builtin_trap();
    // n and N move only onto a match; with none the selection stays.
    for (int32_t direction : {1, -1}) {
        const Entry* before = findsel(list);
        findnext(list, nullptr, last, direction);
        if (findsel(list) != before)
            checkfound(list, last.text, (int32_t)(findsel(list) - list->slots));
    }
    const char* text = (const char*)(data + typedfrom);
    char probe[findtextsize + 1];
    size_t n = 0;
    for (; n < size - typedfrom && n < (size_t)findtextsize && text[n]; ++n)
        probe[n] = text[n];
    probe[n] = 0;
    for (int32_t from : {0, 1, 2, 299, 301})
        for (int32_t direction : {1, -1})
            checkfound(list, probe, findslot(list, probe, from, direction));
    freelist(list);
    return 0;
}
