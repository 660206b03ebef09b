#include "app/batchrules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/scan.h"
#include "formats/source.h"

namespace {

constexpr char separator = '/';
constexpr int64_t budgetfactor = 64;
constexpr int64_t budgetbase = 64ll << 20;
// Enough suffixes for every item of the largest list; past that a name is given up.
constexpr int32_t mostsuffixes = 1 << 20;

bool unsafebyte(uint8_t c) {
    return c < 32 || c == 127 || c == '/' || c == '\\';
}

std::string folded(const char* name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return key;
}

int16_t joinparts(const char* stem, const char* middle, const char* extension, char* out,
                  size_t outsize) {
    const size_t a = strlen(stem), b = strlen(middle), c = strlen(extension);
    if (a + b + c + 1 > outsize) return 0;
    memcpy(out, stem, a);
    memcpy(out + a, middle, b);
    memcpy(out + a + b, extension, c + 1);
    return 1;
}

// Where an entry's bytes lie: a stretch of the root file (space null), or of the unpacked data
// of the nearest packed container around it (named by that container's entry, which stays put
// while the chain is open).
struct ByteRange {
    const Entry* space;
    int64_t start;
    int64_t length;
};

bool samerange(const ByteRange& a, const ByteRange& b) {
    return a.space == b.space && a.start == b.start && a.length == b.length;
}

// The size of the data that a container's items are cut from, -1 when it is not known.
int64_t contentsize(const Entry* container, const ByteRange& where) {
    if (container->source) return container->source->size;
    return container->packed ? -1 : where.length;
}

// The ranges of an entry and of every container around it, outermost first: each is found
// from the one around it, so the chain is walked once.
int32_t chainranges(const Entry* entry, ByteRange* ranges, const Entry** chain) {
    int32_t n = 0;
    for (const Entry* e = entry; e && n < maxchain + 1; e = e->parent)
        chain[n++] = e;
    std::reverse(chain, chain + n);
    ranges[0] = {nullptr, 0, std::max<int64_t>(chain[0]->size, 0)};
    for (int32_t i = 1; i < n; ++i) {
        const Entry* parent = chain[i - 1];
        const Entry* e = chain[i];
        const int64_t inside = contentsize(parent, ranges[i - 1]);
        int64_t length = std::max<int64_t>(e->size, 0);
        if (inside >= 0) length = std::clamp<int64_t>(inside - e->offset, 0, length);
        ranges[i] = parent->packed
                        ? ByteRange{parent, e->offset, length}
                        : ByteRange{ranges[i - 1].space, ranges[i - 1].start + e->offset, length};
    }
    return n;
}

} // namespace

int16_t cleanname(const char* name, char* out, size_t outsize) {
    if (outsize == 0) return 0;
    size_t n = 0;
    for (; name[n] && n + 1 < outsize; ++n) {
        const char c = name[n];
        const bool dotrun = c == '.' && ((n > 0 && name[n - 1] == '.') || name[n + 1] == '.');
        out[n] = (unsafebyte((uint8_t)c) || dotrun) ? '_' : c;
    }
    out[n] = 0;
    const bool whole = name[n] == 0;
    // Neither "" nor "." names a file of its own inside a folder.
    if (whole && (n == 0 || (n == 1 && out[0] == '.'))) {
        if (outsize < 2) return 0;
        out[0] = '_';
        out[1] = 0;
    }
    return whole;
}

int16_t joinname(const char* prefix, const char* name, char* out, size_t outsize) {
    if (outsize == 0) return 0;
    // What is cut is cut at full length, so that anything appended to it fails as well.
    const size_t have = strnlen(prefix, outsize - 1);
    memmove(out, prefix, have);
    out[have] = 0;
    if (prefix[have]) return 0;
    const char last = have ? prefix[have - 1] : 0;
    if (have && last != '_' && last != separator) {
        if (have + 2 > outsize) return 0;
        out[have] = '_';
        out[have + 1] = 0;
    }
    const size_t used = strlen(out);
    return cleanname(name, out + used, outsize - used);
}

int16_t claimname(NameClaims& claims, const char* stem, const char* extension, char* out,
                  size_t outsize) {
    char suffix[16] = "";
    int32_t& from = claims.next[folded(stem) + '\0' + folded(extension)];
    for (int32_t n = std::max(from, 1); n <= mostsuffixes; ++n) {
        if (n > 1) snprintf(suffix, sizeof suffix, "~%d", (int)n);
        if (!joinparts(stem, suffix, extension, out, outsize)) return 0;
        if (claims.given.insert(folded(out)).second) {
            from = n + 1;
            return 1;
        }
    }
    return 0;
}

bool repeatsenclosing(const Entry* entry) {
    ByteRange ranges[maxchain + 1];
    const Entry* chain[maxchain + 1];
    const int32_t n = chainranges(entry, ranges, chain);
    for (int32_t i = 0; i + 1 < n; ++i)
        if (samerange(ranges[n - 1], ranges[i])) return true;
    return false;
}

namespace {

// Names equal but for case sort next to each other.
bool hastwins(EntryList* list) {
    for (int32_t i = 2; list->slots[i].name[0]; ++i)
        if (comparenames(list->slots[i - 1].name, list->slots[i].name) == 0) return true;
    return false;
}

} // namespace

int64_t containercost(int64_t datasize, EntryList* list) {
    const int64_t entries = listcount(list);
    const int64_t sorting = hastwins(list) ? 4 * entries * entries : 0;
    return std::max({datasize, workfloor, sorting});
}

WorkBudget startbudget(int64_t rootsize) {
    return {budgetfactor * std::max<int64_t>(rootsize, 0) + budgetbase};
}

bool spendwork(WorkBudget& budget, int64_t bytes) {
    budget.left -= std::max<int64_t>(bytes, 0);
    return budget.left >= 0;
}

WorkBudget budgetfor(const Entry* first) {
    if (!first) return startbudget(0);
    if (first->parent) {
        const Entry* root = first->parent;
        while (root->parent)
            root = root->parent;
        return startbudget(root->size);
    }
    int64_t total = 0;
    for (const Entry* e = first; e->name[0]; ++e)
        if (e->size > 0) total += e->size;
    return startbudget(total);
}
