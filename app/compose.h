// The picture the image view shows of a decoded image: its pixels over a background colour,
// with the transparency and blend rules of 8-bit and 32-bit images, sampled by a zoom factor.
// The view, the thumbnail grid and the contact sheet all compose through here.
//
// Public names: Backdrop, ComposeRegion, Composer, orderrgb, orderbgr, startcompose,
// composeregion, scaledsize, sourceof, transparentcode, transparentindex, exportpalette,
// blendrowon, copyrowon.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/image.h"
#include "support/cpu.h"

// The background a picture is composed over.
struct Backdrop {
    int16_t index;  // row of the background table; 0 (black) also stops 8-bit blending
    uint8_t rgb[3]; // red, green, blue
};

// Which pixels a composed region shows: output pixel (i, j) is image pixel
// (sourceof(zoom, left + i), sourceof(zoom, top + j)).
struct ComposeRegion {
    int32_t zoom;   // 1..4 repeats each pixel; -2..-4 and below keep every -zoom-th one
    int32_t left;   // first scaled column
    int32_t top;    // first scaled row
    int32_t width;  // output pixels per row
    int32_t height; // output rows
};

// What every pixel of one image over one backdrop can turn into, worked out once so that
// regions composed one row at a time do not pay for it again.
struct Composer {
    const DecodedImage* image;
    uint8_t colours[256][3];    // 8-bit images: the colour each index shows
    uint16_t backshare[256][3]; // 32-bit images: the background's share for each alpha
    uint8_t background[3];      // red, green, blue of the backdrop
};

constexpr int16_t orderrgb = 0; // red, green, blue: the writers' order
constexpr int16_t orderbgr = 1; // blue, green, red: the framebuffer's order

// Scaled size of an image side at zoom; 0 for a zoom of 0 or -1, which show nothing.
int32_t scaledsize(int32_t factor, int32_t size);
// Image column or row of scaled position s.
inline int32_t sourceof(int32_t factor, int32_t s) {
    return factor > 0 ? s / factor : s * -factor;
}

// The palette record codes whose palettes may give an 8-bit image a transparent index (0 or
// 255, whichever its first pixel is).
bool transparentcode(uint8_t code);
// The index that an 8-bit image shows as transparent (0 or 255), or -1 when it has none: its
// palette code is one of the RGB6 and RGB8 codes and its first pixel is 0 or 255.
int32_t transparentindex(const DecodedImage& image);
// The palette an image is written with as an 8-bit PNG (paletteentries entries to out): the
// working palette with the alpha table as it is, the transparent index (if any) at alpha 0, so
// that an exported sprite is see-through where the view shows it so. The index is the
// image's own, whatever the view's background.
void exportpalette(const DecodedImage& image, PaletteEntry* out);

// Prepares composer for image over backdrop. The image must outlive the composer.
void startcompose(Composer* composer, const DecodedImage& image, const Backdrop& backdrop);
// Composes region into out, rows stride bytes apart, 3 bytes a pixel in order. 0 (and nothing
// written) when the region reaches past the scaled image or is empty; an image without pixels
// composes to black.
int16_t composeregion(const Composer& composer, const ComposeRegion& region, uint8_t* out,
                      size_t stride, int16_t order);

// A zoom-1 row of count pixels of a 32-bit image as composeregion writes it (in: red, green,
// blue; alpha: one byte a pixel), by the loop of one shuffle path, which must be at most
// widestshuffle(): the tests compare every path with the plain one.
void blendrowon(ShufflePath path, const uint8_t* in, const uint8_t* alpha,
                const uint8_t* background, uint8_t* out, size_t count, int16_t order);
void copyrowon(ShufflePath path, const uint8_t* in, uint8_t* out, size_t count, int16_t order);
