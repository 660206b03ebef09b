// Fuzz target: an image record and a palette file from the input, shown by the image view on
// the headless display at every zoom, with pans and backgrounds taken from the input, and the
// list panel drawn around it.
//
// Input: byte 0 picks the item's image kind, byte 1 the zoom (low 3 bits) and the pans, byte 2
// the background and whether the palette file is chosen, bytes 3-4 how many of the remaining
// bytes form the palette file; the rest is the image record. Presenting the screen is the
// slow part of a run, so each run draws at one zoom only and nothing is presented.
#include <cstdint>
#include <cstring>

#include "app/listpanel.h"
#include "app/palettefiles.h"
#include "app/view.h"
#include "formats/image.h"
#include "fuzz/appfixture.h"
#include "screen/framebuffer.h"
#include "support/memory.h"

namespace {

// A container entry whose whole data is the record, opened by hand, with the item in a list.
struct Item {
    EntryList* outer;
    EntryList* items;
    Item(const uint8_t* record, size_t size, uint8_t kind) : outer(newlist()), items(newlist()) {
        Entry* container = memorycontainer(outer, record, size);
        Entry* item = listentry(items, 1);
        SETTEXT(item->name, "pic");
        SETTEXT(item->path, "fuzz.shp");
        item->kind = kind & 15;
        item->wholefile = (kind >> 4) & 1;
        item->parent = container;
        item->size = (int32_t)size;
        item->selected = item->firstshown = 1;
    }
    ~Item() {
        freelist(items);
        freelist(outer);
    }
};

const int16_t zooms[] = {1, 2, 3, 4, -2, -3, -4};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (opencompactdisplay(), true);
    (void)ready;
    if (size < 5) return 0;
    size_t palsize = ((size_t)data[3] | (size_t)data[4] << 8) % (size - 4);
    const uint8_t* pal = data + 5;
    const uint8_t* record = pal + palsize;
    size_t recordsize = size - 5 - palsize;

    uint8_t* palbytes = (uint8_t*)getmem((int32_t)palsize);
    if (palsize) memcpy(palbytes, pal, palsize);
    char name[] = "FUZZ.PAL";
    palfiles[0] = {name, palbytes, (int32_t)palsize, 0, 0};
    palchoice = (data[2] & 8) ? 0 : -1;
    bgindex = data[2] & 7;
    bgcolour[0] = (int16_t)(data[2] * 37 % 256);
    bgcolour[1] = (int16_t)(data[2] * 91 % 256);
    bgcolour[2] = (int16_t)(data[2] * 13 % 256);

    Item item(record, recordsize, data[0]);
    zoom = zooms[(data[1] & 7) % 7];
    panx = pany = 0;
    showimage(listentry(item.items, 1), 1);
    panx = (int16_t)((int8_t)data[1] / 8 * 64);
    pany = (int16_t)((int8_t)(data[1] * 7) / 8 * 64);
    drawview(viewkeep);
    choosepalette(1);
    composeview(1);
    drawlist(item.items, listfull);
    drawview(viewclear);

    palfiles[0] = PaletteFile{};
    freemem(palbytes);
    palchoice = -1;
    return 0;
}
