// Image and palette records as records in memory, read from and written to their bytes: the
// inverse of the image decoder and of palette conversion, for repacking changed pictures.
// Pure functions; nothing is read or written on disk.
//
// Public names: ImageRecord, readimagerecord, writeimagerecord, writepaletterecord,
// palettecodingname, recordrunlength, recordshortheader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/palette.h"

// Item kinds (the entry's kind field) that change how a record is laid out.
constexpr uint8_t recordrunlength = 2;
constexpr uint8_t recordshortheader = 4;

struct ImageRecord {
    uint8_t code = 0x7B; // 0x7B, 0x41, 0xFB, 0x78 or 0x7D; not stored with the short header
    uint8_t kind = 0;    // recordrunlength and recordshortheader bits, as the item's kind
    int32_t width = 0;   // the short header stores a quarter of it, so it is then a multiple of 4
    int32_t height = 0;
    uint8_t reserved[12] = {}; // header bytes 8-15 (the short header: bytes 4-15), kept as read
    uint8_t streamkind = 0;    // code 0xFB: 0x10, 0x30 or 0x46 when the pixel data is packed
    // One palette index a pixel; code 0x7D (not run-length): red, green, blue, alpha a pixel.
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> unused;   // code 0x78: the first byte of every pair; empty writes zeros
    std::vector<uint8_t> attached; // the attached record; empty for none
    uint32_t attachfield = 0;      // without an attachment: the 24-bit field as read (0 or off)
};

// Reads a record as the decoder reads it (pixels the data does not reach are 0). 0 when the
// data holds no image record of a known code, the size is not positive, or the header claims
// more pixels than the data can back.
int16_t readimagerecord(const uint8_t* data, size_t size, uint8_t kind, ImageRecord* out);
// The record's bytes in out; 0 with error set when the pixels do not match the size, the size
// does not fit the header, or the pixel data cannot be packed.
int16_t writeimagerecord(const ImageRecord& record, std::vector<uint8_t>* out, std::string* error);

// A palette record of code holding count colours (code 0xFF always 256) in the code's entry
// coding, with header bytes 1-3 and 6-15 taken from header when it holds 16 bytes. A colour
// that the coding cannot hold exactly is an error naming the entry, unless lossy is set: it is
// then rounded to the nearest colour the coding holds. Codings without alpha ignore it. The
// record goes to out; 0 with error set when it cannot be written.
int16_t writepaletterecord(uint8_t code, const PaletteEntry* colours, int32_t count,
                           const std::vector<uint8_t>& header, bool lossy,
                           std::vector<uint8_t>* out, std::string* error);
// "RGB6", "BGR15" and so on; null for a code that is no palette record.
const char* palettecodingname(uint8_t code);
