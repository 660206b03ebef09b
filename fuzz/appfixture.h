// What the fuzz targets of the viewer share: the headless display in the compact layout, and
// a container entry whose data is the input, opened by hand so that items can point into it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/layout.h"
#include "formats/entry.h"
#include "formats/source.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/framebuffer.h"
#include "screen/input.h"
#include "support/memory.h"

inline void opencompactdisplay() {
    headlessreset(nullptr);
    platformselect(platformheadless);
    registerwindowclass();
    opendisplay(1, displaycompact);
    setlayout();
    // Presenting copies whole screens and would take most of every run; what is under test
    // is what the program writes into the framebuffer.
    framebuffer.displayready = 0;
}

// Slot 1 of outer as a container named fuzz.shp whose whole data is a copy of bytes.
inline Entry* memorycontainer(EntryList* outer, const uint8_t* bytes, size_t size) {
    Entry* container = listentry(outer, 1);
    SETTEXT(container->name, "fuzz.shp");
    container->size = (int32_t)size;
    EntrySource* source = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    source->data = (uint8_t*)allocblock((int32_t)size);
    if (size) memcpy(source->data, bytes, size);
    source->size = (int32_t)size;
    container->source = source;
    return container;
}
