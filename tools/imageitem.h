// An image item decoded for pixtool as the viewer shows it: into the decoded image, coloured by
// a palette file when one is named, else by the image's own palette.
#pragma once
#include <string>

#include "formats/entry.h"

// "" on success; otherwise why not ("'x' is no image item", "x: No such file or directory").
std::string decodeitem(Entry* entry, const char* palettefile);
