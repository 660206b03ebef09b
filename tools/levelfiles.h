// The files of a container's level as pixtool unpack names them, which a mounted folder shows
// too: every item under its cleaned name (clashes get ~N in list order), every image also as
// NAME.png in the palette the viewer gives it.
// Public names: filestem, foldernames, claimfile, isorip, entersorip, picturepng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/batchrules.h"
#include "formats/layouts.h"
#include "formats/tree.h"

// An item's name as the stem of its files: read as UTF-8 (or Latin-1 when it is not), as the
// manifest keeps file names, then made safe by the batch rules.
std::string filestem(const std::string& name);
// The names no item may take: a folder's manifest and stored levels.
NameClaims foldernames();
// The folder's next file name for stem + extension under the batch rules' ~N clash rule; 0
// when no name fits.
int16_t claimfile(NameClaims& names, const std::string& stem, const char* extension,
                  std::string* name);
// A level that is an ORIP file: it holds no items of its own, only its one whole-file entry.
bool isorip(const TreeItem& level);
// An ORIP item that the viewer enters (an archive's or list's item tagged openable) is shown
// as a folder like any container, holding its one whole-file entry.
bool entersorip(LayoutKind parent, const TreeItem& child);
// The decoded image as unpack writes it: a PNG in its own palette, its transparent index (if
// any) transparent. 0 when it cannot be encoded.
int16_t picturepng(std::vector<uint8_t>* png);
