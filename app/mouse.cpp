#include "app/mouse.h"

#include "app/layout.h"
#include "app/listpanel.h"
#include "screen/font.h"
#include "screen/framebuffer.h"

namespace {

// The zoom values in order; 0 and -1 never occur.
constexpr int16_t zoomsequence[] = {-4, -3, -2, 1, 2, 3, 4};
constexpr int32_t zoomcount = (int32_t)(sizeof zoomsequence / sizeof zoomsequence[0]);

} // namespace

PointerArea pointerarea(int32_t x, int32_t y) {
    if (y < 0 || y >= framebuffer.screenheight) return areanone;
    if (x >= viewx && x < framebuffer.screenwidth) return areaview;
    const int32_t bottom = listrowtop(listdrawnrows());
    if (x >= listx && x < listx + listwidth && y >= listy && y < bottom) return arealist;
    return areanone;
}

int32_t listrowat(int32_t y) {
    return y < listy || charheight <= 0 ? -1 : (y - listy) / charheight;
}

int16_t zoomafter(int16_t zoom, int32_t steps) {
    int32_t at = 0;
    while (at + 1 < zoomcount && zoomsequence[at] < zoom)
        ++at;
    // More steps than the sequence holds end at its ends; no loop runs for each notch.
    at += steps < -zoomcount ? -zoomcount : steps > zoomcount ? zoomcount : steps;
    at = at < 0 ? 0 : at >= zoomcount ? zoomcount - 1 : at;
    return zoomsequence[at];
}
