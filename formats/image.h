// Image records: the one decoded image of the program and the decoder that fills it.
// Public names: DecodedImage, decoded, decodeimage, clearimage, decodeimageinto, freeimage,
// convertpalette, findpalette, setfilepalette, setownpalette, searchesforpalette,
// splitcolouron.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/entry.h"
#include "formats/palette.h"
#include "support/cpu.h"

// The decoded image. Its blocks are replaced by every decode; a failed decode leaves them null.
struct DecodedImage {
    int16_t imgwidth;
    int16_t imgheight;
    int16_t depth;    // bytes per pixel of pixels: 1 (palette indices) or 3 (red, green, blue)
    uint8_t* pixels;  // imgwidth * imgheight * depth bytes, rows top to bottom
    uint8_t* alpha;   // imgwidth * imgheight bytes for 32-bit records, else null
    uint8_t* display; // imgwidth * imgheight * 3 bytes, zero-filled here, filled by the view
    PaletteEntry palette[paletteentries];    // the working palette
    PaletteEntry ownpalette[paletteentries]; // the image's own, kept for the palette choice
    char palettelabel[12]; // "----", "32b RGBA" or the palette format, e.g. "RGB6 22"
    uint8_t palettecode;   // code of the last record given to convertpalette
    // The image's own palette record code and label, kept beside ownpalette: going back to the
    // image's own palette brings back its transparency and its label too.
    char ownlabel[12];
    uint8_t owncode;
};

extern DecodedImage decoded;

// Decodes the entry's image record into decoded. 1 on success; 0 when the entry holds no
// decodable record (decoded then has null blocks, a zero size and the label "----"). The
// entry must lie in an EntryList, as the palette search walks its siblings.
int16_t decodeimage(Entry* entry);
// Frees the blocks of decoded and empties it, keeping both palettes.
void clearimage();

// Decodes the entry into a record of the caller's, as decodeimage does into decoded, which is
// left as it was. The record's old blocks are freed first; its palette code and label start
// afresh, so that they come from this entry's palette alone. Nothing but the record, the
// entry's chain and its list's entries is touched: threads may decode side by side, each into
// its own record from entries of its own.
int16_t decodeimageinto(Entry* entry, DecodedImage* target);
// Frees the blocks of a record filled by decodeimageinto and empties it.
void freeimage(DecodedImage* image);

// The conversions of formats/palette.h with the decoded image's palettecode and palettelabel
// as the name that they set.
// Converts the palette record into target; see convertpaletteto.
int16_t convertpalette(PaletteEntry* target, const uint8_t* record, int32_t bound);
// Converts the palette item found for entry into target; see findpaletteto.
int16_t findpalette(Entry* entry, PaletteEntry* target);
// The palette choice of a palette file: every target entry cleared to zero, then the file's
// record converted with its size as bound. Returns what convertpalette returned.
int16_t setfilepalette(PaletteEntry* target, const uint8_t* bytes, int32_t size);
// The palette choice "the image's own": the image's palette, label and code taken from
// ownpalette, as the record gave them.
void setownpalette(DecodedImage& image);

// True for the code of an attached record that is an image, not a palette: the decoder then
// takes no palette from the attachment but searches the list for one.
bool searchesforpalette(uint8_t attachedcode);

// Red, green and blue of each of count 4-byte pixels to out, the fourth byte to alpha, as the
// decoder splits a 32-bit record, by the loop of one shuffle path, which must be at most
// widestshuffle(): the tests compare every path with the plain one.
void splitcolouron(ShufflePath path, const uint8_t* in, uint8_t* out, uint8_t* alpha, size_t count);
