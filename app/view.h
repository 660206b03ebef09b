// The image view: the decoded image blended with the background into an RGB picture, scaled
// by the zoom factor, centred, panned and copied into the right part of the screen.
//
// Public names: zoom, fitmode, panx, pany, bgindex, bgcolour, viewclear, viewkeep, showimage,
// composeview, drawview, viewwidth, viewbackdrop, backgrounds, backgroundrows, stepbackground,
// backdropof.
#pragma once
#include <cstdint>

struct Entry;
struct Backdrop;

extern int16_t zoom;    // 1..4 magnify; -2 and below show every n-th pixel; never 0 or -1
extern int16_t fitmode; // every image takes the zoom at which it fits the view, with no pan
extern int16_t panx;    // added to the placement, screen pixels
extern int16_t pany;
extern int16_t bgindex;     // row of the background table; 0 (black) also stops 8-bit blending
extern int16_t bgcolour[3]; // red, green, blue

// Background colours cycled by T; a row starting with -1 ends the table.
constexpr int16_t backgroundrows = 6;
extern const int16_t backgrounds[backgroundrows][3];

constexpr int16_t viewclear = 0;
constexpr int16_t viewkeep = 1;

// Decodes the entry and shows it; 1 when shown, 0 when the decode failed (the view is then
// cleared).
int16_t showimage(Entry* entry, int16_t redraw);
// Rebuilds the picture from the decoded pixels, draws it when redraw is set, and redraws the
// palette line. Nothing happens while no image is shown.
void composeview(int16_t redraw);
// viewkeep: draws the picture scaled and placed; viewclear: clears the view area and releases
// the picture. Nothing happens while no image is shown.
void drawview(int16_t mode);
// Width of the view area that lies inside the framebuffer.
int16_t viewwidth();
// The background the view composes over: bgindex and bgcolour, each channel kept to 0..255.
Backdrop viewbackdrop();
// Steps bgindex and bgcolour to the next row of the background table, after blue to black.
void stepbackground();
// The backdrop of a row of the background table; rows past the colours give black.
Backdrop backdropof(int16_t index);
