// Data sets shared by the benchmarks: deterministic text-like, 8-bit image-like and
// incompressible bytes of any size, and the real text and real sprites that bench/realsets.sh
// builds from Debian packages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace datasets {

// Word-salad English-like text: short words from a small vocabulary with punctuation and
// line breaks, the kind of redundancy game scripts and text tables have.
inline std::vector<uint8_t> textlike(size_t size) {
    static const char* words[] = {
        "the",  "of",     "and",    "to",    "in",    "is",    "that",  "for",  "it",
        "as",   "with",   "was",    "on",    "be",    "at",    "by",    "this", "had",
        "from", "or",     "player", "track", "car",   "race",  "speed", "lap",  "engine",
        "road", "finish", "start",  "time",  "score", "level", "mode",  "open", "close"};
    const size_t nwords = sizeof words / sizeof words[0];
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    uint32_t state = 12345;
    size_t linelength = 0;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* w = words[(state >> 16) % nwords];
        for (const char* c = w; *c; ++c)
            out.push_back((uint8_t)*c);
        linelength += 6;
        uint32_t r = (state >> 8) & 31;
        if (r == 0) out.push_back('.');
        if (r == 1) out.push_back(',');
        if (linelength > 60) {
            out.push_back('\n');
            linelength = 0;
        } else {
            out.push_back(' ');
        }
    }
    out.resize(size);
    return out;
}

// Indexed-colour pictures: 256-wide rows of smooth gradients, flat areas, a checkerboard and
// some noise, so rows repeat at a distance of one row and runs are common.
inline std::vector<uint8_t> imagelike(size_t size) {
    std::vector<uint8_t> out(size);
    uint32_t state = 777;
    const size_t width = 256;
    for (size_t i = 0; i < size; ++i) {
        size_t x = i % width, y = (i / width) % 256, tile = i / (width * 256);
        uint8_t v;
        switch (tile % 4) {
        case 0:
            v = (uint8_t)((x + y) / 2);
            break;
        case 1:
            v = (uint8_t)(((x / 16) ^ (y / 16)) & 1 ? 200 : 17);
            break;
        case 2:
            v = (uint8_t)(x < 128 ? 40 : 90 + (y / 32));
            break;
        default:
            state = state * 1664525u + 1013904223u;
            v = (uint8_t)((x / 8) + ((state >> 28) & 3));
            break;
        }
        out[i] = v;
    }
    return out;
}

// Bytes from a full-period generator: no redundancy an LZ or prefix coder can use.
inline std::vector<uint8_t> incompressible(size_t size) {
    std::vector<uint8_t> out(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = (uint8_t)(state >> 24);
    }
    return out;
}

// The stream benchmarks' sizes: the largest size a stream header can hold (the "16 MB" of
// every data set), and the room the data source adds past the unpacked size.
constexpr size_t streamsize = 16777215;
constexpr size_t streamspare = 32;

// A named data set of the stream benchmarks.
struct DataSet {
    const char* name;
    std::vector<uint8_t> (*make)(size_t);
};

// The real sets are files of bench/realsets.sh in the folder PIXSCOPE_REALSETS names; without
// it the benchmarks run on the made-up sets alone.
inline const char* realsetsfolder() {
    const char* folder = getenv("PIXSCOPE_REALSETS");
    return folder && *folder ? folder : nullptr;
}

// One real set's streamsize bytes. A missing or short file ends the benchmark: its figures
// would be of other data.
inline std::vector<uint8_t> readrealset(const char* name, size_t size) {
    const std::string path = std::string(realsetsfolder() ? realsetsfolder() : ".") + "/" + name;
    std::vector<uint8_t> out(size);
    FILE* f = fopen(path.c_str(), "rb");
    const bool ok = f && fread(out.data(), 1, size, f) == size;
    if (f) fclose(f);
    if (!ok) {
        fprintf(stderr, "%s: cannot read %zu bytes (bench/realsets.sh builds it)\n", path.c_str(),
                size);
        exit(1);
    }
    return out;
}

// The first 16 MB of the files under /usr/include in sorted path order.
inline std::vector<uint8_t> realtext(size_t size) {
    return readrealset("realtext", size);
}

// The pictures of a game's data package as 8-bit and 32-bit records in SHP containers.
inline std::vector<uint8_t> realsprites(size_t size) {
    return readrealset("realsprites", size);
}

// The stream benchmarks' sets: text-like and image-like, then the real sets when their folder
// is given.
inline std::vector<DataSet> streamsets() {
    std::vector<DataSet> sets = {{"textlike", textlike}, {"imagelike", imagelike}};
    if (realsetsfolder()) {
        sets.push_back({"realtext", realtext});
        sets.push_back({"realsprites", realsprites});
    }
    return sets;
}

// The set's streamsize bytes, made once per process.
inline const std::vector<uint8_t>& original(const DataSet& set) {
    static std::map<const DataSet*, std::vector<uint8_t>> cache;
    auto it = cache.find(&set);
    if (it == cache.end()) it = cache.emplace(&set, set.make(streamsize)).first;
    return it->second;
}

} // namespace datasets
