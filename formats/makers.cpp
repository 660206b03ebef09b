/*
 * Builds container and record bytes in memory. BIGF, C0 FB, SHP and QPP containers go through
 * writeitems, which hands a header and the items to writelayout, while single records start from
 * withheader and get their fields set in place. An SHP directory with explicit places and an ORIP
 * file are appended field by field instead. Makers that check for a value too large for its field
 * return empty bytes.
 */
#include "formats/makers.h"

#include <algorithm>

#include "formats/layouts.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Image, short-header and palette records all start with 16 header bytes.
constexpr size_t recordheadersize = 16;

// Appends value in `width` bytes, lowest first (little-endian).
void putle(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}
// A record: its 16-byte header zero-filled, then the body.
Bytes withheader(const Bytes& body) {
    Bytes out(recordheadersize + body.size(), 0);
    std::copy(body.begin(), body.end(), out.begin() + recordheadersize);
    return out;
}
// Writes value little-endian into a header already in place. Records are made at their full
// size first: g++ 12 at -O3 mistakes appends to a fresh small vector for out-of-bounds copies.
void setle(Bytes& out, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
}
// Copies by size and not up to a zero byte, so the padding added by fourchars is written too.
void puttext(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}
void putbytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// SHP and .qpp/.ppv names are exactly four characters, zero-padded.
std::string fourchars(const std::string& name) {
    std::string four = name.substr(0, 4);
    four.resize(4, '\0');
    return four;
}

// The items as a container of kind written by the layout writer: names as given, or cut or
// padded to four characters for SHP and .qpp/.ppv.
Bytes writeitems(LayoutKind kind, Bytes header, const std::vector<NamedBytes>& items, bool four) {
    ContainerLayout layout;
    layout.kind = kind;
    layout.header = std::move(header);
    for (const NamedBytes& item : items)
        layout.items.push_back({four ? fourchars(item.name) : item.name, item.data, {}});
    // The test builders make layouts that fit: a failure leaves the bytes empty.
    Bytes out;
    if (!writelayout(layout, &out, nullptr)) out.clear();
    return out;
}

// fieldsbytes is the size of one item's offset and size fields, and the 1 is the zero that ends
// its name. One item named "ab" gives 16 + 8 + 2 + 1 = 27 for BIGF and 6 + 6 + 2 + 1 = 15 for C0
// FB.
uint64_t directoryend(const std::vector<NamedBytes>& items, uint64_t headersize,
                      uint64_t fieldsbytes) {
    uint64_t end = headersize;
    for (const NamedBytes& item : items)
        end += fieldsbytes + item.name.size() + 1;
    return end;
}

// Each is both the length of the header given to writeitems and the start of the directory sum, so
// the two stay in step.
constexpr uint64_t bigfheader = 16, c0fbheader = 6;

} // namespace

uint32_t bigfdatastart(const std::vector<NamedBytes>& items) {
    return (uint32_t)directoryend(items, bigfheader, 8);
}

uint32_t c0fbdatastart(const std::vector<NamedBytes>& items) {
    return (uint32_t)directoryend(items, c0fbheader, 6);
}

Bytes makebigf(const std::vector<NamedBytes>& items) {
    return writeitems(LayoutKind::bigf, Bytes(bigfheader, 0), items, false);
}

Bytes makec0fb(const std::vector<NamedBytes>& items) {
    return writeitems(LayoutKind::c0fb, Bytes(c0fbheader, 0), items, false);
}

// The result has 16 + 8 * places.size() bytes; total and the offsets are written as given, not
// computed.
Bytes makeshpdirectory(const std::string& id, const std::vector<ShpPlace>& places, uint32_t total) {
    Bytes out;
    puttext(out, "SHPX");
    putle(out, total, 4);
    putle(out, places.size(), 4);
    puttext(out, fourchars(id));
    for (const ShpPlace& place : places) {
        puttext(out, fourchars(place.name));
        putle(out, place.offset, 4);
    }
    return out;
}

Bytes makeshp(const std::string& id, const std::vector<NamedBytes>& records, char fourth) {
    Bytes header;
    puttext(header, std::string("SHP") + fourth);
    // Leaves bytes 4 to 11 zero, where makeshpdirectory has the total size and the count, so that
    // the id lands at byte 12.
    header.resize(12, 0);
    puttext(header, fourchars(id));
    return writeitems(LayoutKind::shp, header, records, true);
}

Bytes makeshprecord(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                    uint32_t attached) {
    // The field has three bytes, and setle would drop anything above them.
    if (attached > 0xFFFFFF) return {};
    Bytes out = withheader(pixels);
    out[0] = code;
    setle(out, 1, attached, 3);
    setle(out, 4, width, 2);
    setle(out, 6, height, 2);
    return out;
}

Bytes makeimagewithattached(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                            const Bytes& attached) {
    constexpr uint64_t headersize = 16;
    // Checked before makeshprecord is called: an empty record from there would leave only the
    // attached bytes in the result. With 64 pixel bytes the attached record starts at 16 + 64 =
    // 80.
    if (headersize + pixels.size() > 0xFFFFFF) return {};
    Bytes record =
        makeshprecord(code, width, height, pixels, (uint32_t)(headersize + pixels.size()));
    putbytes(record, attached);
    return record;
}

Bytes makeqpp(const std::vector<NamedBytes>& items) {
    Bytes header;
    puttext(header, "QPP0");
    header.resize(6, 0);
    return writeitems(LayoutKind::qpp, header, items, true);
}

Bytes makeqpprecord(uint16_t width, uint16_t height, const Bytes& pixels) {
    Bytes out = withheader(pixels);
    // Integer division drops the remainder: widths 8 to 11 are all stored as 2.
    setle(out, 0, width / 4u, 2);
    setle(out, 2, height, 2);
    return out;
}

Bytes makeorip(const std::string& filename, const std::vector<std::string>& names) {
    constexpr uint64_t headersize = 56, recordsize = 24;
    // The file name follows the last name record: with two names it starts at 56 + 24 * 2 = 104.
    const uint64_t nameat = headersize + recordsize * names.size();
    if (nameat > UINT32_MAX) return {};
    Bytes out;
    puttext(out, "ORIP");
    out.insert(out.end(), 8, 0);
    putle(out, nameat, 4);
    out.insert(out.end(), 32, 0);
    putle(out, names.size(), 4);
    // The fields up to and including this one add up to headersize, 4 + 8 + 4 + 32 + 4 + 4 = 56,
    // so the offset points right behind them.
    putle(out, headersize, 4);
    for (const std::string& name : names) {
        Bytes record(recordsize, 0);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), recordsize - 1), record.begin());
        putbytes(out, record);
    }
    puttext(out, filename);
    out.push_back(0);
    return out;
}

Bytes makepaletterecord(uint8_t code, int16_t count, const Bytes& entries) {
    Bytes out = withheader(entries);
    out[0] = code;
    setle(out, 4, (uint16_t)count, 2);
    return out;
}

// Goes through the indices once, writing repeats as they are found and leaving shorter runs
// pending from copystart until the next repeat or the end. For example 5 5 5 5 7 8 becomes the
// bytes 04 05 FE 07 08: four times 5, then a copy of two.
Bytes makerunlength(const Bytes& indices) {
    constexpr size_t longestrepeat = 127, longestcopy = 128, shortestrepeat = 3;
    Bytes out;
    size_t copystart = 0; // first index not yet written
    auto flushcopies = [&](size_t end) {
        while (copystart < end) {
            const size_t n = std::min(longestcopy, end - copystart);
            // The control byte of a copy is its negated length: FE for 2 bytes, 80 for 128.
            out.push_back((uint8_t)(-(int)n));
            out.insert(out.end(), indices.begin() + (long)copystart,
                       indices.begin() + (long)(copystart + n));
            copystart += n;
        }
    };
    for (size_t at = 0; at < indices.size();) {
        size_t run = 1;
        while (at + run < indices.size() && run < longestrepeat && indices[at + run] == indices[at])
            ++run;
        // A run of one or two joins the pending copy, since a repeat takes two bytes itself;
        // copystart stays where it is.
        if (run < shortestrepeat) {
            at += run;
            continue;
        }
        // Pending bytes come before this run in the input, so they must go out first; with none
        // pending this writes nothing.
        flushcopies(at);
        out.push_back((uint8_t)run);
        out.push_back(indices[at]);
        at += run;
        copystart = at;
    }
    flushcopies(indices.size());
    return out;
}
