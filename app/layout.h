// Program-wide values that start-up fixes and the browse loop, the list panel and the image
// view read: the top-level path, the export format and the screen layout.
//
// Public names: curpath, curabsolute, exportpng, screendepth, listx, listy, listwidth, listrows,
// listheight, viewx, setlayout.
#pragma once
#include <cstdint>

constexpr int32_t curpathsize = 128; // 127 characters and the terminator

extern char curpath[curpathsize]; // empty: the current working directory
// The start folder's absolute form, normalised lexically ("." and ".." folded, links kept), so
// that going up from a relative start path shows its parent.
extern char curabsolute[curpathsize];
extern int16_t exportpng;   // 1 PNG, 0 PCX
extern int16_t screendepth; // framebuffer bits per pixel: 24

extern int16_t listx;      // left edge of the list panel's text area
extern int16_t listy;      // top edge of the list panel's text area
extern int16_t listwidth;  // width of the list panel's text area
extern int16_t listrows;   // rows that paging and scrolling count with
extern int16_t listheight; // listrows * lineheight
extern int16_t viewx;      // left edge of the image view

// Computes the layout values from the framebuffer height and the text metrics.
void setlayout();
