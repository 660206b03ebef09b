// Fuzz target: arbitrary bytes as an image record inside a synthetic container, next to one
// sibling item that the palette search may take. Input layout: byte 0 = the image item's
// kind (low 4 bits), whole-file flag (bit 4) and where the container's bytes are (bit 5: in a
// file read through a handle, else in memory); byte 1 = which sibling name and whether it
// comes before the image; bytes 2-3 = where the record ends and the sibling's bytes begin;
// the rest = the bytes. Decoding and the search must neither crash nor touch memory outside
// their blocks.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "formats/image.h"
#include "formats/source.h"
#include "support/files.h"
#include "support/memory.h"

namespace {

// Names that reach each pass of the palette search, and one that reaches none.
const char* const siblingnames[] = {"!pal", "!PAL", "!mag", "!zzz", "PAL1", "pal", "other"};
constexpr size_t siblingcount = sizeof siblingnames / sizeof siblingnames[0];

// The file a container read through a handle lives in, one per fuzzing process, removed when
// the process ends.
const std::string& containerpath() {
    static const std::string path =
        std::filesystem::temp_directory_path() / ("fuzz_imagerecord." + std::to_string(getpid()));
    static const bool removed = atexit([] { unlink(containerpath().c_str()); }) == 0;
    (void)removed;
    return path;
}

void fillitem(Entry* e, Entry* container, const char* name, int32_t offset, int32_t size) {
    SETTEXT(e->name, name);
    e->parent = container;
    e->offset = offset;
    e->size = size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 0x7FFFFF) return 0;
    const uint8_t flags = data[0], choice = data[1];
    const int32_t total = (int32_t)(size - 4);
    const int32_t split = (data[2] | data[3] << 8) % (total + 1);

    // Both lists are made once: a fresh 3000-slot list per input would cost more than the
    // decoding itself. Only the slots used here are filled, and emptied again at the end.
    static EntryList* outer = newlist();
    static EntryList* items = newlist();

    // The container: an entry with its whole data in memory, or read from a file through a
    // handle (so that records are read in parts from the file), opened by hand.
    Entry* container = listentry(outer, 1);
    SETTEXT(container->name, "fuzz.shp");
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    const std::string& path = containerpath();
    if ((flags & 0x20) && writewholefile(path.c_str(), data + 4, (size_t)total)) {
        src->handle = fileopen(path.c_str(), 0);
        SETTEXT(container->path, path.c_str());
    }
    if (!src->handle) {
        src->data = (uint8_t*)allocblock(total);
        memcpy(src->data, data + 4, (size_t)total);
    }
    src->size = total;
    container->source = src;
    container->size = total;

    const bool siblingfirst = choice & 0x80;
    Entry* image = listentry(items, siblingfirst ? 2 : 1);
    Entry* sibling = listentry(items, siblingfirst ? 1 : 2);
    fillitem(image, container, "image", 0, split);
    image->kind = flags & 15;
    image->wholefile = (flags >> 4) & 1;
    fillitem(sibling, container, siblingnames[(choice & 0x7F) % siblingcount], split,
             total - split);

    if (decodeimage(image)) {
        // Every pixel the view would read must lie inside the blocks.
        const int64_t count = (int64_t)decoded.imgwidth * decoded.imgheight;
        volatile uint8_t sink = decoded.pixels[count * decoded.depth - 1];
        sink = decoded.display[count * 3 - 1];
        if (decoded.alpha) sink = decoded.alpha[count - 1];
        (void)sink;
    }
    clearimage();
    for (Entry* e : {image, sibling, container}) {
        closeentry(e);
        memset(e, 0, sizeof *e);
    }
    return 0;
}
