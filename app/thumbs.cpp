/*
 * Turns an entry's image into a small red-green-blue sample and paints cells from such samples
 * into pixel buffers the caller owns. makethumbnail decodes into a temporary record, lets
 * thumbnailfactor choose the sampling, and keeps the result in a Thumbnail that freethumbnail must
 * later release. drawcell does no decoding: it goes by the kind stored there and converts the
 * channel order while copying, so one thumbnail serves both RGB and BGR buffers.
 */
#include "app/thumbs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/listpanel.h"
#include "app/palettefiles.h"
#include "formats/entry.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/uicolours.h"
#include "support/memory.h"

namespace {

// Font cell of the built-in font: 6 pixels wide, glyph rows 1 to 8 below the text's top.
constexpr int32_t glyphwidth = 6;
constexpr int32_t glyphheight = 9;

// Any order but orderbgr keeps red first. rgb and out must not be the same bytes, since writing
// out[0] first would lose the red that out[2] needs.
void inorder(const uint8_t* rgb, int16_t order, uint8_t* out) {
    out[0] = order == orderbgr ? rgb[2] : rgb[0];
    out[1] = rgb[1];
    out[2] = order == orderbgr ? rgb[0] : rgb[2];
}

void fillarea(uint8_t* out, size_t stride, int32_t width, int32_t height, const uint8_t* pixel) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            memcpy(out + (size_t)y * stride + (size_t)x * 3, pixel, 3);
}

void copypicture(const Thumbnail& thumbnail, int16_t order, uint8_t* out, size_t stride) {
    const size_t rowbytes = (size_t)thumbnail.width * 3;
    for (int32_t y = 0; y < thumbnail.height; ++y) {
        const uint8_t* in = thumbnail.pixels + (size_t)y * rowbytes;
        uint8_t* row = out + (size_t)y * stride;
        if (order == orderrgb) {
            memcpy(row, in, rowbytes);
            continue;
        }
        for (int32_t x = 0; x < thumbnail.width; ++x)
            inorder(in + 3 * x, orderbgr, row + 3 * x);
    }
}

void drawframe(CellSize cell, const uint8_t* pixel, uint8_t* out, size_t stride) {
    fillarea(out, stride, cell.width, cellmargin, pixel);
    fillarea(out + (size_t)(cell.height - cellmargin) * stride, stride, cell.width, cellmargin,
             pixel);
    fillarea(out, stride, cellmargin, cell.height, pixel);
    fillarea(out + (size_t)(cell.width - cellmargin) * 3, stride, cellmargin, cell.height, pixel);
}

// The type tag as the list shows it, centred in the picture area.
void drawtag(const Entry* entry, const TextTarget& area, const uint8_t* ink) {
    char tag[16];
    if (entry->size < 0)
        snprintf(tag, sizeof tag, "(DIR)");
    else
        snprintf(tag, sizeof tag, "(%4.4s)", entry->typetag);
    const int32_t length = (int32_t)strlen(tag);
    rendertextinto(area, (area.width - length * glyphwidth) / 2 + 1,
                   (area.height - glyphheight) / 2, tag, (size_t)length, ink);
}

} // namespace

// drawcell casts this to size_t, where a negative count would turn huge, hence the floor of 0.
// viewercell gives 103 / 6 = 17.
int32_t cellnamechars(CellSize cell) {
    return std::max(0, (cell.width - 2 * cellmargin) / glyphwidth);
}

// For viewercell the area is 103 by 106, so a 640 by 480 image gives max(640 / 104, 480 / 107) + 1
// = 7; 640 / 7 = 91 fits where 640 / 6 = 106 would not.
int32_t thumbnailfactor(int32_t imagewidth, int32_t imageheight, CellSize cell) {
    const int32_t areawidth = picturewidth(cell), areaheight = pictureheight(cell);
    if (areawidth <= 0 || areaheight <= 0 || imagewidth <= 0 || imageheight <= 0) return 0;
    // width / k <= areawidth exactly when k > width / (areawidth + 1).
    return std::max(imagewidth / (areawidth + 1), imageheight / (areaheight + 1)) + 1;
}

void freethumbnail(Thumbnail* thumbnail) {
    freemem(thumbnail->pixels);
    *thumbnail = Thumbnail{};
}

void makethumbnail(Entry* entry, const Backdrop& backdrop, CellSize cell, Thumbnail* out) {
    // Resetting first leaves kind at thumbnone for an entry that is not viewable; out must be
    // zeroed or hold an earlier result.
    freethumbnail(out);
    if (!viewableentry(entry)) return;
    // Stands for every failure below; only a successful compose replaces it.
    out->kind = thumbfailed;
    DecodedImage record = {};
    const int32_t factor = decodeimageinto(entry, &record)
                               ? thumbnailfactor(record.imgwidth, record.imgheight, cell)
                               : 0;
    if (factor > 0) {
        // The picture is sampled from the pixels; the whole-size display block is not needed.
        freeblock(record.display);
        // freeimage gets this record later, so it must not keep the released pointer.
        record.display = nullptr;
        applypalette(&record);
        // Sampling is a negative zoom, but -1 is not a valid one, so factor 1 becomes 1 while
        // factor 7 becomes -7.
        const int32_t zoom = factor == 1 ? 1 : -factor;
        const ComposeRegion region = {zoom, 0, 0, scaledsize(zoom, record.imgwidth),
                                      scaledsize(zoom, record.imgheight)};
        Composer* composer = (Composer*)getmem((int32_t)sizeof(Composer));
        startcompose(composer, record, backdrop);
        uint8_t* pixels = (uint8_t*)getmem(region.width * region.height * 3);
        // On success out takes ownership of pixels; otherwise they are freed here.
        if (composeregion(*composer, region, pixels, (size_t)region.width * 3, orderrgb)) {
            *out = {thumbpicture, region.width, region.height, factor, pixels};
        } else {
            freemem(pixels);
        }
        freemem(composer);
    }
    freeimage(&record);
}

CellColours cellcolours(int16_t order) {
    CellColours c;
    inorder(uipalette[uiblack], order, c.paper);
    inorder(uipalette[uitext], order, c.ink);
    inorder(uipalette[uiblue], order, c.frame);
    return c;
}

void drawcell(const Entry* entry, const Thumbnail& thumbnail, CellSize cell,
              const Backdrop& backdrop, const CellColours& colours, int16_t selected, uint8_t* out,
              size_t stride, int16_t order) {
    // colours must have been built for the same order, as they are copied unconverted.
    fillarea(out, stride, cell.width, cell.height, colours.paper);
    const int32_t areawidth = picturewidth(cell), areaheight = pictureheight(cell);
    uint8_t* area = out + (size_t)cellmargin * stride + (size_t)cellmargin * 3;
    // A picture made for a larger cell is skipped rather than written outside the area; like a
    // failed one, it leaves plain paper.
    if (thumbnail.kind == thumbpicture && thumbnail.width <= areawidth &&
        thumbnail.height <= areaheight) {
        uint8_t back[3];
        inorder(backdrop.rgb, order, back);
        fillarea(area, stride, areawidth, areaheight, back);
        copypicture(thumbnail, order,
                    area + (size_t)((areaheight - thumbnail.height) / 2) * stride +
                        (size_t)((areawidth - thumbnail.width) / 2) * 3,
                    stride);
    } else if (thumbnail.kind == thumbnone) {
        drawtag(entry, {area, stride, areawidth, areaheight}, colours.ink);
    }
    // The name's glyphs start one column right of the x given, like the screen's text.
    const TextTarget whole = {out, stride, cell.width, cell.height};
    rendertextinto(whole, cellmargin + 1, cellmargin + areaheight, entry->name,
                   (size_t)cellnamechars(cell), colours.ink);
    if (selected) drawframe(cell, colours.frame, out, stride);
}
