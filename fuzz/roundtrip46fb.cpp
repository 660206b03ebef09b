// Fuzz target: arbitrary bytes through the 46 FB encoder and back through the decoder. The
// encoder's pair counts, adjusted in rounds that touch few tokens, must choose as counts made
// afresh do: both ways give the same stream.
#include <cstdlib>

#include "codecs/decode46fb.h"
#include "codecs/encode46fb.h"
#include "fuzz/streamtargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    streamtarget::roundtrip(encode46fb, decode46fb, 0x46, data, size);
    if (encode46fb(data, size) != encode46fbrecounting(data, size)) abort();
    return 0;
}
