// pixtool export: the viewer's whole-container export without a screen.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "app/export.h"
#include "app/exportlines.h"
#include "formats/image.h"
#include "support/dirs.h"
#include "tools/commands.h"
#include "tools/tree.h"
#include "tools/walk.h"

namespace {

struct ExportOptions {
    std::vector<char*> words; // PATH and the ITEMs
    const char* directory = nullptr;
    bool pcx = false;
    bool raw = false;
    bool tree = false;
    bool followlinks = false;
    const char* jobs = nullptr;
    const char* name = nullptr; // the name standard input (PATH -) is given
};

// 1: go on; 0: return *status.
int16_t parsewords(int argc, char** argv, ExportOptions* o, int* status) {
    Arguments args;
    if (!commandoptions(argc, argv,
                        {{'d', "dir", &o->directory, nullptr},
                         {0, "pcx", nullptr, &o->pcx},
                         {0, "raw", nullptr, &o->raw},
                         {0, "tree", nullptr, &o->tree},
                         {'j', "jobs", &o->jobs, nullptr},
                         {'L', nullptr, nullptr, &o->followlinks},
                         {0, "name", &o->name, nullptr}},
                        args, status))
        return 0;
    o->words = args.operands;
    if (o->words.empty()) {
        *status = usageerror(argv[0], "missing PATH");
        return 0;
    }
    if (!o->directory || !o->directory[0]) {
        *status = usageerror(argv[0], "missing -d DIR");
        return 0;
    }
    if (o->tree && o->words.size() != 1) {
        *status = usageerror(argv[0], "--tree takes one PATH, a folder, a file or -");
        return 0;
    }
    if ((o->jobs || o->followlinks) && !o->tree) {
        *status = usageerror(argv[0], o->jobs ? "-j goes with --tree" : "-L goes with --tree");
        return 0;
    }
    return 1;
}

// The directory as the "Directory" dialog leaves it: ended by a separator.
bool prefixof(const char* directory, char* prefix) {
    size_t n = strlen(directory);
    const bool ended = directory[n - 1] == '/';
    // The closing zero needs a place too, and so does a separator that has to be added. Were
    // exportdirsize 10, an 8-letter name would fit (8 + 1 < 10) and a 9-letter name would not.
    if (n + (ended ? 0 : 1) >= (size_t)exportdirsize) return false;
    memcpy(prefix, directory, n);
    if (!ended) prefix[n++] = '/';
    prefix[n] = 0;
    return true;
}

// The tree export with its thread count: the cores this process may use unless -j says.
int treecommand(const char* command, const ExportOptions& o) {
    long threads = usablecores();
    if (o.jobs && !parsecount(o.jobs, 1, LONG_MAX, &threads))
        return usageerror(command, "-j takes a whole number of threads from 1, not '%s'", o.jobs);
    const TreeOptions tree = {
        o.words[0],    o.directory, o.pcx, o.raw, (int32_t)std::min<long>(threads, INT32_MAX),
        o.followlinks, o.name};
    return exporttree(tree);
}

} // namespace

int exportcommand(int argc, char** argv) {
    ExportOptions o;
    int status = 0;
    if (!parsewords(argc, argv, &o, &status)) return status;
    if (o.tree) return treecommand(argv[0], o);
    char prefix[exportdirsize];
    if (!prefixof(o.directory, prefix))
        return toolerror("the directory name is longer than %d characters", exportdirsize - 2);
    Walk walk;
    walk.stdinname = o.name;
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, true)) {
        toolerror("%s", walk.error.c_str());
        endwalk(walk);
        return 1;
    }
    // The folder is made as archive tools make theirs; if it cannot be, nothing is tried.
    if (!makedirectories(o.directory)) {
        toolerror("%s: %s", o.directory, strerror(errno));
        endwalk(walk);
        return 1;
    }
    const ExportTally tally = exportlines(listentry(walk.lists.back(), 1), o.raw, !o.pcx, prefix);
    clearimage();
    endwalk(walk);
    return tally.failed ? 1 : 0;
}
