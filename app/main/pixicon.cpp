// Draws the program's icon at build time, from nothing but its own font and interface colours:
// the brown side panel, the sunken black list with a blue selection bar, and the name in the
// built-in font, white. Writes an 8-bit PNG of one of the installed sizes: pixicon SIZE OUT.png.
// 64 is the design itself, 128 and 256 are its whole-number enlargements; 16, 32 and 48 are
// drawn for their own size, with less on them, so that they stay sharp and legible.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/pngwriter.h"
#include "screen/font.h"
#include "screen/framebuffer.h"

namespace {

// The largest icon drawn; a smaller one uses the top left of the same pixels.
constexpr int largest = 256;

// Interface colour indices, as the panel and the list use them.
constexpr uint8_t black = 0, white = 7, brown = 9, blue = 12, darkedge = 3, lightedge = 1;

struct Icon {
    int side;
    uint8_t pixels[largest * largest];
};

void fill(Icon& icon, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < icon.side && y < icon.side)
                icon.pixels[y * icon.side + x] = colour;
}

// One glyph of the built-in font at scale times its size; bits 6 to 1 of a row, left to right.
void glyph(Icon& icon, int x, int y, char c, int scale, uint8_t colour) {
    for (int row = 0; row < 8; ++row) {
        const uint8_t bits = smallfont[(uint8_t)c * 8 + row];
        for (int k = 0; k < 6; ++k)
            if (bits & (0x40 >> k))
                fill(icon, x + k * scale, y + row * scale, x + k * scale + scale - 1,
                     y + row * scale + scale - 1, colour);
    }
}

void text(Icon& icon, int x, int y, const char* s, int scale, uint8_t colour) {
    for (; *s; ++s, x += 6 * scale)
        glyph(icon, x, y, *s, scale, colour);
}

// The panel and the sunken list frame, inset by margin: dark above and left, light below and
// right, as the sunken box draws it.
void panel(Icon& icon, int margin) {
    const int last = icon.side - 1;
    fill(icon, 0, 0, last, last, brown);
    fill(icon, margin, margin, last - margin, last - margin, darkedge);
    fill(icon, margin + 1, margin + 1, last - margin, last - margin, lightedge);
    fill(icon, margin + 1, margin + 1, last - margin - 1, last - margin - 1, black);
}

// The design: the name in two sizes, the second on the selection bar.
void draw64(Icon& icon) {
    const int side = icon.side;
    panel(icon, 3);
    text(icon, 5, 8, "PIX", 3, white);
    fill(icon, 5, 42, side - 6, 52, blue);
    text(icon, (side - 30) / 2, 44, "SCOPE", 1, white);
}

// 48: the same, with the large name at twice the font's size.
void draw48(Icon& icon) {
    panel(icon, 2);
    text(icon, 6, 6, "PIX", 2, white);
    fill(icon, 4, 29, 43, 39, blue);
    text(icon, 9, 31, "SCOPE", 1, white);
}

// 32: the large name at the font's own size, over an empty selection bar.
void draw32(Icon& icon) {
    panel(icon, 1);
    text(icon, 7, 5, "PIX", 1, white);
    fill(icon, 3, 18, 28, 24, blue);
}

// 16: the panel's brown round a black list, one letter and the bar; no room for the bevel.
void draw16(Icon& icon) {
    fill(icon, 0, 0, 15, 15, brown);
    fill(icon, 1, 1, 14, 14, black);
    glyph(icon, 5, 1, 'P', 1, white);
    fill(icon, 2, 11, 13, 13, blue);
}

// The design enlarged by a whole factor, each pixel a block.
void enlarge(Icon& icon, int factor) {
    static Icon design;
    design.side = 64;
    draw64(design);
    for (int y = 0; y < icon.side; ++y)
        for (int x = 0; x < icon.side; ++x)
            icon.pixels[y * icon.side + x] = design.pixels[(y / factor) * 64 + x / factor];
}

// Draws the icon of side pixels; false for a size that is not installed.
bool draw(Icon& icon, int side) {
    icon.side = side;
    switch (side) {
    case 16:
        draw16(icon);
        return true;
    case 32:
        draw32(icon);
        return true;
    case 48:
        draw48(icon);
        return true;
    case 64:
        draw64(icon);
        return true;
    case 128:
        enlarge(icon, 2);
        return true;
    case 256:
        enlarge(icon, 4);
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    static Icon icon;
    if (argc != 3 || !draw(icon, atoi(argv[1]))) {
        fprintf(stderr, "usage: pixicon 16|32|48|64|128|256 OUT.png\n");
        return 2;
    }
    setuipalette();
    PaletteEntry palette[paletteentries] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = {uipalette[i][0], uipalette[i][1], uipalette[i][2], 255};
    if (!writepng(argv[2], icon.pixels, (int16_t)icon.side, (int16_t)icon.side, 1, palette,
                  nullptr)) {
        fprintf(stderr, "pixicon: %s: %s\n", argv[2], strerror(errno));
        return 1;
    }
    return 0;
}
