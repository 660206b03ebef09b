// Fuzz target: the whole-container export of a file, nested containers included, as "S" (or
// "F", by the first byte) exports it, and the plan of export --tree for the same file. However
// the input's containers nest, overlap or repeat themselves, the export ends within a time
// bound: a self-referencing container is not entered, and the work budget stops everything
// else. The thumbnail a file manager asks for of the same file ends within its own bound and
// stays within the export's budget of memory.
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/batchrules.h"
#include "app/export.h"
#include "app/exportlines.h"
#include "app/exportplan.h"
#include "app/filethumb.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/tags.h"
#include "fuzz/memoryfile.h"

namespace {

// Processor seconds, far above what a budgeted export of a 64 KB input takes even under the
// sanitizers, and below the fuzz script's own timeout, so that a run this long is reported as
// the fault it is; processor time, so that a busy machine does not count.
constexpr double timebound = 6.0;

// The folder the export writes into: one per process, emptied after every input and removed
// when the process ends. Its name is kept in a plain array, which the end of the process
// leaves in place for the removal.
char outputname[4096];

void removeoutput() {
    std::error_code error;
    std::filesystem::remove_all(outputname, error);
}

const std::string& outputfolder() {
    static const std::string folder = [] {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "pixscope-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof outputname) return std::string();
        memcpy(outputname, pattern.c_str(), pattern.size() + 1);
        if (!mkdtemp(outputname)) return std::string();
        atexit(removeoutput);
        return std::string(outputname) + "/";
    }();
    return folder;
}

// The export names every file on standard output and every failure on standard error; neither
// is wanted thousands of times a second. The streams come back before any check can fail.
struct Silenced {
    int out, err;
    Silenced() : out(dup(1)), err(dup(2)) {
        fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Silenced() {
        fflush(stdout);
        fflush(stderr);
        dup2(out, 1);
        dup2(err, 2);
        close(out);
        close(err);
    }
};

// A thumbnailer runs on every file a file manager shows, unasked: processor seconds for one
// thumbnail, however hostile the file.
constexpr double thumbnailbound = 2.0;

// Heap bytes taken and not yet given back while a thumbnail is drawn, and their peak. The
// sanitizer's allocator calls these hooks on every allocation and release of the process.
std::atomic<bool> counting{false};
std::atomic<int64_t> heapnow{0}, heappeak{0};

void onallocate(const volatile void*, size_t size) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const int64_t now = heapnow.fetch_add((int64_t)size) + (int64_t)size;
    int64_t peak = heappeak.load();
    while (now > peak && !heappeak.compare_exchange_weak(peak, now)) {
    }
}

void onrelease(const volatile void* block) {
    const void* owned = const_cast<const void*>(block);
    if (counting.load(std::memory_order_relaxed) && owned && __sanitizer_get_ownership(owned))
        heapnow.fetch_sub((int64_t)__sanitizer_get_allocated_size(owned));
}

// The thumbnail of the input at a side the first byte picks: within the time bound, and never
// holding more heap at once than the export's work budget of the file.
void checkthumbnail(Entry* entry, uint8_t choice) {
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onallocate, onrelease);
    const int32_t side = (choice & 16) ? defaultthumbnail : 7;
    heapnow = 0;
    heappeak = 0;
    counting = hooked;
    const std::clock_t start = std::clock();
    FilePicture picture = {};
    drawfilethumbnail(entry, side, &picture);
    freefilepicture(&picture);
    counting = false;
    const double took = (double)(std::clock() - start) / CLOCKS_PER_SEC;
    const int64_t allowed = startbudget(entry->size).left;
    if (took > thumbnailbound || heappeak > allowed) {
        fprintf(stderr,
                "the thumbnail took %.1f s of processor time and %lld bytes (allowed %lld)\n", took,
                (long long)heappeak.load(), (long long)allowed);
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The input lives in memory; only the export's own files touch a folder.
    const std::string& input = fuzzfile::setmemoryfile(data + 1, size - 1);
    const std::string& folder = outputfolder();
    if (input.empty() || folder.empty()) return 0;
    EntryList* root = newlist();
    Entry* entry = listentry(root, 1);
    SETTEXT(entry->path, input.c_str());
    // Names decide the .qpp/.ppv list, so the first byte picks one of them.
    static const char* names[] = {"input.big", "input.qpp", "input.ppv", "input.shp"};
    SETTEXT(entry->name, names[data[0] % 4]);
    entry->size = (int32_t)(size - 1);
    uint8_t first[8] = {0};
    memcpy(first, data + 1, std::min<size_t>(size - 1, 4));
    tagentry(entry, first, entry->name);

    const std::clock_t start = std::clock();
    if (EntryList* list = makelist(entry->path, entry)) {
        char prefix[exportdirsize];
        snprintf(prefix, sizeof prefix, "%s", folder.c_str());
        {
            Silenced quiet;
            exportlines(listentry(list, 1), (data[0] & 4) != 0, (data[0] & 8) == 0, prefix);
        }
        freelist(list);
    }
    // The tree export's plan of the same file walks it in its own style, within the same bound.
    ExportPlan tree;
    tree.rules = {PlanStyle::folders, (data[0] & 4) != 0, (data[0] & 8) == 0};
    tree.budget = startbudget(0);
    planroot(tree, entry, folder.back() == '/' ? folder : folder + "/");
    freeplan(tree);
    const double took = (double)(std::clock() - start) / CLOCKS_PER_SEC;
    clearimage();
    checkthumbnail(entry, data[0]);
    freelist(root);
    // The folder stays for the next input; what the export wrote goes.
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(e.path(), error);
    if (took > timebound) {
        fprintf(stderr, "the export took %.1f s of processor time\n", took);
        __builtin_trap();
    }
    return 0;
}
