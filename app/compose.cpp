#include "app/compose.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "support/cpu.h"

namespace {

// Palette codes of the 6- and 8-bit RGB palette records, whose images use index 0 or 255 as
// their transparent colour.
constexpr uint8_t transparentcodes[] = {0x22, 0xC0, 0x40, 0x24};


// Mixes a channel with the background by alpha; the shift by 8 rounds down. With every value
// at most 255 the sum is at most 255 * 255, so the result never exceeds 254 and needs no limit.
inline uint8_t blend(uint32_t value, uint32_t alpha, uint32_t background) {
    return (uint8_t)((value * alpha + background * (255 - alpha)) >> 8);
}

// The 256 colours an index can show; the transparent index counts as fully transparent.
void indexcolours(Composer* composer, const Backdrop& backdrop) {
    const PaletteEntry* palette = composer->image->palette;
    const int32_t transparent = transparentindex(*composer->image);
    for (int32_t i = 0; i < 256; ++i) {
        const PaletteEntry& e = palette[i];
        const uint32_t alpha = i == transparent ? 0 : e.alpha;
        const uint8_t rgb[3] = {e.red, e.green, e.blue};
        for (int32_t c = 0; c < 3; ++c)
            composer->colours[i][c] = (alpha < 255 && backdrop.index != 0)
                                          ? blend(rgb[c], alpha, backdrop.rgb[c])
                                          : rgb[c];
    }
}

// The background's share of a blended channel depends only on alpha.
void alphashares(Composer* composer, const Backdrop& backdrop) {
    memcpy(composer->background, backdrop.rgb, 3);
    for (uint32_t a = 0; a < 256; ++a)
        for (int32_t c = 0; c < 3; ++c)
            composer->backshare[a][c] = (uint16_t)(backdrop.rgb[c] * (255 - a));
}

void put(uint8_t* out, const uint8_t* rgb, int16_t order) {
    if (order == orderbgr) {
        out[0] = rgb[2];
        out[1] = rgb[1];
        out[2] = rgb[0];
    } else {
        memcpy(out, rgb, 3);
    }
}

// Output pixel i of a row shows image column sourceof(zoom, left + i); each kind of pixel has
// its own loop so that the choice is made once a row.
template <typename Pixel>
void eachcolumn(const ComposeRegion& region, uint8_t* out, int16_t order, Pixel pixel) {
    // The column is stepped instead of divided: a division a pixel costs more than the rest.
    const int32_t repeat = region.zoom > 0 ? region.zoom : 1;
    const int32_t stride = region.zoom > 0 ? 1 : -region.zoom;
    size_t x = (size_t)sourceof(region.zoom, region.left);
    int32_t phase = region.zoom > 0 ? region.left % region.zoom : 0;
    uint8_t rgb[3];
    for (int32_t i = 0; i < region.width; ++i, out += 3) {
        pixel(x, rgb);
        put(out, rgb, order);
        if (++phase == repeat) {
            phase = 0;
            x += (size_t)stride;
        }
    }
}

// ---- Zoom 1 rows of 32-bit images: one output pixel per image pixel, in a row, written by
// loops the compiler vectorises. `first` is the image channel that goes to output byte 0: 0 for
// red first, 2 for blue first.

// Each channel mixed with the background by alpha, as blend() does: v * a + g * (255 - a) is
// at most 255 * 255, so 16-bit lanes hold it, and a table lookup a pixel is not needed.
template <int first>
[[gnu::always_inline]] inline void blendpixels(const uint8_t* __restrict in,
                                               const uint8_t* __restrict alpha,
                                               const uint8_t* background, uint8_t* __restrict out,
                                               size_t count) {
    const uint32_t g0 = background[first], g1 = background[1], g2 = background[2 - first];
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = alpha[i], rest = 255 - a;
        out[3 * i] = (uint8_t)((in[3 * i + first] * a + g0 * rest) >> 8);
        out[3 * i + 1] = (uint8_t)((in[3 * i + 1] * a + g1 * rest) >> 8);
        out[3 * i + 2] = (uint8_t)((in[3 * i + 2 - first] * a + g2 * rest) >> 8);
    }
}

template <int first>
[[gnu::always_inline]] inline void copypixels(const uint8_t* __restrict in,
                                              uint8_t* __restrict out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[3 * i] = in[3 * i + first];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i + 2 - first];
    }
}

} // namespace

// The byte shuffles these loops want come with SSSE3 and AVX2; each loop is compiled for both
// and for plain x86-64, and the processor's widest is taken.
void blendrowon(ShufflePath path, const uint8_t* in, const uint8_t* alpha,
                const uint8_t* background, uint8_t* out, size_t count, int16_t order) {
    runonpath(path, [=]() __attribute__((always_inline)) {
        if (order == orderbgr)
            blendpixels<2>(in, alpha, background, out, count);
        else
            blendpixels<0>(in, alpha, background, out, count);
    });
}

void copyrowon(ShufflePath path, const uint8_t* in, uint8_t* out, size_t count, int16_t order) {
    runonpath(path, [=]() __attribute__((always_inline)) {
        if (order == orderbgr)
            copypixels<2>(in, out, count);
        else
            copypixels<0>(in, out, count);
    });
}

namespace {

void composerow(const Composer& composer, const ComposeRegion& region, int32_t sourcerow,
                uint8_t* out, int16_t order) {
    const DecodedImage& image = *composer.image;
    const size_t base = (size_t)sourcerow * (size_t)image.imgwidth;
    if (!image.pixels || (image.depth != 1 && image.depth != 3)) {
        memset(out, 0, (size_t)region.width * 3);
    } else if (image.depth == 3 && region.zoom == 1) {
        const size_t x = (size_t)region.left;
        const uint8_t* in = image.pixels + 3 * (base + x);
        if (image.alpha)
            blendrowon(widestshuffle(), in, image.alpha + base + x, composer.background, out,
                       (size_t)region.width, order);
        else
            copyrowon(widestshuffle(), in, out, (size_t)region.width, order);
    } else if (image.depth == 1) {
        const uint8_t* in = image.pixels + base;
        eachcolumn(region, out, order,
                   [&](size_t x, uint8_t* rgb) { memcpy(rgb, composer.colours[in[x]], 3); });
    } else if (image.alpha) {
        const uint8_t* in = image.pixels + 3 * base;
        const uint8_t* alpha = image.alpha + base;
        eachcolumn(region, out, order, [&](size_t x, uint8_t* rgb) {
            const uint32_t a = alpha[x];
            const uint16_t* back = composer.backshare[a];
            for (int32_t c = 0; c < 3; ++c)
                rgb[c] = (uint8_t)((in[3 * x + c] * a + back[c]) >> 8);
        });
    } else {
        const uint8_t* in = image.pixels + 3 * base;
        eachcolumn(region, out, order, [&](size_t x, uint8_t* rgb) { memcpy(rgb, in + 3 * x, 3); });
    }
}

} // namespace

int32_t scaledsize(int32_t factor, int32_t size) {
    if (factor == 0 || factor == -1) return 0;
    return factor > 0 ? size * factor : size / -factor;
}

bool transparentcode(uint8_t code) {
    return std::find(std::begin(transparentcodes), std::end(transparentcodes), code) !=
           std::end(transparentcodes);
}

int32_t transparentindex(const DecodedImage& image) {
    if (image.depth != 1 || !image.pixels || !transparentcode(image.palettecode)) return -1;
    const uint8_t first = image.pixels[0];
    return first == 0 || first == 255 ? first : -1;
}

void exportpalette(const DecodedImage& image, PaletteEntry* out) {
    memcpy(out, image.palette, sizeof image.palette);
    const int32_t transparent = transparentindex(image);
    if (transparent >= 0) out[transparent].alpha = 0;
}

void startcompose(Composer* composer, const DecodedImage& image, const Backdrop& backdrop) {
    composer->image = &image;
    indexcolours(composer, backdrop);
    alphashares(composer, backdrop);
}

int16_t composeregion(const Composer& composer, const ComposeRegion& region, uint8_t* out,
                      size_t stride, int16_t order) {
    const DecodedImage& image = *composer.image;
    const int64_t sw = scaledsize(region.zoom, image.imgwidth);
    const int64_t sh = scaledsize(region.zoom, image.imgheight);
    if (region.width <= 0 || region.height <= 0 || region.left < 0 || region.top < 0 ||
        (int64_t)region.left + region.width > sw || (int64_t)region.top + region.height > sh)
        return 0;
    // Repeated rows of a magnified picture are composed once and copied.
    int32_t lastsource = -1;
    const uint8_t* lastrow = nullptr;
    for (int32_t j = 0; j < region.height; ++j, out += stride) {
        const int32_t source = sourceof(region.zoom, region.top + j);
        if (source == lastsource) {
            memcpy(out, lastrow, (size_t)region.width * 3);
            continue;
        }
        composerow(composer, region, source, out, order);
        lastsource = source;
        lastrow = out;
    }
    return 1;
}
