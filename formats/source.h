// The entry data source: opens an entry's bytes through its chain of containers, unpacking
// compressed streams once when a level is opened.
// The open state it attaches to an entry (EntrySource) and its release (closeentry) are in
// formats/entry.h, since freeing a list releases them.
// Public names: maxchain, ispacked, unpackdata, openentry, openlist, readentry, seekentry,
// readwhole, borrowwhole, StoredBytes, borrowstored, releasestored, filebackedsize,
// readfilebacked, openroot, tryopenlist, chaintoodeep, toodeepmessage.
#pragma once
#include <cstdint>
#include <string>

#include "formats/entry.h"
#include "support/files.h"

// Longest parent chain (the entry and every container around it) that is opened.
constexpr int32_t maxchain = 32;

// Whether the entry's chain is longer than maxchain, so that it can never be opened.
bool chaintoodeep(const Entry* entry);
// How every command tells of an item it cannot open so: "'NAME' lies deeper than 31 levels"
// (31 levels below the file itself).
std::string toodeepmessage(const std::string& name);

// True when the five bytes start a compressed stream; then sizeout gets its unpacked size.
int16_t ispacked(const uint8_t* bytes, int32_t* sizeout);
// Unpacks the compressed stream of packedsize bytes into a new block of n + 32 zero-filled
// bytes; frees the input when freeinput is set. Null when bytes are no compressed stream.
uint8_t* unpackdata(uint8_t* bytes, int32_t packedsize, int32_t* sizeout, int16_t freeinput);

// Opens one entry whose parent is open. Ends the program when a file cannot be opened.
void openentry(Entry* entry);
// Opens the entry and its whole chain and rewinds every level. 0 when the chain is longer
// than maxchain (nothing is opened then).
int16_t openlist(Entry* entry);
// openlist for a caller that goes on after a failure: 0 (errno saying why) when the file at the
// root of the chain cannot be opened, instead of ending the program; the levels opened before
// stay open.
int16_t tryopenlist(Entry* entry);
// Copies count bytes from the entry's position and advances it. Bytes that lie outside the
// entry's data read as zero; the result is 0 when the read was cut so.
int16_t readentry(Entry* entry, void* buffer, int32_t count);
int16_t seekentry(Entry* entry, int32_t pos, int16_t mode);
// The entry's whole data in a new block (the caller frees it with freeblock); null when the
// chain cannot be opened.
uint8_t* readwhole(Entry* entry, int32_t* sizeout);
// The entry's whole data without a copy where it can be had so: for an entry that is not open
// whose bytes lie unpacked in its open parent's memory, a pointer to them, valid while the
// parent stays open (*owned is null then). Otherwise readwhole's block, also given in *owned
// for the caller to free. Null when the chain cannot be opened.
const uint8_t* borrowwhole(Entry* entry, int32_t* sizeout, uint8_t** owned);
// An entry's bytes as they are stored, a compressed stream still packed: for a file on disk a
// mapping of it, for an item a pointer into its open parent's memory.
struct StoredBytes {
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
    const uint8_t* mapped = nullptr; // the file's mapping, undone by releasestored
    uint32_t mappedsize = 0;
};
// For an entry that is not open: a file on disk that can be mapped, or an item whose parent
// opens into memory. False otherwise, with nothing to release; the caller reads it whole.
bool borrowstored(Entry* entry, StoredBytes* stored);
void releasestored(StoredBytes* stored);
// For an entry that is not open whose bytes lie unpacked in the file its parent reads through
// a handle: their size, with their first 16 bytes in `first`; readfilebacked reads count of
// them from offset on without opening the entry (which would read them whole). -1 for any
// other entry. Bytes past the entry's end read as zero.
int32_t filebackedsize(Entry* entry, uint8_t first[16]);
int16_t readfilebacked(Entry* entry, int32_t offset, void* buffer, int32_t count);
// Opens the file at the root of the entry's chain of containers for reading. A writer holds it
// while it writes what it read from the entry: a write never replaces a file open for reading,
// and a packed file is not held open otherwise. Null when there is no such file.
FileHandle* openroot(const Entry* entry);
