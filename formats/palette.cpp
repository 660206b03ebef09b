#include "formats/palette.h"

#include <cstdio>
#include <cstring>

#include "formats/source.h"
#include "support/memory.h"

namespace {

constexpr int32_t recordheader = 16;
// Code 0xFF records hold a full 8-bit palette whatever their count field says.
constexpr uint8_t fullpalettecode = 0xFF;
constexpr int32_t fullpalettecount = 256;
// Pass 3 of the search takes a "!" item only when it is small enough to be a palette.
constexpr int32_t smallpaletteitem = 1400;

using Coding = PaletteCoding;
using Format = PaletteFormat;

const Format formats[] = {
    {0x22, "RGB6", 3, Coding::rgb6},       {0x40, "RGB6", 3, Coding::rgb6},
    {0xC0, "RGB6", 3, Coding::rgb6},       {0x24, "RGB8", 3, Coding::rgb8},
    {0x23, "BGR15", 2, Coding::bgr15},     {0x2D, "BGR15", 2, Coding::bgr15},
    {0x29, "BGR15", 2, Coding::bgr15high}, {0x2E, "RGBA15", 4, Coding::rgba15},
    {0x2A, "BGRA", 4, Coding::bgra},       {0x7C, "BGRA", 4, Coding::bgra},
    {0xFF, "????", 4, Coding::rgba},
};

const Format* findformat(uint8_t code) {
    for (const Format& f : formats)
        if (f.code == code) return &f;
    return nullptr;
}

// A record byte, zero at or past the bound, so cut records never read outside their block.
uint8_t recordbyte(const uint8_t* record, int64_t bound, int64_t offset) {
    return offset < bound ? record[offset] : 0;
}

// A 5-bit field scaled to 8 bits without filling the low bits, as the data was authored.
uint8_t five(uint32_t v, int shift) {
    return (uint8_t)(((v >> shift) & 31) * 8);
}

PaletteEntry convertentry(Coding coding, const uint8_t b[4]) {
    const uint32_t v = (uint32_t)b[0] | (uint32_t)b[1] << 8;
    switch (coding) {
    case Coding::rgb6:
        return {(uint8_t)(b[0] * 4), (uint8_t)(b[1] * 4), (uint8_t)(b[2] * 4), 255};
    case Coding::rgb8:
        return {b[0], b[1], b[2], 255};
    case Coding::bgr15:
        return {five(v, 10), five(v, 5), five(v, 0), 255};
    case Coding::bgr15high:
        return {five(v, 11), five(v, 6), five(v, 0), 255};
    case Coding::rgba15:
        return {five(v, 0), five(v, 5), five(v, 10), b[3]};
    case Coding::bgra:
        return {b[2], b[1], b[0], b[3]};
    case Coding::rgba:
        break;
    }
    return {b[0], b[1], b[2], b[3]};
}

void convertentries(PaletteEntry* target, const uint8_t* record, int64_t bound,
                    const Format& format) {
    int32_t count = (int16_t)(recordbyte(record, bound, 4) | recordbyte(record, bound, 5) << 8);
    if (format.code == fullpalettecode) count = fullpalettecount;
    int64_t remaining = bound - recordheader;
    // The first entry is converted even when the bound leaves no room for it; the loop then
    // stops once the bound is used up, and never goes past the target's capacity.
    for (int32_t i = 0; i < count && i < paletteentries; ++i) {
        const int64_t at = recordheader + (int64_t)i * format.entrysize;
        uint8_t b[4] = {0, 0, 0, 0};
        for (int32_t k = 0; k < format.entrysize; ++k)
            b[k] = recordbyte(record, bound, at + k);
        target[i] = convertentry(format.coding, b);
        remaining -= format.entrysize;
        if (remaining <= 0) break;
    }
}

// The search passes, in the order they are tried: each says whether an item is the palette.
bool namedpal(const Entry& item, const char*) {
    return strncmp(item.name, "!pal", 4) == 0 || strncmp(item.name, "!PAL", 4) == 0;
}
// The three characters after the first ones agree; a terminating zero counts as a character.
bool sharesname(const Entry& item, const char* imagetail) {
    return item.name[0] == '!' && strncmp(item.name + 1, imagetail, 3) == 0;
}
bool smallbang(const Entry& item, const char*) {
    return item.name[0] == '!' && item.size <= smallpaletteitem;
}
bool palprefix(const Entry& item, const char*) {
    return strncmp(item.name, "pal", 3) == 0 || strncmp(item.name, "PAL", 3) == 0;
}

using Pass = bool (*)(const Entry& item, const char* imagetail);
const Pass passes[] = {namedpal, sharesname, smallbang, palprefix};

bool isimagecode(uint8_t code) {
    return code == 0x78 || code == 0x7B;
}

// The batch of the thread's export, if any; each thread of a parallel export has its own.
thread_local ListPalettes* activepalettes = nullptr;

// The part of a name that the name-sharing pass compares, the three characters after the
// first, as one number: the bytes up to the first zero, zero after it, so that two names share
// the part exactly when the pass's comparison finds them equal.
uint32_t namepart(const char* tail) {
    uint32_t key = 0;
    for (int i = 0; i < 3 && tail[i]; ++i)
        key |= (uint32_t)(uint8_t)tail[i] << (8 * i);
    return key;
}

// One walk of the list finds, for each pass, the item the pass would take first: the same one
// for every image, but for the name-sharing pass, which takes the first item of the image's
// name part.
void walkpalettes(ListPalettes& batch) {
    Entry* item = batch.first;
    for (; item->name[0]; ++item) {
        if (isdirectoryentry(item)) continue; // never a palette
        if (!batch.named && namedpal(*item, "")) batch.named = item;
        if (!batch.small && smallbang(*item, "")) batch.small = item;
        if (!batch.prefixed && palprefix(*item, "")) batch.prefixed = item;
        if (item->name[0] == '!') batch.sharing.emplace(namepart(item->name + 1), item);
    }
    batch.end = item;
    batch.walked = true;
}

// The active batch when entry is one of its list's entries.
ListPalettes* activebatch(const Entry* entry) {
    ListPalettes* batch = activepalettes;
    // Compared as addresses: the entry may belong to another list anywhere in memory.
    const uintptr_t at = (uintptr_t)entry;
    if (!batch || at < (uintptr_t)batch->first) return nullptr;
    if (!batch->walked) walkpalettes(*batch);
    return at < (uintptr_t)batch->end ? batch : nullptr;
}

// The passes in their order, each answered by what the walk found.
Entry* batchpalette(const ListPalettes& batch, const Entry* entry) {
    if (batch.named) return batch.named;
    const auto shared = batch.sharing.find(namepart(entry->name[0] ? entry->name + 1 : ""));
    if (shared != batch.sharing.end()) return shared->second;
    return batch.small ? batch.small : batch.prefixed;
}

} // namespace

int16_t convertpaletteto(PaletteEntry* target, const uint8_t* record, int32_t bound,
                         PaletteName name) {
    const int64_t limit = bound > 0 ? bound : 0;
    const uint8_t code = recordbyte(record, limit, 0);
    *name.code = code;
    const Format* format = findformat(code);
    if (format) convertentries(target, record, limit, *format);
    snprintf(name.label, palettelabelsize, "%s %02X", format ? format->name : "????", code);
    return format ? 1 : 0;
}

int16_t findpaletteto(Entry* entry, PaletteEntry* target, PaletteName name) {
    Entry* item = findpaletteitem(entry);
    if (!item) return 0;
    int32_t size;
    uint8_t* record = loadpaletteitem(item, &size);
    if (!record) return 0;
    convertpaletteto(target, record, size, name);
    freeblock(record);
    return 1;
}

Entry* findpaletteitem(Entry* entry) {
    if (ListPalettes* batch = activebatch(entry)) return batchpalette(*batch, entry);
    Entry* first = liststart(entry);
    const char* imagetail = entry->name[0] ? entry->name + 1 : "";
    for (Pass pass : passes)
        for (Entry* item = first; item->name[0]; ++item)
            if (!isdirectoryentry(item) && pass(*item, imagetail)) return item;
    return nullptr;
}

void startpalettes(ListPalettes* batch, Entry* entry) {
    *batch = ListPalettes{};
    batch->first = liststart(entry);
    batch->outer = activepalettes;
    activepalettes = batch;
}

void endpalettes(ListPalettes* batch) {
    if (activepalettes == batch) activepalettes = batch->outer;
    batch->sharing.clear();
}

const PaletteFormat* findpaletteformat(uint8_t code) {
    return findformat(code);
}

uint8_t* loadpaletteitem(Entry* item, int32_t* sizeout) {
    int32_t size;
    uint8_t* data = readwhole(item, &size);
    *sizeout = size;
    const int32_t attached = data ? palettestart(data, size) : 0;
    if (attached == 0) return data;
    uint8_t* record = (uint8_t*)allocblock(size - attached);
    memcpy(record, data + attached, (size_t)(size - attached));
    freeblock(data);
    *sizeout = size - attached;
    return record;
}

int32_t palettestart(const uint8_t* data, int32_t size) {
    if (size < 4 || !isimagecode(data[0])) return 0;
    const int32_t attached = (int32_t)(data[1] | data[2] << 8 | data[3] << 16);
    return attached < size ? attached : 0;
}

void greyramp(PaletteEntry* target) {
    for (int32_t i = 0; i < 256; ++i)
        target[i] = {(uint8_t)i, (uint8_t)i, (uint8_t)i, 255};
}
