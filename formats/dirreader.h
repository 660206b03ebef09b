// Reading a container's header and directory through its entry, a small window at a time and
// never past the end of its data, whatever the directory's counts and texts claim.
// Public names: DirReader, containersize, startreader, readfield, readname, readnamedlist.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/entry.h"

// A read position inside an open container, with the last window of bytes it read.
struct DirReader {
    Entry* container;
    int64_t position;    // next byte, counted from the start of the container's data
    int64_t end;         // the container's data size
    int64_t windowstart; // where window[0] lies in the container's data
    int32_t windowsize;
    uint8_t window[512];
};

// Size of an open entry's data as readers see it; 0 when it is not open.
int32_t containersize(const Entry* container);
void startreader(DirReader* reader, Entry* container, int64_t position);
// Reads count bytes (at most the window's size). 0, with nothing read, when fewer remain
// before the end of the data.
int16_t readfield(DirReader* reader, uint8_t* out, int32_t count);
// Reads a zero-terminated text up to and including its zero and keeps its first
// namesize - 1 characters. A text without a terminator runs to the end of the data; the
// result is then 0 and the kept part is still terminated.
int16_t readname(DirReader* reader, char* name, size_t namesize);
// The archive-style directory of count entries (offset, size, zero-terminated name; numbers
// big-endian, fieldwidth bytes each) from the reader's position: one item per named entry,
// each tagged by its first stored bytes. Stops at the end of the data and at a full list.
EntryList* readnamedlist(DirReader* reader, int64_t count, int32_t fieldwidth);
