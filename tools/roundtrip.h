// What pixtool unpack, pack and replace share: whole files in and out, the viewer's entry of a
// tree item, and records re-encoded from PNG. (An unpacked folder's file names follow the batch
// rules of app/batchrules.h.)
//
// Public names: readfilebytes, listedentry, layoutindexof, finditemindex, PaletteChange,
// RecodeOptions, recordfrompng, ispngfile.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/entry.h"
#include "formats/layouts.h"
#include "formats/tree.h"

// The file's bytes; 0 with error set (naming the file and the reason) when it cannot be read.
int16_t readfilebytes(const std::string& path, std::vector<uint8_t>* out, std::string* error);
bool ispngfile(const std::vector<uint8_t>& bytes);

// The viewer's entry for item index of layout in list (the parsers' list of the same level):
// the parsers leave out items with empty names and list every other one (pixtool's lists are not
// cut to the viewer's shown part). Null when not listed.
Entry* listedentry(EntryList* list, const ContainerLayout& layout, size_t index);

// A palette item of the image's container re-encoded from the picture's palette (--palette
// for an image without an attached palette): the item, and its new record.
struct PaletteChange {
    Entry* item = nullptr;
    std::vector<uint8_t> record;
};

struct RecodeOptions {
    bool palette = false; // also re-encode the attached palette from the PNG's palette
    bool lossy = false;   // round colours the palette coding cannot hold
};
// The record of the listed image entry (whose unpacked bytes are record) re-encoded from the
// PNG at pngpath in the record's own code. 0 with error set when the picture does not fit.
// With options.palette, an attached palette is re-encoded in the record; a palette item of the
// container is re-encoded into change, which the caller puts in place.
int16_t recordfrompng(Entry* entry, const std::vector<uint8_t>& record, const std::string& pngpath,
                      const RecodeOptions& options, std::vector<uint8_t>* out,
                      PaletteChange* change, std::string* error);
// The index in the level's items of the item an ITEM word names, as every command reads ITEMs
// (tools/walk.h finditem: raw name, escaped name, #N of the sorted listing); the number of
// items when it names none.
size_t finditemindex(const TreeItem& level, const char* word);

// The index in layout of an entry of list (the parsers' list of the same level).
size_t layoutindexof(EntryList* list, const ContainerLayout& layout, const Entry* entry);
