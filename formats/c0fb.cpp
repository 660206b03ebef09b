// The C0 FB list: a small archive whose directory gives 24-bit offsets and sizes and
// zero-terminated names (big-endian numbers). Public name: readc0fb (formats/containers.h).
#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/dirreader.h"

EntryList* readc0fb(Entry* container) {
    DirReader reader;
    startreader(&reader, container, 4);
    uint8_t count[2];
    if (!readfield(&reader, count, sizeof count)) return newlist();
    return readnamedlist(&reader, getbe16(count), 3);
}
