#include "app/exportplan.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "app/scan.h"
#include "formats/source.h"
#include "support/files.h"

namespace {

// Folders style: the longest output path; a name past it is a failure of its own, not a cut
// name.
constexpr size_t longestpath = 4096;
// Enough of an item's first bytes to tell a stream header.
constexpr int32_t headerpeek = 16;

const char worklimit[] = "export stopped: work limit";

bool flat(const ExportPlan& plan) {
    return plan.rules.style == PlanStyle::flat;
}

void addstep(ExportPlan& plan, StepWork work, int32_t level, int32_t slot, std::string path,
             bool named = true, std::string item = "") {
    plan.steps.push_back({work, named, level, slot, std::move(path), std::move(item)});
}

// Every unit of work the batch does is charged here: the items written and the containers
// opened. The first charge past the budget stops the plan with one notice.
void charge(ExportPlan& plan, int32_t level, int64_t bytes) {
    if (spendwork(plan.budget, bytes) || plan.stopped) return;
    plan.stopped = true;
    addstep(plan, StepWork::notice, level, 0, worklimit);
}

// What the plan does with an entry of a list.
enum class ItemWork { skip, raw, image, nested };

ItemWork workof(const ExportPlan& plan, const Entry* entry) {
    if (isdirectoryentry(entry)) return ItemWork::skip;
    // In folders style an item that is no image may still be a container to enter.
    if (plan.rules.raw && (flat(plan) || entry->kind != 0)) return ItemWork::raw;
    return entry->kind != 0 ? ItemWork::image : ItemWork::nested;
}

const char* extensionof(const ExportPlan& plan, bool raw) {
    if (raw) return "";
    return plan.rules.png ? ".png" : ".pcx";
}

// Flat style: the file names of a level's items, given in list order before any nested
// container's; empty where an item writes no file or its name does not fit.
std::vector<std::string> flatnames(ExportPlan& plan, Entry* first, const char* prefix) {
    std::vector<std::string> names;
    for (Entry* e = first; e->name[0]; ++e) {
        names.emplace_back();
        const ItemWork work = workof(plan, e);
        if (work != ItemWork::raw && work != ItemWork::image) continue;
        char stem[exportdirsize], name[exportdirsize];
        if (!joinname(prefix, e->name, stem, sizeof stem)) continue;
        if (!claimname(plan.names, stem, extensionof(plan, work == ItemWork::raw), name,
                       sizeof name))
            continue;
        names.back() = name;
        notebatchfile(plan.folders, names.back());
    }
    return names;
}

// Flat style: prefix and the entry's name as joinname gives it, cut at full length when it does
// not fit: the name an item is reported under, and the prefix of a nested container's items.
std::string flatjoined(const std::string& prefix, const Entry* entry) {
    char name[exportdirsize];
    joinname(prefix.c_str(), entry->name, name, sizeof name);
    return name;
}

// Folders style: the clean name of an item under prefix, with "~N" when the batch gave it
// before; "" and a notice when it does not fit.
std::string claim(ExportPlan& plan, int32_t level, const std::string& prefix, const char* name,
                  const char* extension) {
    char clean[256], out[longestpath];
    cleanname(name, clean, sizeof clean);
    const std::string stem = prefix + clean;
    if (stem.size() < sizeof out && claimname(plan.names, stem.c_str(), extension, out, sizeof out))
        return out;
    addstep(plan, StepWork::notice, level, 0, stem + extension + ": " + strerror(ENAMETOOLONG));
    return "";
}

std::vector<Entry> chainof(const Entry* entry) {
    std::vector<Entry> chain;
    for (const Entry* e = entry; e; e = e->parent)
        chain.push_back(*e);
    std::reverse(chain.begin(), chain.end());
    for (Entry& e : chain) {
        e.source = nullptr;
        e.parent = nullptr;
    }
    return chain;
}

// A new level for the container's items: in flat style the list itself, held for the run; in
// folders style the entries that lead to it.
int32_t addlevel(ExportPlan& plan, int32_t parent, const Entry* container, EntryList* list) {
    if (flat(plan))
        plan.levels.push_back({parent, listentry(list, 1), list, {}});
    else
        plan.levels.push_back({parent, nullptr, nullptr, chainof(container)});
    return (int32_t)plan.levels.size() - 1;
}

// The first bytes of an entry that is not open, read where they lie without unpacking them.
// False when they cannot be had.
bool peekfirst(Entry* entry, uint8_t* first) {
    Entry* up = entry->parent;
    if (!up) {
        FileHandle* file = fileopen(entry->path, 0);
        if (!file) return false;
        fileread(file, first, headerpeek);
        fileclose(file);
        return true;
    }
    if (!up->source && !tryopenlist(up)) return false;
    const EntrySource* src = up->source;
    if (src->handle) {
        readfilebacked(entry, 0, first, headerpeek);
        return true;
    }
    if (!src->data || entry->offset < 0 || entry->offset >= src->size) return false;
    const int32_t have =
        std::min({headerpeek, src->size - entry->offset, std::max(entry->size, 0)});
    memcpy(first, src->data + entry->offset, (size_t)have);
    return true;
}

// The size of an item's bytes once unpacked: an open item's data, or what the stream header at
// its start says; 0 when it is no stream.
int64_t unpackedsize(Entry* entry) {
    if (entry->source) return entry->source->size;
    uint8_t first[headerpeek] = {0};
    int32_t size = 0;
    return peekfirst(entry, first) && ispacked(first, &size) ? size : 0;
}

// The stretches of a level's data already looked into and found to hold no container, by offset
// and size: an item that names one again is not unpacked again (though it is charged again).
using LookedRanges = std::set<std::pair<int32_t, int32_t>>;

void planlevel(ExportPlan& plan, int32_t level, Entry* first, const std::string& prefix);

// The file at the root of the entry's chain, as messages name it.
const char* rootpath(const Entry* entry) {
    while (entry->parent)
        entry = entry->parent;
    return entry->path;
}

// An item whose chain is too long to open is a failure of its own, told once for its level.
bool toodeep(ExportPlan& plan, int32_t level, const Entry* item) {
    if (!chaintoodeep(item)) return false;
    addstep(plan, StepWork::notice, level, 0,
            std::string(rootpath(item)) + ": " + toodeepmessage(item->name));
    return true;
}

// A file step for the item, then its charge: the item that runs past the budget is still
// written, and nothing after it.
void planfile(ExportPlan& plan, int32_t level, int32_t slot, Entry* item, bool raw,
              std::string flatname, const std::string& prefix) {
    const StepWork work = raw ? StepWork::raw : StepWork::image;
    if (flat(plan)) {
        const bool named = !flatname.empty();
        addstep(plan, work, level, slot, named ? std::move(flatname) : flatjoined(prefix, item),
                named);
    } else {
        std::string path = claim(plan, level, prefix, item->name, extensionof(plan, raw));
        if (!path.empty()) addstep(plan, work, level, slot, std::move(path), true, item->name);
    }
    charge(plan, level, itemcost(item, raw));
}

// Opens a listed container as a level of its own (taking over inner) and plans its items.
// charged is what looking inside it was charged already.
void enter(ExportPlan& plan, int32_t level, Entry* container, EntryList* inner,
           const std::string& prefix, int64_t charged) {
    const int64_t size = container->source ? container->source->size : container->size;
    charge(plan, level, containercost(size, inner) - charged);
    std::string inside;
    if (!plan.stopped && flat(plan)) {
        inside = flatjoined(prefix, container);
    } else if (!plan.stopped) {
        const std::string folder = claim(plan, level, prefix, container->name, "");
        if (!folder.empty()) inside = folder + "/";
    }
    if (inside.empty()) {
        freelist(inner);
        return;
    }
    const int32_t sub = addlevel(plan, level, container, inner);
    planlevel(plan, sub, listentry(inner, 1), inside);
    // Threads open the level again from its chain; the flat plan keeps the list for the run.
    if (!flat(plan)) freelist(inner);
}

// An item that is no image: entered when it holds a container, in folders style with raw
// written as it is otherwise. A container that repeats one around it is never entered: the
// export would run inside itself. Looking inside unpacks the item, so what it unpacks to is
// charged before, whether or not it holds a container: a small stream of many megabytes, named
// by every entry of a list, costs what it unpacks to each time.
void plannested(ExportPlan& plan, int32_t level, int32_t slot, Entry* item,
                const std::string& prefix, LookedRanges& looked) {
    if (repeatsenclosing(item)) return;
    const int64_t unpacked = std::max<int64_t>({unpackedsize(item), item->size, 0});
    charge(plan, level, unpacked);
    if (plan.stopped) return;
    const std::pair<int32_t, int32_t> range = {item->offset, item->size};
    EntryList* inner = item->parent && looked.count(range) ? nullptr : makelist(item->path, item);
    if (!inner && item->parent) looked.insert(range);
    if (inner)
        enter(plan, level, item, inner, prefix, unpacked);
    else if (!flat(plan) && plan.rules.raw)
        planfile(plan, level, slot, item, true, "", prefix);
    // A container of a flat plan stays open for the run, which reads its items from it; any
    // other entry is closed once looked into, so that the plan holds one unpacked item at most,
    // and a folders-style plan keeps none: a large tree is walked one chain at a time.
    if (!inner || !flat(plan)) closeentry(item);
}

// Folders style with more than one unpacker: before the walk reaches a level's packed
// containers, the next few of them are unpacked at once, each with a chain of entries of its own
// (from the file on disk down to it, as the threads of the run open theirs), by the plan's
// thread and helpers that stay for the walk (so that each reuses its own memory from batch to
// batch), and each source is handed to its entry in the list; the walk then lists it as if it
// had just unpacked it, so the plan is the same. Only a container whose levels above it are not
// packed is taken (each helper would unpack those again), and only while what the batch unpacks
// to fits in what is left of the budget (and mostunpackedahead), so the plan never unpacks much
// more than a walk that stops at the budget would.
struct Ahead {
    Entry* entry;             // the entry in the list, which takes the source
    std::vector<Entry> chain; // copies from the file down to it
    bool opened = false;
};

void unpackahead(Ahead* a) {
    for (size_t i = 1; i < a->chain.size(); ++i)
        a->chain[i].parent = &a->chain[i - 1];
    a->opened = tryopenlist(&a->chain.back());
}

// Unpacks the batch's containers not yet claimed, until none is left; returns how many.
size_t unpackclaimed(std::vector<Ahead>& batch, std::atomic<size_t>& next) {
    size_t count = 0;
    for (size_t i; (i = next.fetch_add(1)) < batch.size(); ++count)
        unpackahead(&batch[i]);
    return count;
}

} // namespace

struct AheadPool {
    std::mutex lock;
    std::condition_variable started, finished;
    std::vector<Ahead>* batch = nullptr; // under lock; null between batches
    uint64_t round = 0;                  // batches handed out (under lock)
    std::atomic<size_t> next{0};         // the batch's next container to claim
    size_t done = 0;                     // of the batch (under lock)
    int32_t active = 0;                  // helpers working on the batch (under lock)
    bool ending = false;
    std::vector<std::thread> helpers;
    ~AheadPool();
};

namespace {

void helperloop(AheadPool* pool) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(pool->lock);
    for (;;) {
        pool->started.wait(hold, [&] { return pool->ending || pool->round != seen; });
        if (pool->ending) return;
        seen = pool->round;
        std::vector<Ahead>* batch = pool->batch;
        if (!batch) continue;
        ++pool->active;
        hold.unlock();
        const size_t count = unpackclaimed(*batch, pool->next);
        hold.lock();
        pool->done += count;
        --pool->active;
        pool->finished.notify_one();
    }
}

AheadPool* aheadpool(ExportPlan& plan) {
    if (!plan.ahead) {
        plan.ahead = std::make_shared<AheadPool>();
        const int32_t helpers = std::min(plan.rules.unpackers, mostunpackers) - 1;
        for (int32_t i = 0; i < helpers; ++i)
            plan.ahead->helpers.emplace_back(helperloop, plan.ahead.get());
    }
    return plan.ahead.get();
}

// Unpacks the batch with the helpers; returns once every one of them is done with it.
void unpackbatch(AheadPool* pool, std::vector<Ahead>& batch) {
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->batch = &batch;
        pool->next = 0;
        pool->done = 0;
        ++pool->round;
    }
    pool->started.notify_all();
    const size_t count = unpackclaimed(batch, pool->next);
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->done += count;
    pool->finished.wait(hold, [&] { return pool->done == batch.size() && pool->active == 0; });
    pool->batch = nullptr;
}

bool worthahead(const ExportPlan& plan, const Entry* e) {
    if (flat(plan) || workof(plan, e) != ItemWork::nested || !e->packed || e->source ||
        !e->parent || repeatsenclosing(e))
        return false;
    for (const Entry* up = e->parent; up; up = up->parent)
        if (up->packed) return false;
    return true;
}

void unpacknext(ExportPlan& plan, Entry* first, int32_t from) {
    std::vector<Ahead> batch;
    int64_t left = std::min(plan.budget.left, mostunpackedahead);
    const int32_t most = std::min(plan.rules.unpackers, mostunpackers);
    for (int32_t i = from; first[i].name[0] && (int32_t)batch.size() < most; ++i) {
        Entry* e = &first[i];
        if (!worthahead(plan, e)) continue;
        const int64_t size = std::max<int64_t>({unpackedsize(e), e->size, 0});
        if (size > left) break;
        left -= size;
        batch.push_back({e, chainof(e)});
    }
    // One alone is unpacked no sooner here than in its turn.
    if (batch.size() < 2) return;
    unpackbatch(aheadpool(plan), batch);
    for (Ahead& a : batch) {
        if (a.opened) std::swap(a.entry->source, a.chain.back().source);
        for (auto it = a.chain.rbegin(); it != a.chain.rend(); ++it)
            closeentry(&*it);
    }
}

void planlevel(ExportPlan& plan, int32_t level, Entry* first, const std::string& prefix) {
    // The items of a level all lie as deep as its first.
    if (first->name[0] && toodeep(plan, level, first)) return;
    std::vector<std::string> names;
    if (flat(plan)) names = flatnames(plan, first, prefix.c_str());
    LookedRanges looked;
    for (int32_t i = 0; first[i].name[0]; ++i) {
        Entry* e = &first[i];
        const int32_t slot = i + 1;
        if (plan.stopped) {
            // On its way out the walk looks at each level's next entry once: the viewer reads
            // the keys typed meanwhile there.
            if (flat(plan)) addstep(plan, StepWork::look, level, slot, "");
            return;
        }
        const ItemWork work = workof(plan, e);
        if (work == ItemWork::raw || work == ItemWork::image) {
            planfile(plan, level, slot, e, work == ItemWork::raw,
                     flat(plan) ? std::move(names[(size_t)i]) : "", prefix);
            continue;
        }
        if (flat(plan)) addstep(plan, StepWork::look, level, slot, "");
        if (plan.rules.unpackers > 1 && worthahead(plan, e)) unpacknext(plan, first, i);
        if (work == ItemWork::nested) plannested(plan, level, slot, e, prefix, looked);
    }
}

} // namespace

AheadPool::~AheadPool() {
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    started.notify_all();
    for (std::thread& t : helpers)
        t.join();
}

void endunpackers(ExportPlan& plan) {
    plan.ahead.reset();
}

int64_t itemcost(Entry* entry, bool raw) {
    const int64_t size = std::max<int64_t>(entry->size, 0);
    if (raw) return std::max(size, unpackedsize(entry));
    const int64_t pixels =
        entry->width > 0 && entry->height > 0 ? (int64_t)entry->width * entry->height : 0;
    return std::max(size, pixels);
}

ExportPlan planlist(Entry* first, const PlanRules& rules, const char* prefix) {
    ExportPlan plan;
    plan.rules = rules;
    plan.budget = budgetfor(first);
    if (!first) return plan;
    plan.levels.push_back({-1, first, nullptr, {}});
    planlevel(plan, 0, first, prefix);
    return plan;
}

void planroot(ExportPlan& plan, Entry* file, const std::string& prefix) {
    plan.budget.left += startbudget(std::max(file->size, 0)).left - startbudget(0).left;
    errno = 0;
    if (!tryopenlist(file)) {
        plannotice(plan, std::string(file->path) + ": " + strerror(errno ? errno : EIO));
        return;
    }
    EntryList* inner = makelist(file->path, file);
    if (inner) {
        enter(plan, -1, file, inner, prefix, 0);
    } else if (plan.rules.raw) {
        plan.levels.push_back({-1, nullptr, nullptr, chainof(file)});
        planfile(plan, (int32_t)plan.levels.size() - 1, 0, file, true, "", prefix);
    }
    closeentry(file);
}

std::string planfolder(ExportPlan& plan, const std::string& prefix, const char* name) {
    return claim(plan, -1, prefix, name, "");
}

void plannotice(ExportPlan& plan, const std::string& text) {
    addstep(plan, StepWork::notice, -1, 0, text);
}

bool within(const ExportPlan& plan, int32_t a, int32_t b) {
    // A level's parent always comes before it, so the walk up ends.
    for (int32_t l = a; l >= 0; l = plan.levels[(size_t)l].parent)
        if (l == b) return true;
    return false;
}

void freeplan(ExportPlan& plan) {
    for (auto it = plan.levels.rbegin(); it != plan.levels.rend(); ++it) {
        freelist(it->list);
        it->list = nullptr;
    }
}

Entry* stepentry(const ExportPlan& plan, const ExportStep& step) {
    return &plan.levels[(size_t)step.level].first[step.slot - 1];
}

void enterlevel(RunLevels& run, const ExportPlan& plan, int32_t level) {
    // Most steps follow one of their own level.
    if (!run.open.empty() && run.open.back() == level) return;
    while (!run.open.empty() && !within(plan, level, run.open.back())) {
        endpalettes(&run.palettes.back());
        run.palettes.pop_back();
        run.open.pop_back();
    }
    const int32_t outer = run.open.empty() ? -1 : run.open.back();
    std::vector<int32_t> path;
    for (int32_t l = level; l >= 0 && l != outer; l = plan.levels[(size_t)l].parent)
        path.push_back(l);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        run.palettes.emplace_back();
        startpalettes(&run.palettes.back(), plan.levels[(size_t)*it].first);
        run.open.push_back(*it);
    }
}

void leavelevels(RunLevels& run) {
    while (!run.open.empty()) {
        endpalettes(&run.palettes.back());
        run.palettes.pop_back();
        run.open.pop_back();
    }
}
