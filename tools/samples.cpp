// pixtool samples: writes a small tree of sample files that shows every format the viewer
// reads, built with the project's own writers and encoders: archives, image containers, list
// containers and the three stream kinds, nested, with every image code and palette coding.
// The pictures are computed, so the output is the same on every run.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/encode10fb.h"
#include "codecs/encode30fb.h"
#include "codecs/encode46fb.h"
#include "formats/makers.h"
#include "screen/font.h"
#include "support/files.h"
#include "tools/commands.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Items = std::vector<NamedBytes>;

struct Colour {
    uint8_t r, g, b, a;
};
using Palette = std::vector<Colour>; // 256 entries

uint8_t clampbyte(double v) {
    return (uint8_t)(v <= 0 ? 0 : v >= 255 ? 255 : std::lround(v));
}

// ---- Palettes ----------------------------------------------------------------------------

// A fully saturated colour around the colour wheel, h from 0 to 255.
Colour hue(int h) {
    const int sector = h * 6 / 256, f = h * 6 % 256; // f rises through each sixth of the wheel
    const uint8_t up = (uint8_t)f, down = (uint8_t)(255 - f);
    const Colour wheel[6] = {{255, up, 0, 255},   {down, 255, 0, 255}, {0, 255, up, 255},
                             {0, down, 255, 255}, {up, 0, 255, 255},   {255, 0, down, 255}};
    return wheel[sector];
}

Colour mix(Colour a, Colour b, int t, int of) {
    auto m = [&](uint8_t x, uint8_t y) { return (uint8_t)((x * (of - t) + y * t) / of); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

template <typename Entry> Palette palette(Entry entry) {
    Palette p(256);
    for (int i = 0; i < 256; ++i)
        p[i] = entry(i);
    return p;
}

Palette rainbow() {
    return palette(hue);
}

// The rainbow with a black entry 0, for sprites drawn on index 0.
Palette spritecolours() {
    Palette p = rainbow();
    p[0] = {0, 0, 0, 255};
    return p;
}

// Black through red and yellow to white.
Palette fire() {
    return palette([](int i) {
        return Colour{clampbyte(i * 3), clampbyte(i * 3 - 255), clampbyte(i * 3 - 510), 255};
    });
}

// Black through deep blue and cyan to white.
Palette ocean() {
    return palette([](int i) {
        return Colour{clampbyte(i * 2 - 256), clampbyte(i * 1.5 - 64), clampbyte(i * 1.2), 255};
    });
}

// Black, then dark brown through gold to pale yellow, for lettering.
Palette gold() {
    return palette([](int i) {
        if (i == 0) return Colour{0, 0, 0, 255};
        return Colour{clampbyte(40 + i * 1.1), clampbyte(i * 0.95), clampbyte(i * 1.6 - 200), 255};
    });
}

// Sixteen hues in rows, each from black through the pure hue to white in sixteen steps: a
// swatch of index row * 16 + column shows how a palette coding renders the whole range.
Palette swatch() {
    return palette([](int i) {
        const Colour black = {0, 0, 0, 255}, white = {255, 255, 255, 255};
        const Colour pure = hue(i & 0xF0);
        const int col = i & 15;
        return col < 8 ? mix(black, pure, col + 1, 8) : mix(pure, white, col - 7, 9);
    });
}

// ---- Palette records in every entry coding ----------------------------------------------

void putle16(Bytes& o, unsigned v) {
    o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8)});
}
void putrgb6(Bytes& o, Colour c) {
    o.insert(o.end(), {uint8_t(c.r >> 2), uint8_t(c.g >> 2), uint8_t(c.b >> 2)});
}
void putrgb8(Bytes& o, Colour c) {
    o.insert(o.end(), {c.r, c.g, c.b});
}
void putbgr15(Bytes& o, Colour c) {
    putle16(o, (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3);
}
// The other 15-bit coding keeps green in bits 6 to 10 and red in bits 11 to 15.
void putbgr15high(Bytes& o, Colour c) {
    putle16(o, (c.r >> 3) << 11 | (c.g >> 3) << 6 | c.b >> 3);
}
void putrgba15(Bytes& o, Colour c) {
    putle16(o, c.r >> 3 | (c.g >> 3) << 5 | (c.b >> 3) << 10);
    o.insert(o.end(), {0, c.a});
}
void putbgra(Bytes& o, Colour c) {
    o.insert(o.end(), {c.b, c.g, c.r, c.a});
}
void putrgba(Bytes& o, Colour c) {
    o.insert(o.end(), {c.r, c.g, c.b, c.a});
}

// Every code a palette record can carry, with the inverse of its conversion.
struct Coding {
    uint8_t code;
    void (*put)(Bytes& out, Colour c);
};
const Coding codings[] = {
    {0x22, putrgb6},  {0x40, putrgb6},  {0xC0, putrgb6},      {0x24, putrgb8},
    {0x23, putbgr15}, {0x2D, putbgr15}, {0x29, putbgr15high}, {0x2E, putrgba15},
    {0x2A, putbgra},  {0x7C, putbgra},  {0xFF, putrgba},
};

Bytes paletterecord(uint8_t code, const Palette& p) {
    for (const Coding& c : codings) {
        if (c.code != code) continue;
        Bytes entries;
        for (const Colour& colour : p)
            c.put(entries, colour);
        return makepaletterecord(code, (int16_t)p.size(), entries);
    }
    return {};
}

// ---- Pictures ----------------------------------------------------------------------------

// An 8-bit picture: one palette index a pixel, rows top to bottom.
struct Canvas {
    int w, h;
    Bytes px;
    void set(int x, int y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)(y * w + x)] = v;
    }
};

template <typename Index> Canvas picture(int w, int h, Index index) {
    Canvas c{w, h, Bytes((size_t)(w * h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.px[(size_t)(y * w + x)] = (uint8_t)index(x, y);
    return c;
}

// Draws text with the built-in font: a glyph is 8 rows of 6 columns (row bits 6 to 1), every
// font pixel a scale x scale block. shade gives a drawn pixel's index from its row inside the
// text (0 to 8 * scale - 1).
template <typename Shade>
void drawtext(Canvas& c, int x, int y, const char* text, int scale, Shade shade) {
    for (int n = 0; text[n]; ++n) {
        const uint8_t* glyph = &smallfont[(text[n] & 127) * 8];
        for (int row = 0; row < 8 * scale; ++row)
            for (int col = 0; col < 6 * scale; ++col)
                if (glyph[row / scale] >> (6 - col / scale) & 1)
                    c.set(x + n * 6 * scale + col, y + row, shade(row));
    }
}

// Text centred on index 0, with a drop shadow, the letters shaded from light at the top to
// darker at the bottom.
Canvas lettering(int w, int h, const char* text, int scale) {
    Canvas c{w, h, Bytes((size_t)(w * h))};
    const int tw = (int)strlen(text) * 6 * scale, th = 8 * scale;
    const int x = (w - tw) / 2, y = (h - th) / 2, drop = scale / 2 + 1;
    drawtext(c, x + drop, y + drop, text, scale, [](int) { return 30; });
    drawtext(c, x, y, text, scale, [&](int row) { return 255 - row * 110 / th; });
    return c;
}

// Every glyph of the built-in font, 16 to a row, light on dark.
Canvas fontsheet() {
    Canvas c =
        picture(16 * 6 + 4, 8 * 9 + 4, [](int x, int y) { return (x / 6 + y / 9) % 2 ? 12 : 20; });
    for (int g = 0; g < 128; ++g) {
        const char text[2] = {(char)(g ? g : ' '), 0};
        drawtext(c, 2 + g % 16 * 6, 2 + g / 16 * 9, text, 1, [](int row) { return 255 - row * 8; });
    }
    return c;
}

double radius(int x, int y, double cx, double cy) {
    return std::hypot(x - cx, y - cy);
}

// A glass ball lit from the upper left, on a soft halo: 32-bit colour whose alpha falls off
// smoothly, so that the background colour shows through the glass and the halo.
Bytes ball(int size, Colour tint) {
    Bytes out;
    const double centre = (size - 1) / 2.0, r0 = size * 0.38;
    const double lx = -0.45, ly = -0.55, lz = 0.7035; // light direction, about unit length
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x - centre) / r0, dy = (y - centre) / r0, d2 = dx * dx + dy * dy;
            double shade = 1, highlight = 0, alpha;
            if (d2 < 1) {
                const double z = std::sqrt(1 - d2);
                const double diffuse = std::max(0.0, dx * lx + dy * ly + z * lz);
                highlight = std::max(0.0, 2 * diffuse * z - lz); // light reflected towards the eye
                for (int k = 0; k < 4; ++k)
                    highlight *= highlight; // power 16: a small, sharp highlight
                shade = 0.25 + 0.75 * diffuse;
                alpha = 0.55 + 0.3 * d2 + highlight; // thicker glass towards the rim
            } else {
                const double halo = std::max(0.0, 1 - (std::sqrt(d2) - 1) / 0.35);
                alpha = 0.85 * halo * halo; // meets the rim's alpha, then fades out
            }
            out.insert(out.end(),
                       {clampbyte(tint.r * shade + 255 * highlight),
                        clampbyte(tint.g * shade + 255 * highlight),
                        clampbyte(tint.b * shade + 255 * highlight), clampbyte(255 * alpha)});
        }
    return out;
}

// ---- Records -----------------------------------------------------------------------------

Bytes image(uint8_t code, const Canvas& c) {
    return makeshprecord(code, (uint16_t)c.w, (uint16_t)c.h, c.px);
}
// Code 0x78: two bytes a pixel, the index second; the first byte carries nothing.
Bytes pairimage(const Canvas& c) {
    Bytes pairs;
    for (uint8_t v : c.px)
        pairs.insert(pairs.end(), {0xEE, v});
    return makeshprecord(0x78, (uint16_t)c.w, (uint16_t)c.h, pairs);
}
// Code 0xFB with the pixels packed as a compressed stream, unpacked by the viewer.
Bytes packedimage(const Canvas& c, Bytes (*encode)(const uint8_t*, size_t)) {
    return makeshprecord(0xFB, (uint16_t)c.w, (uint16_t)c.h, encode(c.px.data(), c.px.size()));
}
// Run-length pixels, as .qpp/.ppv items and the items of .qpp/.ppv-named containers hold them.
Bytes runlengthimage(const Canvas& c) {
    return makeshprecord(0x7B, (uint16_t)c.w, (uint16_t)c.h, makerunlength(c.px));
}
Bytes shortimage(const Canvas& c) {
    return makeqpprecord((uint16_t)c.w, (uint16_t)c.h, makerunlength(c.px));
}
Bytes pack(Bytes (*encode)(const uint8_t*, size_t), const Bytes& data) {
    return encode(data.data(), data.size());
}

// ---- Shapes: 32 x 32 sprites and tiles on index 0 -----------------------------------------

constexpr int spritesize = 32;
constexpr double spritecentre = 15.5, pi = 3.14159265358979323846;

double angle(int x, int y) {
    return std::atan2(y - spritecentre, x - spritecentre);
}

int ring(int x, int y) {
    const double r = radius(x, y, spritecentre, spritecentre);
    return r > 9 && r < 15 ? (int)((angle(x, y) + pi) * 255 / (2 * pi)) | 1 : 0;
}
int star(int x, int y) {
    const double r = radius(x, y, spritecentre, spritecentre);
    return r < 8 + 7 * std::cos(5 * angle(x, y) + pi / 2) ? 240 - (int)(r * 9) : 0;
}
int gem(int x, int y) {
    const int dx = (int)std::abs(x - spritecentre), dy = (int)std::abs(y - spritecentre);
    if (dx + dy > 14) return 0;
    return (x < spritecentre ? 150 : 110) + (y < spritecentre ? 60 : 0) - (dx + dy) * 3;
}
int orb(int x, int y) {
    const double r = radius(x, y, 12, 12), edge = radius(x, y, spritecentre, spritecentre);
    return edge < 14 ? 255 - (int)(r * 9) : 0;
}
int ship(int x, int y) {
    const int half = y / 2; // a triangle pointing up, with a dark cockpit
    if (y < 2 || y > 29 || std::abs(x - 16) > half) return 0;
    return radius(x, y, 16, 14) < 3 ? 40 : 120 + y * 4;
}
int rock(int x, int y) {
    const double a = angle(x, y), r = radius(x, y, spritecentre, spritecentre);
    return r < 11 + 2.5 * std::sin(3 * a) + 1.5 * std::cos(7 * a) ? 60 + (x + y) * 2 : 0;
}
int coin(int x, int y) {
    const double r = radius(x, y, spritecentre, spritecentre);
    return r < 12 ? 200 - (int)(r * 5) : r < 14 ? 90 : 0;
}
int bolt(int x, int y) {
    const int centre = y < 16 ? 22 - y / 2 : 26 - y / 2; // a zigzag of two slanted bars
    return std::abs(x - centre) < 4 && y > 1 && y < 30 ? 230 - std::abs(x - centre) * 20 : 0;
}
int brick(int x, int y) {
    const int shift = (y / 8) % 2 * 8;
    return y % 8 == 7 || (x + shift) % 16 == 15 ? 30 : 100 + (x + shift) / 16 * 20 + y % 8 * 3;
}
int floortile(int x, int y) {
    return (x / 8 + y / 8) % 2 ? 180 + y : 60 + x;
}
int lava(int x, int y) {
    return 128 + (int)(60 * std::sin(x / 4.0 + 2 * std::sin(y / 6.0)) + 50 * std::sin(y / 5.0));
}
int door(int x, int y) {
    if (x < 3 || x > 28 || y < 2) return 20;
    return x % 6 == 0 ? 50 : radius(x, y, 24, 17) < 2 ? 250 : 90 + y * 3;
}

struct Shape {
    const char* name;
    int (*index)(int x, int y);
};

Items shapeitems(const Palette& pal, uint8_t palcode, const std::vector<Shape>& shapes) {
    Items items = {{"!pal", paletterecord(palcode, pal)}};
    for (const Shape& s : shapes)
        items.push_back({s.name, shortimage(picture(spritesize, spritesize, s.index))});
    return items;
}

// ---- The files ----------------------------------------------------------------------------

// Every image code: 8-bit (0x7B, 0x41), 8-bit plain and packed (0xFB), pairs (0x78) and
// 32-bit colour (0x7D), coloured by the container's own palette.
Bytes pictures() {
    const Canvas ramp = picture(256, 32, [](int x, int) { return x; });
    const Canvas diag = picture(96, 96, [](int x, int y) { return (x + y) * 255 / 190; });
    const Canvas spin = picture(96, 96, [](int x, int y) {
        return (int)((std::atan2(y - 47.5, x - 47.5) + pi) * 128 / pi +
                     radius(x, y, 47.5, 47.5) * 4);
    });
    const Canvas zone = picture(
        128, 96, [](int x, int y) { return ((x - 64) * (x - 64) + (y - 48) * (y - 48)) / 12; });
    const Canvas xorp = picture(128, 128, [](int x, int y) { return (x ^ y) * 2; });
    return makeshp("GIMX", {{"!pal", paletterecord(0x24, rainbow())},
                            {"ramp", image(0x7B, ramp)},
                            {"diag", image(0x41, diag)},
                            {"spin", pairimage(spin)},
                            {"zone", image(0xFB, zone)},
                            {"pack", packedimage(xorp, encode10fb)},
                            {"ball", makeshprecord(0x7D, 88, 88, ball(88, {80, 150, 255, 255}))}});
}

// A checkerboard whose light squares are fully transparent palette entries and whose lower
// half uses half-transparent ones: a background colour other than black shows through.
Bytes checker() {
    const Palette warm = fire(), cool = ocean();
    const Palette pal = palette([&](int i) {
        if (i == 0) return Colour{0, 0, 0, 0};
        const Colour c = i < 128 ? warm[64 + i] : cool[i];
        return Colour{c.r, c.g, c.b, (uint8_t)(i < 128 ? 255 : 128)};
    });
    const Canvas board = picture(128, 128, [](int x, int y) {
        if ((x / 16 + y / 16) % 2 == 0) return 0;
        return y < 64 ? 1 + (x + y) * 126 / 190 : 128 + (x + y) * 127 / 254;
    });
    return makeshp("FACE", {{"!pal", paletterecord(0x2A, pal)}, {"chek", image(0x7B, board)}}, 'I');
}

// Lettering in the built-in font, each picture with its palette attached to the record.
Bytes title() {
    const Canvas logo = lettering(256, 64, "PIXSCOPE", 5);
    const Canvas line = lettering(168, 24, "SAMPLE TREE", 2);
    return makeshp(
        "SPIT",
        {{"logo", makeimagewithattached(0x7B, 256, 64, logo.px, paletterecord(0x22, gold()))},
         {"line", makeimagewithattached(0x7B, 168, 24, line.px, paletterecord(0x40, ocean()))}},
        'S');
}

// One swatch per palette coding, the palette attached to its image (0x7C is never taken from
// an attachment, so its image finds the sibling "!_7C" by name). The swatch pixels are packed,
// in turn with each stream kind.
Bytes palettes() {
    const Canvas cells = picture(64, 64, [](int x, int y) { return y / 4 * 16 + x / 4; });
    Bytes (*const encoders[3])(const uint8_t*, size_t) = {encode10fb, encode30fb, encode46fb};
    Items items;
    int n = 0;
    for (const Coding& c : codings) {
        char name[5];
        snprintf(name, sizeof name, "p_%02X", c.code);
        const Bytes pixels = pack(encoders[n++ % 3], cells.px);
        if (c.code == 0x7C) {
            items.push_back({name, makeshprecord(0xFB, 64, 64, pixels)});
            items.push_back({"!_7C", paletterecord(c.code, swatch())});
        } else {
            items.push_back({name, makeimagewithattached(0xFB, 64, 64, pixels,
                                                         paletterecord(c.code, swatch()))});
        }
    }
    return makeshp("WRAP", items);
}

// Waves, stored three times as one file per stream kind, to compare them.
Bytes stripes() {
    const Canvas wave = picture(160, 120, [](int x, int y) {
        return 128 + (int)(110 * std::sin(x / 9.0 + 3 * std::sin(y / 23.0)));
    });
    const Canvas bars = picture(64, 64, [](int x, int) { return x / 8 * 32 + 16; });
    return makeshp("GIMX", {{"!pal", paletterecord(0x2D, ocean())},
                            {"wave", image(0x7B, wave)},
                            {"bars", image(0x41, bars)}});
}

Bytes notes(const char* text) {
    return Bytes(text, text + strlen(text));
}

// An archive holding each stream kind as items: packed image containers, a packed .ppv list,
// an archive inside the archive, and a text item that is no container.
Bytes archive() {
    Bytes sprites = makeshp("GIMX", {{"!pal", paletterecord(0xC0, spritecolours())},
                                     {"ring", image(0x7B, picture(32, 32, ring))},
                                     {"star", image(0x7B, picture(32, 32, star))},
                                     {"gem", image(0x7B, picture(32, 32, gem))}});
    Bytes balls =
        makeshp("FACE", {{"red", makeshprecord(0x7D, 72, 72, ball(72, {255, 70, 60, 255}))},
                         {"grn", makeshprecord(0x7D, 56, 56, ball(56, {90, 230, 90, 255}))}});
    const Canvas plasma = picture(128, 96, [](int x, int y) {
        return 128 +
               (int)(40 * (std::sin(x / 11.0) + std::sin(y / 7.0) + std::sin((x + y) / 13.0)));
    });
    Bytes plasmas =
        makeshp("WRAP", {{"!pal", paletterecord(0x23, fire())}, {"plas", image(0x41, plasma)}});
    Bytes items = makeqpp(shapeitems(spritecolours(), 0x2E,
                                     {{"orb", orb}, {"gem", gem}, {"bolt", bolt}, {"ring", ring}}));
    Bytes fonts = makeshp("GIMX", {{"font", makeimagewithattached(0x7B, 100, 76, fontsheet().px,
                                                                  paletterecord(0xC0, gold()))}});
    return makebigf(
        {{"sprites.10fb", pack(encode10fb, sprites)},
         {"balls.30fb", pack(encode30fb, balls)},
         {"plasma.46fb", pack(encode46fb, plasmas)},
         {"items.ppv", pack(encode46fb, items)},
         {"inner.big", makebigf({{"font.shp", fonts}})},
         {"notes.txt", notes("An archive item that is no container is listed, not entered.\n")}});
}

// Three stream kinds deep: a 10 FB file holding an archive holding a 30 FB stream of an
// archive holding a 46 FB stream of an image container.
Bytes nested() {
    const Canvas deep = lettering(160, 40, "3 DEEP", 3);
    Bytes sheet = makeshp("SPIT", {{"deep", makeimagewithattached(0x7B, 160, 40, deep.px,
                                                                  paletterecord(0x24, fire()))}});
    Bytes inner = makebigf({{"level3.46fb", pack(encode46fb, sheet)}});
    Bytes outer = makebigf({{"level2.30fb", pack(encode30fb, inner)}});
    return pack(encode10fb, outer);
}

// An image container whose own name ends in ".ppv": its items are read as run-length pixels.
Bytes runlength() {
    const Canvas steps = picture(128, 64, [](int x, int y) { return (x / 16 + y / 16) * 28 + 10; });
    const Canvas bands = picture(96, 48, [](int, int y) { return y * 5; });
    return makeshp("GIMX", {{"!pal", paletterecord(0x22, fire())},
                            {"step", runlengthimage(steps)},
                            {"band", runlengthimage(bands)}});
}

// Glyph icons twice the font's size.
Bytes icons() {
    Items items = {{"!pal", paletterecord(0x24, ocean())}};
    const char* glyphs[] = {"\x1C", "\x1D", "*", "#"};
    const char* names[] = {"up", "down", "star", "hash"};
    for (int i = 0; i < 4; ++i) {
        Canvas c = picture(16, 18, [](int, int y) { return 40 + y * 3; });
        drawtext(c, 2, 1, glyphs[i], 2, [](int row) { return 250 - row * 4; });
        items.push_back({names[i], image(0x7B, c)});
    }
    return makeshp("GIMX", items);
}

Bytes lists() {
    const Bytes sheet = icons();
    return makec0fb(
        {{"icons.shp", sheet},
         {"icons.10fb", pack(encode10fb, sheet)},
         {"runs.ppv", runlength()},
         {"readme.txt", notes("A C0 FB list: 24-bit offsets and sizes, named items.\n")}});
}

Bytes scene() {
    return makeorip("SCENE.ORI", {"camera", "sun", "track01", "car_red", "car_blue", "tree_big"});
}

struct SampleFile {
    const char* path;
    Bytes (*make)();
};

Bytes firepal() {
    return paletterecord(0x24, fire());
}
Bytes oceanpal() {
    return paletterecord(0x22, ocean());
}
Bytes spritesqpp() {
    return makeqpp(shapeitems(spritecolours(), 0x29,
                              {{"ship", ship}, {"rock", rock}, {"star", star}, {"coin", coin}}));
}
Bytes tilesppv() {
    const Bytes list = makeqpp(shapeitems(
        fire(), 0xFF, {{"brik", brick}, {"tile", floortile}, {"lava", lava}, {"door", door}}));
    return pack(encode30fb, list);
}
Bytes stripes10() {
    return pack(encode10fb, stripes());
}
Bytes stripes30() {
    return pack(encode30fb, stripes());
}
Bytes stripes46() {
    return pack(encode46fb, stripes());
}

const SampleFile samplefiles[] = {
    {"FIRE.PAL", firepal},
    {"OCEAN.PAL", oceanpal},
    {"pictures.shp", pictures},
    {"checker.shp", checker},
    {"title.shp", title},
    {"palettes.shp", palettes},
    {"archive.big", archive},
    {"nested.10fb", nested},
    {"lists.c0fb", lists},
    {"scene.orip", scene},
    {"sprites.qpp", spritesqpp},
    {"tiles.ppv", tilesppv},
    {"streams/stripes.10fb", stripes10},
    {"streams/stripes.30fb", stripes30},
    {"streams/stripes.46fb", stripes46},
};

} // namespace

int samplescommand(int argc, char** argv) {
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {}, args, &status)) return status;
    if (args.operands.size() != 1)
        return usageerror(argv[0], args.operands.empty() ? "missing DIR" : "too many words");
    const std::string root = args.operands[0];
    for (const SampleFile& file : samplefiles) {
        const std::string path = root + "/" + file.path;
        const Bytes bytes = file.make();
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (error) return toolerror("%s: %s", path.c_str(), error.message().c_str());
        if (!writewholefile(path.c_str(), bytes.data(), bytes.size()))
            return toolerror("%s: %s", path.c_str(), strerror(errno));
        printf("%s\n", path.c_str());
    }
    return 0;
}
