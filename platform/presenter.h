// What the client area shows: the picture (the off-screen bitmap, or the full-screen surface)
// at the largest whole scale that fits, centred on black, with the drawn pointer over it at the
// same scale. Both back-ends keep their client area as these 32-bit words (0x00RRGGBB) and
// upload what changed once a presentation. Only the files of this folder include it; it knows
// the pictures it shows (platform/picture.h) and nothing of windows or messages.
//
// Public names: presenterreset, presenterresize, presenterbitmap, presentersurface,
// presenterbitmaprect, presenterbitmaprows, presentersurfacerect, presentermap, presenterwords, presentersourcesize,
// presenterscale, presenterwantscale, presenterwantedscale, presenterclientsize, presenteroffset,
// presentertakedamage, presenterdamageall, presentersetpointer, presentershowpointer,
// presenterhidepointer.
#pragma once
#include <cstdint>

#include "platform/picture.h"

void presenterreset();
// The client area is now width x height device pixels: the scale is chosen again and the
// whole area composed.
void presenterresize(int32_t width, int32_t height);
// Sources: the windowed bitmap, or the full-screen surface, which takes precedence while it
// exists (null: none).
void presenterbitmap(const PlatformBitmap* bitmap);
void presentersurface(const PlatformSurface* surface);
// A rectangle of the source, in picture pixels, changed: it is composed onto the client area.
void presenterbitmaprect(int32_t x, int32_t y, int32_t width, int32_t height);
void presentersurfacerect(int32_t x, int32_t y, int32_t width, int32_t height);
// The same for the bitmap, composing in each row y of the rectangle only the columns that
// rows[y] (one span a bitmap row) names: the rest of the rectangle already shows the bitmap.
void presenterbitmaprows(int32_t x, int32_t y, int32_t width, int32_t height, const RowSpan* rows);
// A client position in device pixels as a picture position, each cut to 16 bits.
void presentermap(int32_t x, int32_t y, int16_t* picturex, int16_t* picturey);
const uint32_t* presenterwords(int32_t* width, int32_t* height);
// The picture's own size: the source's, 0 x 0 without one.
void presentersourcesize(int32_t* width, int32_t* height);
int32_t presenterscale();
// The scale the program asks for (1 to maxscale; 0: none, the largest that fits) and the least
// picture it lays out (a size of 0 keeps the one given before), which the scale in force must
// fit: it is lowered only as far as that needs.
void presenterwantscale(int32_t scale, int32_t basewidth, int32_t baseheight);
int32_t presenterwantedscale();
void presenterclientsize(int32_t* width, int32_t* height);
void presenteroffset(int32_t* x, int32_t* y);
// The client rectangle changed since the last call; false when nothing did.
bool presentertakedamage(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void presenterdamageall();
// The drawn pointer: 16 x 16 words 0x01RRGGBB (0: transparent), at a picture position.
void presentersetpointer(const uint32_t sprite[16][16]);
void presentershowpointer(int16_t x, int16_t y);
void presenterhidepointer();
