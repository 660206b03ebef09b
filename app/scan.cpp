#include "app/scan.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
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

// What the scan made of one found item; pending: a file whose type is still to be read.
enum class Found : int8_t { listed, skipped, toolong, unreadable, pending };

// Whether the found file of the folder being scanned is game data, by its first bytes and name.
static bool isdatafile(const char* found) {
    uint8_t first[8] = {0};
    uint32_t size;
    return scanfilehead(found, first, 4, &size) && classifytag(first, found) != 0;
}

// Puts a found item's name and path into its slot; a file is left pending, with its name at
// *nameat in the slot's path, for its type to be read later.
static Found placeslot(Entry* slot, const char* dir, const char* found, int16_t kind,
                       int32_t* nameat) {
    char full[sizeof slot->path + 1];
    joinpath(dir, found, full, sizeof full);
    // A path that does not fit the entry would open some other file; such items are left out
    // (and counted when they would have been listed).
    if (strlen(full) >= sizeof slot->path)
        return kind < 0 || isdatafile(found) ? Found::toolong : Found::skipped;
    memset(slot, 0, sizeof *slot);
    SETTEXT(slot->name, found);
    SETTEXT(slot->path, full);
    *nameat = (int32_t)(strlen(full) - strlen(found));
    if (kind < 0) {
        slot->size = -1;
        return Found::listed;
    }
    return Found::pending;
}

namespace {

// Threads take this many files at a time: few enough that a thread the machine holds back
// leaves little for the others to wait for, enough that the shared counter is seldom touched.
constexpr int32_t tagshare = 16;
// At most this many threads tag a batch: by measurement, four cores tag a full folder in less
// than half the time one takes; the rest of the machine is left to other work.
constexpr int32_t mosttaggers = 4;
// A helper thread is started for every this many files of a batch: a start costs about as much
// as tagging a dozen files, so a small folder is quicker on the scan's own thread.
constexpr int32_t filespertagger = 128;

int32_t forcedtaggers = 0;

// Found items of one folder, in found order, whose files are opened for their types together:
// item k is in list slot first + k. The system's work per file (the open above all) is most of
// a scan, so helper threads tag the items of a batch while the scan goes on finding more.
// scanbatch bounds the slots the batch holds beyond the listed entries, and the work a thread
// start pays for: 1024 slots are about 250 KB, and the few batches of a full folder start their
// threads in well under a tenth of the time their files take.
struct Batch {
    EntryList* list = nullptr;
    int32_t first = 1;
    int32_t count = 0;
    int32_t files = 0;              // the pending items among them
    int folder = -1;                // the searched folder, a descriptor of the scan's own; -1: none
    std::atomic<int32_t> placed{0}; // items in their slots, ready for the threads
    std::atomic<bool> closed{false}; // no more items come to this batch
    std::atomic<int32_t> next{0};    // the first item no thread has taken yet
    std::atomic<uint32_t> progress{0}; // bumped at every placement and at the close
    pthread_t helpers[mosttaggers];
    int32_t started = 0;
    struct Item {
        int32_t nameat;
        Found result;
        int error; // errno of an unreadable item
    } items[scanbatch];
};

// Reads the type of the found file name into its placed slot, through the folder's descriptor
// when there is one (folder >= 0), as the scan of a single file always has: a pipe, socket or
// device is no file to read and gives no reason; a file that cannot be opened does, in *error.
Found tagfound(Entry* slot, int folder, const char* name, int* error) {
    errno = 0;
    uint8_t first[8] = {0};
    uint32_t size;
    const int16_t regular = folder >= 0 ? scanfileheadin(folder, name, first, 4, &size)
                                        : scanfilehead(name, first, 4, &size);
    if (!regular) {
        *error = errno;
        return errno ? Found::unreadable : Found::skipped;
    }
    slot->size = (int32_t)size;
    return tagentry(slot, first, slot->path) != 0 ? Found::listed : Found::skipped;
}

void tagpending(Batch& batch, int32_t k) {
    Batch::Item& item = batch.items[k];
    if (item.result != Found::pending) return;
    Entry* slot = &batch.list->slots[batch.first + k];
    item.result = tagfound(slot, batch.folder, slot->path + item.nameat, &item.error);
}

// Tells sleeping helpers that an item was placed or the batch closed.
void announce(Batch& batch) {
    batch.progress.fetch_add(1, std::memory_order_release);
    batch.progress.notify_all();
}

// Whether item k is in its slot, waiting while the scan is still finding items; false once
// the batch is closed before it. A short spin covers the scan's next find from a warm cache;
// past it the thread sleeps until the scan announces more, so a folder that is slow to read
// costs no processor time on the helpers.
bool waitplaced(Batch& batch, int32_t k) {
    for (int32_t spins = 0;; ++spins) {
        const uint32_t seen = batch.progress.load(std::memory_order_acquire);
        if (k < batch.placed.load(std::memory_order_acquire)) return true;
        if (batch.closed.load(std::memory_order_acquire))
            return k < batch.placed.load(std::memory_order_acquire);
        if (spins < 64)
            sched_yield();
        else
            batch.progress.wait(seen, std::memory_order_acquire);
    }
}

void* tagshares(void* data) {
    Batch& batch = *(Batch*)data;
    for (;;) {
        const int32_t at = batch.next.fetch_add(tagshare, std::memory_order_relaxed);
        for (int32_t k = at; k < at + tagshare; ++k) {
            if (!waitplaced(batch, k)) return nullptr;
            tagpending(batch, k);
        }
    }
}

// How many helpers a batch may have: one fewer than the threads the processors this process
// may run on can keep busy.
int32_t helpersallowed() {
    if (forcedtaggers > 0) return forcedtaggers - 1;
    cpu_set_t set;
    const int32_t processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(processors, 1, mosttaggers) - 1;
}

// Starts one more helper once the batch has filespertagger more pending files (tests that
// choose the threads start them at once). The slots must stay where they are while helpers
// run, so the first start makes room for the whole batch. A helper that cannot be started
// leaves its share to the others.
void mayhelp(Batch& batch, int32_t allowed) {
    const int32_t step = forcedtaggers > 0 ? 1 : filespertagger;
    if (batch.folder < 0 || batch.started >= allowed || batch.files < step * (batch.started + 1))
        return;
    if (batch.started == 0) listentry(batch.list, std::min(batch.first + scanbatch, mostentries));
    if (pthread_create(&batch.helpers[batch.started], nullptr, tagshares, &batch) == 0)
        ++batch.started;
}

// Closes the batch and tags what the helpers have not, then waits for them. A file the
// threads found no descriptor for is tried again alone, as a scan on one thread would have
// opened it with only the folder's descriptor held.
void tagbatch(Batch& batch) {
    batch.closed.store(true, std::memory_order_release);
    announce(batch);
    tagshares(&batch);
    for (int32_t i = 0; i < batch.started; ++i)
        pthread_join(batch.helpers[i], nullptr);
    for (int32_t k = 0; batch.started > 0 && k < batch.count; ++k) {
        Batch::Item& item = batch.items[k];
        if (item.result == Found::unreadable && (item.error == EMFILE || item.error == ENFILE)) {
            item.result = Found::pending;
            tagpending(batch, k);
        }
    }
}

// What the scan keeps while it runs: the list, its next free slot, the reasons it notes.
struct Scan {
    EntryList* list;
    int32_t current;
    std::vector<std::string>* unreadable;
};

// Tags the batch, then settles its items in found order: the listed ones move up to the
// list's next free slots, the others' slots are cleared, and the unreadable ones are noted.
// The batch is then empty and open again.
void settle(Scan& scan, Batch& batch) {
    tagbatch(batch);
    for (int32_t k = 0; k < batch.count; ++k) {
        Entry* slot = &scan.list->slots[batch.first + k];
        const Batch::Item& item = batch.items[k];
        if (item.result == Found::unreadable && scan.unreadable)
            scan.unreadable->push_back(std::string(slot->path) + ": " + strerror(item.error));
        if (item.result == Found::listed) {
            Entry* to = &scan.list->slots[scan.current++];
            if (to != slot) {
                *to = *slot;
                memset(slot, 0, sizeof *slot);
            }
        } else {
            memset(slot, 0, sizeof *slot);
        }
    }
    batch.first = scan.current;
    batch.count = batch.files = batch.started = 0;
    batch.placed.store(0, std::memory_order_relaxed);
    batch.next.store(0, std::memory_order_relaxed);
    batch.closed.store(false, std::memory_order_relaxed);
}

// The scan, noting what could not be read when unreadable is given, and the names of the files
// that match wildcard when matches is.
EntryList* scanitems(const char* path, std::vector<std::string>* unreadable, const char* wildcard,
                     std::vector<std::string>* matches) {
    char pattern[400];
    joinpath(path, ".*.*", pattern, sizeof pattern);
    Scan scan{newlist(), 1, unreadable};
    std::unique_ptr<Batch> batch(new Batch);
    batch->list = scan.list;
    const int32_t helpers = helpersallowed();
    bool folderasked = false;
    int32_t toolong = 0;
    char found[260];
    int16_t kind;
    while ((kind = scanfile(pattern, found)) != 0) {
        if (matches && kind == 1 && wildcardmatches(wildcard, found)) matches->push_back(found);
        if (scan.current + batch->count > mostentries) settle(scan, *batch);
        // Once the list is full the search still runs to its end, so the next scan starts afresh.
        if (scan.current > mostentries) continue;
        if (strcmp(found, ".") == 0 || strcmp(found, "..") == 0) continue;
        if (!folderasked) {
            batch->folder = scanfolder();
            folderasked = true;
        }
        Batch::Item& item = batch->items[batch->count];
        Entry* slot = listentry(scan.list, batch->first + batch->count);
        item.result = placeslot(slot, path, found, kind, &item.nameat);
        if (item.result == Found::listed || item.result == Found::pending) {
            batch->files += item.result == Found::pending;
            batch->placed.store(++batch->count, std::memory_order_release);
            announce(*batch);
            mayhelp(*batch, helpers);
            // Without a descriptor of its own the batch is tagged before the search moves on.
            if (batch->count == (batch->folder >= 0 ? scanbatch : 1)) settle(scan, *batch);
            continue;
        }
        if (item.result == Found::toolong) {
            settle(scan, *batch);
            ++toolong;
            if (unreadable) {
                const size_t n = strlen(path);
                const char* slash = n > 0 && path[n - 1] != '/' ? "/" : "";
                unreadable->push_back(std::string(path) + slash + found + ": path too long");
            }
        }
    }
    settle(scan, *batch);
    if (batch->folder >= 0) close(batch->folder);
    if (toolong && !unreadable)
        fprintf(stderr, "%s: %d entries left out: path too long\n", path[0] ? path : ".",
                (int)toolong);
    if (scan.current == 1) {
        freelist(scan.list);
        return nullptr;
    }
    return scan.list;
}

} // namespace

void setscanthreads(int32_t threads) {
    forcedtaggers = std::clamp(threads, 0, mosttaggers);
}

EntryList* scandir(const char* path) {
    return scanitems(path, nullptr, nullptr, nullptr);
}

EntryList* scandirnoting(const char* path, std::vector<std::string>* unreadable) {
    return scanitems(path, unreadable, nullptr, nullptr);
}

EntryList* scandirfinding(const char* path, const char* wildcard, std::vector<std::string>* found) {
    return scanitems(path, nullptr, wildcard, found);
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
