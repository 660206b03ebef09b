/*
 * Hit-tests pointer positions against the current layout values, so setlayout must have run
 * before.
 */
#include "app/mouse.h"

#include "app/layout.h"
#include "app/listpanel.h"
#include "app/zoom.h"
#include "screen/font.h"
#include "screen/framebuffer.h"

PointerArea pointerarea(int32_t x, int32_t y) {
    if (y < 0 || y >= framebuffer.screenheight) return areanone;
    if (x >= viewx && x < framebuffer.screenwidth) return areaview;
    // Only whole rows count: with listheight 100 and charheight 8, the last 4 pixels are areanone.
    const int32_t bottom = listrowtop(listdrawnrows());
    if (x >= listx && x < listx + listwidth && y >= listy && y < bottom) return arealist;
    return areanone;
}

int32_t listrowat(int32_t y) {
    // Division truncates towards zero, so y just above listy would otherwise give row 0; there is
    // no upper limit.
    return y < listy || charheight <= 0 ? -1 : (y - listy) / charheight;
}

int16_t zoomafter(int16_t zoom, int32_t steps) {
    return zoomsteps(zoom, steps);
}
