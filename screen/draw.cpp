/*
 * Draws points, lines, rectangles, boxes and pixel blocks into the framebuffer. Each primitive
 * shifts x by xorigin, and writing is cut to the screen either by clip or point by point in
 * drawpoint. While bufferedraw is above zero, points, lines, fills and recolouring touch the back
 * buffer alone and neither mark nor present; boxes and putpixels still call markdirty and
 * updatescreen. Boxes are built from fillrect and drawline between boxbody and boxend, which raise
 * and lower boxdepth around the whole drawing.
 */
#include "screen/draw.h"

#include <cstdlib>
#include <cstring>

#include "screen/framebuffer.h"
#include "screen/present.h"
#include "screen/uicolours.h"

namespace {

// A rectangle in buffer coordinates, wide enough that adding xorigin or a width never wraps.
struct Area {
    int32_t x, y, width, height;
};

// A negative width or height becomes 0, which clip then rejects as nothing to draw.
Area bufferarea(int16_t x, int16_t y, int16_t width, int16_t height) {
    return {(int32_t)x + framebuffer.xorigin, y, width > 0 ? width : 0, height > 0 ? height : 0};
}

// The part of an area that lies on the screen; false when nothing does.
bool clip(Area* a) {
    if (!framebuffer.backpixels) return false;
    // The far edges are taken before x and y move to 0: an area at x = -10, 30 wide, keeps right =
    // 20 and ends 20 wide, where a later sum would leave it 30.
    int32_t right = a->x + a->width, bottom = a->y + a->height;
    if (a->x < 0) a->x = 0;
    if (a->y < 0) a->y = 0;
    if (right > framebuffer.screenwidth) right = framebuffer.screenwidth;
    if (bottom > framebuffer.screenheight) bottom = framebuffer.screenheight;
    a->width = right - a->x;
    a->height = bottom - a->y;
    return a->width > 0 && a->height > 0;
}

size_t rowbytes() {
    return (size_t)framebuffer.pitch * 3;
}

// Builds the top row pixel by pixel and copies it to the rows below. The area must be clipped and
// not empty, since the top row is written without looking at the height.
void fillarea(uint8_t* buffer, Area a, const uint8_t pixel[3]) {
    uint8_t* first = pixeladdress(buffer, a.x, a.y);
    for (int32_t i = 0; i < a.width; i++)
        memcpy(first + (size_t)i * 3, pixel, 3);
    for (int32_t row = 1; row < a.height; row++)
        memcpy(first + (size_t)row * rowbytes(), first, (size_t)a.width * 3);
}

// Columns left..right of back-buffer row y given pixel, from model (a row that holds it there,
// or null): columns that already hold it are not written, so the background a view fills again
// costs a comparison where it did not change and nothing where the row is known to hold it.
void fillbackpiece(int32_t y, int32_t left, int32_t right, const uint8_t pixel[3],
                   const uint8_t* model, int32_t modelleft) {
    // fillback passes the pieces on either side of a held span, and either may be empty.
    if (right <= left) return;
    uint8_t* at = pixeladdress(framebuffer.backpixels, left, y);
    const size_t bytes = (size_t)(right - left) * 3;
    if (model) {
        const uint8_t* from = model + (size_t)(left - modelleft) * 3;
        // An equal piece skips the report below as well as the write.
        if (memcmp(at, from, bytes) == 0) return;
        memcpy(at, from, bytes);
    } else {
        for (int32_t x = left; x < right; x++)
            memcpy(pixeladdress(framebuffer.backpixels, x, y), pixel, 3);
    }
    backchanged(y, left, right, false);
}

// The back buffer's part of a batched fill: rows that already hold the colour are left alone.
void fillback(const Area& a, const uint8_t pixel[3]) {
    // Null for the first row only. Once that row is done it holds the colour from a.x to right, so
    // later rows are compared with it and copied from it as a block.
    const uint8_t* model = nullptr;
    const int32_t right = a.x + a.width;
    for (int32_t y = a.y; y < a.y + a.height; y++) {
        const RowSpan held = solidpart(y, a.x, right, pixel);
        // With an area from column 10 to 50 and a held span of 20 to 40, only columns 10 to 19 and
        // 40 to 49 are looked at.
        if (held.right > held.left) {
            fillbackpiece(y, a.x, held.left, pixel, model, a.x);
            fillbackpiece(y, held.right, right, pixel, model, a.x);
        } else {
            fillbackpiece(y, a.x, right, pixel, model, a.x);
        }
        // Recorded only after the pieces are done, when the whole stretch really holds the colour.
        filledback(y, a.x, right, pixel);
        if (!model) model = pixeladdress(framebuffer.backpixels, a.x, y);
    }
}

void markarea(const Area& a) {
    markdirty(a.x, a.y, a.width, a.height);
}

// Outside a batch: mark, then the caller draws both buffers, then presents.
bool batched() {
    return framebuffer.bufferedraw > 0;
}

// Each line includes both its ends, so a later line takes over a shared corner: the top right
// corner ends in bottomright, the bottom left one in topleft.
void edges(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t topleft, int32_t bottomright) {
    drawline(x1, y1, x2, y1, topleft);
    drawline(x2, y1, x2, y2, bottomright);
    drawline(x2, y2, x1, y2, bottomright);
    drawline(x1, y2, x1, y1, topleft);
}

// The first three steps of every box: face and edges, with presentation held back.
void boxbody(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face, int32_t light,
             int32_t dark) {
    framebuffer.boxdepth++;
    // The face stops short of column x2 and row y2, which the edges then cover: x from 10 to 20
    // gives a face over 10 to 19. Mode -2 rather than -1 gives the back buffer the face colour
    // too.
    fillrect(x1, y1, (int16_t)(x2 - x1), (int16_t)(y2 - y1), face, -2);
    edges(x1, y1, x2, y2, light, dark);
}

// The last steps: the box's whole rectangle is marked, in a batch too, and presented once.
void boxend(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // Balances the increment in boxbody, and comes before updatescreen so that the box's own
    // drawing no longer counts as in progress when it is presented.
    framebuffer.boxdepth--;
    markdirty((int32_t)x1 + framebuffer.xorigin, y1, (int32_t)x2 - x1 + 1, (int32_t)y2 - y1 + 1);
    updatescreen();
}

} // namespace

void plot(int16_t x, int16_t y, int32_t colour) {
    int32_t bx = (int32_t)x + framebuffer.xorigin;
    uint8_t pixel[3];
    // The mask makes any value a palette index, so -1 means entry 255 here; direct colours work in
    // fillrect, which passes the value on unmasked.
    colourtopixel(colour & 255, pixel);
    if (!batched()) markdirty(bx, y, 1, 1);
    drawpoint(bx, y, pixel);
    if (!batched()) updatescreen();
}

void drawline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t colour) {
    int32_t x = (int32_t)x1 + framebuffer.xorigin, y = y1;
    int32_t dx = (int32_t)x2 - x1, dy = (int32_t)y2 - y1;
    int32_t sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
    int32_t nx = abs(dx) + 1, ny = abs(dy) + 1;
    uint8_t pixel[3];
    colourtopixel(colour & 255, pixel);
    bool present = !batched();
    // A line may run left or up, but the mark needs its top left corner: from x = 20 to 10, dx is
    // -10 and the mark starts at 10, 11 columns wide.
    if (present) markdirty((dx >= 0 ? x : x + dx), (dy >= 0 ? y : y + dy), nx, ny);
    // The longer axis moves one pixel per point, and e collects the shorter count until it is
    // worth a step. From (0, 0) to (5, 1), nx is 6 and ny is 2: e reaches 6 after three points, so
    // columns 0 to 2 lie on row 0 and 3 to 5 on row 1.
    int32_t e = 0;
    if (nx >= ny) {
        for (int32_t i = 0; i < nx; i++) {
            drawpoint(x, y, pixel);
            e += ny;
            if (e >= nx) e -= nx, y += sy;
            x += sx;
        }
    } else {
        for (int32_t i = 0; i < ny; i++) {
            drawpoint(x, y, pixel);
            e += nx;
            if (e >= ny) e -= ny, x += sx;
            y += sy;
        }
    }
    if (present) updatescreen();
}

void fillrect(int16_t x, int16_t y, int16_t width, int16_t height, int32_t colour, int16_t mode) {
    Area a = bufferarea(x, y, width, height);
    uint8_t pixel[3], black[3] = {0, 0, 0};
    colourtopixel(colour, pixel);
    if (batched()) {
        if (clip(&a)) fillback(a, pixel);
        return;
    }
    markarea(a);
    if (clip(&a)) {
        // With mode -1 the two buffers differ unless the colour is itself black, so same is
        // compared rather than taken from mode. filledback below gets backpixel, the colour the
        // back buffer holds.
        const uint8_t* backpixel = mode == -1 ? black : pixel;
        const bool same = memcmp(backpixel, pixel, 3) == 0;
        fillarea(framebuffer.screenpixels, a, pixel);
        fillarea(framebuffer.backpixels, a, backpixel);
        for (int32_t row = a.y; row < a.y + a.height; row++) {
            backchanged(row, a.x, a.x + a.width, same);
            screenchanged(row, a.x, a.x + a.width, same);
            filledback(row, a.x, a.x + a.width, backpixel);
        }
    }
    updatescreen();
}

void raisedbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face) {
    boxbody(x1, y1, x2, y2, face, uiwhite, uidarkgrey);
    boxend(x1, y1, x2, y2);
}

void sunkenbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face) {
    boxbody(x1, y1, x2, y2, face, uidarkgrey, uiwhite);
    boxend(x1, y1, x2, y2);
}

void patternbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t face) {
    boxbody(x1, y1, x2, y2, face, uiwhite, uidarkgrey);
    // Only the rows and columns on the screen are visited, so a huge box costs no more than
    // the screen.
    int32_t left = (int32_t)x1 + framebuffer.xorigin;
    // The dots keep two pixels clear of the corners: in a box from 0 to 10, row 2 has columns 2,
    // 4, 6 and 8, and row 3 has 3, 5 and 7.
    int32_t firstrow = (int32_t)y1 + 2, lastrow = (int32_t)y2 - 2;
    int32_t lastj = (int32_t)x2 - x1 - 2;
    if (lastj > framebuffer.screenwidth - 1 - left) lastj = framebuffer.screenwidth - 1 - left;
    int32_t y = firstrow > 0 ? firstrow : 0;
    if (lastrow > framebuffer.screenheight - 1) lastrow = framebuffer.screenheight - 1;
    for (; y <= lastrow; y++) {
        // Counted from the box's own first row, so the pattern does not shift when its top is cut
        // off.
        int32_t p = (y - firstrow) & 1;
        int32_t j = p + 2;
        // Skips to the first visible column in even steps, which keeps the pattern: left = -7 and
        // j = 2 give column -5, so j grows by 6 and drawing starts at column 1.
        if (left + j < 0) j += ((-(left + j) + 1) / 2) * 2;
        for (; j <= lastj; j += 2)
            plot((int16_t)(left - framebuffer.xorigin + j), (int16_t)y, uiblack);
    }
    boxend(x1, y1, x2, y2);
}

void recolour(int16_t x, int16_t y, int16_t width, int16_t height, int32_t from, int32_t to) {
    Area a = bufferarea(x, y, width, height);
    uint8_t match[3], pixel[3];
    // Pixels hold colours, not indices, so from = uired also matches what was drawn with
    // uisecondred.
    colourtopixel(from & 255, match);
    colourtopixel(to & 255, pixel);
    bool both = !batched();
    if (both) markarea(a);
    if (clip(&a)) {
        for (int32_t row = 0; row < a.height; row++) {
            // The whole clipped row is reported, even if no pixel in it matches.
            backchanged(a.y + row, a.x, a.x + a.width, both);
            if (both) screenchanged(a.y + row, a.x, a.x + a.width, true);
            for (int32_t col = 0; col < a.width; col++) {
                uint8_t* back = pixeladdress(framebuffer.backpixels, a.x + col, a.y + row);
                // Only the back buffer is compared; outside a batch the screen pixel is
                // overwritten whatever it showed.
                if (memcmp(back, match, 3) != 0) continue;
                memcpy(back, pixel, 3);
                if (both)
                    memcpy(pixeladdress(framebuffer.screenpixels, a.x + col, a.y + row), pixel, 3);
            }
        }
    }
    if (both) updatescreen();
}

void putpixels(int16_t x, int16_t y, int16_t width, int16_t height, const uint8_t* pixels) {
    Area whole = bufferarea(x, y, width, height);
    // The unclipped area is kept because the source is laid out by it: at buffer column -4 with
    // width 10, each row skips 4 pixels, 12 bytes, and copies 6, while the stride stays 30.
    Area a = whole;
    markarea(whole);
    if (pixels && clip(&a)) {
        size_t stride = (size_t)whole.width * 3;
        const uint8_t* source =
            pixels + (size_t)(a.y - whole.y) * stride + (size_t)(a.x - whole.x) * 3;
        const size_t bytes = (size_t)a.width * 3;
        // Rows that hold these pixels already are not written, nor presented again.
        for (int32_t row = 0; row < a.height; row++, source += stride) {
            const int32_t at = a.y + row;
            uint8_t* back = pixeladdress(framebuffer.backpixels, a.x, at);
            if (memcmp(back, source, bytes) != 0) {
                memcpy(back, source, bytes);
                backchanged(at, a.x, a.x + a.width, true);
            }
            if (!framebuffer.screenpixels) continue;
            uint8_t* screen = pixeladdress(framebuffer.screenpixels, a.x, at);
            // Compared separately, as the two buffers can differ after a batch or a fill with mode
            // -1.
            if (memcmp(screen, source, bytes) != 0) {
                memcpy(screen, source, bytes);
                screenchanged(at, a.x, a.x + a.width, true);
            }
        }
    }
    updatescreen();
}

void getpixels(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t* out) {
    Area whole = bufferarea(x, y, width, height);
    if (!out) return;
    size_t stride = (size_t)whole.width * 3;
    // Cleared before the early return, so a caller gets black even with no screen buffer or an
    // area wholly off the screen. The caller's buffer must hold width * height * 3 bytes.
    memset(out, 0, stride * (size_t)whole.height);
    Area a = whole;
    if (!framebuffer.screenpixels || !clip(&a)) return;
    uint8_t* target = out + (size_t)(a.y - whole.y) * stride + (size_t)(a.x - whole.x) * 3;
    for (int32_t row = 0; row < a.height; row++, target += stride)
        memcpy(target, pixeladdress(framebuffer.screenpixels, a.x, a.y + row), (size_t)a.width * 3);
}
