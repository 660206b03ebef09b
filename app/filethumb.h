// The thumbnail a file manager shows for a data file: its first image alone, fitted to the
// picture, or its first four images in a 2 x 2 grid, in their own colours over transparency.
// The images are found as the export's planner finds them, to any depth, in list order, within
// the export's work budget, and the search ends at the fourth.
//
// Public names: FilePicture, smallestthumbnail, largestthumbnail, defaultthumbnail, fitzoom,
// drawfilethumbnail, freefilepicture.
#pragma once
#include <cstdint>

#include "formats/entry.h"

constexpr int32_t smallestthumbnail = 1;
constexpr int32_t largestthumbnail = 2048;
constexpr int32_t defaultthumbnail = 256;

// side x side pixels, red, green, blue and a separate alpha; nothing drawn is alpha 0.
struct FilePicture {
    int32_t side;
    int32_t images; // images drawn: 0 none, 1 alone, 2 to 4 in the grid
    uint8_t* rgb;
    uint8_t* alpha;
};

// The zoom an image of width x height is drawn at in a square of side pixels: the largest whole
// enlargement that fits (1 when it fits only as it is), or -k for the view's zoom -k, every
// k-th pixel, with the smallest k that fits. 0 when nothing can be drawn.
int32_t fitzoom(int32_t width, int32_t height, int32_t side);

// Draws the thumbnail of file, an entry of a list as the scan makes it, into out (freed first).
// 0 when the file holds no image that could be decoded (out then has no pixels).
int16_t drawfilethumbnail(Entry* file, int32_t side, FilePicture* out);
void freefilepicture(FilePicture* picture);
