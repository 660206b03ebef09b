#include "app/scan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/source.h"
#include "formats/tags.h"
#include "support/dirs.h"
#include "support/files.h"
#include "support/memory.h"

// Built in place, with no string on the heap: the scan joins one path per file.
void joinpath(const char* dir, const char* name, char* out, size_t outsize) {
    const size_t n = strlen(dir), m = strlen(name);
    const size_t slash = n > 0 && dir[n - 1] != '/' ? 1 : 0;
    size_t at = std::min(n, outsize - 1);
    memmove(out, dir, at);
    if (slash && at < outsize - 1) out[at++] = '/';
    const size_t kept = std::min(m, outsize - 1 - at);
    memmove(out + at, name, kept);
    out[at + kept] = 0;
}

static uint8_t lowerascii(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? (uint8_t)(c + 32) : c;
}

int comparenames(const char* a, const char* b) {
    const uint8_t* x = (const uint8_t*)a;
    const uint8_t* y = (const uint8_t*)b;
    for (;; ++x, ++y) {
        uint8_t p = lowerascii(*x), q = lowerascii(*y);
        if (p != q) return p < q ? -1 : 1;
        if (!p) return 0;
    }
}

// What the scan made of one found item.
enum class Found { listed, skipped, toolong, unreadable };

// Whether the found file of the folder being scanned is game data, by its first bytes and name.
static bool isdatafile(const char* found) {
    uint8_t first[8] = {0};
    uint32_t size;
    return scanfilehead(found, first, 4, &size) && classifytag(first, found) != 0;
}

// Fills one slot from a found item.
static Found fillslot(Entry* slot, const char* dir, const char* found, int16_t kind) {
    char full[sizeof slot->path + 1];
    joinpath(dir, found, full, sizeof full);
    // A path that does not fit the entry would open some other file; such items are left out
    // (and counted when they would have been listed).
    if (strlen(full) >= sizeof slot->path)
        return kind < 0 || isdatafile(found) ? Found::toolong : Found::skipped;
    memset(slot, 0, sizeof *slot);
    SETTEXT(slot->name, found);
    SETTEXT(slot->path, full);
    if (kind < 0) {
        slot->size = -1;
        return Found::listed;
    }
    // The type tag needs the first four bytes only. A pipe, socket or device is no file to
    // read and gives no reason; a file that cannot be opened does.
    errno = 0;
    uint8_t first[8] = {0};
    uint32_t size;
    if (!scanfilehead(found, first, 4, &size)) return errno ? Found::unreadable : Found::skipped;
    slot->size = (int32_t)size;
    return tagentry(slot, first, slot->path) != 0 ? Found::listed : Found::skipped;
}

EntryList* scandir(const char* path) {
    return scandirnoting(path, nullptr);
}

EntryList* scandirnoting(const char* path, std::vector<std::string>* unreadable) {
    char pattern[400];
    joinpath(path, ".*.*", pattern, sizeof pattern);
    EntryList* list = newlist();
    int32_t current = 1, toolong = 0;
    char found[260];
    int16_t kind;
    while ((kind = scanfile(pattern, found)) != 0) {
        // Once the list is full the search still runs to its end, so the next scan starts afresh.
        if (current > mostentries) continue;
        if (strcmp(found, ".") == 0 || strcmp(found, "..") == 0) continue;
        Entry* slot = listentry(list, current);
        const Found result = fillslot(slot, path, found, kind);
        if (result == Found::unreadable && unreadable)
            unreadable->push_back(std::string(slot->path) + ": " + strerror(errno));
        if (result == Found::toolong && unreadable) {
            const size_t n = strlen(path);
            const char* slash = n > 0 && path[n - 1] != '/' ? "/" : "";
            unreadable->push_back(std::string(path) + slash + found + ": path too long");
        }
        if (result == Found::listed)
            ++current;
        else
            memset(slot, 0, sizeof *slot);
        toolong += result == Found::toolong;
    }
    if (toolong && !unreadable)
        fprintf(stderr, "%s: %d entries left out: path too long\n", path[0] ? path : ".",
                (int)toolong);
    if (current == 1) {
        freelist(list);
        return nullptr;
    }
    return list;
}

// The exchange sort swaps whole records: for each i, every later j whose name sorts before
// the one now at i changes places with it. Names that differ only in case end up in an order
// only that algorithm gives, so its swaps are replayed on an index of integer ranks (equal
// names, equal ranks), and the records move once at the end. With no two names equal the
// result is simply the sorted order.
void sortlist(EntryList* list) {
    int32_t count = listcount(list);
    if (count < 2) return;
    std::vector<std::array<uint8_t, 64>> keys((size_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = list->slots[i + 1].name;
        auto& key = keys[(size_t)i];
        key.fill(0);
        for (size_t k = 0; k < 63 && name[k]; ++k)
            key[k] = lowerascii((uint8_t)name[k]);
    }
    auto less = [&](int32_t a, int32_t b) {
        return memcmp(keys[(size_t)a].data(), keys[(size_t)b].data(), 64) < 0;
    };
    std::vector<int32_t> order((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        order[(size_t)i] = i;
    std::vector<int32_t> sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    std::vector<int32_t> rank((size_t)count);
    bool twins = false;
    for (int32_t k = 0; k < count; ++k) {
        bool same = k > 0 && !less(sorted[(size_t)k - 1], sorted[(size_t)k]);
        twins = twins || same;
        rank[(size_t)sorted[(size_t)k]] = same ? rank[(size_t)sorted[(size_t)k - 1]] : k;
    }
    // The replay compares each entry with each; past the viewer's share (lists it never had)
    // twins keep the order they were found in instead, so a list of any length sorts quickly.
    if (!twins || count > maxentries) {
        order = sorted;
    } else {
        for (int32_t i = 0; i < count; ++i) {
            int32_t held = order[(size_t)i];
            for (int32_t j = i + 1; j < count; ++j)
                if (rank[(size_t)order[(size_t)j]] < rank[(size_t)held])
                    std::swap(held, order[(size_t)j]);
            order[(size_t)i] = held;
        }
    }
    std::vector<Entry> moved((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        moved[(size_t)i] = list->slots[order[(size_t)i] + 1];
    memcpy(&list->slots[1], moved.data(), sizeof(Entry) * (size_t)count);
}

void keepviewerpart(EntryList* list, const char* label) {
    const int32_t cut = cutlist(list, maxentries);
    if (cut > 0)
        fprintf(stderr, "pixscope: %s: %d entries left out (the list shows the first %d)\n",
                label[0] ? label : ".", (int)cut, (int)maxentries);
}

EntryList* makelist(const char* path, Entry* container) {
    EntryList* list = container ? opencontainer(container) : scandir(path);
    if (list) sortlist(list);
    return list;
}
