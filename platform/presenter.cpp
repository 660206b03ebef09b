#include "platform/presenter.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/limits.h"
#include "platform/picture.h"
#include "platform/scale.h"

namespace {

constexpr int32_t spritesize = 16;
// A flag above the colour bits: 0x01000000 is a black pixel that is drawn, while 0 lets the
// picture show through.
constexpr uint32_t spriteopaque = 0x01000000;

struct Rect {
    int32_t x0, y0, x1, y1; // last column and row excluded
};

struct Presenter {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t* words = nullptr;
    int32_t scale = 1;
    int32_t wanted = 0;    // the scale asked for; 0: the largest at which the source fits
    int32_t basewidth = 0; // the least picture the program lays out, which the scale must fit
    int32_t baseheight = 0;
    int32_t offx = 0;
    int32_t offy = 0;
    const PlatformBitmap* bitmap = nullptr;
    const PlatformSurface* surface = nullptr;
    Rect damage = {0, 0, 0, 0};
    uint32_t sprite[spritesize][spritesize] = {};
    bool pointershown = false;
    int32_t pointerx = 0; // picture position of the sprite's top-left pixel
    int32_t pointery = 0;
    std::vector<uint32_t> narrow; // one source row as words
    std::vector<uint32_t> wide;   // ... repeated scale times
};

Presenter presenter;

int32_t sourcewidth() {
    if (presenter.surface) return presenter.surface->width;
    return presenter.bitmap ? presenter.bitmap->width : 0;
}
int32_t sourceheight() {
    if (presenter.surface) return presenter.surface->height;
    return presenter.bitmap ? presenter.bitmap->height : 0;
}

// The scale asked for stays while the least picture fits the client area at it, and is lowered
// only as far as that needs; the program then makes its picture as large as the client area
// holds at that scale. Without a scale asked for, the picture takes the largest that fits.
int32_t scalenow() {
    // The exclusive full screen shows its picture at the largest scale that fits, always.
    if (presenter.wanted <= 0 || presenter.surface)
        return largestscale(presenter.width, presenter.height, sourcewidth(), sourceheight());
    const int32_t fits =
        largestscale(presenter.width, presenter.height, presenter.basewidth, presenter.baseheight);
    return presenter.wanted < fits ? presenter.wanted : fits;
}

// Below the picture's own size the picture is cut at the right and bottom, not centred.
void placepicture() {
    const int32_t sw = sourcewidth(), sh = sourceheight();
    presenter.scale = scalenow();
    const int32_t n = presenter.scale;
    presenter.offx = presenter.width > sw * n ? (presenter.width - sw * n) / 2 : 0;
    presenter.offy = presenter.height > sh * n ? (presenter.height - sh * n) / 2 : 0;
}

// A rectangle wholly outside comes back with its edges crossed, so callers test the result with
// empty.
Rect clipped(Rect r) {
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > presenter.width) r.x1 = presenter.width;
    if (r.y1 > presenter.height) r.y1 = presenter.height;
    return r;
}

bool empty(const Rect& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

void adddamage(const Rect& r) {
    if (empty(r)) return;
    Rect& d = presenter.damage;
    // An empty rectangle is replaced, not merged, because its zero corner would stretch the damage
    // to the top left of the area. Otherwise the result is the box around both, including what
    // lies between them.
    if (empty(d)) {
        d = r;
        return;
    }
    if (r.x0 < d.x0) d.x0 = r.x0;
    if (r.y0 < d.y0) d.y0 = r.y0;
    if (r.x1 > d.x1) d.x1 = r.x1;
    if (r.y1 > d.y1) d.y1 = r.y1;
}

// Source columns first..first+count of row y as words.
void sourcerow(int32_t y, int32_t first, int32_t count, uint32_t* out) {
    if (const PlatformSurface* s = presenter.surface) {
        surfacetowords(s->pixels + (size_t)y * (size_t)s->pitch + (size_t)first * (size_t)s->bytes,
                       s->bytes, s->masks, out, count);
    } else if (const PlatformBitmap* b = presenter.bitmap) {
        bgrtowords(b->pixels + ((size_t)y * (size_t)b->width + (size_t)first) * 3, out, count);
    }
}

void fillblack(uint32_t* row, int32_t from, int32_t to) {
    if (to > from) memset(row + from, 0, (size_t)(to - from) * 4);
}

// The picture part of client rows r.y0..r.y1: each source row is converted and widened once
// and then copied into the rows it covers.
void composepicture(const Rect& r) {
    const int32_t n = presenter.scale;
    const int32_t sw = sourcewidth(), sh = sourceheight();
    const int32_t px0 = presenter.offx, px1 = presenter.offx + sw * n;
    const int32_t mx0 = r.x0 > px0 ? r.x0 : px0, mx1 = r.x1 < px1 ? r.x1 : px1;
    int32_t lastrow = -1, skip = 0;
    for (int32_t y = r.y0; y < r.y1; y++) {
        uint32_t* row = presenter.words + (size_t)y * (size_t)presenter.width;
        const int32_t sy = floordiv(y - presenter.offy, n);
        if (sy < 0 || sy >= sh || mx1 <= mx0) {
            fillblack(row, r.x0, r.x1);
            continue;
        }
        fillblack(row, r.x0, mx0);
        fillblack(row, mx1, r.x1);
        // At scale 1 each source pixel is one word: converted straight into the client row.
        if (n == 1) {
            sourcerow(sy, mx0 - px0, mx1 - mx0, row + mx0);
            continue;
        }
        if (sy != lastrow) {
            const int32_t sx0 = (mx0 - px0) / n, sx1 = (mx1 - px0 + n - 1) / n;
            presenter.narrow.resize((size_t)(sx1 - sx0));
            presenter.wide.resize((size_t)(sx1 - sx0) * (size_t)n);
            sourcerow(sy, sx0, sx1 - sx0, presenter.narrow.data());
            repeatwords(presenter.narrow.data(), presenter.wide.data(), sx1 - sx0, n);
            skip = (mx0 - px0) - sx0 * n;
            lastrow = sy;
        }
        memcpy(row + mx0, presenter.wide.data() + skip, (size_t)(mx1 - mx0) * 4);
    }
}

Rect spriterect() {
    const int32_t n = presenter.scale;
    const int32_t x = presenter.offx + presenter.pointerx * n;
    const int32_t y = presenter.offy + presenter.pointery * n;
    return {x, y, x + spritesize * n, y + spritesize * n};
}

// The drawn pointer's pixels inside r, each an n x n block.
void composepointer(const Rect& r) {
    if (!presenter.pointershown) return;
    const int32_t n = presenter.scale;
    const Rect s = spriterect();
    // Starting and stopping at both rectangles keeps the sprite index within 0 to 15 even when the
    // pointer hangs over an edge.
    for (int32_t y = r.y0 > s.y0 ? r.y0 : s.y0; y < r.y1 && y < s.y1; y++) {
        uint32_t* row = presenter.words + (size_t)y * (size_t)presenter.width;
        const uint32_t* sprite = presenter.sprite[(y - s.y0) / n];
        for (int32_t x = r.x0 > s.x0 ? r.x0 : s.x0; x < r.x1 && x < s.x1; x++) {
            uint32_t v = sprite[(x - s.x0) / n];
            if (v & spriteopaque) row[x] = v & 0xFFFFFF;
        }
    }
}

void compose(Rect r) {
    r = clipped(r);
    if (empty(r) || !presenter.words) return;
    // The picture goes first, as it overwrites the pointer in this rectangle and composepointer
    // then draws it again.
    composepicture(r);
    composepointer(r);
    adddamage(r);
}

void composesource(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t n = presenter.scale;
    const int32_t cx = presenter.offx + x * n, cy = presenter.offy + y * n;
    compose({cx, cy, cx + width * n, cy + height * n});
}

void composeall() {
    // compose relies on the scale and offset, so they must be settled first.
    placepicture();
    compose({0, 0, presenter.width, presenter.height});
}

int16_t toshort(int32_t v) {
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

} // namespace

void presenterreset() {
    free(presenter.words);
    presenter = Presenter{};
}

void presenterresize(int32_t width, int32_t height) {
    width = width < 1 ? 1 : width > largestclient ? largestclient : width;
    height = height < 1 ? 1 : height > largestclient ? largestclient : height;
    // An unchanged size keeps the buffer. When the allocation fails the area becomes 0 x 0, and
    // compose then does nothing.
    if (width != presenter.width || height != presenter.height || !presenter.words) {
        free(presenter.words);
        presenter.words = (uint32_t*)calloc((size_t)width * (size_t)height, 4);
        presenter.width = presenter.words ? width : 0;
        presenter.height = presenter.words ? height : 0;
        // The old damage was measured in the old area; composeall below marks the whole new one.
        presenter.damage = {0, 0, 0, 0};
    }
    composeall();
}

void presenterbitmap(const PlatformBitmap* bitmap) {
    // Only the pointer is kept and later compositions read through it, so the bitmap must live
    // until another one or null is set here.
    presenter.bitmap = bitmap;
    composeall();
}

void presentersurface(const PlatformSurface* surface) {
    presenter.surface = surface;
    composeall();
}

void presenterbitmaprect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // While a surface is shown, changes to the bitmap are skipped; the composeall that follows the
    // surface's removal picks them up.
    if (!presenter.surface) composesource(x, y, width, height);
}

// Rows with the same span are composed together, as one rectangle.
void presenterbitmaprows(int32_t x, int32_t y, int32_t width, int32_t height, const RowSpan* rows) {
    if (presenter.surface) return;
    for (int32_t k = 0; k < height;) {
        const RowSpan span = rows[y + k];
        int32_t run = 1;
        while (k + run < height && rows[y + k + run].left == span.left &&
               rows[y + k + run].right == span.right)
            ++run;
        const int32_t left = span.left > x ? span.left : x;
        const int32_t right = span.right < x + width ? span.right : x + width;
        if (right > left) composesource(left, y + k, right - left, run);
        k += run;
    }
}

void presentersurfacerect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (presenter.surface) composesource(x, y, width, height);
}

void presentermap(int32_t x, int32_t y, int16_t* picturex, int16_t* picturey) {
    const int32_t n = presenter.scale;
    *picturex = toshort(floordiv(x - presenter.offx, n));
    *picturey = toshort(floordiv(y - presenter.offy, n));
}

const uint32_t* presenterwords(int32_t* width, int32_t* height) {
    *width = presenter.width;
    *height = presenter.height;
    // The pointer holds until the size changes or presenterreset runs, since both free the buffer.
    return presenter.words;
}

void presentersourcesize(int32_t* width, int32_t* height) {
    *width = sourcewidth();
    *height = sourceheight();
}

int32_t presenterscale() {
    return presenter.scale;
}

void presenterwantscale(int32_t scale, int32_t basewidth, int32_t baseheight) {
    presenter.wanted = scale <= 0 ? 0 : scale > maxscale ? maxscale : scale;
    if (basewidth > 0 && baseheight > 0) {
        presenter.basewidth = basewidth;
        presenter.baseheight = baseheight;
    }
    if (presenter.basewidth < 1 || presenter.baseheight < 1)
        presenter.basewidth = presenter.baseheight = 1;
    composeall();
}

int32_t presenterwantedscale() {
    return presenter.wanted;
}

void presenterclientsize(int32_t* width, int32_t* height) {
    *width = presenter.width;
    *height = presenter.height;
}

void presenteroffset(int32_t* x, int32_t* y) {
    *x = presenter.offx;
    *y = presenter.offy;
}

bool presentertakedamage(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    // The damage is cleared as it is taken, so a caller that gets true must upload the rectangle
    // or lose it.
    Rect d = clipped(presenter.damage);
    presenter.damage = {0, 0, 0, 0};
    if (empty(d)) return false;
    *x = d.x0;
    *y = d.y0;
    *width = d.x1 - d.x0;
    *height = d.y1 - d.y0;
    return true;
}

void presenterdamageall() {
    adddamage({0, 0, presenter.width, presenter.height});
}

void presentersetpointer(const uint32_t sprite[16][16]) {
    memcpy(presenter.sprite, sprite, sizeof presenter.sprite);
}

void presentershowpointer(int16_t x, int16_t y) {
    presenterhidepointer();
    presenter.pointershown = true;
    presenter.pointerx = x;
    presenter.pointery = y;
    compose(spriterect());
}

void presenterhidepointer() {
    if (!presenter.pointershown) return;
    presenter.pointershown = false;
    compose(spriterect());
}
