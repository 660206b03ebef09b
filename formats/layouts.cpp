/*
 * Turns the bytes of a container into a ContainerLayout record and such a record back into bytes.
 * On reading, readlayout picks a directory parser by kind, cuts the item bytes to the data, tries
 * placeexactly and proves the result by writing the directory again; if either step fails, it
 * falls back to placenormally. On writing, writedirectory checks names and limits and works out
 * the offsets, and layoutpieces then lists the bytes that follow. Both directions share
 * placeitems, so the offsets in a directory and the order of the bytes behind it agree. ORIP files
 * have a reader and a writer of their own at the end.
 */
#include "formats/layouts.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "formats/byteorder.h"
#include "formats/entry.h"
#include "formats/tags.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t bigfheadersize = 16, shpheadersize = 16, c0fbheadersize = 6, qppheadersize = 6;
// Four name bytes and a four-byte offset. No size is stored, so readshpdirectory has to derive the
// sizes from the offsets.
constexpr size_t shpplacesize = 8;
// The SHP parser takes a distance of this much or more to the next item for a broken offset.
constexpr int64_t shplargestgap = 40000000;
// The parsers keep names of at most this many characters.
constexpr size_t shownnamesize = 63;
// Offsets and sizes are read back as signed 32-bit numbers.
constexpr uint64_t largestoffset = 0x7FFFFFFF;

// One directory entry as the parsers see it: where its bytes lie and how many they take.
struct Place {
    std::string name;
    // Offset and size are what the directory says or implies, so they may be negative or reach
    // past the data. itembytes cuts them to what is there.
    int64_t offset;
    int64_t size;
};

// What the four directory parsers hand to readlayout. The places stand in directory order, and end
// is the first byte an item of an exact layout may occupy.
struct ReadDirectory {
    std::vector<Place> places;
    int64_t end; // where the directory ends
};

// Bits above width bytes are dropped without notice, so the writers compare their counts and
// offsets with the field limits before they come here.
void putle(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}
void putbe(Bytes& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back((uint8_t)(value >> (8 * i)));
}
// A 32-bit little-endian field of a header already in place.
void setle(Bytes& out, size_t at, uint64_t value) {
    // The four bytes from at on must already exist in out, as nothing is appended here.
    for (int i = 0; i < 4; ++i)
        out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}
// Width is 3 for C0 FB fields and 4 for BIGF fields; a value other than 3 reads four bytes.
uint32_t getbe(const uint8_t* p, int width) {
    return width == 3 ? getbe24(p) : getbe32(p);
}

// The fixed header of size bytes, zero where the data is shorter.
Bytes headerof(const uint8_t* data, size_t size, size_t headersize) {
    Bytes header(headersize, 0);
    // The shorter length wins on both sides: four bytes of data for a six-byte header leave the
    // last two zero, and longer data is cut to the header.
    std::copy_n(data, std::min(size, headersize), header.begin());
    return header;
}

// The BIGF and C0 FB directory: offset, size, zero-terminated name. It ends at the count, at
// the end of the data or after a name that the data cuts.
ReadDirectory readnamed(const uint8_t* data, size_t size, size_t at, int64_t count, int width) {
    // The end starts right behind the header, so a zero or negative count gives an empty directory
    // that ends there.
    ReadDirectory dir{{}, (int64_t)at};
    for (int64_t i = 0; i < count; ++i) {
        // Both number fields must fit in the data. If they do not, the end stays behind the last
        // record that was read.
        if (at + 2 * (size_t)width > size) break;
        // A four-byte field of FF FF FF FF becomes -1 here, and itembytes later gives such an item
        // no bytes.
        const int64_t offset = (int32_t)getbe(data + at, width);
        const int64_t itemsize = (int32_t)getbe(data + at + width, width);
        at += 2 * (size_t)width;
        // The search is bounded by the data. With no bytes left it finds nothing, and the item is
        // listed with an empty name.
        const uint8_t* zero = (const uint8_t*)memchr(data + at, 0, size - at);
        const size_t length = zero ? (size_t)(zero - (data + at)) : size - at;
        dir.places.push_back({std::string((const char*)data + at, length), offset, itemsize});
        // The step skips the name and its zero byte, if there is one. A BIGF record named "a.fsh"
        // takes 8 + 5 + 1 = 14 bytes.
        at += length + (zero ? 1 : 0);
        dir.end = (int64_t)at;
        // An item whose name is cut off is still listed, but no record can follow it.
        if (!zero) break;
    }
    return dir;
}

ReadDirectory readbigfdirectory(const uint8_t* data, size_t size) {
    // Data too short for the header lists no items, and the directory then covers all of it.
    if (size < bigfheadersize) return {{}, (int64_t)size};
    // The big-endian count at byte 8 is taken as signed, so one with its top bit set lists
    // nothing.
    return readnamed(data, size, bigfheadersize, (int32_t)getbe32(data + 8), 4);
}

ReadDirectory readc0fbdirectory(const uint8_t* data, size_t size) {
    if (size < c0fbheadersize) return {{}, (int64_t)size};
    // The count is a 16-bit big-endian number at byte 4, and offsets and sizes take three bytes.
    return readnamed(data, size, c0fbheadersize, getbe16(data + 4), 3);
}

// SHP sizes: the distance to the nearest larger offset, else to the total size.
ReadDirectory readshpdirectory(const uint8_t* data, size_t size) {
    if (size < shpheadersize) return {{}, (int64_t)size};
    const int64_t total = getle32(data + 4);
    // Room is the number of whole records that fit behind the header: 40 bytes of data have room
    // for (40 - 16) / 8 = 3. Clamping the count to it keeps the loop below inside the data and
    // turns a negative count into 0.
    const int64_t room = (int64_t)(size - shpheadersize) / (int64_t)shpplacesize;
    const int64_t count = std::clamp<int64_t>((int32_t)getle32(data + 8), 0, room);
    ReadDirectory dir{{}, (int64_t)(shpheadersize + shpplacesize * (size_t)count)};
    std::vector<int64_t> sorted, listed;
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* field = data + shpheadersize + shpplacesize * (size_t)i;
        const int64_t offset = (int32_t)getle32(field + 4);
        dir.places.push_back({std::string((const char*)field, 4), offset, 0});
        sorted.push_back(offset);
    }
    // The parser sizes the items it lists from their offsets alone; the items past its list
    // are sized from all of them.
    listed.assign(sorted.begin(), sorted.begin() + std::min<int64_t>(count, mostentries));
    // upper_bound below needs sorted offsets, while dir.places must keep the directory order.
    std::sort(sorted.begin(), sorted.end());
    std::sort(listed.begin(), listed.end());
    for (size_t i = 0; i < dir.places.size(); ++i) {
        Place& place = dir.places[i];
        const std::vector<int64_t>& offsets = (int64_t)i < mostentries ? listed : sorted;
        // The search is for a strictly larger offset, so items that share an offset get the same
        // size. With offsets 40, 40 and 100 and a total of 150, the sizes are 60, 60 and 50.
        auto next = std::upper_bound(offsets.begin(), offsets.end(), place.offset);
        int64_t itemsize = total - place.offset;
        if (next != offsets.end() && *next - place.offset < shplargestgap)
            itemsize = *next - place.offset;
        // An offset beyond the total gives a negative distance, which becomes a size of 0.
        place.size = std::clamp<int64_t>(itemsize, 0, INT32_MAX);
    }
    return dir;
}

// .qpp/.ppv sizes follow the table order; the last item runs to the end of the data.
ReadDirectory readqppdirectory(const uint8_t* data, size_t size) {
    if (size < qppheadersize) return {{}, (int64_t)size};
    const int64_t count = (int16_t)getle16(data + 4);
    if (count <= 0) return {{}, (int64_t)qppheadersize};
    // The four-byte names come first, then the four-byte offsets, which count from base. With two
    // items the offsets start at 6 + 8 = 14 and base is 22, so a stored offset of 0 means byte 22.
    const int64_t offsetsat = (int64_t)qppheadersize + 4 * count, base = offsetsat + 4 * count;
    // Counts the offsets that lie whole inside the data. The names stand before the offsets, so an
    // item with a known offset has its name inside the data too.
    const int64_t known = std::min(count, std::max<int64_t>((int64_t)size - offsetsat, 0) / 4);
    ReadDirectory dir{{}, std::min<int64_t>(base, (int64_t)size)};
    for (int64_t i = 0; i < known; ++i) {
        // The sum is formed in 64 bits and capped, so that it still fits a signed 32-bit offset.
        const int64_t offset =
            std::min<int64_t>(base + getle32(data + offsetsat + 4 * i), INT32_MAX);
        dir.places.push_back(
            {std::string((const char*)data + qppheadersize + 4 * i, 4), offset, 0});
    }
    // A second pass is needed because a size depends on the next item's offset. Offsets 22, 60 and
    // 40 in 80 bytes of data give sizes 38, 0 and 40: the step back from 60 to 40 is clamped to
    // nothing.
    for (size_t i = 0; i < dir.places.size(); ++i) {
        const int64_t next = i + 1 < dir.places.size() ? dir.places[i + 1].offset : (int64_t)size;
        dir.places[i].size = std::clamp<int64_t>(next - dir.places[i].offset, 0, INT32_MAX);
    }
    return dir;
}

// The bytes the data source hands over for an item: what of it lies inside the container.
std::span<const uint8_t> itembytes(const uint8_t* data, size_t size, const Place& place) {
    // The parsers keep offsets within signed 32 bits, so the cast does not change the value.
    const int64_t offset = (int32_t)place.offset;
    if (offset < 0 || place.size <= 0 || offset >= (int64_t)size) return {};
    // An item at 90 with size 20 in 100 bytes of data yields 10 bytes. The span points into data,
    // which must outlive it.
    const int64_t count = std::min<int64_t>(place.size, (int64_t)size - offset);
    return {data + offset, (size_t)count};
}

// Keeps where the items lie, when each one starts at or after the end of the one before.
bool placeexactly(ContainerLayout& layout, const std::vector<Place>& places, int64_t dirend,
                  const uint8_t* data, size_t size) {
    // Holds item indices sorted by offset. The sort is stable, so an empty item listed before
    // another at the same offset stays in front and fits; listed after a non-empty one, it would
    // start before that one's end and be refused.
    std::vector<uint32_t> order(places.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return places[a].offset < places[b].offset; });
    int64_t at = dirend;
    for (uint32_t i : order) {
        const int64_t offset = places[i].offset;
        // Refuses an item that overlaps its predecessor or the directory, or starts past the data.
        // Items handled earlier then already have their before bytes, which placenormally clears.
        if (offset < at || offset > (int64_t)size) return false;
        layout.items[i].before.assign(data + at, data + offset);
        // Uses the length already cut to the data, not the size in the directory, so at cannot
        // pass the end. With the directory ending at 40 and items of 10 bytes at 48 and 60, the
        // bytes kept before them number 8 and 2.
        at = offset + (int64_t)layout.items[i].length;
    }
    layout.after.assign(data + at, data + size);
    layout.placement = order;
    return true;
}

// Normal form: directory order, nothing between. SHP items without bytes go last, where no
// item follows them, so that none of them takes the bytes of the next one as its own.
void placenormally(ContainerLayout& layout) {
    // Clears what a failed attempt at an exact layout may have left behind.
    layout.after.clear();
    layout.placement.clear();
    for (LayoutItem& item : layout.items)
        item.before.clear();
    // For the other kinds the empty placement stands for directory order, which placeitems fills
    // in.
    if (layout.kind != LayoutKind::shp) return;
    // Lengths of 10, 0 and 5 give the placement 0, 2, 1. In directory order the empty item would
    // share its offset with the third one, and the reader would give it those 5 bytes.
    for (uint32_t i = 0; i < layout.items.size(); ++i)
        if (layout.items[i].length) layout.placement.push_back(i);
    for (uint32_t i = 0; i < layout.items.size(); ++i)
        if (!layout.items[i].length) layout.placement.push_back(i);
}

// The result of one placing. It is worked out once for the directory and again in layoutpieces for
// the bytes, so both calls must get the same layout, item bytes and directory end.
struct Written {
    std::vector<uint64_t> offsets; // per item, in directory order
    std::vector<uint32_t> order;   // the order in which the items' bytes follow
    uint64_t end;                  // where the last placed item ends
};

// Returns false in all cases, but the callers that make bytes drop that through a comma expression
// and return an empty vector. A null error is allowed; readlayout passes one for its trial write.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Where the items' bytes go after the directory, in placement order.
Written placeitems(const ContainerLayout& layout, const ItemBytes& bytes, uint64_t dirend) {
    // bytes must hold one span for each item; writedirectory checks this before its writers get
    // here.
    Written w{std::vector<uint64_t>(layout.items.size(), 0), layout.placement, dirend};
    // A placement that does not match the item count is replaced by directory order. So is one for
    // .qpp/.ppv, where the reader takes an item's size from the next offset in the table.
    if (w.order.size() != layout.items.size() || layout.kind == LayoutKind::qpp) {
        w.order.resize(layout.items.size());
        std::iota(w.order.begin(), w.order.end(), 0u);
    }
    // Drops indices that point at no item, as the loop below uses them unchecked.
    std::erase_if(w.order, [&](uint32_t i) { return i >= layout.items.size(); });
    for (uint32_t i : w.order) {
        // The bytes before an item count first, so its offset points behind them. A directory end
        // of 40, 8 bytes before, an item of 10 and then 2 bytes before give the offsets 48 and 60,
        // which undoes placeexactly. The bytes in layout.after are not part of end.
        w.end += layout.items[i].before.size();
        w.offsets[i] = w.end;
        w.end += bytes[i].size();
    }
    return w;
}

// A terminated name may have any length but no zero byte, which would end it early when read. The
// others must have four bytes, and zeros among them are allowed.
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

Bytes writenamed(const ContainerLayout& layout, const ItemBytes& bytes, int width,
                 std::string* error) {
    const bool bigf = layout.kind == LayoutKind::bigf;
    Bytes out = headerof(layout.header.data(), layout.header.size(),
                         bigf ? bigfheadersize : c0fbheadersize);
    const uint64_t count = layout.items.size();
    // The C0 FB count field has two bytes, so a larger count would lose its upper bits.
    if (!bigf && count > 0xFFFF) return fail(error, "more than 65,535 items"), Bytes{};
    if (bigf) {
        out[0] = 'B', out[1] = 'I', out[2] = 'G', out[3] = 'F';
        // The count is big-endian in bytes 8 to 11. Bytes 4 to 7 and 12 to 15 stay as
        // layout.header has them.
        for (int i = 0; i < 4; ++i)
            out[8 + i] = (uint8_t)(count >> (24 - 8 * i));
    } else {
        out[0] = 0xC0, out[1] = 0xFB, out[4] = (uint8_t)(count >> 8), out[5] = (uint8_t)count;
    }
    if (!checknames(layout, true, error)) return {};
    // The directory's length must be known before the first offset is written, and it depends on
    // all the names. One BIGF item named "a.fsh" gives 16 + 8 + 5 + 1 = 30.
    uint64_t dirend = out.size();
    for (const LayoutItem& item : layout.items)
        dirend += 2 * (uint64_t)width + item.name.size() + 1;
    Written w = placeitems(layout, bytes, dirend);
    // No placed item has an offset or size above w.end, so one comparison covers both fields.
    // Without it putbe would cut off the high bits.
    const uint64_t limit = width == 3 ? 0xFFFFFF : largestoffset;
    if (w.end > limit) return fail(error, "the items do not fit the offset fields"), Bytes{};
    for (size_t i = 0; i < layout.items.size(); ++i) {
        putbe(out, w.offsets[i], width);
        putbe(out, bytes[i].size(), width);
        out.insert(out.end(), layout.items[i].name.begin(), layout.items[i].name.end());
        out.push_back(0);
    }
    return out;
}

Bytes writeshp(const ContainerLayout& layout, const ItemBytes& bytes, std::string* error) {
    if (!checknames(layout, false, error)) return {};
    Bytes out = headerof(layout.header.data(), layout.header.size(), shpheadersize);
    // The fourth byte is left as the header has it, since the signature is recognised by three
    // bytes.
    out[0] = 'S', out[1] = 'H', out[2] = 'P';
    const uint64_t dirend = shpheadersize + shpplacesize * layout.items.size();
    Written w = placeitems(layout, bytes, dirend);
    if (w.end > largestoffset)
        return fail(error, "the items do not fit the offset fields"), Bytes{};
    // The total ends at the last placed item and leaves out layout.after. The reader sizes the
    // last item by this field, so counting those bytes would make that item longer.
    setle(out, 4, w.end);
    setle(out, 8, layout.items.size());
    for (size_t i = 0; i < layout.items.size(); ++i) {
        out.insert(out.end(), layout.items[i].name.begin(), layout.items[i].name.end());
        putle(out, w.offsets[i], 4);
    }
    return out;
}

Bytes writeqpp(const ContainerLayout& layout, const ItemBytes& bytes, std::string* error) {
    if (!checknames(layout, false, error)) return {};
    // The count is read back as a signed 16-bit number.
    if (layout.items.size() > 0x7FFF) return fail(error, "more than 32,767 items"), Bytes{};
    Bytes out = headerof(layout.header.data(), layout.header.size(), qppheadersize);
    // Cuts the old count off the header, so that the two bytes appended next take its place at
    // byte 4.
    out.resize(4);
    putle(out, layout.items.size(), 2);
    const uint64_t base = qppheadersize + 8 * layout.items.size();
    Written w = placeitems(layout, bytes, base);
    if (w.end > largestoffset)
        return fail(error, "the items do not fit the offset fields"), Bytes{};
    // All names go out before the first offset, in the two blocks that readqppdirectory expects.
    for (const LayoutItem& item : layout.items)
        out.insert(out.end(), item.name.begin(), item.name.end());
    // The offsets are stored relative to base, the end of the directory, so an item that directly
    // follows it gets 0.
    for (uint64_t offset : w.offsets)
        putle(out, offset - base, 4);
    return out;
}

ReadDirectory readdirectory(LayoutKind kind, const uint8_t* data, size_t size) {
    switch (kind) {
    case LayoutKind::bigf:
        return readbigfdirectory(data, size);
    case LayoutKind::shp:
        return readshpdirectory(data, size);
    case LayoutKind::c0fb:
        return readc0fbdirectory(data, size);
    case LayoutKind::qpp:
        return readqppdirectory(data, size);
    case LayoutKind::none:
        break;
    }
    return {{}, 0};
}

// The sizes must match the header constants that the writers pass to headerof, or a header that
// was read would be cut or padded on writing.
size_t headersizeof(LayoutKind kind) {
    return kind == LayoutKind::bigf || kind == LayoutKind::shp ? 16 : 6;
}

// The container's header and directory, which its items' bytes follow.
Bytes writedirectory(const ContainerLayout& layout, const ItemBytes& bytes, std::string* error) {
    // The writers look up bytes by item number, so the counts must agree. An empty result means
    // failure without doubt, because a written directory has at least its 6 header bytes.
    if (bytes.size() != layout.items.size()) return fail(error, "items without bytes"), Bytes{};
    switch (layout.kind) {
    case LayoutKind::bigf:
        return writenamed(layout, bytes, 4, error);
    case LayoutKind::c0fb:
        return writenamed(layout, bytes, 3, error);
    case LayoutKind::shp:
        return writeshp(layout, bytes, error);
    case LayoutKind::qpp:
        return writeqpp(layout, bytes, error);
    case LayoutKind::none:
        break;
    }
    fail(error, "no container layout");
    return {};
}

// The spans point into the layout's items, which must stay alive and unchanged while they are
// used.
ItemBytes ownbytes(const ContainerLayout& layout) {
    ItemBytes bytes;
    for (const LayoutItem& item : layout.items)
        bytes.emplace_back(item.data);
    return bytes;
}

} // namespace

LayoutKind detectlayout(const uint8_t* data, size_t size, const char* name) {
    // Missing bytes stay zero, so data shorter than a signature can be compared without reading
    // past its end.
    uint8_t head[4] = {0};
    std::copy_n(data, std::min<size_t>(size, 4), head);
    if (memcmp(head, "BIGF", 4) == 0) return LayoutKind::bigf;
    if (memcmp(head, "SHP", 3) == 0) return LayoutKind::shp;
    // Tested before the name, so that an ORIP file is not taken for a list because of its
    // extension.
    if (memcmp(head, "ORIP", 4) == 0) return LayoutKind::none;
    if (head[0] == 0xC0 && head[1] == 0xFB) return LayoutKind::c0fb;
    // The name may be null and is asked last: a known signature wins over the extension.
    if (name && (endswithname(name, ".qpp") || endswithname(name, ".ppv"))) return LayoutKind::qpp;
    return LayoutKind::none;
}

ContainerLayout readlayout(LayoutKind kind, const uint8_t* data, size_t size, bool copydata) {
    ContainerLayout layout;
    layout.kind = kind;
    if (kind == LayoutKind::none) return layout;
    layout.header = headerof(data, size, headersizeof(kind));
    ReadDirectory dir = readdirectory(kind, data, size);
    ItemBytes bytes;
    for (const Place& place : dir.places) {
        const std::span<const uint8_t> item = itembytes(data, size, place);
        // An empty item has no position in the data, so from is 0 and says nothing when the length
        // is 0.
        const uint64_t from = item.empty() ? 0 : (uint64_t)(item.data() - data);
        LayoutItem read{place.name, {}, {}, from, item.size()};
        if (copydata) read.data.assign(item.begin(), item.end());
        layout.items.push_back(std::move(read));
        // These spans point into data, so the trial write below works even when nothing was
        // copied.
        bytes.push_back(item);
    }
    // Placed exactly, the items and the bytes around them are the data from the directory's
    // end on, so the layout writes back unchanged when its header and directory do.
    if (placeexactly(layout, dir.places, dir.end, data, size)) {
        // Fitting places are not enough. A BIGF size field that reaches past the data is cut on
        // reading, so the directory written here differs from the one read and the layout goes to
        // normal form.
        const Bytes directory = writedirectory(layout, bytes, nullptr);
        if (directory.size() == (size_t)dir.end &&
            std::equal(directory.begin(), directory.end(), data))
            return layout;
    }
    placenormally(layout);
    return layout;
}

std::vector<uint8_t> writelayout(const ContainerLayout& layout, std::string* error) {
    // Takes the items' own data. A layout read without copydata has none, and its stored bytes go
    // to writelayoutfrom instead.
    return writelayoutfrom(layout, ownbytes(layout), error);
}

std::vector<uint8_t> writelayoutfrom(const ContainerLayout& layout, const ItemBytes& bytes,
                                     std::string* error) {
    LayoutPieces pieces;
    if (!layoutpieces(layout, bytes, &pieces, error)) return {};
    // Adding up the sizes first lets the output be allocated once.
    size_t total = 0;
    for (const auto& piece : pieces.pieces)
        total += piece.size();
    Bytes out;
    out.reserve(total);
    for (const auto& piece : pieces.pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

int16_t layoutpieces(const ContainerLayout& layout, const ItemBytes& bytes, LayoutPieces* out,
                     std::string* error) {
    out->directory = writedirectory(layout, bytes, error);
    if (out->directory.empty()) return 0;
    // The directory's real size is the same end its writer placed the items from, so this gives
    // the order that belongs to the offsets already written.
    const Written w = placeitems(layout, bytes, out->directory.size());
    // The first piece points into out->directory, which must not be changed or freed while the
    // pieces are in use.
    out->pieces = {out->directory};
    for (uint32_t i : w.order) {
        out->pieces.push_back(layout.items[i].before);
        out->pieces.push_back(bytes[i]);
    }
    out->pieces.push_back(layout.after);
    return 1;
}

// Works out the directory's length from counts and names without writing it, so the sums must
// follow writenamed, writeshp and writeqpp. The field limits are not checked here.
std::vector<uint64_t> layoutoffsets(const ContainerLayout& layout) {
    uint64_t dirend = 0;
    const uint64_t count = layout.items.size();
    switch (layout.kind) {
    case LayoutKind::bigf:
    case LayoutKind::c0fb:
        dirend = layout.kind == LayoutKind::bigf ? bigfheadersize : c0fbheadersize;
        for (const LayoutItem& item : layout.items)
            dirend += (layout.kind == LayoutKind::bigf ? 8 : 6) + item.name.size() + 1;
        break;
    case LayoutKind::shp:
        dirend = shpheadersize + shpplacesize * count;
        break;
    case LayoutKind::qpp:
        dirend = qppheadersize + 8 * count;
        break;
    case LayoutKind::none:
        return std::vector<uint64_t>(count, 0);
    }
    ItemBytes sizes;
    // placeitems asks these spans for their sizes and does not touch their bytes, so a null
    // pointer with a length will do. The length read stands in where no data is held.
    for (const LayoutItem& item : layout.items)
        sizes.emplace_back(item.data.empty() ? nullptr : item.data.data(),
                           item.data.empty() ? item.length : item.data.size());
    return placeitems(layout, sizes, dirend).offsets;
}

const char* layoutname(LayoutKind kind) {
    // Indexed by the enum's value, so the order must follow LayoutKind.
    static const char* const names[] = {"none", "bigf", "shp", "c0fb", "qpp"};
    return names[(int)kind];
}

LayoutKind layoutbyname(const std::string& name) {
    for (LayoutKind kind : {LayoutKind::bigf, LayoutKind::shp, LayoutKind::c0fb, LayoutKind::qpp})
        if (name == layoutname(kind)) return kind;
    return LayoutKind::none;
}

std::string shownname(const std::string& name) {
    // strnlen is bounded by the name's size, since a four-byte name may hold no zero. The bytes
    // "ab" and two zeros are shown as "ab".
    return name.substr(0, std::min(strnlen(name.c_str(), name.size()), shownnamesize));
}

namespace {

constexpr size_t oripheadersize = 56, oriprecordsize = 24;
// Byte positions of the three 32-bit header fields that writeoriplayout works out anew.
constexpr size_t oripnameat = 12, oripcountat = 48, oripfirstat = 52;

// A field that the data cuts off counts as 0, so a short header reads as a file without names.
uint32_t fieldat(const uint8_t* data, size_t size, size_t at) {
    return at + 4 <= size ? getle32(data + at) : 0;
}

// Stops at a zero byte, after longest characters or at the end of the data, whichever comes first.
// A start past the data gives an empty text.
std::string textat(const uint8_t* data, size_t size, uint64_t at, size_t longest) {
    if (at >= size) return {};
    return std::string((const char*)data + at,
                       strnlen((const char*)data + at, std::min<size_t>(size - at, longest)));
}

} // namespace

OripLayout readoriplayout(const uint8_t* data, size_t size) {
    OripLayout orip;
    orip.header = headerof(data, size, oripheadersize);
    orip.filename = textat(data, size, fieldat(data, size, oripnameat), size);
    const int64_t count = (int32_t)fieldat(data, size, oripcountat);
    const uint64_t first = fieldat(data, size, oripfirstat);
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t at = first + (uint64_t)i * oriprecordsize;
        // Ends the list at the first record that starts past the data, so the loop is bounded by
        // the data's size however large the count is.
        if (at >= size) break;
        // Takes at most 23 characters, so a record without a zero byte still gives a name that
        // writeoriplayout accepts.
        orip.names.push_back(textat(data, size, at, oriprecordsize - 1));
    }
    return orip;
}

std::vector<uint8_t> writeoriplayout(const OripLayout& orip, std::string* error) {
    for (const std::string& name : orip.names)
        if (name.size() >= oriprecordsize || memchr(name.data(), 0, name.size()))
            return fail(error, "the name '" + shownname(name) + "' does not fit an ORIP record"),
                   Bytes{};
    if (memchr(orip.filename.data(), 0, orip.filename.size()))
        return fail(error, "the file name holds a zero byte"), Bytes{};
    // The file's own name follows the records; with two names it starts at 56 + 48 = 104.
    const uint64_t nameat = oripheadersize + oriprecordsize * orip.names.size();
    if (nameat + orip.filename.size() > largestoffset)
        return fail(error, "too many ORIP names"), Bytes{};
    Bytes out = headerof(orip.header.data(), orip.header.size(), oripheadersize);
    out[0] = 'O', out[1] = 'R', out[2] = 'I', out[3] = 'P';
    setle(out, oripnameat, nameat);
    setle(out, oripcountat, orip.names.size());
    // The records are put right behind the header, even if the file that was read had them
    // elsewhere.
    setle(out, oripfirstat, oripheadersize);
    for (const std::string& name : orip.names) {
        Bytes record(oriprecordsize, 0);
        std::copy(name.begin(), name.end(), record.begin());
        out.insert(out.end(), record.begin(), record.end());
    }
    out.insert(out.end(), orip.filename.begin(), orip.filename.end());
    out.push_back(0);
    return out;
}
