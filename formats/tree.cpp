/*
 * Takes a file apart into a tree of items, puts changed items back together, and compares two
 * files by what they list. Expanding unpacks an item if it is a stream, detects its layout and
 * cuts the level into children that point into the level's bytes. Rebuilding runs the other way,
 * children first, so that a container is written from its children's finished stored bytes. A
 * TreeBudget shared through the calls bounds the unpacked bytes and the depth. For comparing, or
 * for handing a level to code that works on entries, a MemoryFile makes bytes in memory look like
 * an opened entry.
 */
#include "formats/tree.h"

#include <algorithm>
#include <cstring>

#include "codecs/decodestream.h"
#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"
#include "codecs/streamheader.h"
#include "formats/listing.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/failure.h"
#include "support/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Charges size to the budget, which is never given back here, so it bounds the work of a whole
// tree. Comparing before subtracting keeps the count from going below zero.
bool takebytes(TreeBudget& budget, size_t size, const std::string& name, std::string* error) {
    if (size > budget.bytes)
        return fail(error, "'" + shownname(name) +
                               "' unpacks to more "
                               "than the work budget");
    budget.bytes -= size;
    return true;
}

} // namespace

// data must already have passed isstream, since the size is taken from its header. The decoder is
// given streamslack bytes beyond the n unpacked ones, and the last resize cuts them off again.
std::vector<uint8_t> unpackstream(const uint8_t* data, size_t size) {
    const int32_t n = unpackedsize(data, size);
    Bytes out((size_t)n + streamslack, 0);
    decodestream(data, size, out.data(), out.size());
    out.resize((size_t)n);
    return out;
}

int16_t packstream(uint8_t kind, const std::vector<uint8_t>& data, std::vector<uint8_t>* out,
                   std::string* error) {
    if (data.size() > streamlargest)
        return fail(error, "larger than a stream can hold (16,777,215 bytes)");
    // The kind is the first byte of the stream's header, as expandin stores it in streamkind.
    if (kind == 0x10)
        *out = encode10fb(data.data(), data.size());
    else if (kind == 0x30)
        *out = encode30fb(data.data(), data.size());
    else if (kind == 0x46)
        *out = encode46fb(data.data(), data.size());
    else
        return fail(error, "no stream kind " + std::to_string(kind));
    return 1;
}

bool entersitem(LayoutKind parent, const Piece& stored) {
    // Only items that the viewer tags by their stored bytes can be containers it enters.
    if (parent == LayoutKind::none || itemtagging(parent) != ItemTag::storedbytes) return false;
    // classifytag rewrites its buffer, so it gets a zero-filled copy of the first four bytes. Its
    // bit 0 is also set for streams: an item starting 10 FB gives 3 and is entered, and expandin
    // then looks for a layout in the unpacked bytes.
    uint8_t bytes[8] = {0};
    std::copy_n(stored.data(), std::min<size_t>(stored.size(), 4), bytes);
    return classifytag(bytes, nullptr) & 1;
}

Piece ownpiece(std::vector<uint8_t> bytes) {
    Piece piece;
    // The length must be read before the bytes are moved into the shared block.
    piece.length = bytes.size();
    piece.block = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return piece;
}

// A level too deep to open is told by its first named item, the first thing that cannot be
// opened, as the other commands name it; an empty level by its own name.
static std::string firstunopened(LayoutKind kind, const uint8_t* bytes, size_t size,
                                 const std::string& level) {
    const Directory dir = readdirectory(kind, bytes, size, size, DirectoryReach::list);
    for (const DirectoryItem& inner : dir.items)
        if (!shownname(inner.name).empty()) return shownname(inner.name);
    return level;
}

// The file at the top is entered whatever it begins with; parent is LayoutKind::none for it.
// With lend, an item that is neither a stream nor a container keeps no copy of its bytes.
static int16_t expandin(TreeItem& item, LayoutKind parent, bool isfile, bool lend,
                        TreeBudget& budget, std::string* error) {
    // A second call costs no budget and keeps the item's data and children as they are.
    if (item.expanded) return 1;
    const uint8_t* stored = item.stored.data();
    const size_t storedsize = item.stored.size();
    const bool packed = isstream(stored, storedsize);
    const size_t size = packed ? (size_t)unpackedsize(stored, storedsize) : storedsize;
    if (!takebytes(budget, size, item.name, error)) return 0;
    item.streamkind = packed ? stored[0] : 0;
    Bytes unpacked = packed ? unpackstream(stored, storedsize) : Bytes{};
    item.expanded = true;
    const uint8_t* bytes = packed ? unpacked.data() : stored;
    // The stored bytes decide whether to look inside, the unpacked bytes decide what is there. An
    // item can therefore be entered and still turn out to have no layout; it then gets its data
    // even with lend.
    const bool enters = isfile || entersitem(parent, item.stored);
    const std::string shown = shownname(item.name);
    const LayoutKind kind = enters ? detectlayout(bytes, size, shown.c_str()) : LayoutKind::none;
    if (kind == LayoutKind::none) {
        if (packed)
            item.data = std::move(unpacked);
        else if (!lend || enters)
            item.data = item.stored.copy();
        return 1;
    }
    // Depth is checked once a layout is found, so plain items and streams without a container
    // inside still expand at the lowest level. The message is built here while bytes still points
    // at the level, before the unpacked block is moved away.
    if (budget.depth <= 0)
        return fail(error, toodeepmessage(firstunopened(kind, bytes, size, shown)));
    item.inner = std::make_unique<TreeLevel>();
    TreeLevel& level = *item.inner;
    // An unpacked level shares the block of its stored piece; a packed one owns its new block.
    level.bytes = packed ? ownpiece(std::move(unpacked)) : item.stored;
    // The items' stored bytes stay where they are in the level's bytes.
    level.layout = readlayout(kind, level.bytes.data(), level.bytes.size(), false);
    for (const LayoutItem& inner : level.layout.items) {
        TreeItem child;
        child.name = inner.name;
        // The offset in the level is added to the level's own place in the block: for a level at
        // 100, an item from 16 starts at 116. The child shares the block and so keeps it alive.
        child.stored = {level.bytes.block, level.bytes.at + inner.from, inner.length};
        level.items.push_back(std::move(child));
    }
    return 1;
}

static int16_t expandall(TreeItem& item, LayoutKind parent, bool isfile, TreeBudget& budget,
                         std::string* error) {
    if (!expandin(item, parent, isfile, false, budget, error)) return 0;
    if (!item.inner) return 1;
    // Depth is lowered for the children and restored after them, so siblings get the same depth
    // while they share the bytes. With a depth of 1 the top container opens, and a container among
    // its children is refused.
    --budget.depth;
    for (TreeItem& child : item.inner->items)
        if (!expandall(child, item.inner->layout.kind, false, budget, error)) return 0;
    ++budget.depth;
    return 1;
}

// An item given without its container is judged as if it lay in a bigf level.
int16_t expanditem(TreeItem& item, bool isfile, TreeBudget& budget, std::string* error) {
    return expandin(item, isfile ? LayoutKind::none : LayoutKind::bigf, isfile, false, budget,
                    error);
}

int16_t expandchild(TreeItem& item, LayoutKind parent, TreeBudget& budget, std::string* error) {
    return expandin(item, parent, false, false, budget, error);
}

// An item left without a copy has empty data, and its bytes must be read from stored. rebuilditem
// makes stored from data, so it must not be run with reencode on such an item.
int16_t expandchildlent(TreeItem& item, LayoutKind parent, TreeBudget& budget, std::string* error) {
    return expandin(item, parent, false, true, budget, error);
}

int16_t expandtree(TreeItem& item, bool isfile, TreeBudget& budget, std::string* error) {
    return expandall(item, isfile ? LayoutKind::none : LayoutKind::bigf, isfile, budget, error);
}

// Works from the leaves up: a changed item marks its container as changed, and so on up to the
// top, while unchanged siblings go in with their old stored bytes. With reencode, expanded items
// are written again even if unchanged. The level's own inner bytes are not renewed.
int16_t rebuilditem(TreeItem& item, bool reencode, std::string* error) {
    if (!item.expanded) return 1;
    if (item.inner) {
        for (TreeItem& child : item.inner->items) {
            if (!rebuilditem(child, reencode, error)) return 0;
            item.changed = item.changed || child.changed;
        }
        if (item.changed || reencode) {
            ItemBytes bytes;
            for (const TreeItem& child : item.inner->items)
                bytes.push_back(child.stored.span());
            std::string why;
            if (!writelayoutfrom(item.inner->layout, bytes, &item.data, &why))
                return fail(error, "'" + shownname(item.name) + "' cannot be written: " + why);
        }
    }
    if (!item.changed && !reencode) return 1;
    if (!item.streamkind) {
        // A container keeps its new bytes as stored only; an item keeps both.
        item.stored = ownpiece(item.inner ? std::move(item.data) : item.data);
        if (item.inner) item.data.clear();
        return 1;
    }
    // The item is packed again with the stream kind it was read with; data keeps the unpacked
    // bytes.
    Bytes packed;
    if (!packstream(item.streamkind, item.data, &packed, nullptr))
        return fail(error, "'" + shownname(item.name) +
                               "' is larger than a stream can hold (16,777,215 bytes)");
    item.stored = ownpiece(std::move(packed));
    return 1;
}

// The file's entry, tagged by its first bytes as the directory scan tags a file.
static void settop(MemoryFile* file, const uint8_t* data, size_t size, const char* name) {
    // The top is an item at offset 0 covering the holder's whole data, so holder.source must be
    // filled in before this runs. Its own source stays null, and openlist later copies or unpacks
    // its bytes from the holder.
    Entry& top = file->top;
    SETTEXT(top.name, name);
    SETTEXT(top.path, name);
    SETTEXT(file->holder.name, "holder");
    top.parent = &file->holder;
    top.size = file->holder.source->size;
    uint8_t first[8] = {0};
    if (size > 0) memcpy(first, data, std::min<size_t>(size, 4));
    tagentry(&top, first, name);
}

void openmemoryfile(MemoryFile* file, const uint8_t* data, size_t size, const char* name) {
    memset(file, 0, sizeof *file);
    Entry& holder = file->holder;
    SETTEXT(holder.name, "holder");
    const int32_t datasize = (int32_t)std::min<size_t>(size, INT32_MAX - streamslack);
    holder.source = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    holder.source->data = (uint8_t*)allocraw(datasize);
    if (datasize > 0) memcpy(holder.source->data, data, (size_t)datasize);
    holder.source->size = datasize;
    settop(file, data, size, name);
}

void openlevelfile(MemoryFile* file, const TreeItem& level) {
    memset(file, 0, sizeof *file);
    // The top is handed over already open, holding the level's unpacked bytes, which are only
    // read and outlive the file: they are lent, not copied, and not unpacked again.
    const Piece& bytes = level.inner ? level.inner->bytes : level.stored;
    const std::string shown = shownname(level.name);
    Entry& top = file->top;
    SETTEXT(top.name, shown.c_str());
    SETTEXT(top.path, shown.c_str());
    uint8_t first[8] = {0};
    std::copy_n(level.stored.data(), std::min<size_t>(level.stored.size(), 4), first);
    tagentry(&top, first, shown.c_str());
    // data is already unpacked although the tag and size come from the stored bytes, so packed is
    // set from streamkind.
    top.packed = level.streamkind != 0;
    top.size = (int32_t)std::min<size_t>(level.stored.size(), INT32_MAX);
    top.source = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    top.source->data = (uint8_t*)bytes.data();
    top.source->size = (int32_t)std::min<size_t>(bytes.size(), INT32_MAX - streamslack);
    file->borrowed = true;
}

void closememoryfile(MemoryFile* file) {
    // Borrowed bytes belong to the tree; the pointer is cleared first so that closeentry does not
    // free them.
    if (file->borrowed) file->top.source->data = nullptr;
    closeentry(&file->top);
    closeentry(&file->holder);
}

namespace {

// What two listings are compared on, besides the bytes.
bool sameentry(const Entry& a, const Entry& b) {
    return strcmp(a.name, b.name) == 0 && strcmp(a.typetag, b.typetag) == 0 &&
           a.openable == b.openable && a.packed == b.packed && a.wholefile == b.wholefile &&
           a.kind == b.kind;
}

// The image size is read from an item's first 16 bytes as they lie in the container; of an
// item shorter than that, the rest comes from whatever follows it, which a repacked level
// need not keep. The size is compared where the item holds it.
bool samesize(const Entry& a, const Entry& b, int32_t bytes) {
    // Width lies in bytes 4 and 5 of the item and height in 6 and 7, so 8 bytes are enough to hold
    // both.
    return bytes < 8 || (a.width == b.width && a.height == b.height);
}

struct Comparison {
    std::string* difference;
    int32_t budget; // entries compared at most
};

// Returns false so that callers can report and fail in one step; difference may be null.
bool differ(Comparison& c, const std::string& where, const std::string& what) {
    if (c.difference) *c.difference = where + ": " + what;
    return false;
}

bool comparelevels(Entry* a, Entry* b, int32_t depth, const std::string& where, Comparison& c);

bool compareitems(Entry* a, Entry* b, int32_t depth, const std::string& where, Comparison& c) {
    if (!sameentry(*a, *b)) return differ(c, where, "name, tag, flags or kind differ");
    int32_t sizea = 0, sizeb = 0;
    uint8_t* bytesa = readwhole(a, &sizea);
    uint8_t* bytesb = readwhole(b, &sizeb);
    const bool samebytes =
        sizea == sizeb &&
        (sizea == 0 || (bytesa && bytesb && memcmp(bytesa, bytesb, (size_t)sizea) == 0));
    freeblock(bytesa);
    freeblock(bytesb);
    if (!samesize(*a, *b, std::min(sizea, sizeb))) return differ(c, where, "image sizes differ");
    bool same = true;
    // An openable item is judged by its list, so containers that differ just in how their items
    // are laid out still match. An item at depth d has a chain of d + 2 entries, counting the top
    // and the holder: at depth 30 that is 32, the longest that opens, so its bytes are compared
    // instead.
    if (a->openable && depth < maxchain - 2)
        same = comparelevels(a, b, depth + 1, where, c);
    else if (!samebytes)
        same = differ(c, where, "unpacked bytes differ");
    // opencontainer leaves the entries open, so they are closed here before the next pair is read.
    closeentry(a);
    closeentry(b);
    return same;
}

// Two entries' lists; where neither holds a list, their bytes.
bool comparelevels(Entry* a, Entry* b, int32_t depth, const std::string& where, Comparison& c) {
    EntryList* lista = opencontainer(a);
    EntryList* listb = opencontainer(b);
    bool same = (lista == nullptr) == (listb == nullptr);
    if (!same) differ(c, where, "only one of them is a container");
    if (same && !lista) {
        int32_t sizea = 0, sizeb = 0;
        uint8_t* bytesa = readwhole(a, &sizea);
        uint8_t* bytesb = readwhole(b, &sizeb);
        same = sizea == sizeb && (sizea == 0 || memcmp(bytesa, bytesb, (size_t)sizea) == 0);
        if (!same) differ(c, where, "unpacked bytes differ");
        freeblock(bytesa);
        freeblock(bytesb);
    }
    // Equal counts let the loop below index both lists with the same i.
    if (same && lista && listcount(lista) != listcount(listb))
        same = differ(c, where, "the lists hold different numbers of entries");
    // The budget is shared by all levels. When it runs out the loop ends with same still true, and
    // the entries after that are not compared.
    for (int32_t i = 1; same && lista && listentry(lista, i)->name[0] && c.budget > 0; ++i) {
        --c.budget;
        Entry* itema = listentry(lista, i);
        same = compareitems(itema, listentry(listb, i), depth, where + "/" + itema->name, c);
    }
    freelist(lista);
    freelist(listb);
    return same;
}

} // namespace

bool samelistings(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const char* name,
                  std::string* difference) {
    MemoryFile* filea = (MemoryFile*)allocblock((int32_t)sizeof(MemoryFile));
    MemoryFile* fileb = (MemoryFile*)allocblock((int32_t)sizeof(MemoryFile));
    openmemoryfile(filea, a.data(), a.size(), name);
    openmemoryfile(fileb, b.data(), b.size(), name);
    Comparison c{difference, 4096};
    // The tops are compared by name, tag and flags first, so a file that was packed and no longer
    // is counts as different even if its items match.
    bool same =
        sameentry(filea->top, fileb->top) || differ(c, name, "the files' tags or flags differ");
    same = same && comparelevels(&filea->top, &fileb->top, 1, name, c);
    closememoryfile(filea);
    closememoryfile(fileb);
    freeblock(filea);
    freeblock(fileb);
    return same;
}
