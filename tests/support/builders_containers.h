// Fixture builders for the container formats (BIGF, SHP, ORIP, .qpp/.ppv, C0 FB), for image
// records as those containers hold them, and for opening a container file the way the
// browser does.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/entry.h"
#include "formats/makers.h"
#include "tests/support/builders.h"

namespace fixture {

// The builders below are the production writers of formats/makers.h under the names the tests
// use.

// One named item of a container.
using Item = NamedBytes;

// A BIGF archive: the directory in the given order, then the items' data in the same order.
Bytes bigf(const std::vector<Item>& items);
// A C0 FB list, laid out like the BIGF archive with 24-bit offsets and sizes.
Bytes c0fb(const std::vector<Item>& items);
// An SHP container with signature "SHP" + fourth and the directory id; names are cut or
// padded with zeros to four characters; the total size is where the last record ends.
Bytes shp(const std::string& id, const std::vector<Item>& records, char fourth = 'X');
// Only the header and directory of an SHP container, with explicit offsets and total size,
// for directories in any order.
using ::ShpPlace;
Bytes shpdirectory(const std::string& id, const std::vector<ShpPlace>& places, uint32_t total);
// The 16-byte record header of an image record (code, attached offset, width, height), then
// the pixel bytes.
Bytes shprecord(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels = {},
                uint32_t attached = 0);
// A .qpp/.ppv list: 4 header bytes, the count, the name table, the offset table, the items.
Bytes qpp(const std::vector<Item>& items);
// The short-header record of a .qpp/.ppv item (width / 4, height, 12 unused bytes), then the
// pixel bytes.
Bytes qpprecord(uint16_t width, uint16_t height, const Bytes& pixels = {});
// An ORIP file naming itself filename, with one 24-byte name record per name.
Bytes orip(const std::string& filename, const std::vector<std::string>& names);
// The bytes packed into a complete 10 FB stream.
Bytes pack10fb(const Bytes& data);
// A container as stored plain (read through its file when opened) and packed into a 10 FB
// stream (held unpacked in memory when opened): the two ways a parser meets its data.
std::vector<Bytes> storedways(const Bytes& container);

// A BIGF (wide: 32-bit fields) or C0 FB (24-bit fields) directory with the places given as
// they are, padded with zeros to total bytes: items that overlap, repeat or cover the whole.
struct ArchivePlace {
    std::string name;
    uint32_t offset, size;
};
Bytes archiveplaces(bool wide, const std::vector<ArchivePlace>& places, uint32_t total);

// Where the first item's data starts in bigf(items) (wide fields) or c0fb(items).
uint32_t archivedatastart(const std::vector<Item>& items, bool wide);
// The type tagging an archive item is expected to get from its stored bytes.
struct Tagged {
    const char* tag;
    int openable, packed;
};
// Checks the list of an archive-style container (BIGF, C0 FB) built from items whose data
// follows the directory from firstdata on: names in order, the container's path and parent,
// offsets, stored sizes, the tagging, and no image fields.
void expectarchiveitems(EntryList* list, Entry* container, const std::vector<Item>& items,
                        const std::vector<Tagged>& tags, uint32_t firstdata);
// The entry's whole unpacked bytes, read through the data source.
Bytes wholebytes(Entry* entry);

// A memory bomb: an archive of entries that all name the same 30 FB stream of 16,777,215 zero
// bytes, which packs into 14 bytes. Each entry unpacks to 16 MB.
Bytes streambomb(int entries);

// Overwrites a 32-bit field of built bytes (for lying counts and offsets).
void putle32(Bytes& bytes, size_t at, uint32_t value);
void putbe32(Bytes& bytes, size_t at, uint32_t value);

// A container written to a file in a fresh folder and opened as the browser opens it. Every
// list entered through it is freed, innermost first, when it goes.
struct ContainerFile {
    TempDir dir;
    Entry entry;
    std::vector<EntryList*> lists;
    ContainerFile(const std::string& name, const Bytes& contents);
    ~ContainerFile();
    ContainerFile(const ContainerFile&) = delete;
    ContainerFile& operator=(const ContainerFile&) = delete;
    // opencontainer of the file (no argument) or of an item of an entered list; null when
    // it holds no recognised container.
    EntryList* enter(Entry* container = nullptr);
};

// The entry of the list named name, null when there is none.
Entry* findentry(EntryList* list, const std::string& name);
// The names of the list's entries in list order.
std::vector<std::string> entrynames(EntryList* list);

// Container bytes (often damaged) and the names their list must show.
struct NamesCase {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
};
// Each case's bytes, stored both ways and opened as a file called filename, list exactly
// its names in order.
void expectentrynames(const std::string& filename, std::span<const NamesCase> cases);

} // namespace fixture
