/*
 * Turns one item into one file, as an encoded image or as its plain bytes, and returns the outcome
 * as a value. writestep picks the route; images pass through writedecoded, which refuses what
 * cannot be encoded and leaves the rest to encode. An opened target ends in one of two ways:
 * fileclose commits it or filediscard drops it. The root file is held until after that, unless the
 * caller holds it already. The system's reason travels in errno, so it is cleared beforehand and
 * read before later calls can change it.
 */
#include "app/itemwrite.h"

#include <cerrno>

#include "app/compose.h"
#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "formats/source.h"
#include "support/files.h"
#include "support/memory.h"

namespace {

// The open or the commit that failed, with the system's reason.
WriteResult lastfailure(WriteFailure failure) {
    return {failure, errno};
}

// Export names come from an archive's data, so a link in their way is replaced, never
// followed out of the folder (see writebatch).
WriteResult encode(const DecodedImage& image, const char* filename, int16_t png) {
    errno = 0;
    FileHandle* file = fileopen(filename, writebatch);
    if (!file) return lastfailure(WriteFailure::writeerror);
    PaletteEntry palette[paletteentries];
    exportpalette(image, palette);
    const WriteResult result =
        png ? writepngto(file, image.pixels, image.imgwidth, image.imgheight, image.depth,
                         palette, image.alpha)
            : writepcxto(file, image.pixels, image.imgwidth, image.imgheight, image.palette);
    if (result.failure != WriteFailure::none) {
        filediscard(file);
        return result;
    }
    // Cleared again so that a failed commit does not report a reason left over from the encoding.
    errno = 0;
    return fileclose(file) ? writedone : lastfailure(WriteFailure::writeerror);
}

} // namespace

WriteResult writedecoded(const DecodedImage& image, const Entry* source, const char* filename,
                         int16_t png) {
    if (!image.pixels) return writefailed(0);
    if (!png && image.depth > 1) return {WriteFailure::onlypng, 0};
    FileHandle* root = source ? openroot(source) : nullptr;
    const WriteResult result = encode(image, filename, png);
    fileclose(root);
    return result;
}

WriteResult writeimageitem(Entry* entry, DecodedImage* record, const char* filename, int16_t png,
                           bool rootheld) {
    errno = 0;
    if (!tryopenlist(entry)) return lastfailure(WriteFailure::writeerror);
    // The outcome of the decoding is not looked at here: writedecoded turns a record without
    // pixels into a write error before the target is opened.
    decodeimageinto(entry, record);
    return writedecoded(*record, rootheld ? nullptr : entry, filename, png);
}

WriteResult writeitembytes(Entry* entry, const char* filename, bool rootheld) {
    errno = 0;
    if (!tryopenlist(entry)) return lastfailure(WriteFailure::writeerror);
    FileHandle* root = rootheld ? nullptr : openroot(entry);
    FileHandle* file = basefileopen(filename, writebatch);
    if (!file) {
        // The reason is taken before root is closed, as that call may change errno.
        const WriteResult result = lastfailure(WriteFailure::openerror);
        fileclose(root);
        return result;
    }
    int32_t size = 0;
    uint8_t* bytes = readwhole(entry, &size);
    bool ok = bytes != nullptr;
    // An item of 0 bytes skips the write but stays ok, so an empty file is committed; a null block
    // is not ok and leads to the discard.
    if (ok && size > 0) ok = filewrite(file, bytes, (uint32_t)size) == (uint32_t)size;
    freeblock(bytes);
    // Keeps the reason of a failed read or write from being overwritten by the discard below; when
    // a commit is tried, its own reason replaces this one.
    int why = errno;
    const int16_t committed = ok ? fileclose(file) : 0;
    if (ok) why = errno;
    if (!ok) filediscard(file);
    fileclose(root);
    if (committed) return writedone;
    // A commit refused because the program reads the target is a target that cannot be made.
    return {ok && why == EBUSY ? WriteFailure::openerror : WriteFailure::writeerror, why};
}

WriteResult writestep(const ExportStep& step, Entry* entry, DecodedImage* image, bool shown,
                      int16_t png, bool rootheld) {
    if (!step.named) return writefailed(0);
    const char* filename = step.path.c_str();
    if (step.work == StepWork::raw) return writeitembytes(entry, filename, rootheld);
    // With shown set the picture in image is used as it is; otherwise writeimageitem decodes into
    // it first.
    if (shown) return writedecoded(*image, rootheld ? nullptr : entry, filename, png);
    return writeimageitem(entry, image, filename, png, rootheld);
}
