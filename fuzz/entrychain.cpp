// Fuzz target: the input is a file on disk, entered the way the viewer enters it. Every item of
// every list is read whole and entered in turn, three levels deep, through the file-handle
// path of the data source as well as the in-memory one.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/source.h"
#include "formats/tags.h"
#include "fuzz/memoryfile.h"
#include "support/memory.h"

namespace {

// Items a single input may open: a list can hold 2998 items that each claim 16 MB unpacked,
// which would measure the machine, not the code.
constexpr int openbudget = 48;

void walk(Entry* container, int depth, int& budget) {
    EntryList* list = opencontainer(container);
    if (!list) return;
    for (int32_t i = 1; i < list->capacity && list->slots[i].name[0] && budget > 0; ++i, --budget) {
        Entry* item = &list->slots[i];
        int32_t size = 0;
        uint8_t* bytes = readwhole(item, &size);
        if (bytes && size > 0) {
            // Touch the first and last byte so that a block shorter than its size shows up.
            volatile uint8_t sink = bytes[0] ^ bytes[size - 1];
            (void)sink;
        }
        freeblock(bytes);
        if (depth < 3 && item->openable) walk(item, depth + 1, budget);
        closeentry(item);
    }
    freelist(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input lives in memory, so nothing is left behind in any folder.
    const std::string& path = fuzzfile::setmemoryfile(data, size);
    if (path.empty()) return 0;
    // Names decide the .qpp/.ppv list, so the first byte picks one of them.
    static const char* names[] = {"input.big", "input.qpp", "input.ppv", "input.shp"};
    EntryList* root = newlist();
    Entry* entry = listentry(root, 1);
    SETTEXT(entry->path, path.c_str());
    SETTEXT(entry->name, names[size ? data[0] % 4 : 0]);
    entry->size = (int32_t)size;
    uint8_t first[8] = {0};
    memcpy(first, data, size < 4 ? size : 4);
    tagentry(entry, first, entry->name);
    int budget = openbudget;
    walk(entry, 1, budget);
    freelist(root);
    return 0;
}
