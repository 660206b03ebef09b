// Fuzz target: the directory readers on arbitrary bytes, given the whole container and given
// prefixes of it as the viewer reads a container through a file. A prefix must read as the
// whole does or ask for more bytes than it holds, and growing a prefix as asked must end with
// the whole directory. What the viewer's list reads is the whole directory with names cut to
// what is shown (no input here is large enough to reach the list's cut). The first input byte
// picks the layout; the rest is the container.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "formats/directory.h"

namespace {

[[noreturn]] void broke(const char* what, size_t available) {
    fprintf(stderr, "directory reader broke: %s (prefix of %zu bytes)\n", what, available);
    abort();
}

bool same(const Directory& a, const Directory& b) {
    if (a.items.size() != b.items.size() || a.end != b.end || a.viewed != b.viewed) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].name != b.items[i].name || a.items[i].offset != b.items[i].offset ||
            a.items[i].size != b.items[i].size)
            return false;
    return true;
}

// The directory from the first available bytes, held in a block of exactly that size so that
// a read past the prefix is caught.
Directory readprefix(LayoutKind kind, const std::vector<uint8_t>& data, size_t available,
                     const Directory& whole, DirectoryReach reach) {
    const std::vector<uint8_t> prefix(data.begin(), data.begin() + (ptrdiff_t)available);
    Directory dir = readdirectory(kind, prefix.data(), available, data.size(), reach);
    if (dir.needed && (dir.needed <= (int64_t)available || dir.needed > (int64_t)data.size()))
        broke("asked for a wrong number of bytes", available);
    if (!dir.needed && !same(dir, whole)) broke("read otherwise than the whole", available);
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 1) return 0;
    static const LayoutKind kinds[] = {LayoutKind::bigf, LayoutKind::shp, LayoutKind::c0fb,
                                       LayoutKind::qpp};
    const LayoutKind kind = kinds[input[0] & 3];
    const std::vector<uint8_t> data(input + 1, input + size);
    const Directory whole = readdirectory(kind, data.data(), data.size(), data.size());
    Directory listed =
        readdirectory(kind, data.data(), data.size(), data.size(), DirectoryReach::list);
    Directory shown = whole;
    for (DirectoryItem& item : shown.items) {
        item.name = item.name.substr(0, 63);
        // The list sizes no SHP item that it leaves out for want of a name.
        if (kind == LayoutKind::shp && item.name[0] == 0) item.size = 0;
    }
    if (!same(listed, shown)) broke("the list's directory is not the whole one", data.size());
    for (DirectoryReach reach : {DirectoryReach::whole, DirectoryReach::list}) {
        const Directory full = readdirectory(kind, data.data(), data.size(), data.size(), reach);
        if (full.needed) broke("the whole container asked for more", data.size());
        // Growing as the viewer grows its read, from a small first prefix.
        size_t available = std::min<size_t>(data.size(), input[0] >> 2);
        for (int pass = 0; pass < 64; ++pass) {
            const Directory dir = readprefix(kind, data, available, full, reach);
            if (!dir.needed) break;
            available = std::min(data.size(), std::max((size_t)dir.needed, 2 * available));
        }
        // Prefixes that end around the directory's end, where a cut is most likely missed.
        for (int64_t delta = -3; delta <= 1; ++delta) {
            const int64_t at = full.end + delta;
            if (at >= 0 && at <= (int64_t)data.size())
                readprefix(kind, data, (size_t)at, full, reach);
        }
    }
    return 0;
}
