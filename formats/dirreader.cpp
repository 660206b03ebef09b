#include "formats/dirreader.h"

#include <algorithm>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/source.h"
#include "formats/tags.h"

int32_t containersize(const Entry* container) {
    return container->source ? std::max<int32_t>(container->source->size, 0) : 0;
}

void startreader(DirReader* reader, Entry* container, int64_t position) {
    reader->container = container;
    reader->position = position;
    reader->end = containersize(container);
    reader->windowstart = 0;
    reader->windowsize = 0;
}

// Makes the window hold count bytes from the position; false when the data ends before.
static bool fillwindow(DirReader* reader, int32_t count) {
    if (reader->position < 0 || count > reader->end - reader->position) return false;
    int64_t offset = reader->position - reader->windowstart;
    if (offset >= 0 && offset + count <= reader->windowsize) return true;
    // Directory reads go through the data source, which seeks a file for every read: one
    // window read serves many small fields.
    reader->windowstart = reader->position;
    reader->windowsize =
        (int32_t)std::min<int64_t>((int64_t)sizeof reader->window, reader->end - reader->position);
    seekentry(reader->container, (int32_t)reader->position, 0);
    readentry(reader->container, reader->window, reader->windowsize);
    return true;
}

int16_t readfield(DirReader* reader, uint8_t* out, int32_t count) {
    if (count < 0 || count > (int32_t)sizeof reader->window || !fillwindow(reader, count)) return 0;
    memcpy(out, reader->window + (reader->position - reader->windowstart), (size_t)count);
    reader->position += count;
    return 1;
}

int16_t readname(DirReader* reader, char* name, size_t namesize) {
    size_t kept = 0;
    uint8_t byte;
    while (readfield(reader, &byte, 1)) {
        if (byte == 0) {
            name[kept] = 0;
            return 1;
        }
        // The rest of an overlong name is still read, so the next directory entry is found.
        if (kept + 1 < namesize) name[kept++] = (char)byte;
    }
    name[kept] = 0;
    return 0;
}

static int32_t getfield(const uint8_t* p, int32_t width) {
    return (int32_t)(width == 3 ? getbe24(p) : getbe32(p));
}

EntryList* readnamedlist(DirReader* reader, int64_t count, int32_t fieldwidth) {
    EntryList* list = newlist();
    Entry* container = reader->container;
    int32_t filled = 0;
    // Every pass reads at least one byte or ends the loop, so a lying count ends with the data.
    for (int64_t i = 0; i < count && filled < mostentries; ++i) {
        uint8_t place[8];
        if (!readfield(reader, place, 2 * fieldwidth)) break;
        char name[64];
        int16_t terminated = readname(reader, name, sizeof name);
        // An empty name would end the list early and hide every later item.
        if (name[0]) {
            Entry* item = listentry(list, ++filled);
            SETTEXT(item->name, name);
            SETTEXT(item->path, container->path);
            item->offset = getfield(place, fieldwidth);
            item->size = getfield(place + fieldwidth, fieldwidth);
        }
        if (!terminated) break;
    }
    for (int32_t i = 1; i <= filled; ++i)
        tagitem(container, listentry(list, i));
    return list;
}
