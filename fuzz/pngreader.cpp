// Fuzz target: the PNG reader on arbitrary bytes, as pack and replace read an edited picture.
// The input is the file after its signature, so every run reaches the chunks. What the reader
// gives back must hold together: a size within the limits, one index or four bytes a pixel, a
// palette of 1 to 256 entries for an indexed picture, and warnings only beside a result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/pngreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> file(signature, signature + 8);
    file.insert(file.end(), data, data + size);
    PngImage image;
    std::string error;
    if (!readpngbytes(file.data(), file.size(), "fuzz.png", &image, &error)) {
        if (error.empty() || !image.warnings.empty()) abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.width > largestpngside ||
        image.height > largestpngside || (int64_t)image.width * image.height > largestpngpixels)
        abort();
    const size_t pixels = (size_t)image.width * (size_t)image.height;
    if (image.pixels.size() != pixels * (image.indexed ? 1 : 4)) abort();
    if (image.indexed && (image.palette.empty() || image.palette.size() > 256)) abort();
    for (const std::string& w : image.warnings)
        if (w.rfind("fuzz.png: ", 0) != 0) abort();
    return 0;
}
