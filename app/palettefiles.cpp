#include "app/palettefiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/palette.h"
#include "screen/draw.h"
#include "screen/font.h"
#include "screen/uicolours.h"
#include "support/dirs.h"
#include "support/files.h"
#include "support/memory.h"

PaletteFile palfiles[palfileslots];
int16_t palchoice = -1;

namespace {

constexpr int32_t namesize = 256;
// A palette record never reaches past its 16-byte header and 500 entries of at most 4 bytes,
// so reading more of a (possibly huge) file than this cannot change any colour.
constexpr uint32_t maxpalettebytes = 65536;

// One file into slot, named name; 0 when it cannot be opened or is a file taken before.
int16_t loadfile(PaletteFile* slot, const char* path, const char* name, int32_t filled) {
    struct stat info;
    if (stat(path, &info) != 0) return 0;
    for (int32_t i = 0; i < filled; ++i)
        if (palfiles[i].device == (uint64_t)info.st_dev && palfiles[i].inode == info.st_ino)
            return 0;
    FileHandle* file = basefileopen(path, 0);
    if (!file) return 0;
    uint32_t size = filesize(file);
    if (size > maxpalettebytes) size = maxpalettebytes;
    // Longer names are cut to the block.
    slot->name = (char*)getmem(namesize);
    memcpy(slot->name, name, strnlen(name, namesize - 1));
    slot->bytes = (uint8_t*)getmem((int32_t)size);
    // A file that shrank while it was read keeps zeros where its bytes are missing.
    fileread(file, slot->bytes, size);
    slot->size = (int32_t)size;
    slot->device = (uint64_t)info.st_dev;
    slot->inode = (uint64_t)info.st_ino;
    fileclose(file);
    return 1;
}

int32_t filledslots() {
    int32_t filled = 0;
    while (filled < palfileslots && palfiles[filled].bytes)
        ++filled;
    return filled;
}

} // namespace

void addpalettes(const char* folder) {
    const std::string prefix = folder && folder[0] ? std::string(folder) + "/" : "";
    std::vector<std::string> names;
    char found[260];
    int16_t kind;
    // The search runs to its end, so the next one starts afresh.
    while ((kind = findfile((prefix + palettewildcard).c_str(), found)) != 0)
        if (kind > 0) names.push_back(found);
    findfile(nullptr, found);
    addpalettefiles(folder, names);
}

void addpalettefiles(const char* folder, const std::vector<std::string>& names) {
    const std::string prefix = folder && folder[0] ? std::string(folder) + "/" : "";
    const int32_t first = filledslots();
    int32_t filled = first;
    for (const std::string& name : names) {
        if (filled >= palfileslots - 1) break;
        if (loadfile(&palfiles[filled], (prefix + name).c_str(), name.c_str(), filled)) ++filled;
    }
    // Directory order depends on the file system (hash order on many); by name, P steps
    // through the files in the same order everywhere.
    std::sort(palfiles + first, palfiles + filled, [](const PaletteFile& a, const PaletteFile& b) {
        return comparenames(a.name, b.name) < 0;
    });
}

void loadpalettes() {
    freepalettes();
    addpalettes("");
}

void freepalettes() {
    for (PaletteFile& slot : palfiles) {
        freemem(slot.name);
        freemem(slot.bytes);
        slot = PaletteFile{};
    }
    palchoice = -1;
}

namespace {

// A choice that names no loaded file falls back to the image's own palette.
void settlechoice() {
    if (palchoice != -1 &&
        (palchoice < 0 || palchoice >= palfileslots || !palfiles[palchoice].bytes))
        palchoice = -1;
}

} // namespace

void choosepalette(int16_t advance) {
    if (advance) ++palchoice;
    applypalette(&decoded);
    drawpalline();
}

// A file's entries that its record does not define stay zero (black, alpha 0).
void applypalette(DecodedImage* image) {
    settlechoice();
    if (palchoice >= 0) {
        const PaletteFile& file = palfiles[palchoice];
        memset(image->palette, 0, sizeof image->palette);
        convertpaletteto(image->palette, file.bytes, file.size,
                         {&image->palettecode, image->palettelabel});
    } else {
        // The record code decides transparency and the label is shown: both are the image's
        // own again.
        memcpy(image->palette, image->ownpalette, sizeof image->palette);
        memcpy(image->palettelabel, image->ownlabel, sizeof image->palettelabel);
        image->palettecode = image->owncode;
    }
}

void drawpalline() {
    int16_t y = (int16_t)(listy - charheight - charheight / 2);
    fillrect((int16_t)(listx + 2), y, (int16_t)(viewx - listx - 4), charheight, uibrown, -1);
    char line[40];
    snprintf(line, sizeof line, "PAL: %-20.20s",
             palchoice >= 0 ? palfiles[palchoice].name : "Internal");
    drawtext((int16_t)(listx + 8), y, line, uitext);
}
