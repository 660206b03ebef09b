#include "tools/tree.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/exportplan.h"
#include "app/itemwrite.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/palette.h"
#include "formats/source.h"
#include "support/dirs.h"
#include "support/files.h"
#include "tools/commands.h"
#include "tools/streams.h"
#include "tools/walk.h"

namespace {

// Threads past this many only wait for work: the planned list is the limit anyway.
constexpr int32_t mostthreads = 256;
// The progress line is redrawn at most this often.
constexpr auto progressinterval = std::chrono::milliseconds(100);

// A folder on the walk's path, as the system knows it: a link back to one never leads in.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId& o) const { return device == o.device && inode == o.inode; }
};

// The export's plan, and what the walk of the folders on disk needs besides.
struct Plan {
    const TreeOptions* options;
    ExportPlan batch;
    FolderId output;                 // DIR, never walked
    std::vector<FolderId> ancestors; // the folders from PATH down to the one being walked
};

bool folderid(const char* path, FolderId* id) {
    struct stat info;
    if (stat(path, &info) != 0) return false;
    *id = {info.st_dev, info.st_ino};
    return true;
}

void planfolder(Plan& plan, const char* path, const std::string& prefix) {
    FolderId id;
    if (!folderid(path, &id)) {
        plannotice(plan.batch, std::string(path) + ": " + strerror(errno));
        return;
    }
    // The output folder is never read, and a folder is never entered inside itself.
    if (id == plan.output) return;
    if (std::find(plan.ancestors.begin(), plan.ancestors.end(), id) != plan.ancestors.end()) return;
    plan.ancestors.push_back(id);
    std::vector<std::string> unreadable;
    EntryList* list = scandirnoting(path, &unreadable);
    for (const std::string& why : unreadable)
        plannotice(plan.batch, why);
    if (list) sortlist(list);
    const int32_t count = list ? listcount(list) : 0;
    for (int32_t i = 1; i <= count && !plan.batch.stopped; ++i) {
        Entry* e = listentry(list, i);
        if (e->size != -1) {
            planroot(plan.batch, e, prefix);
            continue;
        }
        FolderId sub;
        if (folderid(e->path, &sub) && sub == plan.output) continue;
        // As find does, a link to a folder is walked only when asked for.
        struct stat link;
        if (!plan.options->followlinks && lstat(e->path, &link) == 0 && S_ISLNK(link.st_mode))
            continue;
        const std::string folder = planfolder(plan.batch, prefix, e->name);
        if (!folder.empty()) planfolder(plan, e->path, folder + "/");
    }
    freelist(list);
    plan.ancestors.pop_back();
}

// What a thread keeps from job to job: the level it has open, through entries of its own.
struct Worker {
    int32_t level = -1;
    std::vector<Entry> chain;
    EntryList* list = nullptr;
    int32_t count = 0;          // entries of list
    ListPalettes palettes;      // the palette search of list's images, on this thread
    FileHandle* root = nullptr; // the file on disk, held open while the level's files are written
    std::string failure;        // why the open level cannot be written from
    DecodedImage image = {};
};

void closelevel(Worker& w) {
    fileclose(w.root);
    w.root = nullptr;
    if (w.list) endpalettes(&w.palettes);
    freelist(w.list);
    w.list = nullptr;
    w.count = 0;
    for (auto it = w.chain.rbegin(); it != w.chain.rend(); ++it)
        closeentry(&*it);
    w.chain.clear();
    w.level = -1;
}

// chain: the level's entries from the file on disk down to its container, as the plan gave them.
void openlevel(Worker& w, const std::vector<Entry>& chain, int32_t level, bool listed) {
    closelevel(w);
    w.level = level;
    w.failure.clear();
    w.chain = chain;
    for (size_t i = 1; i < w.chain.size(); ++i)
        w.chain[i].parent = &w.chain[i - 1];
    Entry* container = &w.chain.back();
    errno = 0;
    if (!tryopenlist(container)) {
        w.failure = std::string(w.chain.front().path) + ": " + strerror(errno ? errno : EIO);
        return;
    }
    // Held for all of the level's files, so that none of them can replace it (see itemwrite).
    w.root = openroot(container);
    if (listed) w.list = makelist("", container);
    if (listed && !w.list) w.failure = std::string(container->name) + ": no longer a container";
    if (!w.list) return;
    w.count = listcount(w.list);
    startpalettes(&w.palettes, listentry(w.list, 1));
}

// The job's entry in the worker's own chain; null (with the reason) when it is not there.
Entry* jobentry(Worker& w, const std::vector<Entry>& chain, const ExportStep& job,
                std::string* why) {
    const bool listed = job.slot > 0;
    if (w.level != job.level) openlevel(w, chain, job.level, listed);
    if (!w.failure.empty()) {
        *why = w.failure;
        return nullptr;
    }
    Entry* entry =
        listed ? (job.slot <= w.count ? listentry(w.list, job.slot) : nullptr) : &w.chain.back();
    if (!entry || job.item != entry->name) {
        *why = job.path + ": the data changed while it was exported";
        return nullptr;
    }
    return entry;
}

// The outcome of one job, as the output shows it.
struct JobOutcome {
    bool done = false;
    bool written = false;
    std::string failure;
};

// chain: the chain of the job's level (null for a notice).
void runjob(Worker& w, const TreeOptions& options, const ExportStep& job,
            const std::vector<Entry>* chain, JobOutcome* out) {
    if (job.work == StepWork::notice) {
        out->failure = job.path;
        return;
    }
    std::string why;
    Entry* entry = jobentry(w, *chain, job, &why);
    if (!entry) {
        out->failure = why;
        return;
    }
    const WriteResult r =
        writestep(job, entry, &w.image, false, options.pcx ? 0 : 1, w.root != nullptr);
    freeimage(&w.image);
    if (r.failure == WriteFailure::none)
        out->written = true;
    else
        out->failure = failureline(job.path.c_str(), r);
}

// The jobs of a run on several threads, handed over by the plan as it goes: the threads start
// on the first levels while the plan is still unpacking and listing the next. Each job and
// level's chain is copied here, into lists whose elements never move, and taken by the threads
// in chunks of one level's consecutive jobs (a thread keeps a level open from job to job, so
// that a level is unpacked by one thread; the others take the next levels, in other folders,
// so they seldom wait for each other on one folder's lock in the system). The outcomes go back
// to the printer, which waits for them in list order.
struct Chunk {
    size_t first, end; // jobs
    int32_t level;
};
struct Feed {
    std::mutex lock;
    std::condition_variable handed;  // a chunk handed over, or the plan done
    std::condition_variable changed; // the outcome the printer waits for is in
    std::deque<ExportStep> jobs;
    std::deque<std::vector<Entry>> chains; // by level
    std::deque<JobOutcome> outcomes;
    std::vector<Chunk> chunks;
    size_t next = 0;      // the next chunk to take
    bool planned = false; // every job is handed over
    size_t awaited = 0;   // the job the printer waits for
};

// The most jobs a chunk holds: a level of more is shared between threads (each unpacks it).
constexpr size_t chunkjobs = 128;

// The next chunk for a thread, with pointers to its jobs and chain, which stay where they are;
// false once the plan is done and every chunk taken.
bool takechunk(Feed& feed, Chunk* chunk, std::vector<const ExportStep*>* jobs,
               const std::vector<Entry>** chain) {
    std::unique_lock<std::mutex> hold(feed.lock);
    feed.handed.wait(hold, [&] { return feed.next < feed.chunks.size() || feed.planned; });
    if (feed.next == feed.chunks.size()) return false;
    *chunk = feed.chunks[feed.next++];
    jobs->clear();
    for (size_t i = chunk->first; i < chunk->end; ++i)
        jobs->push_back(&feed.jobs[i]);
    *chain = chunk->level >= 0 ? &feed.chains[(size_t)chunk->level] : nullptr;
    return true;
}

void work(const TreeOptions* options, Feed* feed) {
    Worker w;
    Chunk chunk;
    std::vector<const ExportStep*> jobs;
    const std::vector<Entry>* chain = nullptr;
    while (takechunk(*feed, &chunk, &jobs, &chain)) {
        for (size_t k = 0; k < jobs.size(); ++k) {
            JobOutcome outcome;
            runjob(w, *options, *jobs[k], chain, &outcome);
            outcome.done = true;
            const size_t i = chunk.first + k;
            bool awaited;
            {
                std::lock_guard<std::mutex> hold(feed->lock);
                feed->outcomes[i] = std::move(outcome);
                awaited = feed->awaited == i;
            }
            if (awaited) feed->changed.notify_one();
        }
    }
    closelevel(w);
}

// The folders the planned files go into, made before any of them is handed to a thread; a folder
// that cannot be made (or a link in its place) fails its files with the reason. From job first
// on; made holds the folders made for the earlier jobs.
void makefolders(Plan& plan, size_t first, std::set<std::string>& made) {
    for (size_t i = first; i < plan.batch.steps.size(); ++i) {
        ExportStep& job = plan.batch.steps[i];
        if (job.work == StepWork::notice) continue;
        const std::string folder = job.path.substr(0, job.path.rfind('/'));
        errno = 0;
        if (made.count(folder) || makedirectoriesbelow(plan.options->directory, folder.c_str())) {
            made.insert(folder);
            notebatchfile(plan.batch.folders, job.path);
        } else {
            job = {StepWork::notice,
                   true,
                   job.level,
                   0,
                   job.path + ": " + strerror(errno ? errno : EIO),
                   ""};
        }
    }
}

// What the plan has handed over so far, and the threads it started for it: one for each chunk
// handed over, up to most.
struct Handover {
    Feed* feed = nullptr; // null: one thread, which runs after the plan
    size_t jobs = 0;
    size_t levels = 0;
    std::set<std::string> made; // folders
    std::vector<std::thread> pool;
    size_t most = 0; // threads
};

void work(const TreeOptions* options, Feed* feed);

void startworkers(const Plan& plan, Handover& h) {
    while (h.pool.size() < h.most && h.pool.size() < h.feed->chunks.size())
        h.pool.emplace_back(work, plan.options, h.feed);
}

// Hands the jobs planned since the last call to the threads, their folders made first.
void handover(Plan& plan, Handover& h) {
    makefolders(plan, h.jobs, h.made);
    if (!h.feed) {
        h.jobs = plan.batch.steps.size();
        return;
    }
    Feed& feed = *h.feed;
    {
        std::lock_guard<std::mutex> hold(feed.lock);
        for (; h.levels < plan.batch.levels.size(); ++h.levels)
            feed.chains.push_back(plan.batch.levels[h.levels].chain);
        for (; h.jobs < plan.batch.steps.size(); ++h.jobs) {
            const ExportStep& job = plan.batch.steps[h.jobs];
            const bool joins = !feed.chunks.empty() && feed.chunks.back().end == h.jobs &&
                               feed.chunks.back().level == job.level &&
                               h.jobs - feed.chunks.back().first < chunkjobs;
            if (joins)
                ++feed.chunks.back().end;
            else
                feed.chunks.push_back({h.jobs, h.jobs + 1, job.level});
            feed.jobs.push_back(job);
            feed.outcomes.emplace_back();
        }
    }
    feed.handed.notify_all();
    startworkers(plan, h);
}

// A rate over less than this says little: the first files often wait for the plan's folders.
constexpr auto firstrate = std::chrono::milliseconds(500);

struct Progress {
    bool shown;
    std::chrono::steady_clock::time_point start, last;
    bool drawn = false; // the line is on the terminal now
};

void showprogress(Progress& p, size_t done, size_t total, size_t failed, bool force) {
    if (!p.shown) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - p.last < progressinterval) return;
    p.last = now;
    p.drawn = true;
    if (now - p.start < firstrate) {
        fprintf(stderr, "\r%zu/%zu files, %zu errors\033[K", done, total, failed);
        return;
    }
    const double seconds = std::chrono::duration<double>(now - p.start).count();
    fprintf(stderr, "\r%zu/%zu files, %.0f files/s, %zu errors\033[K", done, total,
            (double)done / seconds, failed);
}

// Takes the progress line away, so that a line printed next starts on a clean line.
void clearprogress(Progress& p) {
    if (p.drawn) fprintf(stderr, "\r\033[K");
    p.drawn = false;
}

// Waits for job i's outcome, calling idle whenever a while passes without it.
template <typename Idle> JobOutcome takeoutcome(Feed& feed, size_t i, Idle idle) {
    std::unique_lock<std::mutex> hold(feed.lock);
    feed.awaited = i;
    while (!feed.outcomes[i].done) {
        if (feed.changed.wait_for(hold, progressinterval) == std::cv_status::no_timeout) continue;
        hold.unlock();
        idle();
        hold.lock();
    }
    return std::move(feed.outcomes[i]);
}

// What the report put out: the files written, and why standard output failed (0 when it did
// not), caught at the first failed line since later calls may clear errno.
struct Tally {
    size_t written = 0;
    int outputerror = 0;
};

// Prints each outcome as it comes in list order: a line per file written on standard output,
// failures kept for the end. Returns the failures.
// fetch(i, idle) gives job i's outcome, calling idle while it waits.
template <typename Fetch>
std::vector<std::string> report(const Plan& plan, Fetch fetch, Tally* tally) {
    Progress progress = {isatty(STDERR_FILENO) != 0, std::chrono::steady_clock::now(), {}, false};
    std::vector<std::string> failures;
    const size_t total = plan.batch.steps.size();
    for (size_t i = 0; i < total; ++i) {
        const JobOutcome outcome =
            fetch(i, [&] { showprogress(progress, i, total, failures.size(), false); });
        if (outcome.written) {
            clearprogress(progress);
            if (printf("%s\n", plan.batch.steps[i].path.c_str()) < 0 && !tally->outputerror)
                tally->outputerror = errno ? errno : EIO;
            ++tally->written;
        } else {
            failures.push_back(outcome.failure);
        }
        showprogress(progress, i + 1, total, failures.size(), false);
    }
    errno = 0;
    if (fflush(stdout) != 0 && !tally->outputerror) tally->outputerror = errno ? errno : EIO;
    clearprogress(progress);
    return failures;
}

// One thread: the jobs run in order where they are printed, with nothing handed between threads.
std::vector<std::string> runinline(const Plan& plan, Tally* tally) {
    Worker w;
    std::vector<std::string> failures = report(
        plan,
        [&](size_t i, auto) {
            const ExportStep& job = plan.batch.steps[i];
            const std::vector<Entry>* chain =
                job.level >= 0 ? &plan.batch.levels[(size_t)job.level].chain : nullptr;
            JobOutcome outcome;
            runjob(w, *plan.options, job, chain, &outcome);
            return outcome;
        },
        tally);
    closelevel(w);
    return failures;
}

// The threads start with the plan's first chunks and take its jobs as it hands them over; the
// lines are printed once it is done (planall plans, handing over through the Handover given).
template <typename PlanAll>
std::vector<std::string> runthreads(Plan& plan, int32_t threads, PlanAll planall, Tally* tally) {
    Feed feed;
    Handover h;
    h.feed = &feed;
    // While the plan goes on it keeps a core of its own (a thread more on it measured slower,
    // the plan falling behind the writers); the last writer starts once it is done.
    h.most = (size_t)threads - 1;
    planall(h);
    h.most = (size_t)threads;
    startworkers(plan, h);
    {
        std::lock_guard<std::mutex> hold(feed.lock);
        feed.planned = true;
    }
    feed.handed.notify_all();
    std::vector<std::string> failures = report(
        plan, [&](size_t i, auto idle) { return takeoutcome(feed, i, idle); }, tally);
    for (std::thread& t : h.pool)
        t.join();
    return failures;
}

} // namespace

int32_t usablecores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int32_t)online : 1;
}

int exporttree(const TreeOptions& options) {
    std::string prefix = options.directory;
    if (prefix.back() != '/') prefix += '/';
    Plan plan;
    plan.options = &options;
    plan.batch.rules = {PlanStyle::folders, options.raw, !options.pcx,
                        std::max<int32_t>(1, options.threads)};
    plan.batch.budget = startbudget(0);
    errno = 0;
    if (!makedirectories(options.directory) || !folderid(options.directory, &plan.output)) {
        fprintf(stderr, "pixtool: %s: %s\n", options.directory, strerror(errno ? errno : EIO));
        return 1;
    }
    // Standard input is held as a file in memory, from which every worker opens its own chain.
    HeldInput held;
    std::string error;
    const bool piped = isstdstream(options.path);
    if (piped && !holdstdin(largeststdin, &held, &error)) return toolerror("%s", error.c_str());
    const char* path = piped ? held.path.c_str() : options.path;
    struct stat info;
    if (stat(path, &info) != 0) {
        fprintf(stderr, "pixtool: %s: %s\n", options.path, strerror(errno));
        return 1;
    }
    // The output folder is never walked, so as PATH itself it would leave nothing to export.
    FolderId top;
    if (S_ISDIR(info.st_mode) && folderid(options.path, &top) && top == plan.output)
        return usageerror("export", "-d DIR is PATH itself; the export needs a folder of its own");
    // The whole plan, handed over level by level as each is planned.
    auto planall = [&](Handover& h) {
        plan.batch.levelplanned = [&] { handover(plan, h); };
        if (S_ISDIR(info.st_mode)) {
            planfolder(plan, options.path, prefix);
        } else {
            Walk walk;
            if (piped) walk.rootname = options.name && options.name[0] ? options.name : "-";
            if (walkto(walk, path, 0, nullptr, false))
                planroot(plan.batch, walk.entry, prefix);
            else
                plannotice(plan.batch, walk.error);
            endwalk(walk);
        }
        plan.batch.levelplanned = nullptr;
        endunpackers(plan.batch);
        handover(plan, h);
    };
    const int32_t threads = std::clamp<int32_t>(options.threads, 1, mostthreads);
    Tally tally;
    std::vector<std::string> failures;
    if (threads == 1) {
        Handover h;
        planall(h);
        failures = runinline(plan, &tally);
    } else {
        failures = runthreads(plan, threads, planall, &tally);
    }
    endbatchfolders(plan.batch.folders);
    for (const std::string& f : failures)
        fprintf(stderr, "%s\n", f.c_str());
    fprintf(stderr, "%zu files written, %zu failed, in %s\n", tally.written, failures.size(),
            options.directory);
    if (tally.outputerror) return toolerror("standard output: %s", strerror(tally.outputerror));
    return failures.empty() ? 0 : 1;
}
