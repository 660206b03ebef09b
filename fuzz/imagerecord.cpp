// Fuzz target: arbitrary bytes as an image record inside a synthetic container, next to one
// sibling item that the palette search may take. Input layout: byte 0 = the image item's
// kind (low 4 bits) and whole-file flag (bit 4); byte 1 = which sibling name and whether it
// comes before the image; bytes 2-3 = where the record ends and the sibling's bytes begin;
// the rest = the bytes. Decoding and the search must neither crash nor touch memory outside
// their blocks.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "formats/image.h"
#include "formats/source.h"
#include "support/memory.h"

namespace {

// Names that reach each pass of the palette search, and one that reaches none.
const char* const siblingnames[] = {"!pal", "!PAL", "!mag", "!zzz", "PAL1", "pal", "other"};
constexpr size_t siblingcount = sizeof siblingnames / sizeof siblingnames[0];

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

    // The container: an entry with its whole data in memory, opened by hand.
    Entry* container = listentry(outer, 1);
    SETTEXT(container->name, "fuzz.shp");
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    src->data = (uint8_t*)allocblock(total);
    memcpy(src->data, data + 4, (size_t)total);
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
