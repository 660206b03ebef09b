// Export of the shown image, of an entry's raw bytes, or of every image of a container.
// Public names: exportentry, exportall, exportdir, exportname.
#pragma once
#include <cstdint>

#include "formats/entry.h"

// Target directory of the whole-container export and file name of the single export, kept
// between exports.
extern char exportdir[512];
extern char exportname[256];

// The export keys of the browse loop: raw writes the unpacked bytes instead of an image, whole
// exports every item of the entry's container instead of the entry alone.
void exportentry(Entry* entry, int16_t raw, int16_t whole);
// Exports the items of a list from first to its end marker, nested containers included;
// prefix (512 bytes) goes in front of every file name and is emptied when the user cancels.
void exportall(Entry* first, int16_t raw, char* prefix);
