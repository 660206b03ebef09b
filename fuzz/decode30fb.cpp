// Fuzz target: the 30 FB decoder on arbitrary bytes as a stream, into a block sized from the
// header and into a small one.
#include "codecs/decode30fb.h"
#include "fuzz/streamtargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtarget::decodeanything(decode30fb, data, size);
    return 0;
}
