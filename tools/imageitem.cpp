/*
 * Decodes one entry into the shared decoded image and then colours it, from a palette file or from
 * the image itself. Both steps report by string, empty for success, so the first failure's text
 * goes straight back to the caller.
 */
#include "tools/imageitem.h"

#include <cerrno>
#include <cstring>

#include "formats/image.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/nametext.h"

namespace {

// A palette file holds one small record; anything this large is not one.
constexpr uint32_t largestpalettefile = 1u << 24;

// Applies the palette file as the viewer's palette choice does.
std::string usepalettefile(const char* path) {
    FileHandle* file = fileopen(path, 0);
    if (!file) return std::string(path) + ": " + (errno ? strerror(errno) : "not a regular file");
    const uint32_t size = filesize(file);
    // Checked before the block is allocated; the limit of 16777216 bytes also keeps the int32_t
    // casts below lossless.
    if (size > largestpalettefile) {
        fileclose(file);
        return std::string(path) + ": too large for a palette file";
    }
    uint8_t* bytes = (uint8_t*)allocblock((int32_t)size);
    const uint32_t got = fileread(file, bytes, size);
    fileclose(file);
    // Takes got, not size, so a short read passes on only the bytes that arrived.
    setfilepalette(decoded.palette, bytes, (int32_t)got);
    freeblock(bytes);
    return "";
}

std::string quoted(const char* name) {
    return "'" + escapename(name, strlen(name)) + "'";
}

} // namespace

std::string decodeitem(Entry* entry, const char* palettefile) {
    if (!entry || entry->kind == 0) return quoted(entry ? entry->name : "") + " is no image item";
    // Decoding comes before either palette call, since both work on decoded.
    if (!decodeimage(entry)) return quoted(entry->name) + " could not be decoded";
    if (palettefile) return usepalettefile(palettefile);
    setownpalette(decoded);
    return "";
}
