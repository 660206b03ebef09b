// The whole-container export without a screen (pixtool export): the viewer's plan, run with
// every file written named on a line of standard output and every failure a line of standard
// error; nothing is shown and no key is looked for.
// Public names: ExportTally, exportlines.
#pragma once
#include <cstdint>

#include "formats/entry.h"

struct ExportTally {
    int32_t written; // files written completely
    int32_t failed;  // lines on standard error
};

// Exports the items of a list from first to its end marker as exportall does, into names that
// start with prefix: image files as PNG (png set) or PCX, or with raw every item's unpacked
// bytes. The images are decoded into the program's decoded image, one after the other.
ExportTally exportlines(Entry* first, bool raw, bool png, const char* prefix);
