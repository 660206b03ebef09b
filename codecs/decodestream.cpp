/*
 * Screens the stream with isstream, then hands all four arguments unchanged to one decoder chosen
 * by the first byte.
 */
#include "codecs/decodestream.h"

#include "codecs/decode10fb.h"
#include "codecs/decode30fb.h"
#include "codecs/decode46fb.h"
#include "codecs/streamheader.h"

int32_t decodestream(const uint8_t* stream, size_t size, uint8_t* output, size_t capacity) {
    if (!isstream(stream, size)) return 0;
    switch (stream[0]) {
    case 0x10:
        return decode10fb(stream, size, output, capacity);
    case 0x30:
        return decode30fb(stream, size, output, capacity);
    // Every other first byte that isstream accepts lands here, so a new kind needs its own case.
    default:
        return decode46fb(stream, size, output, capacity);
    }
}
