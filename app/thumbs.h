// Thumbnail cells, shared by the viewer's grid and the contact sheet: the picture of one
// entry sampled to fit its cell, and the cell (picture, name, frame) drawn into any buffer of
// 3-byte pixels.
//
// Public names: CellSize, viewercell, cellmargin, cellnameband, picturewidth, pictureheight,
// cellnamechars, Thumbnail, thumbnone, thumbfailed, thumbpicture, thumbnailfactor,
// makethumbnail, freethumbnail, CellColours, cellcolours, drawcell.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/compose.h"

struct Entry;

// Outer size of a cell in pixels; the picture area is what the margin and name band leave.
struct CellSize {
    int32_t width;
    int32_t height;
};

constexpr CellSize viewercell = {107, 120};
constexpr int32_t cellmargin = 2;    // around the picture area; the selection frame lies in it
constexpr int32_t cellnameband = 10; // below the picture area: one text line and a gap

inline int32_t picturewidth(CellSize cell) {
    return cell.width - 2 * cellmargin;
}
inline int32_t pictureheight(CellSize cell) {
    return cell.height - 2 * cellmargin - cellnameband;
}
// Characters of the name that fit the cell's width.
int32_t cellnamechars(CellSize cell);

constexpr int16_t thumbnone = 0;    // not an image: the cell shows the type tag
constexpr int16_t thumbfailed = 1;  // an image whose decode failed: an empty picture area
constexpr int16_t thumbpicture = 2; // pixels holds the picture

struct Thumbnail {
    int16_t kind;
    int32_t width; // of the sampled picture
    int32_t height;
    int32_t factor;  // every factor-th pixel of every factor-th row was kept
    uint8_t* pixels; // width * height pixels, red, green, blue; null unless a picture
};

// The smallest whole factor k at which every k-th pixel of the image fits the picture area
// (as the view's zoom -k counts: width / k by height / k); 0 when the area is empty.
int32_t thumbnailfactor(int32_t imagewidth, int32_t imageheight, CellSize cell);
// The entry's thumbnail over backdrop with the current palette choice, decoded into a record
// of its own, so the shown image stays as it is. Frees what out held before.
void makethumbnail(Entry* entry, const Backdrop& backdrop, CellSize cell, Thumbnail* out);
void freethumbnail(Thumbnail* thumbnail);

// Colours of a cell, each 3 bytes in the order of the buffer it is drawn into.
struct CellColours {
    uint8_t paper[3];
    uint8_t ink[3];
    uint8_t frame[3];
};

// The screen's colours of a cell (uipalette: black paper, white text, the list's selection
// blue for the frame) in the given byte order.
CellColours cellcolours(int16_t order);

// Draws the cell of entry into out (cell.width x cell.height pixels, rows stride bytes apart,
// 3 bytes a pixel in order): the picture centred on the backdrop in the picture area, the
// name below it cut to the cell's width, and when selected a frame in the margin.
void drawcell(const Entry* entry, const Thumbnail& thumbnail, CellSize cell,
              const Backdrop& backdrop, const CellColours& colours, int16_t selected, uint8_t* out,
              size_t stride, int16_t order);
