/*
 * Turns item names into file names, tells which ORIP items become folders, and encodes the decoded
 * image as PNG. A folder's names start from foldernames, and each file then goes through claimfile
 * with that same NameClaims.
 */
#include "tools/levelfiles.h"

#include <algorithm>
#include <cstring>

#include "app/compose.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "formats/manifest.h"
#include "formats/palette.h"
#include "support/nametext.h"

std::string filestem(const std::string& name) {
    const std::string text = nametoutf8(name.data(), name.size());
    std::vector<char> out(text.size() + 2);
    cleanname(text.c_str(), out.data(), out.size());
    return out.data();
}

NameClaims foldernames() {
    NameClaims names;
    names.given = {manifestname, storedfolder};
    return names;
}

int16_t claimfile(NameClaims& names, const std::string& stem, const char* extension,
                  std::string* name) {
    // The 16 spare bytes leave room for a ~N and the closing zero: a stem of 4 and an extension of
    // 4 get 24.
    std::vector<char> out(stem.size() + strlen(extension) + 16);
    if (!claimname(names, stem.c_str(), extension, out.data(), out.size())) return 0;
    *name = out.data();
    return 1;
}

bool isorip(const TreeItem& level) {
    // The size test guards memcmp: a level of 3 bytes is no ORIP.
    return !level.inner && level.data.size() >= 4 && memcmp(level.data.data(), "ORIP", 4) == 0;
}

bool entersorip(LayoutKind parent, const TreeItem& child) {
    return entersitem(parent, child.stored) && isorip(child);
}

// Encodes whatever decoded holds now, so the image must be decoded and its palette set beforehand.
int16_t picturepng(std::vector<uint8_t>* png) {
    PaletteEntry palette[paletteentries];
    exportpalette(decoded, palette);
    return writepngbytes(png, decoded.pixels, decoded.imgwidth, decoded.imgheight, decoded.depth,
                         palette, decoded.alpha)
               .failure == WriteFailure::none;
}
