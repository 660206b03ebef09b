// The window title: where the browser is, while an image is shown its zoom, and the scale, for
// example "PIXSCOPE 0.32 — data › archive.big — 2× — scale 2". Names become text as in pixtool's
// JSON, with control characters shown as '?'.
//
// Public names: foldername, placetitle, showplace.
#pragma once
#include <cstdint>
#include <string>

// The last component of a folder path ("/" for the root); the working folder's for "".
std::string foldername(const char* path);
// The title for the levels' names (the top level's folder first, then each entered folder or
// container), with the zoom when imageshown, marked "fit" while fit mode chose it, and always
// the scale the window shows the screen at.
std::string placetitle(const char* const* names, int32_t count, int16_t imageshown,
                       int16_t zoomfactor, int16_t fit = 0, int16_t scale = 1);
// Puts that title on the window; the zoom is named only while viewshown (the single view, not
// the thumbnail grid) shows an image.
void showplace(const char* const* names, int32_t count, int16_t viewshown);
