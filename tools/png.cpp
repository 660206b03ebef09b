// pixtool png: decodes one image item as the viewer shows it and writes it as PNG or PCX.
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "formats/source.h"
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
    const char* name = nullptr; // the name a piped-in PATH is given
    bool pcx = false;
};

// 1: go on; 0: return *status.
int16_t parsewords(int argc, char** argv, PngOptions* o, int* status) {
    Arguments args;
    if (!commandoptions(argc, argv,
                        {{'o', "out", &o->output, nullptr},
                         {0, "palette", &o->palettefile, nullptr},
                         {0, "pcx", nullptr, &o->pcx},
                         {0, "name", &o->name, nullptr}},
                        args, status))
        return 0;
    o->words = args.operands;
    if (o->words.empty()) {
        *status = usageerror(argv[0], "missing PATH");
        return 0;
    }
    if (!o->output || !o->output[0]) {
        *status = usageerror(argv[0], "missing -o OUT");
        return 0;
    }
    return 1;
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
    return ok ? 0 : toolerror("Write error: %s: %s", o.output, strerror(errno));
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
    FileHandle* root = openroot(entry);
    const int status = writeimage(o);
    fileclose(root);
    return status;
}

} // namespace

int pngcommand(int argc, char** argv) {
    PngOptions o;
    int status = 0;
    if (!parsewords(argc, argv, &o, &status)) return status;
    Walk walk;
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, false))
        status = toolerror("%s", walk.error.c_str());
    else
        status = decodeandwrite(walk.entry, o);
    clearimage();
    endwalk(walk);
    return status;
}
