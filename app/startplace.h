// Where browsing starts for a path given on the command line or dropped on the window: the
// folder to list and the data file to enter. The start-up and the browse loop both ask it, so
// it sits below both.
// Public names: StartPlace, findstartplace, takestartlist, addstartpalettes, absolutepath.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EntryList;

// Where browsing starts for a path. A folder is listed; a data file (a container or stream)
// has its folder listed with the file selected, and is entered at once as the first level.
struct StartPlace {
    char folder[128];   // as given, so a relative path stays relative; empty: the working folder
    char absolute[128]; // the folder's absolute form, "." and ".." folded, links kept
    char file[256];     // the data file to select and enter; empty when the path is a folder
    // For a folder: its list, scanned and sorted once while the place was found, for the browser
    // to show first (it is the browser's then; takestartlist hands it over), and the names of its
    // palette files, which the same read of the folder found. Null and empty for a data file.
    EntryList* list;
    std::vector<std::string> palettes;
};

// Fills place for path. 0 when the path cannot be browsed, with why set to the reason: the
// system's (missing, unreadable), "not a data file", "the folder lists no entries" or "path
// too long" (the path, or its absolute form, does not fit a path of 127 characters).
int16_t findstartplace(const char* path, StartPlace* place, const char** why);
// The place's list, now the caller's (null when it has none or handed it over already).
EntryList* takestartlist(StartPlace* place);
// The palette files of the place's folder after those found before (see addpalettes); for a
// folder, from the names its scan found.
void addstartpalettes(const StartPlace& place);

// The absolute form of path: the working folder in front of a relative path, then "." and ".."
// folded lexically (symbolic links are not resolved, as cd does). 0 when it does not fit out.
int16_t absolutepath(const char* path, char* out, size_t outsize);
