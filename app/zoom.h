// The view's zoom rules: the steps of "+", "-" and the wheel, the zoom that fits a whole image
// into the view, and the pan that keeps the image pixel under the pointer where it is when the
// wheel zooms.
//
// Public names: maxzoom, leastkeyzoom, leastzoom, zoomstep, zoomsteps, fitzoom, panatpointer.
#pragma once
#include <cstdint>

constexpr int16_t maxzoom = 4;
// "-" from -4 up ends here; only fitting goes further out.
constexpr int16_t leastkeyzoom = -4;
// Below -4 (a zoom fitting chose), "-" goes one step further out, to this at most.
constexpr int16_t leastzoom = -64;

// One step in (direction > 0) or out along 4, 3, 2, 1, -2, -3, -4; below -4 one step of one.
int16_t zoomstep(int16_t zoom, int32_t direction);
// steps such steps (positive: in); a step past an end stays there.
int16_t zoomsteps(int16_t zoom, int32_t steps);
// The largest zoom of 4, 3, 2, 1, -2, -3, ... at which an image of width x height fits a view
// of viewwidth x viewheight (every k-th pixel at zoom -k); 1 for an empty image or view.
int16_t fitzoom(int32_t width, int32_t height, int32_t viewwidth, int32_t viewheight);
// The pan along one axis that keeps the image pixel under the pointer under it when the zoom
// goes from before to after. size: the image's side; view: the view's; pan: the pan shown;
// pointer: the pointer's place in the view, from its left (or top) edge.
int16_t panatpointer(int16_t before, int16_t after, int32_t size, int32_t view, int32_t pan,
                     int32_t pointer);
