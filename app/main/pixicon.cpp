// Draws the program's icon at build time, from nothing but its own font and interface colours:
// the brown side panel, the sunken black list with a blue selection bar, and the name in the
// built-in font, white. Writes a 64 x 64 8-bit PNG: pixicon OUT.png.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/pngwriter.h"
#include "screen/font.h"
#include "screen/framebuffer.h"

namespace {

constexpr int side = 64;

// Interface colour indices, as the panel and the list use them.
constexpr uint8_t black = 0, white = 7, brown = 9, blue = 12, darkedge = 3, lightedge = 1;

struct Icon {
    uint8_t pixels[side * side];
};

void fill(Icon& icon, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (x >= 0 && y >= 0 && x < side && y < side) icon.pixels[y * side + x] = colour;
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

void draw(Icon& icon) {
    fill(icon, 0, 0, side - 1, side - 1, brown);
    // The list frame: dark above and left, light below and right, as the sunken box draws it.
    fill(icon, 3, 3, side - 4, side - 4, darkedge);
    fill(icon, 4, 4, side - 4, side - 4, lightedge);
    fill(icon, 4, 4, side - 5, side - 5, black);
    text(icon, 5, 8, "PIX", 3, white);
    fill(icon, 5, 42, side - 6, 52, blue);
    text(icon, (side - 30) / 2, 44, "SCOPE", 1, white);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: pixicon OUT.png\n");
        return 2;
    }
    setuipalette();
    PaletteEntry palette[paletteentries] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = {uipalette[i][0], uipalette[i][1], uipalette[i][2], 255};
    static Icon icon;
    draw(icon);
    if (!writepng(argv[1], icon.pixels, side, side, 1, palette, nullptr)) {
        fprintf(stderr, "pixicon: %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    return 0;
}
