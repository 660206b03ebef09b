// The rules every batch that writes many files out of containers follows (the export, and any
// tool that unpacks a container tree): names made safe for a folder, no two files of a batch
// under one name, no descent into a container that repeats one around it, bounded work.
// Public names: cleanname, joinname, NameClaims, claimname, repeatsenclosing, WorkBudget,
// startbudget, spendwork, budgetfor, workfloor, containercost.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "formats/entry.h"

// A name from the data made safe to use inside a folder: every "/", "\", control byte (below
// 32) and byte 127 becomes "_", and so does every "." of a run of two or more, so no ".." is
// left; a name that is empty or "." becomes "_". 0 when it was cut to fit out.
int16_t cleanname(const char* name, char* out, size_t outsize);
// prefix, then "_" unless prefix is empty or ends in "_" or "/", then the clean form of name,
// into out. 0 when the whole did not fit (out then holds as much as fits).
int16_t joinname(const char* prefix, const char* name, char* out, size_t outsize);

// The file names one batch has given, kept as a case-insensitive file system compares them.
struct NameClaims {
    std::unordered_set<std::string> given;
    // Per stem and extension (ignoring case), the first ~N not yet known to be given: names are
    // never given back, so the next claim of the same stem starts there, and a list of n equal
    // names costs n claims, not n * n / 2.
    std::unordered_map<std::string, int32_t> next;
};
// Gives stem + extension to the next file of the batch, or, when that name (ignoring ASCII
// case) was given before, stem~2 + extension, stem~3 + extension ... the first one free. The
// suffix goes before the extension that the batch adds; pass "" for names kept as they are.
// 0 (and nothing claimed) when the name does not fit out.
int16_t claimname(NameClaims& claims, const char* stem, const char* extension, char* out,
                  size_t outsize);

// True when the container entry's bytes are the same range of the same data as one of the
// containers around it (its parent chain), so that entering it would list the same items
// again. Items that only share bytes with a sibling are not caught: they are entries of their
// own.
bool repeatsenclosing(const Entry* entry);

// Unpacked bytes a batch may handle: 64 times the size of the file it reads from plus 64 MB.
// Every item written is charged its bytes, and every container opened containercost.
struct WorkBudget {
    int64_t left;
};
constexpr int64_t workfloor = 4096;
// What opening a container of datasize bytes with its sorted list costs the budget: its bytes,
// at least workfloor (listing costs that much however small it is), and for a list with names
// that differ only in case four times the square of its entries (their sort compares each
// with each).
int64_t containercost(int64_t datasize, EntryList* list);
WorkBudget startbudget(int64_t rootsize);
// Charges bytes; false once the budget is used up.
bool spendwork(WorkBudget& budget, int64_t bytes);
// The budget of a batch over the items from first: the size of the file at the root of their
// chain, or for the entries of a folder the sizes of its files together.
WorkBudget budgetfor(const Entry* first);
