// pixtool export: the viewer's whole-container export without a screen.
#include <cstring>
#include <vector>

#include "app/export.h"
#include "app/layout.h"
#include "formats/image.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

struct ExportOptions {
    std::vector<char*> words; // PATH and the ITEMs
    const char* directory = nullptr;
    bool pcx = false;
    bool raw = false;
};

bool parseoptions(int argc, char** argv, ExportOptions* o) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            o->directory = argv[++i];
        else if (strcmp(argv[i], "--pcx") == 0)
            o->pcx = true;
        else if (strcmp(argv[i], "--raw") == 0)
            o->raw = true;
        else
            o->words.push_back(argv[i]);
    }
    return o->directory && o->directory[0] && !o->words.empty();
}

// The directory as the "Directory" dialog leaves it: ended by a separator.
bool prefixof(const char* directory, char* prefix) {
    size_t n = strlen(directory);
    const bool ended = directory[n - 1] == '/';
    if (n + (ended ? 0 : 1) >= (size_t)exportdirsize) return false;
    memcpy(prefix, directory, n);
    if (!ended) prefix[n++] = '/';
    prefix[n] = 0;
    return true;
}

} // namespace

int exportcommand(int argc, char** argv) {
    ExportOptions o;
    if (!parseoptions(argc, argv, &o))
        return toolerror("usage: pixtool export PATH [ITEM ...] -d DIR [--pcx] [--raw]");
    char prefix[exportdirsize];
    if (!prefixof(o.directory, prefix))
        return toolerror("the directory name is longer than %d characters", exportdirsize - 2);
    Walk walk;
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, true)) {
        toolerror("%s", walk.error.c_str());
        endwalk(walk);
        return 1;
    }
    exportpng = o.pcx ? 0 : 1;
    exportreport = {1, 0, 0};
    exportall(listentry(walk.lists.back(), 1), o.raw ? 1 : 0, prefix);
    clearimage();
    endwalk(walk);
    return exportreport.failed ? 1 : 0;
}
