// Fuzz target: the 30 FB decoder on arbitrary bytes as a stream, into a block sized from the
// header and into a small one; then in pieces whose size the input's next-to-last byte gives,
// which must give exactly the bytes of the whole block.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/decode30fb.h"
#include "fuzz/streamtargets.h"

namespace {

void inpieces(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> stream(data, data + size);
    size_t n = size >= 5 ? (size_t)data[2] << 16 | (size_t)data[3] << 8 | data[4] : 0;
    const size_t capacity = n + 32 < streamtarget::capacitycap ? n + 32 : streamtarget::capacitycap;
    std::vector<uint8_t> whole(capacity, 0xA5);
    decode30fb(stream.data(), stream.size(), whole.data(), whole.size());
    Stream30fb* decoding = open30fb(stream.data(), stream.size(), capacity);
    if (!decoding) return;
    const size_t room = size >= 2 ? (data[size - 2] < 128 ? 1 + data[size - 2] % 97 : 4096) : 1;
    std::vector<uint8_t> piece(room);
    size_t at = 0;
    for (size_t got; (got = read30fb(decoding, piece.data(), room)) > 0; at += got) {
        if (got > room || at + got > capacity || memcmp(piece.data(), &whole[at], got) != 0)
            abort();
    }
    close30fb(decoding);
    // What the pieces did not give, the whole block kept as it was.
    for (size_t i = at; i < capacity; ++i) {
        if (whole[i] != 0xA5) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtarget::decodeanything(decode30fb, data, size);
    inpieces(data, size);
    return 0;
}
