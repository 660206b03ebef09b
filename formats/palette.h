// Palette records: conversion of their entry codings into a palette, and the search for a
// palette among the items of an image's container. Nothing here touches the decoded image:
// the conversions that name it (convertpalette, findpalette, setfilepalette) and the choice
// of an image's own palette (setownpalette) are in formats/image.h, which owns it.
// Public names: PaletteEntry, PaletteCoding, PaletteFormat, findpaletteformat, paletteentries,
// findpaletteitem, loadpaletteitem, palettestart, greyramp, PaletteName, palettelabelsize,
// convertpaletteto, findpaletteto, ListPalettes, startpalettes, endpalettes.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "formats/entry.h"

// One palette colour as the view and the writers use it.
struct PaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

// The entry codings of palette records, and the table row of one record code.
enum class PaletteCoding { rgb6, rgb8, bgr15, bgr15high, rgba15, bgra, rgba };
struct PaletteFormat {
    uint8_t code;
    const char* name; // the format text: "RGB6", "BGR15" and so on
    int32_t entrysize;
    PaletteCoding coding;
};
// The format of a palette record code; null for a code that is no palette record.
const PaletteFormat* findpaletteformat(uint8_t code);

// Capacity of every palette target; an 8-bit image uses entries 0 to 255.
constexpr int32_t paletteentries = 500;

// Where a conversion names what it converted: the record's code and the short format text
// (palettelabelsize bytes), as an image record keeps them.
constexpr int32_t palettelabelsize = 12;
struct PaletteName {
    uint8_t* code;
    char* label;
};
// Converts the palette record into target (paletteentries entries). bound is the number of
// bytes the record may occupy, header included, and must not exceed what record points at:
// nothing at or past it is read (missing bytes of a cut entry count as zero). The record's
// code and label go to name in every case, nothing else is touched. 1 when the code is known.
int16_t convertpaletteto(PaletteEntry* target, const uint8_t* record, int32_t bound,
                         PaletteName name);

// Looks among the items of the list holding entry (entry included) for a palette item and
// converts the first one found into target, its code and label going to name. 0 when none was
// found; target is then unchanged.
int16_t findpaletteto(Entry* entry, PaletteEntry* target, PaletteName name);
// The item findpaletteto takes its palette from, or null when it finds none.
Entry* findpaletteitem(Entry* entry);

// A batch over the images of one list: the search's candidates for all of them, found in one
// walk of the list at the first search, so that n images cost O(n) instead of a walk of the
// whole list for each (O(n^2)). Between startpalettes and endpalettes, on the thread that
// started it, findpaletteitem answers from it for the entries of that list, with the same item
// as the walk; the list's entries must not change in between. Batches nest: endpalettes puts
// back the one that was active before startpalettes.
struct ListPalettes {
    Entry* first = nullptr;                       // the list's first entry
    Entry* end = nullptr;                         // its empty end slot, once walked
    bool walked = false;                          // the candidates below are found
    Entry* named = nullptr;                       // "!pal" or "!PAL"
    Entry* small = nullptr;                       // the first "!" item small enough to be a palette
    Entry* prefixed = nullptr;                    // "pal" or "PAL"
    std::unordered_map<uint32_t, Entry*> sharing; // the first "!" item of each name part
    ListPalettes* outer = nullptr;                // the batch active before this one
};
// entry is any entry of the list (normally its first).
void startpalettes(ListPalettes* batch, Entry* entry);
void endpalettes(ListPalettes* batch);

// The palette record of a palette item in a new block (freeblock it): the item's own data, or
// the record attached to it when the item is an image record with an attachment. Null when
// the item cannot be opened.
uint8_t* loadpaletteitem(Entry* item, int32_t* sizeout);
// Where in a palette item's data (size bytes) loadpaletteitem finds the palette record: the
// offset of the attached record of an image record that carries one, else 0.
int32_t palettestart(const uint8_t* data, int32_t size);

// Entries 0 to 255 set to (i, i, i, 255); the rest are left alone.
void greyramp(PaletteEntry* target);
