/*
 * Turns a container's bytes into a layout record and such a record back into bytes. Reading first
 * tries to keep the exact places of the items, then proves the attempt by writing the directory
 * again and comparing it with the input; if that fails, the record falls back to normal form.
 * Writing goes the other way: names and counts are checked, the items are placed after the
 * directory, the directory is built with the resulting offsets, and the pieces are joined.
 * Placement is worked out by one shared routine, so that the offsets written and the bytes laid
 * down agree. ORIP files have their own simpler pair of functions.
 */
#include "formats/layouts.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "formats/byteorder.h"
#include "support/failure.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets and sizes are read back as signed 32-bit numbers.
constexpr uint64_t largestoffset = 0x7FFFFFFF;

// Appends the low width bytes of value, lowest first: 0x0102 with width 2 gives 02 01. Higher
// bytes are dropped silently, so callers check the range beforehand.
void putle(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}
// As putle, but highest byte first: 0x0102 with width 3 gives 00 01 02.
void putbe(Bytes& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back((uint8_t)(value >> (8 * i)));
}
// A 32-bit little-endian field of a header already in place.
void setle(Bytes& out, size_t at, uint64_t value) {
    // Overwrites and does not append, so out must already hold at + 4 bytes.
    for (int i = 0; i < 4; ++i)
        out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}
// The fixed header of size bytes, zero where the data is shorter.
Bytes headerof(const uint8_t* data, size_t size, size_t headersize) {
    Bytes header(headersize, 0);
    std::copy_n(data, std::min(size, headersize), header.begin());
    return header;
}

// The bytes the data source hands over for an item: what of it lies inside the container.
std::span<const uint8_t> itembytes(const uint8_t* data, size_t size, const DirectoryItem& place) {
    // The offset is taken as signed, the way it is read back: 0x80000000 and above turn negative
    // here.
    const int64_t offset = (int32_t)place.offset;
    const int64_t count = bytesinside(offset, place.size, (int64_t)size);
    // The empty span returned here has a null data pointer, so callers must not work out a
    // position from it.
    if (count == 0) return {};
    return {data + offset, (size_t)count};
}

// Keeps where the items lie, when each one starts at or after the end of the one before.
bool placeexactly(ContainerLayout& layout, const std::vector<DirectoryItem>& places, int64_t dirend,
                  const uint8_t* data, size_t size) {
    // Sorts indices rather than the items, so that the directory order survives. The sort is
    // stable: of two items at the same offset, the one listed first is placed first, which works
    // when that one is empty.
    std::vector<uint32_t> order(places.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return places[a].offset < places[b].offset; });
    // The position at is the end of what is accounted for. With the directory ending at 32, items
    // at 40 (10 bytes) and 50 (6 bytes) and a size of 60, the first item gets 8 bytes before it,
    // the second none, and 4 bytes are left for after.
    int64_t at = dirend;
    for (uint32_t i : order) {
        const int64_t offset = places[i].offset;
        // Fails on an overlap with the directory or the previous item. Items handled earlier in
        // the loop keep their before bytes then, and placenormally must clear them.
        if (offset < at || offset > (int64_t)size) return false;
        layout.items[i].before.assign(data + at, data + offset);
        // Advances by the length cut to the container, not by the size the directory states.
        at = offset + (int64_t)layout.items[i].length;
    }
    layout.after.assign(data + at, data + size);
    layout.placement = order;
    return true;
}

// Normal form: directory order, nothing between. SHP items without bytes go last, where no
// item follows them, so that none of them takes the bytes of the next one as its own.
void placenormally(ContainerLayout& layout) {
    // Drops whatever a failed or rejected exact placement has left behind.
    layout.after.clear();
    layout.placement.clear();
    for (LayoutItem& item : layout.items)
        item.before.clear();
    if (layout.kind != LayoutKind::shp) return;
    // Two passes keep directory order within each group: lengths 5, 0, 7 give the placement 0, 2,
    // 1.
    for (uint32_t i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].length) layout.placement.push_back(i);
    for (uint32_t i = 0; i < layout.items.size(); ++i)
        if (!layout.items[i].length) layout.placement.push_back(i);
}

// Where the header and directory the layout writes end, and its items' bytes may start.
uint64_t directoryend(const ContainerLayout& layout) {
    // Must give exactly the number of bytes that the write functions below put out, since the
    // offsets start from it. One item with a five-letter name ends at 16 + 8 + 5 + 1 = 30 for BIGF
    // and at 6 + 6 + 5 + 1 = 18 for C0 FB.
    const uint64_t count = layout.items.size();
    switch (layout.kind) {
    case LayoutKind::bigf:
    case LayoutKind::c0fb: {
        // Each entry: an offset and a size of 4 (BIGF) or 3 (C0 FB) bytes, the name, its zero.
        const bool bigf = layout.kind == LayoutKind::bigf;
        uint64_t end = bigf ? bigfheadersize : c0fbheadersize;
        for (const LayoutItem& item : layout.items)
            end += (bigf ? 8 : 6) + item.name.size() + 1;
        return end;
    }
    case LayoutKind::shp:
        return shpheadersize + shpplacesize * count;
    case LayoutKind::qpp:
        // A name table and an offset table, four bytes an item each.
        return qppheadersize + 8 * count;
    case LayoutKind::none:
        break;
    }
    return 0;
}

// The outcome of placing the items, used both for the directory's offset fields and for the order
// of the pieces.
struct Written {
    std::vector<uint64_t> offsets; // per item, in directory order
    std::vector<uint32_t> order;   // the order in which the items' bytes follow
    uint64_t end;                  // where the last placed item ends
};

// Where the items' bytes go after the directory, in placement order.
Written placesizes(const ContainerLayout& layout, const std::vector<uint64_t>& sizes,
                   uint64_t dirend) {
    Written w{std::vector<uint64_t>(layout.items.size(), 0), layout.placement, dirend};
    // A placement whose length differs from the item count, such as an empty one or one from
    // before an item was added, gives way to directory order. A .qpp/.ppv container takes
    // directory order whatever its placement says.
    if (w.order.size() != layout.items.size() || layout.kind == LayoutKind::qpp) {
        w.order.resize(layout.items.size());
        std::iota(w.order.begin(), w.order.end(), 0u);
    }
    // Guards the indexing below against entries beyond the items. The placement should name each
    // item once, as an item it leaves out keeps offset 0.
    std::erase_if(w.order, [&](uint32_t i) { return i >= layout.items.size(); });
    for (uint32_t i : w.order) {
        // The bytes before an item count first, so its offset points past them: from 32, with 8
        // bytes before and a size of 10, the offset is 40 and the end 50.
        w.end += layout.items[i].before.size();
        w.offsets[i] = w.end;
        w.end += sizes[i];
    }
    return w;
}

// Needs one span per item, because the sizes are indexed by item; writedirectory checks this
// before any placement.
Written placeitems(const ContainerLayout& layout, const ItemBytes& bytes, uint64_t dirend) {
    std::vector<uint64_t> sizes;
    for (const auto& item : bytes)
        sizes.push_back(item.size());
    return placesizes(layout, sizes, dirend);
}

// Terminated names may have any length but no zero byte, as the first zero would end them on
// reading. Fixed names must fill their four bytes and may contain zeros.
bool checknames(const ContainerLayout& layout, bool terminated, std::string* error) {
    for (const LayoutItem& item : layout.items) {
        const bool fits = terminated ? memchr(item.name.data(), 0, item.name.size()) == nullptr
                                     : item.name.size() == 4;
        if (!fits)
            return fail(error, "the name '" + shownname(item.name) + "' does not fit the " +
                                   layoutname(layout.kind) + " directory");
    }
    return true;
}

// Writes the BIGF and C0 FB directories, which differ in header, count field and the width of
// offsets and sizes. A failure can leave directory partly filled.
bool writenamed(const ContainerLayout& layout, const ItemBytes& bytes, int width, Bytes* directory,
                std::string* error) {
    const bool bigf = layout.kind == LayoutKind::bigf;
    Bytes& out = *directory;
    out = headerof(layout.header.data(), layout.header.size(),
                   bigf ? bigfheadersize : c0fbheadersize);
    const uint64_t count = layout.items.size();
    // The C0 FB count has two bytes. BIGF needs no such test: its entries take at least nine bytes
    // each, so the limit on the end is passed long before a four-byte count overflows.
    if (!bigf && count > 0xFFFF) return fail(error, "more than 65,535 items");
    // Only the signature and the big-endian count are replaced; the other header bytes stay as
    // read.
    if (bigf) {
        out[0] = 'B', out[1] = 'I', out[2] = 'G', out[3] = 'F';
        for (int i = 0; i < 4; ++i)
            out[8 + i] = (uint8_t)(count >> (24 - 8 * i));
    } else {
        out[0] = 0xC0, out[1] = 0xFB, out[4] = (uint8_t)(count >> 8), out[5] = (uint8_t)count;
    }
    if (!checknames(layout, true, error)) return false;
    Written w = placeitems(layout, bytes, directoryend(layout));
    const uint64_t limit = width == 3 ? 0xFFFFFF : largestoffset;
    // Checking the end alone is enough, as no single offset or size can exceed it.
    if (w.end > limit) return fail(error, "the items do not fit the offset fields");
    for (size_t i = 0; i < layout.items.size(); ++i) {
        putbe(out, w.offsets[i], width);
        putbe(out, bytes[i].size(), width);
        out.insert(out.end(), layout.items[i].name.begin(), layout.items[i].name.end());
        out.push_back(0);
    }
    return true;
}

// SHP entries hold a name and an offset but no size, which is why placenormally cares where empty
// items go.
bool writeshp(const ContainerLayout& layout, const ItemBytes& bytes, Bytes* directory,
              std::string* error) {
    if (!checknames(layout, false, error)) return false;
    Bytes& out = *directory;
    out = headerof(layout.header.data(), layout.header.size(), shpheadersize);
    out[0] = 'S', out[1] = 'H', out[2] = 'P';
    Written w = placeitems(layout, bytes, directoryend(layout));
    if (w.end > largestoffset) return fail(error, "the items do not fit the offset fields");
    // The total stops at the last item and leaves out layout.after. A container whose total also
    // counts trailing bytes therefore fails the comparison in readlayout and is kept in normal
    // form.
    setle(out, 4, w.end);
    setle(out, 8, layout.items.size());
    for (size_t i = 0; i < layout.items.size(); ++i) {
        out.insert(out.end(), layout.items[i].name.begin(), layout.items[i].name.end());
        putle(out, w.offsets[i], 4);
    }
    return true;
}

// Writes all names first, then all offsets, unlike the SHP directory, which pairs them.
bool writeqpp(const ContainerLayout& layout, const ItemBytes& bytes, Bytes* directory,
              std::string* error) {
    if (!checknames(layout, false, error)) return false;
    // The count is read back as a signed 16-bit number.
    if (layout.items.size() > 0x7FFF) return fail(error, "more than 32,767 items");
    Bytes& out = *directory;
    out = headerof(layout.header.data(), layout.header.size(), qppheadersize);
    // Cuts the old count off the six-byte header, so that the new one appended next takes its
    // place.
    out.resize(4);
    putle(out, layout.items.size(), 2);
    const uint64_t base = directoryend(layout);
    Written w = placeitems(layout, bytes, base);
    if (w.end > largestoffset) return fail(error, "the items do not fit the offset fields");
    for (const LayoutItem& item : layout.items)
        out.insert(out.end(), item.name.begin(), item.name.end());
    // Offsets are stored relative to the directory's end: items of 10 and 5 bytes with nothing
    // between get 0 and 10.
    for (uint64_t offset : w.offsets)
        putle(out, offset - base, 4);
    return true;
}

// Any kind not named gets the .qpp/.ppv size, so readlayout returns for none before it calls this.
size_t headersizeof(LayoutKind kind) {
    return kind == LayoutKind::bigf   ? bigfheadersize
           : kind == LayoutKind::shp  ? shpheadersize
           : kind == LayoutKind::c0fb ? c0fbheadersize
                                      : qppheadersize;
}

// The container's header and directory, which its items' bytes follow.
bool writedirectory(const ContainerLayout& layout, const ItemBytes& bytes, Bytes* directory,
                    std::string* error) {
    // Comes first because the functions called below index bytes by item.
    if (bytes.size() != layout.items.size()) return fail(error, "items without bytes");
    switch (layout.kind) {
    case LayoutKind::bigf:
        return writenamed(layout, bytes, 4, directory, error);
    case LayoutKind::c0fb:
        return writenamed(layout, bytes, 3, directory, error);
    case LayoutKind::shp:
        return writeshp(layout, bytes, directory, error);
    case LayoutKind::qpp:
        return writeqpp(layout, bytes, directory, error);
    case LayoutKind::none:
        break;
    }
    return fail(error, "no container layout");
}

// The spans point into the layout's items, so the layout must outlive them and its data must stay
// unchanged meanwhile.
ItemBytes ownbytes(const ContainerLayout& layout) {
    ItemBytes bytes;
    for (const LayoutItem& item : layout.items)
        bytes.emplace_back(item.data);
    return bytes;
}

} // namespace

// Works on spans of the input throughout, so the exactness test gives the same result with or
// without copydata.
ContainerLayout readlayout(LayoutKind kind, const uint8_t* data, size_t size, bool copydata) {
    ContainerLayout layout;
    layout.kind = kind;
    if (kind == LayoutKind::none) return layout;
    layout.header = headerof(data, size, headersizeof(kind));
    const Directory dir = readdirectory(kind, data, size, size);
    ItemBytes bytes;
    for (const DirectoryItem& place : dir.items) {
        const std::span<const uint8_t> item = itembytes(data, size, place);
        // An empty span has no position in data, so its from is set to 0 instead of a pointer
        // difference.
        const uint64_t from = item.empty() ? 0 : (uint64_t)(item.data() - data);
        LayoutItem read{place.name, {}, {}, from, item.size()};
        if (copydata) read.data.assign(item.begin(), item.end());
        layout.items.push_back(std::move(read));
        bytes.push_back(item);
    }
    // Placed exactly, the items and the bytes around them are the data from the directory's
    // end on, so the layout writes back unchanged when its header and directory do.
    if (placeexactly(layout, dir.items, dir.end, data, size)) {
        // Writing recomputes counts, offsets and sizes, so a header count that differs from the
        // number of items read, for example, shows up as a difference here. The error is null
        // because a failure only means normal form.
        Bytes directory;
        if (writedirectory(layout, bytes, &directory, nullptr) &&
            directory.size() == (size_t)dir.end &&
            std::equal(directory.begin(), directory.end(), data))
            return layout;
    }
    placenormally(layout);
    return layout;
}

int16_t writelayout(const ContainerLayout& layout, std::vector<uint8_t>* out, std::string* error) {
    return writelayoutfrom(layout, ownbytes(layout), out, error);
}

// out is touched only once the pieces are complete, so a failure leaves it as it was. It must not
// be a vector that layout or bytes refer to, as it is cleared before the copying.
int16_t writelayoutfrom(const ContainerLayout& layout, const ItemBytes& bytes,
                        std::vector<uint8_t>* out, std::string* error) {
    LayoutPieces pieces;
    if (!layoutpieces(layout, bytes, &pieces, error)) return 0;
    size_t total = 0;
    for (const auto& piece : pieces.pieces)
        total += piece.size();
    out->clear();
    out->reserve(total);
    for (const auto& piece : pieces.pieces)
        out->insert(out->end(), piece.begin(), piece.end());
    return 1;
}

// Places the items a second time, now from the real directory size. This matches the offsets
// already written only while directoryend agrees with the write functions.
int16_t layoutpieces(const ContainerLayout& layout, const ItemBytes& bytes, LayoutPieces* out,
                     std::string* error) {
    if (!writedirectory(layout, bytes, &out->directory, error)) return 0;
    const Written w = placeitems(layout, bytes, out->directory.size());
    // The first piece points into out's own directory, so that vector must not change afterwards,
    // and a copy of the LayoutPieces would still point into the original.
    out->pieces = {out->directory};
    for (uint32_t i : w.order) {
        out->pieces.push_back(layout.items[i].before);
        out->pieces.push_back(bytes[i]);
    }
    out->pieces.push_back(layout.after);
    return 1;
}

// Needs no item bytes: an item without data counts with its recorded length, so a layout read
// without copydata gives usable offsets too.
std::vector<uint64_t> layoutoffsets(const ContainerLayout& layout) {
    if (layout.kind == LayoutKind::none) return std::vector<uint64_t>(layout.items.size(), 0);
    std::vector<uint64_t> sizes;
    for (const LayoutItem& item : layout.items)
        sizes.push_back(item.data.empty() ? item.length : item.data.size());
    return placesizes(layout, sizes, directoryend(layout)).offsets;
}

const char* layoutname(LayoutKind kind) {
    // Indexed by the number of the kind, so the names must stay in the order of LayoutKind.
    static const char* const names[] = {"none", "bigf", "shp", "c0fb", "qpp"};
    return names[(int)kind];
}

// The text "none" is not tried, but ends in the same result as an unknown name.
LayoutKind layoutbyname(const std::string& name) {
    for (LayoutKind kind : {LayoutKind::bigf, LayoutKind::shp, LayoutKind::c0fb, LayoutKind::qpp})
        if (name == layoutname(kind)) return kind;
    return LayoutKind::none;
}

OripLayout readoriplayout(const uint8_t* data, size_t size) {
    OripDirectory read = readoripdirectory(data, size);
    OripLayout orip;
    orip.header = headerof(data, size, oripheadersize);
    orip.filename = std::move(read.filename);
    // A record holds at most 23 bytes of its name: the rest of the text the viewer lists runs
    // on into the next record.
    for (const std::string& name : read.names)
        orip.names.push_back(name.substr(0, oriprecordsize - 1));
    return orip;
}

// All checks come before the first write to file, so a failed call leaves it unchanged.
int16_t writeoriplayout(const OripLayout& orip, std::vector<uint8_t>* file, std::string* error) {
    for (const std::string& name : orip.names)
        if (name.size() >= oriprecordsize || memchr(name.data(), 0, name.size()))
            return fail(error, "the name '" + shownname(name) + "' does not fit an ORIP record");
    if (memchr(orip.filename.data(), 0, orip.filename.size()))
        return fail(error, "the file name holds a zero byte");
    // The file name follows the last record: three names put it at 56 + 3 * 24 = 128.
    const uint64_t nameat = oripheadersize + oriprecordsize * orip.names.size();
    if (nameat + orip.filename.size() > largestoffset) return fail(error, "too many ORIP names");
    Bytes& out = *file;
    out = headerof(orip.header.data(), orip.header.size(), oripheadersize);
    out[0] = 'O', out[1] = 'R', out[2] = 'I', out[3] = 'P';
    setle(out, oripnameat, nameat);
    setle(out, oripcountat, orip.names.size());
    setle(out, oripfirstat, oripheadersize);
    for (const std::string& name : orip.names) {
        // The record starts as zeros and a name fills at most 23 of its 24 bytes, so a zero ends
        // each name.
        Bytes record(oriprecordsize, 0);
        std::copy(name.begin(), name.end(), record.begin());
        out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), orip.filename.begin(), orip.filename.end());
    out.push_back(0);
    return 1;
}
