// pixtool thumbnail: the picture a file manager shows for a data file, as a PNG with an alpha
// channel, so that it is drawn over the file manager's own background.
#include <cerrno>
#include <cstring>

#include "app/filethumb.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

bool anyvisible(const FilePicture& picture) {
    const size_t pixels = (size_t)picture.side * (size_t)picture.side;
    for (size_t i = 0; i < pixels; ++i)
        if (picture.alpha[i] != 0) return true;
    return false;
}

// Writes the thumbnail of input; without an image, or with nothing of it visible, no file is
// written and the file manager keeps its own icon.
int writethumbnail(Entry* file, const char* input, const char* output, int32_t side) {
    FilePicture picture = {};
    if (!file || !drawfilethumbnail(file, side, &picture))
        return toolerror("%s: no image to show", input);
    int status = 0;
    if (!anyvisible(picture)) {
        status = toolerror("%s: every pixel of its images is transparent", input);
    } else {
        // An RGB picture with alpha: the palette is not used.
        static const PaletteEntry unused[paletteentries] = {};
        errno = 0;
        if (!writepng(output, picture.rgb, (int16_t)side, (int16_t)side, 3, unused, picture.alpha))
            status = toolerror("%s: %s", output, strerror(errno ? errno : EIO));
    }
    freefilepicture(&picture);
    return status;
}

} // namespace

int thumbnailcommand(int argc, char** argv) {
    const char* sizeword = nullptr;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {{'s', "size", &sizeword, nullptr}}, args, &status))
        return status;
    if (args.operands.size() < 2) return usageerror(argv[0], "missing INPUT or OUTPUT");
    if (args.operands.size() > 2)
        return usageerror(argv[0], "too many operands: '%s'", args.operands[2]);
    long side = defaultthumbnail;
    if (sizeword && !parsecount(sizeword, smallestthumbnail, largestthumbnail, &side))
        return usageerror(argv[0], "-s takes a whole number from %d to %d, not '%s'",
                          (int)smallestthumbnail, (int)largestthumbnail, sizeword);
    const char* input = args.operands[0];
    const char* output = args.operands[1];
    Walk walk;
    if (!walkto(walk, input, 0, nullptr, false))
        status = toolerror("%s", walk.error.c_str());
    else
        status = writethumbnail(walk.entry, input, output, (int32_t)side);
    clearimage();
    endwalk(walk);
    return status;
}
