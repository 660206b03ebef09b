// Fuzz target: arbitrary bytes through the 46 FB encoder and back through the decoder.
#include "codecs/decode46fb.h"
#include "codecs/encode46fb.h"
#include "fuzz/streamtargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtarget::roundtrip(encode46fb, decode46fb, 0x46, data, size);
    return 0;
}
