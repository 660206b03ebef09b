// Fuzz target: the container parsers through opencontainer, on an in-memory chain built from
// the input, entering every openable item down to a bounded depth and reading every item.
// The first input byte picks the container's name (so the name-detected .qpp/.ppv list and
// the run-length kind of SHP items are reached); the rest are the container's stored bytes,
// unpacked first when they are a compressed stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/source.h"
#include "formats/tags.h"
#include "support/memory.h"

namespace {

constexpr int maxdepth = 3;
// Items opened per input: a list may hold thousands of items that each unpack to 16 MB, so
// the work per input is bounded by this rather than by the list.
constexpr int openbudget = 48;
int budget;

void explore(Entry* container, int depth) {
    EntryList* list = opencontainer(container);
    if (!list) return;
    for (int32_t i = 1; listentry(list, i)->name[0] && budget > 0; ++i) {
        Entry* item = listentry(list, i);
        --budget;
        int32_t size = 0;
        uint8_t* data = readwhole(item, &size);
        freeblock(data);
        if (depth < maxdepth && item->openable) explore(item, depth + 1);
        // Release each item's data at once rather than with the list.
        closeentry(item);
    }
    freelist(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    static const char* const names[] = {"fuzz.bin", "fuzz.qpp", "FUZZ.PPV", ".qpp"};
    int32_t datasize = (int32_t)size - 1;

    // The disk file the chain starts from, held in memory: a block of exactly the input's
    // size, so reads past its end are caught.
    Entry holder;
    memset(&holder, 0, sizeof holder);
    strcpy(holder.name, "holder");
    holder.source = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    holder.source->data = (uint8_t*)allocblock(datasize);
    if (datasize > 0) memcpy(holder.source->data, input + 1, (size_t)datasize);
    holder.source->size = datasize;

    Entry top;
    memset(&top, 0, sizeof top);
    strcpy(top.name, names[input[0] & 3]);
    strcpy(top.path, top.name);
    top.parent = &holder;
    top.size = datasize;

    budget = openbudget;
    explore(&top, 1);
    closeentry(&top);
    closeentry(&holder);
    return 0;
}
