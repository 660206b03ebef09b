#include "tools/roundtrip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/pngreader.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/records.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/files.h"
#include "support/memory.h"
#include "tools/walk.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

uint32_t rgbkey(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

// The colour of every pixel of the picture, alpha left out.
std::vector<uint32_t> pixelcolours(const PngImage& png) {
    std::vector<uint32_t> colours((size_t)png.width * png.height);
    for (size_t i = 0; i < colours.size(); ++i) {
        if (png.indexed) {
            const uint8_t index = png.pixels[i];
            const PaletteEntry c =
                index < png.palette.size() ? png.palette[index] : PaletteEntry{0, 0, 0, 0};
            colours[i] = rgbkey(c.red, c.green, c.blue);
        } else {
            const uint8_t* p = &png.pixels[4 * i];
            colours[i] = rgbkey(p[0], p[1], p[2]);
        }
    }
    return colours;
}

Bytes rgbapixels(const PngImage& png) {
    if (!png.indexed) return png.pixels;
    Bytes out(png.pixels.size() * 4, 0);
    for (size_t i = 0; i < png.pixels.size(); ++i) {
        const uint8_t index = png.pixels[i];
        if (index >= png.palette.size()) continue;
        const PaletteEntry& c = png.palette[index];
        out[4 * i] = c.red, out[4 * i + 1] = c.green, out[4 * i + 2] = c.blue;
        out[4 * i + 3] = c.alpha;
    }
    return out;
}

bool sameopaque(const PaletteEntry& a, const PaletteEntry& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// An indexed picture in the image's own palette (colours compared, alpha ignored).
bool inownpalette(const PngImage& png, const PaletteEntry* own) {
    if (!png.indexed) return false;
    for (size_t i = 0; i < png.palette.size(); ++i)
        if (!sameopaque(png.palette[i], own[i])) return false;
    return true;
}

// Every pixel's colour mapped to an index of the palette: the index the pixel had when that
// has its colour, else the lowest index of the colour.
bool mapcolours(const PngImage& png, const DecodedImage& old, const std::string& path,
                Bytes* indices, std::string* error) {
    std::unordered_map<uint32_t, uint8_t> lowest;
    for (int i = 255; i >= 0; --i)
        lowest[rgbkey(old.palette[i].red, old.palette[i].green, old.palette[i].blue)] = (uint8_t)i;
    const bool samesize = old.imgwidth == png.width && old.imgheight == png.height;
    const std::vector<uint32_t> colours = pixelcolours(png);
    indices->resize(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        if (samesize) {
            const PaletteEntry& had = old.palette[old.pixels[i]];
            if (rgbkey(had.red, had.green, had.blue) == colours[i]) {
                (*indices)[i] = old.pixels[i];
                continue;
            }
        }
        auto found = lowest.find(colours[i]);
        if (found == lowest.end()) {
            char message[200];
            snprintf(message, sizeof message,
                     ": pixel (%zu, %zu) has the colour #%06x, which is not in the image's "
                     "palette",
                     i % (size_t)png.width, i / (size_t)png.width, colours[i]);
            return fail(error, path + message);
        }
        (*indices)[i] = found->second;
    }
    return true;
}

bool indicesof(const PngImage& png, const DecodedImage& old, const std::string& path,
               bool ownpalette, Bytes* indices, std::string* error) {
    if (!ownpalette && !inownpalette(png, old.palette))
        return mapcolours(png, old, path, indices, error);
    for (size_t i = 0; i < png.pixels.size(); ++i)
        if (png.pixels[i] >= png.palette.size())
            return fail(error, path + ": pixel " + std::to_string(i) +
                                   " has an index past the "
                                   "palette");
    *indices = png.pixels;
    return true;
}

// The attached palette record coded anew from the picture's palette, in its own code.
bool recodeattached(const PngImage& png, ImageRecord* r, const std::string& path, bool lossy,
                    std::string* error) {
    std::string why;
    Bytes record = writepaletterecord(r->attached[0], png.palette.data(),
                                      (int32_t)png.palette.size(), r->attached, lossy, &why);
    if (record.empty()) return fail(error, path + ": " + why);
    r->attached = record;
    return true;
}

// The palette item the viewer found for the image, coded anew in its own code. An item that is
// an image record carrying the palette as its attachment keeps the image as it is: only the
// attached record, which runs to the item's end, is replaced.
bool recodeitem(const PngImage& png, Entry* entry, const std::string& path, bool lossy,
                PaletteChange* change, std::string* error) {
    Entry* item = findpaletteitem(entry);
    if (!item) return fail(error, path + ": the image has no palette for --palette to change");
    int32_t size = 0;
    uint8_t* bytes = readwhole(item, &size);
    const int32_t start = bytes ? palettestart(bytes, size) : 0;
    const bool record = bytes && size - start >= 16 && palettecodingname(bytes[start]);
    const Bytes kept = record ? Bytes(bytes, bytes + start) : Bytes{};
    const Bytes header = record ? Bytes(bytes + start, bytes + start + 16) : Bytes{};
    freeblock(bytes);
    if (!record)
        return fail(error, path + ": the palette item '" + item->name + "' " +
                               (start ? "is an image whose attached record is" : "is") +
                               " no palette record that --palette can change");
    std::string why;
    Bytes recoded = writepaletterecord(header[0], png.palette.data(), (int32_t)png.palette.size(),
                                       header, lossy, &why);
    if (recoded.empty()) return fail(error, path + ": " + why);
    change->record = kept;
    change->record.insert(change->record.end(), recoded.begin(), recoded.end());
    change->item = item;
    return true;
}

// An attached record the decoder takes for the palette: a palette code it does not pass by.
bool usesattached(const ImageRecord& r) {
    return !r.attached.empty() && palettecodingname(r.attached[0]) &&
           !searchesforpalette(r.attached[0]);
}

bool recodepalette(const PngImage& png, Entry* entry, ImageRecord* r, const std::string& path,
                   bool lossy, PaletteChange* change, std::string* error) {
    if (!png.indexed) return fail(error, path + ": --palette needs a picture with a palette");
    if (usesattached(*r)) return recodeattached(png, r, path, lossy, error);
    return recodeitem(png, entry, path, lossy, change, error);
}

} // namespace

int16_t readfilebytes(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    errno = 0;
    FileHandle* file = fileopen(path.c_str(), 0);
    if (!file)
        return fail(error, path + ": " + (errno ? strerror(errno) : "not a regular file")), 0;
    const uint32_t size = filesize(file);
    out->resize(size);
    const uint32_t got = size ? fileread(file, out->data(), size) : 0;
    // Bytes from before and after a change would make a file that never was.
    const bool unchanged = fileunchanged(file);
    fileclose(file);
    if (!unchanged) return fail(error, path + ": changed while it was read"), 0;
    if (got != size) return fail(error, path + ": the file could not be read whole"), 0;
    return 1;
}

bool ispngfile(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && memcmp(bytes.data(), signature, 8) == 0;
}

size_t layoutindexof(EntryList* list, const ContainerLayout& layout, const Entry* entry) {
    const int64_t slot = entry - listentry(list, 0);
    int64_t listed = 0;
    for (size_t i = 0; i < layout.items.size(); ++i)
        if (!layout.items[i].name.empty() && layout.items[i].name[0] != 0 && ++listed == slot)
            return i;
    return layout.items.size();
}

size_t finditemindex(const TreeItem& level, const char* word) {
    const ContainerLayout& layout = level.inner->layout;
    size_t index = layout.items.size();
    MemoryFile* file = new MemoryFile;
    openlevelfile(file, level);
    // The word is read against the sorted listing; the same entry is then found in the
    // parsers' own order, which follows the layout.
    EntryList* sorted = makelist("", &file->top);
    const Entry* named = sorted ? finditem(sorted, word) : nullptr;
    EntryList* plain = named ? opencontainer(&file->top) : nullptr;
    for (int32_t i = 1; plain && listentry(plain, i)->name[0]; ++i) {
        const Entry* e = listentry(plain, i);
        if (strcmp(e->name, named->name) == 0 && e->offset == named->offset &&
            e->size == named->size) {
            index = layoutindexof(plain, layout, e);
            break;
        }
    }
    freelist(plain);
    freelist(sorted);
    closememoryfile(file);
    delete file;
    return index;
}

Entry* listedentry(EntryList* list, const ContainerLayout& layout, size_t index) {
    if (!list || index >= layout.items.size() || layout.items[index].name.empty() ||
        layout.items[index].name[0] == 0)
        return nullptr;
    int32_t slot = 1;
    for (size_t i = 0; i < index; ++i)
        if (!layout.items[i].name.empty() && layout.items[i].name[0] != 0) ++slot;
    Entry* entry = listentry(list, slot);
    return entry->name[0] ? entry : nullptr;
}

int16_t recordfrompng(Entry* entry, const std::vector<uint8_t>& record, const std::string& pngpath,
                      const RecodeOptions& options, std::vector<uint8_t>* out,
                      PaletteChange* change, std::string* error) {
    PngImage png;
    const bool read = readpngfile(pngpath.c_str(), &png, error);
    for (const std::string& warning : png.warnings)
        fprintf(stderr, "pixtool: %s\n", warning.c_str());
    if (!read) return 0;
    ImageRecord r;
    if (!readimagerecord(record.data(), record.size(), entry->kind, &r))
        return fail(error, std::string("'") + entry->name + "' holds no image record"), 0;
    const bool colour = r.code == 0x7D && !(r.kind & (recordrunlength | recordshortheader));
    if (colour) {
        r.pixels = rgbapixels(png);
    } else {
        DecodedImage* old = new DecodedImage{};
        bool ok = decodeimageinto(entry, old);
        if (!ok) *error = std::string("'") + entry->name + "' could not be decoded";
        ok = ok && indicesof(png, *old, pngpath, options.palette, &r.pixels, error);
        ok = ok && (!options.palette ||
                    recodepalette(png, entry, &r, pngpath, options.lossy, change, error));
        freeimage(old);
        delete old;
        if (!ok) return 0;
    }
    r.width = png.width;
    r.height = png.height;
    if (r.unused.size() != r.pixels.size()) r.unused.clear();
    std::string why;
    *out = writeimagerecord(r, &why);
    if (out->empty()) return fail(error, pngpath + ": " + why), 0;
    return 1;
}
