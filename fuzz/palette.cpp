// Fuzz target: palette conversion of arbitrary bytes. The first byte of the input is the
// record's code, so every coding is reached; the two bytes after the record give a bound
// that may be smaller than the record. Record and target live in blocks of exactly their
// size, so the sanitizer sees any read past the bound or write past the palette.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/image.h"
#include "formats/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t recordsize = size - 2;
    const int32_t cut = data[recordsize] | data[recordsize + 1] << 8;
    // Mostly the whole record, as the callers pass it; sometimes a bound inside it.
    const int32_t bound = cut < (int32_t)recordsize ? cut : (int32_t)recordsize;
    std::vector<uint8_t> record(data, data + recordsize);
    std::vector<PaletteEntry> target(paletteentries);
    convertpalette(target.data(), record.data(), bound);
    setfilepalette(target.data(), record.data(), (int32_t)recordsize);
    return 0;
}
