// Builds the real-sprites data set of the stream benchmarks from PNG pictures nobody here drew:
// each picture becomes the image record the game would store it in (at most 256 colours: an
// 8-bit record, code 0x7B, with its BGRA palette attached; more: a 32-bit record, code 0x7D),
// the records go 100 at a time into SHP containers, and the containers are concatenated and
// cut at the stream limit, 16,777,215 bytes. bench/realsets.sh runs it over the pictures of
// the pingus-data package.
// Usage: makerealsprites OUT PNG...   (the pictures in the order given)
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/pngreader.h"
#include "bench/datasets.h"
#include "formats/makers.h"
#include "formats/records.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t indexedcode = 0x7B;
constexpr uint8_t truecolourcode = 0x7D;
constexpr uint8_t bgrapalettecode = 0x2A; // keeps every colour and its alpha exactly
constexpr size_t recordsperfile = 100;

uint32_t packcolour(const uint8_t* rgba) {
    return (uint32_t)rgba[0] | (uint32_t)rgba[1] << 8 | (uint32_t)rgba[2] << 16 |
           (uint32_t)rgba[3] << 24;
}

// A true-colour picture of at most 256 colours as indices into its colours in the order they
// first appear; false when it has more.
bool indexcolours(PngImage* image) {
    std::unordered_map<uint32_t, uint8_t> index;
    std::vector<PaletteEntry> palette;
    Bytes indices(image->pixels.size() / 4);
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* p = &image->pixels[i * 4];
        auto [it, added] = index.try_emplace(packcolour(p), (uint8_t)palette.size());
        if (added) {
            if (palette.size() == 256) return false;
            palette.push_back({p[0], p[1], p[2], p[3]});
        }
        indices[i] = it->second;
    }
    image->indexed = true;
    image->palette = std::move(palette);
    image->pixels = std::move(indices);
    return true;
}

// The picture's record as the game stores it; empty with error set when it cannot be written.
Bytes recordof(PngImage& image, std::string* error) {
    ImageRecord record;
    record.width = image.width;
    record.height = image.height;
    if (image.indexed || indexcolours(&image)) {
        record.code = indexedcode;
        if (!writepaletterecord(bgrapalettecode, image.palette.data(),
                                (int32_t)image.palette.size(), {}, false, &record.attached, error))
            return {};
    } else {
        record.code = truecolourcode;
    }
    record.pixels = std::move(image.pixels);
    Bytes out;
    if (!writeimagerecord(record, &out, error)) return {};
    return out;
}

// Four characters of the running number: SHP items have four-character names.
std::string itemname(size_t number) {
    char name[8];
    snprintf(name, sizeof name, "%04zu", number % 10000);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: makerealsprites OUT PNG...\n");
        return 2;
    }
    Bytes set;
    std::vector<NamedBytes> records;
    size_t indexed = 0, truecolour = 0;
    auto closefile = [&] {
        if (records.empty()) return;
        const Bytes shp = makeshp("GIMX", records);
        set.insert(set.end(), shp.begin(), shp.end());
        records.clear();
    };
    for (int i = 2; i < argc && set.size() < datasets::streamsize; ++i) {
        PngImage image;
        std::string error;
        if (!readpngfile(argv[i], &image, &error)) {
            fprintf(stderr, "makerealsprites: %s\n", error.c_str());
            return 1;
        }
        Bytes record = recordof(image, &error);
        if (record.empty()) {
            fprintf(stderr, "makerealsprites: %s: %s\n", argv[i], error.c_str());
            return 1;
        }
        (record[0] == indexedcode ? indexed : truecolour) += 1;
        records.push_back({itemname((size_t)i - 2), std::move(record)});
        if (records.size() == recordsperfile) closefile();
    }
    closefile();
    if (set.size() < datasets::streamsize) {
        fprintf(stderr, "makerealsprites: the pictures give only %zu bytes, not %zu\n", set.size(),
                datasets::streamsize);
        return 1;
    }
    set.resize(datasets::streamsize);
    if (!writewholefile(argv[1], set.data(), set.size())) {
        fprintf(stderr, "makerealsprites: cannot write %s\n", argv[1]);
        return 1;
    }
    printf("%zu 8-bit and %zu 32-bit records\n", indexed, truecolour);
    return 0;
}
