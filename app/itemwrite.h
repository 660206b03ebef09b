// Decoding and writing one item as a file: the one core of every export (the viewer's keys,
// pixtool export, and the parallel tree export). It keeps no state between calls and touches
// no program-wide record: the decoded image is the caller's, and so is the entry chain, so
// threads may write side by side, each with records and entries of its own. Failures are a
// result, never the end of the program.
// Public names: writedecoded, writeimageitem, writeitembytes, writestep.
#pragma once
#include <cstdint>

#include "app/exportplan.h"
#include "app/writeresult.h"
#include "formats/entry.h"
#include "formats/image.h"

// Writes a decoded image as PNG (png set) or PCX; an image without pixels writes nothing (a
// write error), and PCX takes 8-bit images only. The file at the root of source's chain is held
// open meanwhile, so that the write can never replace what it reads from.
WriteResult writedecoded(const DecodedImage& image, const Entry* source, const char* filename,
                         int16_t png);
// Decodes the image item into the caller's record and writes it. A chain whose file cannot be
// opened is a write error with the system's reason. A caller that holds the root file of the
// entry's chain open itself (a batch, for all of a container's items) sets rootheld, and the
// file is not opened again for each item.
WriteResult writeimageitem(Entry* entry, DecodedImage* record, const char* filename, int16_t png,
                           bool rootheld = false);
// Writes the item's whole unpacked bytes (the file name goes after basedir, as the viewer's
// single export has it). A target that cannot be created, or that the program
// reads from, is an open error; a failed write or commit is a write error, and then the target
// is left as it was.
WriteResult writeitembytes(Entry* entry, const char* filename, bool rootheld = false);
// Runs one file step of a plan on its entry: the image (decoded into image here, or by the
// caller already when shown is set: the viewer shows it first) or the item's bytes. A step whose
// name did not fit writes nothing and is a write error.
WriteResult writestep(const ExportStep& step, Entry* entry, DecodedImage* image, bool shown,
                      int16_t png, bool rootheld);
