// pixtool png: decodes one image item as the viewer shows it and writes it as PNG or PCX.
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/compose.h"
#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "formats/source.h"
#include "support/files.h"
#include "support/memory.h"
#include "tools/commands.h"
#include "tools/imageitem.h"
#include "tools/walk.h"

namespace {

// Options are parsed into this struct, a walk finds the entry that PATH and the ITEMs name, and
// decoding leaves the picture in the shared `decoded`, from which the PCX or PNG writer takes its
// pixels, size and palette. The order is fixed: writing needs a finished decode, and the image and
// the walk are released only after the output is done.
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
    // An empty name counts as missing, so -o "" ends here and never reaches the open.
    if (!o->output || !o->output[0]) {
        *status = usageerror(argv[0], "missing -o OUT");
        return 0;
    }
    return 1;
}

bool tostandardoutput(const PngOptions& o) {
    // Only the exact word "-" matches; "./-" still names a file.
    return strcmp(o.output, "-") == 0;
}

// Writes the decoded image to the file, or to standard output for "-".
WriteResult writeto(const PngOptions& o, FileHandle* file) {
    if (o.pcx)
        return writepcxto(file, decoded.pixels, decoded.imgwidth, decoded.imgheight,
                          decoded.palette);
    // PNG gets a palette built by exportpalette, while PCX above takes the decoded one directly.
    PaletteEntry palette[paletteentries];
    exportpalette(decoded, palette);
    return writepngto(file, decoded.pixels, decoded.imgwidth, decoded.imgheight, decoded.depth,
                      palette, decoded.alpha);
}

int writeimage(const PngOptions& o) {
    const bool out = tostandardoutput(o);
    const char* shown = out ? "standard output" : o.output;
    // Refused before the open, so a picture PCX cannot hold leaves OUT untouched.
    if (o.pcx && decoded.depth != 1) return toolerror("%s: Only PNG supports 24 bit images", shown);
    FileHandle* file = out ? filestandardoutput() : fileopen(o.output, 1);
    if (!file) return toolerror("%s: %s", shown, strerror(errno));
    const WriteResult result = writeto(o, file);
    if (result.failure != WriteFailure::none) {
        filediscard(file);
        // A failure that carries no error number is reported as EIO, as strerror(0) would describe
        // no error.
        return toolerror("%s: %s", shown, strerror(result.error ? result.error : EIO));
    }
    // The close can fail too, so success is returned only after it.
    if (!fileclose(file)) return toolerror("%s: %s", shown, strerror(errno));
    return 0;
}

int decodeandwrite(Entry* entry, const PngOptions& o) {
    const std::string why = decodeitem(entry, o.palettefile);
    if (!why.empty()) return toolerror("%s", why.c_str());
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
    // Checked before the walk, so a refusal costs no decoding.
    if (tostandardoutput(o) && refuseterminal()) return 1;
    Walk walk;
    walk.stdinname = o.name;
    // The first word is PATH and the rest are ITEMs: three words pass a count of 2, PATH alone a
    // count of 0.
    if (!walkto(walk, o.words[0], (int)o.words.size() - 1, o.words.data() + 1, false))
        status = toolerror("%s", walk.error.c_str());
    else
        status = decodeandwrite(walk.entry, o);
    // Reached on failure as well, so both paths release the image and then the walk.
    clearimage();
    endwalk(walk);
    return status;
}
