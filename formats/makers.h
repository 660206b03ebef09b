// Writers of container and record bytes: the inverse of the parsers, for repacking, for the
// sample tree and for test fixtures. Pure functions from values to bytes; nothing is read or
// written on disk. Every number goes out in its format's byte order (BIGF and C0 FB
// big-endian, the rest little-endian).
//
// The containers are the layout writer's (formats/layouts.h), with the items laid out one
// after the other. Names are written as given, so a caller can also build the odd cases a
// parser must survive (names longer than a parser keeps, empty names); a number that does not
// fit its field, or a zero byte inside an archive name, makes the result empty instead,
// because silently cut offsets would point at the wrong bytes.
//
// Public names: NamedBytes, ShpPlace, makebigf, bigfdatastart, makec0fb, c0fbdatastart,
// makeshp, makeshpdirectory, makeshprecord, makeimagewithattached, makeqpp, makeqpprecord,
// makeorip, makepaletterecord, makerunlength.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One named item of a container and its stored bytes.
struct NamedBytes {
    std::string name;
    std::vector<uint8_t> data;
};

// A BIGF archive: the 16-byte header, the directory in the given order (32-bit offset, 32-bit
// size, zero-terminated name per item), then the items' data in the same order.
std::vector<uint8_t> makebigf(const std::vector<NamedBytes>& items);
// Where the first item's data starts in makebigf(items).
uint32_t bigfdatastart(const std::vector<NamedBytes>& items);

// A C0 FB list: C0 FB, two zero bytes, the 16-bit count, the directory (24-bit offset, 24-bit
// size, zero-terminated name per item), then the items' data.
std::vector<uint8_t> makec0fb(const std::vector<NamedBytes>& items);
// Where the first item's data starts in makec0fb(items).
uint32_t c0fbdatastart(const std::vector<NamedBytes>& items);

// The place of one SHP item: its name (cut or padded with zeros to four characters) and the
// offset of its record from the start of the container.
struct ShpPlace {
    std::string name;
    uint32_t offset;
};
// Only the header ("SHPX", total size, count, directory id) and the directory of an SHP
// container, with explicit offsets and total size, for directories in any order.
std::vector<uint8_t> makeshpdirectory(const std::string& id, const std::vector<ShpPlace>& places,
                                      uint32_t total);
// A whole SHP container with signature "SHP" + fourth: the directory, then the records in
// the given order; the total size is where the last record ends. The directory id decides
// whether the viewer treats the items as images ("GIMX", "FACE", "WRAP", "SPIT").
std::vector<uint8_t> makeshp(const std::string& id, const std::vector<NamedBytes>& records,
                             char fourth = 'X');

// An image record: code, 24-bit attached-record offset (0: none), width, height, 8 zero
// bytes, then the pixel bytes.
std::vector<uint8_t> makeshprecord(uint8_t code, uint16_t width, uint16_t height,
                                   const std::vector<uint8_t>& pixels = {}, uint32_t attached = 0);
// An image record with the given record (usually a palette record) attached right after its
// pixels.
std::vector<uint8_t> makeimagewithattached(uint8_t code, uint16_t width, uint16_t height,
                                           const std::vector<uint8_t>& pixels,
                                           const std::vector<uint8_t>& attached);

// A .qpp/.ppv list: "QPP0", the 16-bit count, the four-character names, the 32-bit offsets
// counted from the end of the offset table, then the items' data in order.
std::vector<uint8_t> makeqpp(const std::vector<NamedBytes>& items);
// The short-header record of a .qpp/.ppv item: width / 4 and height as 16-bit numbers, 12
// zero bytes, then the pixel bytes (run-length coded, as the viewer reads such items).
std::vector<uint8_t> makeqpprecord(uint16_t width, uint16_t height,
                                   const std::vector<uint8_t>& pixels = {});

// An ORIP file: the 56-byte header, one 24-byte name record per name (the name cut to 23
// characters and zero-terminated), then the file's own name, zero-terminated.
std::vector<uint8_t> makeorip(const std::string& filename, const std::vector<std::string>& names);

// A palette record: code, no attachment, the signed 16-bit entry count, 10 zero bytes, then
// the entry bytes as given (their coding is the code's).
std::vector<uint8_t> makepaletterecord(uint8_t code, int16_t count,
                                       const std::vector<uint8_t>& entries);

// Run-length codes palette indices as run-length pixel data: runs of 3 or more equal bytes
// become a repeat (control 1 to 127), everything else goes out in copies of at most 128
// bytes (control 0 down to -128).
std::vector<uint8_t> makerunlength(const std::vector<uint8_t>& indices);
