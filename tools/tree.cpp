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
#include <latch>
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
#include "support/memory.h"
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

void openlevel(Worker& w, const Plan& plan, int32_t level, bool listed) {
    closelevel(w);
    w.level = level;
    w.failure.clear();
    w.chain = plan.batch.levels[(size_t)level].chain;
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
Entry* jobentry(Worker& w, const Plan& plan, const ExportStep& job, std::string* why) {
    const bool listed = job.slot > 0;
    if (w.level != job.level) openlevel(w, plan, job.level, listed);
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

void runjob(Worker& w, const Plan& plan, size_t index, JobOutcome* out) {
    const ExportStep& job = plan.batch.steps[index];
    if (job.work == StepWork::notice) {
        out->failure = job.path;
        return;
    }
    std::string why;
    Entry* entry = jobentry(w, plan, job, &why);
    if (!entry) {
        out->failure = why;
        return;
    }
    const WriteResult r =
        writestep(job, entry, &w.image, false, plan.options->pcx ? 0 : 1, w.root != nullptr);
    freeimage(&w.image);
    if (r.failure == WriteFailure::none)
        out->written = true;
    else
        out->failure = failureline(job.path.c_str(), r);
}

// A stretch of the job list that one thread works through from its front; the others take from
// it too once their own is done. Threads that start in different places write into different
// folders, so they seldom wait for each other on one folder's lock in the system.
struct Stretch {
    std::atomic<size_t> next{0};
    size_t end = 0;
};

// The jobs handed out, and their outcomes handed back to the printer, which waits for them in
// list order.
struct Board {
    std::unique_ptr<Stretch[]> stretches;
    size_t count = 0; // stretches
    std::vector<JobOutcome> outcomes;
    std::mutex lock;
    std::condition_variable changed;
    size_t awaited = 0; // the job the printer waits for (under lock)
    // Once every thread is out of jobs, and so every file is in place, the threads end the
    // folders between them (the sync and the look for stale temporaries, a folder at a time)
    // instead of leaving all of them to the printer after the last file.
    std::latch outofjobs;
    std::vector<const decltype(BatchFolders::names)::value_type*> folders;
    std::atomic<size_t> nextfolder{0};
    std::vector<std::vector<std::string>> stale; // each folder's lines
    explicit Board(size_t threads) : outofjobs((std::ptrdiff_t)threads) {}
};

void splitjobs(Board& board, size_t jobs, size_t threads) {
    board.count = threads;
    board.stretches = std::make_unique<Stretch[]>(threads);
    for (size_t t = 0; t < threads; ++t) {
        board.stretches[t].next = jobs * t / threads;
        board.stretches[t].end = jobs * (t + 1) / threads;
    }
}

// The next job for the thread that owns stretch own: from its own stretch, else from the next
// one that has work left. False when none has.
bool takejob(Board& board, size_t own, size_t* job) {
    for (size_t k = 0; k < board.count; ++k) {
        Stretch& s = board.stretches[(own + k) % board.count];
        if (s.next.load() >= s.end) continue;
        const size_t i = s.next.fetch_add(1);
        if (i < s.end) {
            *job = i;
            return true;
        }
    }
    return false;
}

void work(const Plan* plan, Board* board, size_t own) {
    Worker w;
    size_t i;
    while (takejob(*board, own, &i)) {
        JobOutcome outcome;
        runjob(w, *plan, i, &outcome);
        outcome.done = true;
        bool awaited;
        {
            std::lock_guard<std::mutex> hold(board->lock);
            board->outcomes[i] = std::move(outcome);
            awaited = board->awaited == i;
        }
        if (awaited) board->changed.notify_one();
    }
    closelevel(w);
    board->outofjobs.arrive_and_wait();
    for (size_t f; (f = board->nextfolder.fetch_add(1)) < board->folders.size();)
        endbatchfolder(board->folders[f]->first, board->folders[f]->second, &board->stale[f]);
}

// The folders the planned files go into, made before any is written; a folder that cannot be
// made (or a link in its place) fails its files with the reason.
void makefolders(Plan& plan) {
    std::set<std::string> made;
    for (ExportStep& job : plan.batch.steps) {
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

// The printer asks to be woken by a job up to this many after the one it waits for, in the same
// stretch: a stretch's jobs mostly end in order, and every wake takes a turn on the cores the
// writers use (a wake for every job of the first stretch was about 500 switches a run).
constexpr size_t wakestep = 64;

// The job whose end wakes the printer that waits for job i.
size_t wakingjob(const Board& board, size_t i) {
    for (size_t t = 0; t < board.count; ++t)
        if (i < board.stretches[t].end) return std::min(i + wakestep, board.stretches[t].end) - 1;
    return i;
}

// Waits for job i's outcome, calling idle whenever a while passes without it.
template <typename Idle> JobOutcome takeoutcome(Board& board, size_t i, Idle idle) {
    const size_t later = wakingjob(board, i);
    std::unique_lock<std::mutex> hold(board.lock);
    while (!board.outcomes[i].done) {
        // A later job that is done already wakes nobody: job i's own end does then.
        board.awaited = board.outcomes[later].done ? i : later;
        if (board.changed.wait_for(hold, progressinterval) == std::cv_status::no_timeout) continue;
        hold.unlock();
        idle();
        hold.lock();
    }
    return std::move(board.outcomes[i]);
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
            JobOutcome outcome;
            runjob(w, plan, i, &outcome);
            return outcome;
        },
        tally);
    closelevel(w);
    return failures;
}

std::vector<std::string> runthreads(Plan& plan, int32_t threads, Tally* tally) {
    Board board((size_t)threads);
    board.outcomes.resize(plan.batch.steps.size());
    for (const auto& folder : plan.batch.folders.names)
        board.folders.push_back(&folder);
    board.stale.resize(board.folders.size());
    splitjobs(board, plan.batch.steps.size(), (size_t)threads);
    std::vector<std::thread> pool;
    for (int32_t t = 0; t < threads; ++t)
        pool.emplace_back(work, &plan, &board, (size_t)t);
    std::vector<std::string> failures = report(
        plan, [&](size_t i, auto idle) { return takeoutcome(board, i, idle); }, tally);
    for (std::thread& t : pool)
        t.join();
    for (const std::vector<std::string>& lines : board.stale)
        printstale(lines);
    plan.batch.folders.names.clear();
    return failures;
}

// Freeing the plan's thousands of steps, names and levels block by block takes about half a
// millisecond, and the process ends right after the export: its memory goes back to the system
// whole then. Builds that check for leaks free it like any other block.
void leaveplan(std::unique_ptr<Plan> plan) {
    if (leakschecked)
        plan.reset();
    else
        (void)plan.release();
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
    std::unique_ptr<Plan> owned = std::make_unique<Plan>();
    Plan& plan = *owned;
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
    endunpackers(plan.batch);
    makefolders(plan);

    const int32_t threads = std::max<int32_t>(
        1, std::min<int64_t>({options.threads, mostthreads, (int64_t)plan.batch.steps.size()}));
    Tally tally;
    const std::vector<std::string> failures =
        threads == 1 ? runinline(plan, &tally) : runthreads(plan, threads, &tally);
    endbatchfolders(plan.batch.folders);
    for (const std::string& f : failures)
        fprintf(stderr, "%s\n", f.c_str());
    fprintf(stderr, "%zu files written, %zu failed, in %s\n", tally.written, failures.size(),
            options.directory);
    leaveplan(std::move(owned));
    if (tally.outputerror) return toolerror("standard output: %s", strerror(tally.outputerror));
    return failures.empty() ? 0 : 1;
}
