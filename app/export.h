// Export of the shown image, of an entry's raw bytes, or of every image of a container.
// Public names: exportentry, exportall, exportdir, exportname, exportnamesize, ExportReport,
// exportreport (exportdirsize comes with app/exportplan.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/exportplan.h"
#include "formats/entry.h"

constexpr int32_t exportnamesize = 256;

// Target directory of the whole-container export and file name of the single export, kept
// between exports.
extern char exportdir[exportdirsize];
extern char exportname[exportnamesize];

// What the viewer's exports did: the counts run on until the caller clears them.
struct ExportReport {
    int32_t written; // files written completely
    int32_t failed;  // messages given
};

extern ExportReport exportreport;

// The export keys of the browse loop: raw writes the unpacked bytes instead of an image, whole
// exports every item of the entry's container instead of the entry alone.
void exportentry(Entry* entry, int16_t raw, int16_t whole);
// Exports the items of a list from first to its end marker, nested containers included;
// prefix (exportdirsize bytes) goes in front of every file name and is emptied when the user
// cancels. With raw set every item's unpacked bytes are written, nested containers as they
// are. The batch is planned first (app/exportplan.h: clean names, a "~N" suffix for a name
// given before, no descent into a container that repeats one around it, and a work budget,
// which stops it with one message, "export stopped: work limit"), then run a step at a time
// with the images shown as they are written, a message box for each failure and a look for
// Esc before each entry. Esc on a message box stops it too.
void exportall(Entry* first, int16_t raw, char* prefix);
