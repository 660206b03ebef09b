// The BIGF archive: a 16-byte header with the item count, then a directory of offsets, sizes
// and zero-terminated names (big-endian numbers). Public name: readbigf (formats/containers.h).
#include "formats/byteorder.h"
#include "formats/containers.h"
#include "formats/dirreader.h"

EntryList* readbigf(Entry* archive) {
    DirReader reader;
    startreader(&reader, archive, 4);
    // Bytes 4-7 and 12-15 are not interpreted; the count is at 8.
    uint8_t header[12];
    if (!readfield(&reader, header, sizeof header)) return newlist();
    int32_t count = (int32_t)getbe32(header + 4);
    return readnamedlist(&reader, count, 4);
}
