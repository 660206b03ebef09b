// Fuzz target: long streams of every kind. Short inputs never reach the decoders' paths for
// long data (a second lane far ahead, wide vector blocks), so the input is grown into up to
// 256 KB of data, packed, unpacked and compared; then the packed stream, with a few bits
// flipped where the input says, is decoded into a block sized from its header and into a
// shorter one, where the sanitizers see any read or write outside them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/decode10fb.h"
#include "codecs/decode30fb.h"
#include "codecs/decode46fb.h"
#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"
#include "fuzz/streamtargets.h"

namespace {

struct Codec {
    uint8_t kind;
    streamtarget::Encoder encoder;
    streamtarget::Decoder decoder;
};

const Codec codecs[] = {{0x10, encode10fb, decode10fb},
                        {0x30, encode30fb, decode30fb},
                        {0x46, encode46fb, decode46fb}};

// The pattern tiled to length bytes; every tile is changed a little (its number added to
// every step-th byte) so that the data neither repeats exactly nor turns to noise.
std::vector<uint8_t> grow(const uint8_t* pattern, size_t count, size_t length, uint8_t step) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) {
        const size_t tile = i / count;
        const uint8_t change = (i % count) % (step + 1u) == 0 ? (uint8_t)tile : 0;
        data[i] = (uint8_t)(pattern[i % count] + change);
    }
    return data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const Codec& codec = codecs[data[0] % 3];
    // 16 KB to 256 KB: long enough for every long-data path, short enough to keep runs quick.
    const size_t length = ((size_t)(data[1] % 16) + 1) << 14;
    const std::vector<uint8_t> plain = grow(data + 3, size - 3, length, data[2] % 8);
    streamtarget::roundtrip(codec.encoder, codec.decoder, codec.kind, plain.data(), plain.size());

    std::vector<uint8_t> stream = codec.encoder(plain.data(), plain.size());
    // Up to four flipped bits, placed by the input's last bytes.
    for (size_t i = 0; i < 4 && i + 4 <= size; ++i) {
        const uint32_t at = (uint32_t)data[size - 1 - i] * 2654435761u ^ (uint32_t)i << 24;
        const size_t bit = at % (stream.size() * 8);
        if (bit >= 48) stream[bit / 8] ^= (uint8_t)(0x80 >> bit % 8);
    }
    streamtarget::decodeinto(codec.decoder, stream, plain.size() + 32);
    streamtarget::decodeinto(codec.decoder, stream, plain.size() / 2 + data[1]);
    return 0;
}
