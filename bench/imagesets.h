// Containers of made-up images for the benchmarks that run pixtool on a level of pictures.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/datasets.h"
#include "tests/support/builders.h"
#include "tests/support/builders_containers.h"

namespace datasets {

// One SHP of count 8-bit images of side x side (code 0x7B), named 0000, 0001, ..., each a
// stretch of the image-like set.
inline fixture::Bytes imagecontainer(int count, uint16_t side) {
    std::vector<fixture::Item> records;
    const size_t each = (size_t)side * side;
    const std::vector<uint8_t> pixels = imagelike(each * (size_t)count);
    for (int i = 0; i < count; ++i) {
        char name[8];
        snprintf(name, sizeof name, "%04d", i % 10000);
        const auto first = pixels.begin() + (ptrdiff_t)((size_t)i * each);
        records.push_back(
            {name, fixture::shprecord(0x7B, side, side, fixture::Bytes(first, first + each))});
    }
    return fixture::shp("GIMX", records);
}

} // namespace datasets
