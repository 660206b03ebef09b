// Container layouts as records in memory: every container kind the viewer lists (BIGF, SHP,
// C0 FB, .qpp/.ppv) read into its header fields, its directory in order and its items' stored
// bytes, and written back from such a record. Reading takes the directory that the viewer's
// lists are made from (formats/directory.h), without the cap of an EntryList; writing is a
// pure function with no file access.
//
// A layout read from a container whose items lie inside it without overlapping is "exact": it
// keeps where every item lies and the bytes between and after the items, so writing it back
// unchanged gives the container byte for byte. Any other container is read in normal form
// (items one after the other in directory order), which lists the same items with the same
// bytes.
//
// Public names: LayoutItem, ItemBytes, ContainerLayout, readlayout, writelayout,
// writelayoutfrom, LayoutPieces, layoutpieces, layoutoffsets, layoutname, layoutbyname,
// OripLayout, readoriplayout, writeoriplayout (LayoutKind, detectlayout and shownname are in
// formats/directory.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/directory.h"

struct LayoutItem {
    std::string name;            // the directory's bytes: four for SHP and .qpp/.ppv, unterminated
    std::vector<uint8_t> data;   // the stored bytes, as the data source hands them to readers
    std::vector<uint8_t> before; // exact layouts: bytes between the previous item and this one
    // Set by readlayout: where the stored bytes lay in the data read, and how many they are
    // (also when they were not copied into data).
    uint64_t from = 0;
    uint64_t length = 0;
};

// The stored bytes of every item, in directory order, wherever they are held.
using ItemBytes = std::vector<std::span<const uint8_t>>;

struct ContainerLayout {
    LayoutKind kind = LayoutKind::none;
    // The fixed header as read (16 bytes for BIGF and SHP, 6 for C0 FB and .qpp/.ppv). Counts,
    // offsets and the SHP total size in it are worked out anew on writing; the other fields
    // are written as they are.
    std::vector<uint8_t> header;
    std::vector<LayoutItem> items; // directory order
    // Exact layouts: the order in which the items' data lie (indices into items); empty puts
    // them in directory order. after: bytes after the last item.
    std::vector<uint32_t> placement;
    std::vector<uint8_t> after;
};

// An ORIP file: a 56-byte header, 24-byte name records, then the file's own name. On writing,
// the header's name offset, record count and first record offset are worked out anew and its
// other bytes are written as they are.
struct OripLayout {
    std::vector<uint8_t> header;
    std::vector<std::string> names; // each at most 23 bytes, the rest of its record zeros
    std::string filename;
};
// The names of the ORIP name table (empty names included, each cut to its record) and the
// file's own name.
OripLayout readoriplayout(const uint8_t* data, size_t size);
// The file's bytes in out; 0 with error set when a name does not fit its record or the file
// name holds a zero byte.
int16_t writeoriplayout(const OripLayout& orip, std::vector<uint8_t>* out, std::string* error);

// Reads the layout of kind from data. Always succeeds: what the viewer would not list is not
// read either. The result is exact when writing it back gives data unchanged.
// Without copydata the items' data stay empty: from and length say where they lie.
ContainerLayout readlayout(LayoutKind kind, const uint8_t* data, size_t size, bool copydata = true);
// The container's bytes in out. 0 with error set when a count, offset or size does not fit
// its field, or a name does not fit the layout (a zero byte inside a BIGF or C0 FB name, or an
// SHP or .qpp/.ppv name that is not four bytes).
int16_t writelayout(const ContainerLayout& layout, std::vector<uint8_t>* out, std::string* error);
// The same with the items' stored bytes given apart from the layout (its items' data unused).
int16_t writelayoutfrom(const ContainerLayout& layout, const ItemBytes& bytes,
                        std::vector<uint8_t>* out, std::string* error);
// The same bytes as the pieces they are made of, in order, for writing them out without
// putting them together first: the header and directory (held in directory), then the bytes
// before each item and the item's, then the bytes after the items. The pieces point into
// directory, layout and bytes. 0 with error set when writelayoutfrom would fail.
struct LayoutPieces {
    std::vector<uint8_t> directory;
    ItemBytes pieces;
};
int16_t layoutpieces(const ContainerLayout& layout, const ItemBytes& bytes, LayoutPieces* out,
                     std::string* error);

// Where writelayout puts each item's bytes, in directory order: for an exact layout, where
// they lay when it was read.
std::vector<uint64_t> layoutoffsets(const ContainerLayout& layout);

// "bigf", "shp", "c0fb", "qpp"; and back (none for an unknown name).
const char* layoutname(LayoutKind kind);
LayoutKind layoutbyname(const std::string& name);
