#include "formats/directory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/entry.h"

namespace {

// An SHP item lies at most this far before the next one; a larger gap is taken for a broken
// offset, and the item then runs to the container's total size instead.
constexpr int64_t shplargestgap = 40000000;
// Names are listed with at most this many characters.
constexpr size_t shownnamesize = 63;

// A directory that needs more bytes than were given.
Directory needing(int64_t bytes) {
    Directory dir;
    dir.needed = bytes;
    return dir;
}

Directory emptydirectory(int64_t end) {
    Directory dir;
    dir.end = end;
    return dir;
}

uint32_t getbe(const uint8_t* p, int width) {
    return width == 3 ? getbe24(p) : getbe32(p);
}

// The BIGF and C0 FB directory: offset, size, zero-terminated name. It ends at the count, at
// the end of the data or after a name that the data cuts.
Directory readnamed(const uint8_t* data, size_t available, size_t size, size_t at, int64_t count,
                    int width, DirectoryReach reach) {
    Directory dir = emptydirectory((int64_t)at);
    const bool forlist = reach == DirectoryReach::list;
    int64_t named = 0;
    for (int64_t i = 0; i < count && !(forlist && named == mostentries); ++i) {
        if (at + 2 * (size_t)width > size) break;
        if (at + 2 * (size_t)width > available) return needing((int64_t)at + 2 * width);
        const int64_t offset = (int32_t)getbe(data + at, width);
        const int64_t itemsize = (int32_t)getbe(data + at + width, width);
        at += 2 * (size_t)width;
        const uint8_t* zero = (const uint8_t*)memchr(data + at, 0, available - at);
        if (!zero && available < size) return needing((int64_t)available + 1);
        const size_t length = zero ? (size_t)(zero - (data + at)) : size - at;
        const size_t kept = forlist ? std::min(length, shownnamesize) : length;
        dir.items.push_back({std::string((const char*)data + at, kept), offset, itemsize});
        named += length > 0;
        at += length + (zero ? 1 : 0);
        dir.end = (int64_t)at;
        if (!zero) break;
    }
    dir.viewed = (int64_t)dir.items.size();
    return dir;
}

Directory readbigf(const uint8_t* data, size_t available, size_t size, DirectoryReach reach) {
    if (size < bigfheadersize) return emptydirectory((int64_t)size);
    if (available < bigfheadersize) return needing(bigfheadersize);
    // Bytes 4-7 and 12-15 are not interpreted; the count is at 8.
    return readnamed(data, available, size, bigfheadersize, (int32_t)getbe32(data + 8), 4, reach);
}

Directory readc0fb(const uint8_t* data, size_t available, size_t size, DirectoryReach reach) {
    if (size < c0fbheadersize) return emptydirectory((int64_t)size);
    if (available < c0fbheadersize) return needing(c0fbheadersize);
    return readnamed(data, available, size, c0fbheadersize, getbe16(data + 4), 3, reach);
}

// Distance to the nearest larger offset (sorted holds offsets, ascending), or to the total
// size when there is none within the largest gap. Never negative.
int64_t shpitemsize(int64_t offset, const std::vector<int64_t>& sorted, int64_t total) {
    auto next = std::upper_bound(sorted.begin(), sorted.end(), offset);
    int64_t size = total - offset;
    if (next != sorted.end() && *next - offset < shplargestgap) size = *next - offset;
    return std::clamp<int64_t>(size, 0, INT32_MAX);
}

// The header gives the total size and the count; the directory holds four-character names and
// offsets. Only as many entries as the data holds are read.
Directory readshp(const uint8_t* data, size_t available, size_t size, DirectoryReach reach) {
    if (size < shpheadersize) return emptydirectory((int64_t)size);
    if (available < shpheadersize) return needing(shpheadersize);
    const int64_t total = getle32(data + 4);
    int64_t room = (int64_t)(size - shpheadersize) / (int64_t)shpplacesize;
    // The viewer looks at the first mostentries entries only.
    if (reach == DirectoryReach::list) room = std::min<int64_t>(room, mostentries);
    const int64_t count = std::clamp<int64_t>((int32_t)getle32(data + 8), 0, room);
    const int64_t end = (int64_t)shpheadersize + (int64_t)shpplacesize * count;
    if ((int64_t)available < end) return needing(end);
    Directory dir = emptydirectory(end);
    dir.viewed = std::min<int64_t>(count, mostentries);
    std::vector<int64_t> viewed, all;
    dir.items.reserve((size_t)count);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* field = data + shpheadersize + shpplacesize * (size_t)i;
        const int64_t offset = (int32_t)getle32(field + 4);
        dir.items.push_back({std::string((const char*)field, 4), offset, 0});
    }
    // The viewer sizes the items it considers from their offsets alone; the items past those
    // are sized from all of them.
    for (int64_t i = 0; i < dir.viewed; ++i)
        viewed.push_back(dir.items[(size_t)i].offset);
    std::sort(viewed.begin(), viewed.end());
    if (count > dir.viewed) {
        for (const DirectoryItem& item : dir.items)
            all.push_back(item.offset);
        std::sort(all.begin(), all.end());
    }
    // The list leaves out items without a name, so for it they need no size: a directory of
    // zeros (a large stream of nothing) then costs no search per entry.
    const bool forlist = reach == DirectoryReach::list;
    for (size_t i = 0; i < dir.items.size(); ++i) {
        DirectoryItem& item = dir.items[i];
        if (forlist && item.name[0] == 0) continue;
        item.size = shpitemsize(item.offset, (int64_t)i < dir.viewed ? viewed : all, total);
    }
    return dir;
}

// A count, a table of four-character names, a table of offsets counted from the end of both
// tables. Sizes follow the table order: each item runs to the next item's offset, the last one
// to the end of the data; a table that is not increasing gives an empty item. Only the items
// whose offset field lies inside the data are read.
Directory readqpp(const uint8_t* data, size_t available, size_t size) {
    if (size < qppheadersize) return emptydirectory((int64_t)size);
    if (available < qppheadersize) return needing(qppheadersize);
    const int64_t count = (int16_t)getle16(data + 4);
    if (count <= 0) return emptydirectory((int64_t)qppheadersize);
    const int64_t offsetsat = (int64_t)qppheadersize + 4 * count, base = offsetsat + 4 * count;
    const int64_t known = std::min(count, std::max<int64_t>((int64_t)size - offsetsat, 0) / 4);
    const int64_t tablesend = known > 0 ? offsetsat + 4 * known : (int64_t)qppheadersize;
    if ((int64_t)available < tablesend) return needing(tablesend);
    Directory dir = emptydirectory(std::min<int64_t>(base, (int64_t)size));
    dir.viewed = std::min<int64_t>(known, mostentries);
    for (int64_t i = 0; i < known; ++i) {
        const int64_t offset =
            std::min<int64_t>(base + getle32(data + offsetsat + 4 * i), INT32_MAX);
        dir.items.push_back({std::string((const char*)data + qppheadersize + 4 * i, 4), offset, 0});
    }
    for (size_t i = 0; i < dir.items.size(); ++i) {
        const int64_t next = i + 1 < dir.items.size() ? dir.items[i + 1].offset : (int64_t)size;
        dir.items[i].size = std::clamp<int64_t>(next - dir.items[i].offset, 0, INT32_MAX);
    }
    return dir;
}

uint32_t fieldat(const uint8_t* data, size_t size, size_t at) {
    return at + 4 <= size ? getle32(data + at) : 0;
}

// The zero-terminated text at at, cut at the end of the data and after longest bytes.
std::string textat(const uint8_t* data, size_t size, uint64_t at, size_t longest) {
    if (at >= size) return {};
    return std::string((const char*)data + at,
                       strnlen((const char*)data + at, std::min<size_t>(size - at, longest)));
}

} // namespace

bool endswithname(const char* text, const char* suffix) {
    size_t n = strlen(text);
    if (n <= 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (tolower((unsigned char)text[n - 4 + i]) != tolower((unsigned char)suffix[i]))
            return false;
    return true;
}

LayoutKind detectlayout(const uint8_t* data, size_t size, const char* name) {
    uint8_t head[4] = {0};
    std::copy_n(data, std::min<size_t>(size, 4), head);
    if (memcmp(head, "BIGF", 4) == 0) return LayoutKind::bigf;
    if (memcmp(head, "SHP", 3) == 0) return LayoutKind::shp;
    if (memcmp(head, "ORIP", 4) == 0) return LayoutKind::none;
    if (head[0] == 0xC0 && head[1] == 0xFB) return LayoutKind::c0fb;
    if (name && (endswithname(name, ".qpp") || endswithname(name, ".ppv"))) return LayoutKind::qpp;
    return LayoutKind::none;
}

Directory readdirectory(LayoutKind kind, const uint8_t* data, size_t available, size_t size,
                        DirectoryReach reach) {
    available = std::min(available, size);
    switch (kind) {
    case LayoutKind::bigf:
        return readbigf(data, available, size, reach);
    case LayoutKind::shp:
        return readshp(data, available, size, reach);
    case LayoutKind::c0fb:
        return readc0fb(data, available, size, reach);
    case LayoutKind::qpp:
        return readqpp(data, available, size);
    case LayoutKind::none:
        break;
    }
    return {};
}

OripDirectory readoripdirectory(const uint8_t* data, size_t size) {
    OripDirectory orip;
    orip.filename = textat(data, size, fieldat(data, size, oripnameat), size);
    const int64_t count = (int32_t)fieldat(data, size, oripcountat);
    const uint64_t first = fieldat(data, size, oripfirstat);
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t at = first + (uint64_t)i * oriprecordsize;
        if (at >= size) break;
        orip.names.push_back(textat(data, size, at, shownnamesize));
    }
    return orip;
}

int64_t bytesinside(int64_t offset, int64_t size, int64_t containersize) {
    if (offset < 0 || size <= 0 || offset >= containersize) return 0;
    return std::min(size, containersize - offset);
}

std::string shownname(const std::string& name) {
    return name.substr(0, std::min(strnlen(name.c_str(), name.size()), shownnamesize));
}
