#include "app/zoom.h"

#include <algorithm>

#include "app/compose.h"

namespace {

// The keys' sequence; 0 and -1 never occur.
constexpr int16_t sequence[] = {-4, -3, -2, 1, 2, 3, 4};
constexpr int32_t sequencelength = (int32_t)(sizeof sequence / sizeof sequence[0]);

// More steps than from the least zoom to the largest change nothing more.
constexpr int32_t moststeps = maxzoom - leastzoom + sequencelength;

// Rounds towards minus infinity, for places left of the image.
int64_t floordivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The least k at which size / k (rounded down) fits view.
int32_t samplingfor(int32_t size, int32_t view) {
    return size / (view + 1) + 1;
}

} // namespace

int16_t zoomstep(int16_t zoom, int32_t direction) {
    if (direction == 0) return zoom;
    if (zoom < leastkeyzoom) {
        if (direction > 0) return (int16_t)(zoom + 1);
        return zoom > leastzoom ? (int16_t)(zoom - 1) : zoom;
    }
    int32_t at = 0;
    while (at + 1 < sequencelength && sequence[at] < zoom)
        ++at;
    at = std::clamp(at + (direction > 0 ? 1 : -1), 0, sequencelength - 1);
    return sequence[at];
}

int16_t zoomsteps(int16_t zoom, int32_t steps) {
    const int32_t count = std::min(steps < 0 ? -steps : steps, moststeps);
    for (int32_t i = 0; i < count; ++i)
        zoom = zoomstep(zoom, steps);
    return zoom;
}

int16_t fitzoom(int32_t width, int32_t height, int32_t viewwidth, int32_t viewheight) {
    if (width <= 0 || height <= 0 || viewwidth <= 0 || viewheight <= 0) return 1;
    for (int16_t z = maxzoom; z >= 1; --z)
        if ((int64_t)width * z <= viewwidth && (int64_t)height * z <= viewheight) return z;
    const int32_t k = std::max({2, samplingfor(width, viewwidth), samplingfor(height, viewheight)});
    return (int16_t)-std::min(k, 32767);
}

int16_t panatpointer(int16_t before, int16_t after, int32_t size, int32_t view, int32_t pan,
                     int32_t pointer) {
    // Where the image starts in the view now, as the view places it.
    const int32_t oldscaled = scaledsize(before, size);
    int32_t start = (view - oldscaled) / 2;
    if (start >= 0) pan = 0;
    start += pan;
    const int64_t at = pointer - start; // scaled column under the pointer
    // The image pixel there, and how far into its block of screen pixels the pointer is.
    int64_t pixel, into = 0;
    if (before > 0) {
        pixel = floordivide(at, before);
        into = at - pixel * before;
    } else {
        pixel = at * -before;
    }
    int64_t scaled;
    if (after > 0)
        scaled = pixel * after + (before > 0 ? into * after / before : 0);
    else
        scaled = floordivide(pixel, -after);
    const int64_t newpan = pointer - scaled - (view - scaledsize(after, size)) / 2;
    return (int16_t)std::clamp<int64_t>(newpan, INT16_MIN, INT16_MAX);
}
