// A container file's levels in memory, as the viewer enters them: every level that is a
// compressed stream unpacked, every container an archive or list lists read into its layout,
// and written back again, re-encoding only what changed.
//
// Public names: Piece, ownpiece, TreeItem, TreeLevel, TreeBudget, unpackstream, packstream,
// entersitem, expanditem, expandchild, expandchildlent, expandtree, rebuilditem, MemoryFile,
// openmemoryfile, openlevelfile, closememoryfile, samelistings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codecs/streamheader.h"
#include "formats/entry.h"
#include "formats/layouts.h"

struct TreeLevel;

// Bytes in a shared block: a block of their own, or a stretch of the block of the container
// that holds them, which its items share, so that no item's bytes are copied out of it.
struct Piece {
    std::shared_ptr<const std::vector<uint8_t>> block;
    size_t at = 0;
    size_t length = 0;
    const uint8_t* data() const { return block ? block->data() + at : nullptr; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }
    std::span<const uint8_t> span() const { return {data(), length}; }
    std::vector<uint8_t> copy() const { return {data(), data() + length}; }
};
Piece ownpiece(std::vector<uint8_t> bytes);

// A file, or an item of a container.
struct TreeItem {
    std::string name;       // the exact stored name; for the file, its file name
    Piece stored;           // as stored: in its container, or the file's bytes
    uint8_t streamkind = 0; // 0x10, 0x30 or 0x46 when stored is a compressed stream
    // What readers see: stored unpacked (set by expanditem). Empty for a container, whose
    // unpacked bytes its level holds, until it is written anew.
    std::vector<uint8_t> data;
    std::unique_ptr<TreeLevel> inner; // the container the viewer enters in data, if any
    bool expanded = false;
    bool changed = false; // data (or a level inside) is no longer what stored holds
};

struct TreeLevel {
    Piece bytes;            // the container unpacked, as read
    ContainerLayout layout; // its items' data are empty: their stored bytes are pieces of bytes
    std::vector<TreeItem> items;
};

// What expanding may cost: levels are never deeper than the data source opens, and the
// unpacked bytes of all levels together stay below a bound, so no input makes the tree grow
// without limit.
struct TreeBudget {
    int32_t depth = 31;
    uint64_t bytes = (uint64_t)1 << 31;
};

// The stream unpacked as the data source unpacks it: the header's size, what the decoder did
// not reach left zero.
std::vector<uint8_t> unpackstream(const uint8_t* data, size_t size);
// data as a stream of kind (0x10, 0x30, 0x46) in out (which may be data itself); 0 with error
// set when kind is no stream kind or data is larger than a stream holds.
int16_t packstream(uint8_t kind, const std::vector<uint8_t>& data, std::vector<uint8_t>* out,
                   std::string* error);

// True when the viewer enters an item of a container of layout parent stored as stored: an
// archive or C0 FB item whose first stored bytes tag it openable. Items of SHP containers and
// lists are records, never containers.
bool entersitem(LayoutKind parent, const Piece& stored);

// Unpacks the item and reads the container in it, when it is one the viewer enters: the file
// at the top (isfile) whatever its first bytes, an archive or C0 FB item when its stored bytes
// are tagged openable. Items of SHP containers and lists are records, never containers. The
// inner items are not expanded. 0 with error set when the budget is used up.
int16_t expanditem(TreeItem& item, bool isfile, TreeBudget& budget, std::string* error);
// expanditem for an item of a level of kind parent, entered as expandtree enters it: only a
// level whose items are tagged by their stored bytes holds containers.
int16_t expandchild(TreeItem& item, LayoutKind parent, TreeBudget& budget, std::string* error);
// expandchild, except that an item that is neither a stream nor a container the viewer enters
// keeps its data empty: its bytes are stored, a piece of its level's block, and a reader that
// only writes them out needs no copy.
int16_t expandchildlent(TreeItem& item, LayoutKind parent, TreeBudget& budget, std::string* error);
// expanditem on the item and, under it, on every item, to every depth.
int16_t expandtree(TreeItem& item, bool isfile, TreeBudget& budget, std::string* error);

// Works out the item's stored bytes from its data and levels. Where nothing changed, the
// stored bytes stay as they are unless reencode is set; a changed level is written anew from
// its layout, a changed stream packed again in its own kind. 0 with error set when a level
// cannot be written.
int16_t rebuilditem(TreeItem& item, bool reencode, std::string* error);

// A file held in memory as the chain the data source opens: top is the file's entry, named
// name, whose parent holds the bytes.
struct MemoryFile {
    Entry holder;
    Entry top;
    bool borrowed; // the bytes belong to the caller
};
void openmemoryfile(MemoryFile* file, const uint8_t* data, size_t size, const char* name);
// The level as a memory file whose top lists the level's items, unpacked once.
void openlevelfile(MemoryFile* file, const TreeItem& level);
void closememoryfile(MemoryFile* file);

// True when the viewer lists the same at every level of both files: per entry the same name,
// tag, flags, kind, width and height and the same unpacked bytes. Otherwise difference says
// where they part. Levels deeper than the budget's depth are not compared.
bool samelistings(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const char* name,
                  std::string* difference);
