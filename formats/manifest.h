// The manifest of an unpacked container folder, pixscope-manifest.json: everything the
// folder's files cannot say about the container they came from, written as JSON and read back
// by a small, bounded JSON reader that refuses anything it does not expect.
//
// Public names: manifestname, storedfolder, oriplayoutname, manifestmostitems, ManifestItem,
// Manifest, writemanifest, readmanifest, filehash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/entry.h"

constexpr const char* manifestname = "pixscope-manifest.json";
constexpr const char* storedfolder = ".stored";
// The layout of an unpacked ORIP file, whose folder holds its one whole-file entry.
constexpr const char* oriplayoutname = "orip";

// A manifest takes whatever unpack writes: as many items as a level lists (mostentries) and
// names as long as the readers take them, which only the data bounds. Its own bounds follow its
// size: the reader holds no more values than the text has bytes, so a lying manifest costs no
// more than an honest one of its size.
constexpr size_t manifestmostitems = mostentries;

struct ManifestItem {
    std::string name;            // the exact stored name
    int64_t offset = 0;          // where it lay in its container
    std::vector<uint8_t> before; // bytes between the item before it and this one
    std::string file;            // the file (or, with folder, subfolder) that holds it
    bool folder = false;
    std::string hash;       // of the file as written (not for folders)
    int32_t stream = 0;     // 0x10, 0x30 or 0x46 when the item was a packed stream
    std::string stored;     // .stored/FILE: its stored bytes, when it was packed
    std::string storedhash; // of that file
    int32_t kind = 0;       // its image kind as the viewer lists it; 0 for no image
    int32_t code = -1;      // the record code of an image item (-1 with the short header)
    std::string png;        // FILE.png beside an image item
    std::string pnghash;
    std::string palette;   // the palette the picture was written in, as the viewer names it
    bool attached = false; // its palette is the record's attached one
};

struct Manifest {
    std::string layout;          // "bigf", "shp", "c0fb", "qpp", "orip"
    std::string container;       // the exact name of the container (its rules depend on it)
    std::vector<uint8_t> header; // the container's fixed header as read
    std::vector<uint8_t> after;  // bytes after the last item
    std::vector<uint32_t> placement;
    int32_t stream = 0; // this level was a packed stream of that kind
    std::string stored; // .stored/level: its stored bytes then
    std::string storedhash;
    std::vector<ManifestItem> items;
};

std::string writemanifest(const Manifest& manifest);
// 1 on success; 0 with error set when the text is no manifest or a field is wrong.
int16_t readmanifest(const std::string& text, Manifest* out, std::string* error);

// A 64-bit hash of the bytes (FNV-1a over 8-byte words) as 16 hexadecimal digits.
std::string filehash(const uint8_t* bytes, size_t size);
