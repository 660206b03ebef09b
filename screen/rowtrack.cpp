#include "screen/rowtrack.h"

#include <cstring>

#include "screen/display.h"
#include "screen/framebuffer.h"

static_assert(trackedrows >= largestscreen, "every row of the largest screen is tracked");

namespace {

bool empty(const RowSpan& s) {
    return s.right <= s.left;
}

void extend(RowSpan& s, int32_t left, int32_t right) {
    if (right <= left) return;
    if (empty(s)) {
        s = {(int16_t)left, (int16_t)right};
        return;
    }
    if (left < s.left) s.left = (int16_t)left;
    if (right > s.right) s.right = (int16_t)right;
}

// The span less columns left..right: of the two pieces that can remain, the wider.
void cut(RowSpan& s, int32_t left, int32_t right) {
    if (empty(s) || right <= s.left || left >= s.right || right <= left) return;
    const int32_t before = left - s.left, after = s.right - right;
    if (before <= 0 && after <= 0)
        s = {0, 0};
    else if (before >= after)
        s.right = (int16_t)left;
    else
        s.left = (int16_t)right;
}

// The rows, made to describe the screen there is now.
RowTrack& rows() {
    RowTrack& t = framebuffer.track;
    if (t.width != framebuffer.screenwidth || t.height != framebuffer.screenheight) forgetrows();
    return t;
}

bool inside(int32_t y) {
    return y >= 0 && y < framebuffer.screenheight && y < trackedrows;
}

} // namespace

void forgetrows() {
    RowTrack& t = framebuffer.track;
    t.width = framebuffer.screenwidth;
    t.height = framebuffer.screenheight;
    const RowSpan whole = {0, t.width};
    for (int32_t y = 0; y < t.height && y < trackedrows; ++y) {
        t.backonly[y] = whole;
        t.unshown[y] = whole;
        t.solid[y] = {0, 0};
    }
}

void forgetshown() {
    RowTrack& t = rows();
    for (int32_t y = 0; y < t.height && y < trackedrows; ++y)
        t.unshown[y] = {0, t.width};
}

void backchanged(int32_t y, int32_t left, int32_t right, bool matchesscreen) {
    if (!inside(y)) return;
    RowTrack& t = rows();
    cut(t.solid[y], left, right);
    if (!matchesscreen) extend(t.backonly[y], left, right);
}

void screenchanged(int32_t y, int32_t left, int32_t right, bool matchesback) {
    if (!inside(y)) return;
    RowTrack& t = rows();
    extend(t.unshown[y], left, right);
    if (!matchesback) extend(t.backonly[y], left, right);
}

void filledback(int32_t y, int32_t left, int32_t right, const uint8_t pixel[3]) {
    if (!inside(y) || right <= left) return;
    RowTrack& t = rows();
    RowSpan& s = t.solid[y];
    const bool same = !empty(s) && memcmp(t.solidpixel[y], pixel, 3) == 0;
    if (same && left <= s.right && right >= s.left) {
        extend(s, left, right);
        return;
    }
    cut(s, left, right);
    if (right - left < s.right - s.left) return; // the wider run is the better one to keep
    s = {(int16_t)left, (int16_t)right};
    memcpy(t.solidpixel[y], pixel, 3);
}

RowSpan solidpart(int32_t y, int32_t left, int32_t right, const uint8_t pixel[3]) {
    if (!inside(y)) return {0, 0};
    RowTrack& t = rows();
    const RowSpan& s = t.solid[y];
    if (empty(s) || memcmp(t.solidpixel[y], pixel, 3) != 0) return {0, 0};
    const int32_t from = left > s.left ? left : s.left, to = right < s.right ? right : s.right;
    return to > from ? RowSpan{(int16_t)from, (int16_t)to} : RowSpan{0, 0};
}

namespace {

// The first of n bytes at which a and b differ; n when none does. Equal blocks are passed over
// a cache line at a time.
size_t firstdifference(const uint8_t* a, const uint8_t* b, size_t n) {
    constexpr size_t block = 64;
    size_t i = 0;
    while (i + block <= n && memcmp(a + i, b + i, block) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// One past the last of n bytes at which a and b differ; 0 when none does.
size_t lastdifference(const uint8_t* a, const uint8_t* b, size_t n) {
    constexpr size_t block = 64;
    size_t i = n;
    while (i >= block && memcmp(a + i - block, b + i - block, block) == 0)
        i -= block;
    while (i > 0 && a[i - 1] == b[i - 1])
        --i;
    return i;
}

// The columns of span s of row y where the buffers really differ, as one run: a row drawn over
// more than once (a panel filled, then its list drawn on it) often ends as it was.
RowSpan differing(int32_t y, RowSpan s) {
    const uint8_t* back = pixeladdress(framebuffer.backpixels, s.left, y);
    const uint8_t* screen = pixeladdress(framebuffer.screenpixels, s.left, y);
    const size_t n = (size_t)(s.right - s.left) * 3;
    const size_t first = firstdifference(back, screen, n);
    if (first == n) return {0, 0};
    const size_t last = lastdifference(back, screen, n);
    return {(int16_t)(s.left + first / 3), (int16_t)(s.left + (last + 2) / 3)};
}

} // namespace

void copybackrows() {
    if (!framebuffer.screenpixels || !framebuffer.backpixels) return;
    RowTrack& t = rows();
    for (int32_t y = 0; y < t.height && y < trackedrows; ++y) {
        RowSpan& s = t.backonly[y];
        if (empty(s)) continue;
        // Where the display is to be given the whole span anyway, a comparison could save no
        // conversion, only the copy of bytes that are equal: the span is copied as it is.
        const RowSpan& u = t.unshown[y];
        const RowSpan d = !empty(u) && u.left <= s.left && u.right >= s.right ? s : differing(y, s);
        s = {0, 0};
        if (empty(d)) continue;
        memcpy(pixeladdress(framebuffer.screenpixels, d.left, y),
               pixeladdress(framebuffer.backpixels, d.left, y), (size_t)(d.right - d.left) * 3);
        extend(t.unshown[y], d.left, d.right);
    }
}

const RowSpan* unshownrows() {
    return rows().unshown;
}

void presentedrows(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RowTrack& t = rows();
    for (int32_t y = top < 0 ? 0 : top; y < bottom && y < t.height && y < trackedrows; ++y) {
        RowSpan& s = t.unshown[y];
        if (empty(s)) continue;
        // Only a side the rectangle covers is taken off: the span stays one run.
        if (left <= s.left && right >= s.right)
            s = {0, 0};
        else if (left <= s.left && right > s.left)
            s.left = (int16_t)right;
        else if (right >= s.right && left < s.right)
            s.right = (int16_t)left;
    }
}
