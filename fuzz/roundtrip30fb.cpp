// Fuzz target: arbitrary bytes through the 30 FB encoder and back through the decoder.
#include "codecs/decode30fb.h"
#include "codecs/encode30fb.h"
#include "fuzz/streamtargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtarget::roundtrip(encode30fb, decode30fb, 0x30, data, size);
    return 0;
}
