// Building the browser's lists: the directory scan, container lists, and the sort by name.
// Public names: makelist, scandir, scandirfinding, scandirnoting, scanbatch, setscanthreads,
// joinpath, keepviewerpart, sortlist, comparenames, freelist (formats/entry.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/entry.h"

// The container's inner list when container is given, else the scan of path; sorted by name.
// Null when the source yielded no list.
EntryList* makelist(const char* path, Entry* container);
EntryList* scandir(const char* path);
// scandir that also gives the names of the folder's files (not folders) that match wildcard as
// findfile matches it, in the order the folder holds them, listed or not: one read of the
// folder serves both its list and a search of it.
EntryList* scandirfinding(const char* path, const char* wildcard, std::vector<std::string>* found);
// scandir that also notes, as "path: reason", every file of the folder that could not be opened
// for its type, and every folder or data file whose path is too long for an entry ("path too
// long", instead of the count on standard error); both are left out of the list as scandir
// leaves them out. The list is not sorted.
EntryList* scandirnoting(const char* path, std::vector<std::string>* unreadable);
// The scan reads the types of a folder's files in batches of this many found items, on several
// threads when a batch has many files.
constexpr int32_t scanbatch = 1024;
// Tests: the number of threads that read a batch's types (1 to 4); 0 chooses by the number of
// files and of processors the process may run on, as it does unless told.
void setscanthreads(int32_t threads);
// dir, a '/' unless dir is empty or ends in one, then name; always terminated, cut to outsize.
void joinpath(const char* dir, const char* name, char* out, size_t outsize);
// The viewer's list holds the first maxentries entries in sort order; the rest are cut, and
// their number is said once on standard error, naming the folder or container by label.
void keepviewerpart(EntryList* list, const char* label);
// Orders the entries by name exactly as the exchange sort of the list panel always has.
void sortlist(EntryList* list);
// Case-insensitive comparison of ASCII letters, bytes otherwise unsigned; a prefix first.
int comparenames(const char* a, const char* b);
