// pixtool png: decodes one image item as the viewer shows it and writes it as PNG or PCX.
#include <cstring>
#include <vector>

#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "support/files.h"
#include "support/memory.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

// A palette file holds one small record; anything this large is not one.
constexpr uint32_t largestpalettefile = 1u << 24;

struct PngOptions {
    std::vector<char*> words; // PATH and the ITEMs
    const char* output = nullptr;
    const char* palettefile = nullptr;
    bool pcx = false;
};

bool parseoptions(int argc, char** argv, PngOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const bool hasvalue = i + 1 < argc;
        if (strcmp(argv[i], "-o") == 0 && hasvalue)
            o->output = argv[++i];
        else if (strcmp(argv[i], "--palette") == 0 && hasvalue)
            o->palettefile = argv[++i];
        else if (strcmp(argv[i], "--pcx") == 0)
            o->pcx = true;
        else
            o->words.push_back(argv[i]);
    }
    return o->output && !o->words.empty();
}

// Applies the palette file as the viewer's palette choice does. 0 when it cannot be read.
int16_t usepalettefile(const char* path) {
    FileHandle* file = fileopen(path, 0);
    if (!file) return 0;
    const uint32_t size = filesize(file);
    if (size > largestpalettefile) {
        fileclose(file);
        return 0;
    }
    uint8_t* bytes = (uint8_t*)allocblock((int32_t)size);
    const uint32_t got = fileread(file, bytes, size);
    fileclose(file);
    setfilepalette(decoded.palette, bytes, (int32_t)got);
    freeblock(bytes);
    return 1;
}

int writeimage(const PngOptions& o) {
    if (o.pcx && decoded.depth != 1) return toolerror("Only PNG supports 24 bit images");
    const int16_t ok = o.pcx
                           ? writepcx(o.output, decoded.pixels, decoded.imgwidth, decoded.imgheight,
                                      decoded.palette)
                           : writepng(o.output, decoded.pixels, decoded.imgwidth, decoded.imgheight,
                                      decoded.depth, decoded.palette, decoded.alpha);
    return ok ? 0 : toolerror("Write error: '%s'", o.output);
}

int decodeandwrite(Entry* entry, const PngOptions& o) {
    if (!entry || entry->kind == 0)
        return toolerror("'%s' is no image item", entry ? entry->name : "");
    if (!decodeimage(entry)) return toolerror("'%s' could not be decoded", entry->name);
    if (o.palettefile) {
        if (!usepalettefile(o.palettefile))
            return toolerror("cannot read the palette file '%s'", o.palettefile);
    } else {
        setownpalette();
    }
    return writeimage(o);
}

} // namespace

int pngcommand(int argc, char** argv) {
    PngOptions o;
    if (!parseoptions(argc, argv, &o))
        return toolerror("usage: pixtool png PATH [ITEM ...] -o OUT.png [--palette FILE.PAL] "
                         "[--pcx]");
    Walk walk;
    int status;
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, false))
        status = toolerror("%s", walk.error.c_str());
    else
        status = decodeandwrite(walk.entry, o);
    clearimage();
    endwalk(walk);
    return status;
}
