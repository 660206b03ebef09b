// What pixtool unpack, pack and replace share: whole files in and out, the viewer's entry of a
// tree item, and records re-encoded from PNG. (An unpacked folder's file names follow the batch
// rules of app/batchrules.h.)
//
// Public names: readfilebytes, LevelList, openlevellist, openwrittenlist, closelevellist,
// levelentry, levelindex, finditemindex, PaletteChange, PaletteChanges, RecodeOptions,
// recordfrompng, ispngfile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/entry.h"
#include "formats/layouts.h"
#include "formats/palette.h"
#include "formats/tree.h"

// The file's bytes; 0 with error set (naming the file and the reason) when it cannot be read.
int16_t readfilebytes(const std::string& path, std::vector<uint8_t>* out, std::string* error);
bool ispngfile(const std::vector<uint8_t>& bytes);

// The viewer's list of a level held in memory (pixtool's lists are not cut to the viewer's
// shown part), with the list slot of every item of the level's layout.
struct LevelList {
    MemoryFile* file = nullptr;
    EntryList* list = nullptr;
    std::vector<int32_t> slots; // per layout item: its slot in list; 0 when it is not listed
};
// The list of an expanded level (level.inner set).
void openlevellist(LevelList* out, const TreeItem& level);
// The list of a level written anew as bytes, named name: of the layout its bytes and name give.
void openwrittenlist(LevelList* out, const std::vector<uint8_t>& bytes, const std::string& name);
void closelevellist(LevelList* level);
// The viewer's entry for the layout's item index; null when it is not listed.
Entry* levelentry(const LevelList& level, size_t index);
// The layout index of an entry of the list; the number of layout items when it is none.
size_t levelindex(const LevelList& level, const Entry* entry);

// A palette item of the image's container that --palette gives new colours (for images
// without an attached palette), built up over the pictures that share it, in list order.
// Every index that an image kept as it is uses keeps its colour; a picture's colours that the
// palette lacks take the lowest indices that nothing uses.
struct PaletteChange {
    Entry* item = nullptr;
    std::vector<uint8_t> record; // the item's new bytes
    std::vector<PaletteEntry> colours;
    int32_t count = 0;                 // entries the record holds
    std::vector<bool> taken;           // used by a kept image, or given to a picture's colour
    bool transparency = false;         // 0 and 255 may be a transparent index: never a new colour
    std::vector<uint8_t> kept, header; // the item's bytes before its record; the record's header
};
// The palette items of one level given anew, and the level's entries whose records this run
// re-encodes (their old pixels bind no index).
struct PaletteChanges {
    std::vector<const Entry*> recoded;
    std::vector<PaletteChange> items;
};

struct RecodeOptions {
    bool palette = false; // also re-encode the attached palette from the PNG's palette
    bool lossy = false;   // round colours the palette coding cannot hold
};
// The record of the listed image entry (whose unpacked bytes are record) re-encoded from the
// PNG file's bytes (pngpath names it in messages) in the record's own code. 0 with error set when
// the picture does not fit. With options.palette, an attached palette is re-encoded in the record;
// a palette item of the container is re-encoded into changes, which the caller puts in place.
int16_t recordfrompng(Entry* entry, const std::vector<uint8_t>& record,
                      const std::vector<uint8_t>& pngfile, const std::string& pngpath,
                      const RecodeOptions& options, std::vector<uint8_t>* out,
                      PaletteChanges* changes, std::string* error);
// The index in the level's items of the item an ITEM word names, as every command reads ITEMs
// (tools/walk.h finditem: raw name, escaped name, #N of the sorted listing); the number of
// items when it names none.
size_t finditemindex(const TreeItem& level, const char* word);
