// Directory enumeration. Each enumerator keeps one search of its own. A pattern is a
// directory joined with a wildcard name ("*" and "?"); "dir/.*.*" or "dir/*.*" list every item.
// Results: 1 a file, -1 a directory, 0 no more items. nameout holds at least 260 bytes.
#pragma once
#include <cstdint>
#include <string>

int16_t findfile(const char* pattern, char* nameout);
int16_t scanfile(const char* pattern, char* nameout);
// Whether name matches a wildcard name as the enumerators match it: ASCII letters in any case.
int16_t wildcardmatches(const char* wildcard, const char* name);
// A null pattern ends the enumerator's search where it is, so that the next call starts afresh.
// The first bytes of the item `name` that scanfile has just found, read the cheapest way: opened
// inside the searched folder (no path walk), no handle, no allocation. Up to count bytes go to
// out, zeros after what the file holds; *size gets the file's size. 0 when the item is no
// regular file (a folder, pipe or device is none; errno is left as it was) or cannot be opened
// (errno says why).
int16_t scanfilehead(const char* name, uint8_t* out, uint32_t count, uint32_t* size);
// A descriptor of the folder that scanfile is searching, the caller's own: it stays valid after
// the search ends, until the caller closes it. -1 when no search is open or no descriptor is
// left (errno says why).
int scanfolder();
// scanfilehead for an item of the folder open as descriptor folder; it touches no search, so
// several threads may call it at once.
int16_t scanfileheadin(int folder, const char* name, uint8_t* out, uint32_t count, uint32_t* size);

// Makes the folder path and every missing folder above it, as "mkdir -p" does. 1 when it
// exists as a folder afterwards; 0 with errno set otherwise.
int16_t makedirectories(const char* path);
// The same for the folders of path below root (root and path joined by '/', root itself a
// folder): what lies below root comes from an archive's data, so a symbolic link there is
// never followed, even to a folder; it fails with ELOOP.
int16_t makedirectoriesbelow(const char* root, const char* path);
// The real path of the folder root (every link on its way followed); empty when it has none.
std::string realfolder(const char* root);
// Whether path, followed through every symbolic link on its way, ends outside the folder whose
// real path realfolder gave: a walk of many files resolves its folder once. 0 when it stays
// inside or cannot be resolved at all.
int16_t leadsoutsideof(const std::string& realroot, const char* path);
