// pixtool export --tree: all of a game's art in one run. A folder is walked recursively (or a
// file taken alone), every container met is entered to any depth and mirrored as a folder, and
// every image is written, or with raw every item that is no container as its unpacked bytes.
// The work is planned first, in list order, with every file name given; then threads write
// the files, each from an entry chain of its own, and the lines come out in the planned order.
#pragma once
#include <cstdint>

struct TreeOptions {
    const char* path;      // the folder or file to export; "-" for standard input
    const char* directory; // DIR, made when missing
    bool pcx;
    bool raw;
    int32_t threads;  // 1 or more
    bool followlinks; // -L: links to folders met while walking PATH are walked too
    const char* name; // the name standard input (PATH -) is given, or null
};

// The export's exit status: 0, or 1 when anything failed. The process is to end after it: the
// plan's memory is left for the system to take back (builds that check for leaks free it).
int exporttree(const TreeOptions& options);

// Threads the machine lets this process run on at once.
int32_t usablecores();
