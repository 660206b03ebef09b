#include "app/itemwrite.h"

#include <cerrno>
#include <cstring>

#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "formats/source.h"
#include "support/files.h"
#include "support/memory.h"

namespace {

ItemResult failed(ItemFailure failure, int error, int64_t handled) {
    return {failure, error, handled};
}

// Export names come from an archive's data, so a link in their way is replaced, never
// followed out of the folder (see writebatch).
int16_t encode(const DecodedImage& image, const char* filename, int16_t png) {
    FileHandle* file = fileopen(filename, writebatch);
    if (!file) return 0;
    const int16_t ok =
        png ? writepngto(file, image.pixels, image.imgwidth, image.imgheight, image.depth,
                         image.palette, image.alpha)
            : writepcxto(file, image.pixels, image.imgwidth, image.imgheight, image.palette);
    if (!ok) {
        filediscard(file);
        return 0;
    }
    return fileclose(file);
}

} // namespace

const char* itemfailure(ItemFailure failure) {
    switch (failure) {
    case ItemFailure::none:
        return "";
    case ItemFailure::openerror:
        return "Couldn't open file";
    case ItemFailure::onlypng:
        return "Only PNG supports 24 bit images";
    case ItemFailure::writeerror:
        break;
    }
    return "Write error";
}

std::string failureline(const char* filename, const ItemResult& result) {
    std::string line = std::string(filename) + ": " + itemfailure(result.failure);
    if (result.error) line += std::string(": ") + strerror(result.error);
    return line;
}

ItemResult writedecoded(const DecodedImage& image, const Entry* source, const char* filename,
                        int16_t png) {
    const int64_t handled = (int64_t)image.imgwidth * image.imgheight * image.depth;
    if (!image.pixels) return failed(ItemFailure::writeerror, 0, handled);
    if (!png && image.depth > 1) return failed(ItemFailure::onlypng, 0, handled);
    FileHandle* root = source ? openroot(source) : nullptr;
    errno = 0;
    const int16_t ok = encode(image, filename, png);
    const int why = errno;
    fileclose(root);
    return ok ? ItemResult{ItemFailure::none, 0, handled}
              : failed(ItemFailure::writeerror, why, handled);
}

ItemResult writeimageitem(Entry* entry, DecodedImage* record, const char* filename, int16_t png,
                          bool rootheld) {
    errno = 0;
    if (!tryopenlist(entry)) return failed(ItemFailure::writeerror, errno, 0);
    decodeimageinto(entry, record);
    return writedecoded(*record, rootheld ? nullptr : entry, filename, png);
}

ItemResult writeitembytes(Entry* entry, const char* filename, bool rootheld) {
    errno = 0;
    if (!tryopenlist(entry)) return failed(ItemFailure::writeerror, errno, 0);
    FileHandle* root = rootheld ? nullptr : openroot(entry);
    FileHandle* file = basefileopen(filename, writebatch);
    if (!file) {
        const int why = errno;
        fileclose(root);
        return failed(ItemFailure::openerror, why, 0);
    }
    int32_t size = 0;
    uint8_t* bytes = readwhole(entry, &size);
    bool ok = bytes != nullptr;
    if (ok && size > 0) ok = filewrite(file, bytes, (uint32_t)size) == (uint32_t)size;
    freeblock(bytes);
    int why = errno;
    const int16_t committed = ok ? fileclose(file) : 0;
    if (ok) why = errno;
    if (!ok) filediscard(file);
    fileclose(root);
    if (committed) return {ItemFailure::none, 0, size};
    return failed(ok && why == EBUSY ? ItemFailure::openerror : ItemFailure::writeerror, why, size);
}

ItemResult writestep(const ExportStep& step, Entry* entry, DecodedImage* image, bool shown,
                     int16_t png, bool rootheld) {
    if (!step.named) return failed(ItemFailure::writeerror, 0, 0);
    const char* filename = step.path.c_str();
    if (step.work == StepWork::raw) return writeitembytes(entry, filename, rootheld);
    if (shown) return writedecoded(*image, rootheld ? nullptr : entry, filename, png);
    return writeimageitem(entry, image, filename, png, rootheld);
}
