// Fixture builders for palette records and for image items held in memory, so that the image
// decoder and the palette search can be driven without any container format around them,
// and a reader of written PNG files. Image record bytes themselves come from shprecord and
// qpprecord (builders_containers.h). Also the cases of a writer's results on a full disk.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/writeresult.h"
#include "formats/entry.h"
#include "tests/support/builders.h"

namespace fixture {

// A palette record: code, no attachment, the signed entry count, 10 unused bytes, entries.
Bytes paletterecord(uint8_t code, int16_t count, const Bytes& entries);
// An image record (16-byte header) with the given record attached right after its pixels.
Bytes imagewithattached(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                        const Bytes& attached);

// One item of a memory list; kind is the entry's image kind (0: not an image item).
struct MemoryItem {
    std::string name;
    Bytes data;
    uint8_t kind = 1;
};

// Items laid one after another in the data of an open container entry that has no file
// behind it, and listed in the given order as a parser would list them. The container's
// data lives as long as the object.
struct MemoryList {
    EntryList* outer; // slot 1: the container entry
    EntryList* items;
    explicit MemoryList(const std::vector<MemoryItem>& contents);
    ~MemoryList();
    MemoryList(const MemoryList&) = delete;
    MemoryList& operator=(const MemoryList&) = delete;
    Entry* item(const std::string& name); // null when there is none
};

// A PNG file as stored: its chunks in order (CRCs not checked; pngcheck does that) and its
// samples read through libpng without any transformation (no palette expansion, no gamma).
struct PngChunk {
    std::string type;
    Bytes data;
};
struct PngFile {
    bool ok = false; // libpng read the whole image
    uint32_t width = 0, height = 0;
    int colourtype = -1;
    Bytes samples; // the rows one after another
    std::vector<PngChunk> chunks;
    const PngChunk* chunk(const char* type) const; // the first of that type, or null
};
PngFile readpng(const std::string& path);
// Red, green, blue, alpha of every pixel of an 8-bit palette, RGB or RGBA file: indices
// looked up in PLTE and tRNS (255 where tRNS is absent).
Bytes pngrgba(const PngFile& png);
// Runs pngcheck on the file: true when it finds nothing wrong; report gets its output.
bool passespngcheck(const std::string& path, std::string* report);

// A writer's case: the disk full after allowedbytes, and what the writer must say of it.
struct WriteCase {
    const char* what;
    int64_t allowedbytes; // -1: no failure
    const uint8_t* pixels;
    WriteFailure failure;
    int error;
};
// Runs write on a new write handle for path while the disk fills after allowedbytes (-1:
// never), then discards the file; a handle that cannot be had is a test failure.
WriteResult writeonfulldisk(const std::string& path, int64_t allowedbytes,
                            const std::function<WriteResult(FileHandle*)>& write);

} // namespace fixture
