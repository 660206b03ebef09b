// Walking from a path on disk through named items, the way the viewer enters directories and
// containers. Every level's list stays alive until the walk ends, because the entries of an
// inner list refer to their container's entry in the list around it.
#pragma once
#include <string>
#include <vector>

#include "formats/entry.h"

struct Walk {
    std::vector<EntryList*> lists;   // outermost first; the last one is the current level
    Entry* entry = nullptr;          // the last entry named (the path's own file entry at first)
    std::string error;               // why the walk stopped, when it did
    const char* stdinname = nullptr; // the name a PATH of "-" is given (type detection uses it)
    const char* rootname = nullptr;  // when set, the name the path's own file is listed under
};

// Starts at path and follows items. A directory path starts at its scanned list; a file path
// starts at its own entry (made as the scan makes it); "-" starts at an entry holding all of
// standard input. Every item but the last is entered; the last one is entered too when
// enterlast is set. When the walk ends on a file that is to be entered (enterlast), it is
// entered as a container. 0 with walk.error set on failure.
int16_t walkto(Walk& walk, const char* path, int count, char** items, bool enterlast);
void endwalk(Walk& walk);

// The entry an ITEM word names in a list: the entry of that raw name, else of that escaped
// name (as list prints it), else of that JSON name (as list --json prints it), else "#N", the
// N-th entry counting from 1. Null when none.
Entry* finditem(EntryList* list, const char* word);
