#include "tools/roundtrip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "app/compose.h"
#include "app/pngreader.h"
#include "app/scan.h"
#include "formats/image.h"
#include "formats/records.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/memory.h"
#include "tools/streams.h"
#include "tools/walk.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Red is the highest byte, so 255, 128, 0 gives 0xFF8000 and the key prints directly as #rrggbb in
// mapcolours' message.
uint32_t rgbkey(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

// The colour of every pixel of the picture, alpha left out.
std::vector<uint32_t> pixelcolours(const PngImage& png) {
    // The cast comes before the multiplication so that the product is computed in size_t.
    std::vector<uint32_t> colours((size_t)png.width * png.height);
    for (size_t i = 0; i < colours.size(); ++i) {
        if (png.indexed) {
            const uint8_t index = png.pixels[i];
            // An index past the palette counts as black here instead of reading outside the
            // vector.
            const PaletteEntry c =
                index < png.palette.size() ? png.palette[index] : PaletteEntry{0, 0, 0, 0};
            colours[i] = rgbkey(c.red, c.green, c.blue);
        } else {
            // Pixels without a palette take four bytes each, so pixel 3 starts at byte 12.
            const uint8_t* p = &png.pixels[4 * i];
            colours[i] = rgbkey(p[0], p[1], p[2]);
        }
    }
    return colours;
}

Bytes rgbapixels(const PngImage& png) {
    if (!png.indexed) return png.pixels;
    // The zero fill matters: a pixel whose index is past the palette is skipped below and stays
    // transparent black.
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
    // Only as many entries as the PNG has are compared, so a shortened palette still matches when
    // it equals the start of the image's own. own must hold at least that many entries.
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
            return fail(error, path + message + "; --palette adds new colours to it");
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
            return fail(error,
                        path + ": pixel " + std::to_string(i) + " has an index past the palette");
    *indices = png.pixels;
    return true;
}

// The attached palette record coded anew from the picture's palette, in its own code.
bool recodeattached(const PngImage& png, ImageRecord* r, const std::string& path, bool lossy,
                    std::string* error) {
    std::string why;
    Bytes record;
    if (!writepaletterecord(r->attached[0], png.palette.data(), (int32_t)png.palette.size(),
                            r->attached, lossy, &record, &why))
        return fail(error, path + ": " + why);
    r->attached = record;
    return true;
}

// An attached record the decoder takes for the palette: a palette code it does not pass by.
bool usesattached(const ImageRecord& r) {
    return !r.attached.empty() && palettecodingname(r.attached[0]) &&
           !searchesforpalette(r.attached[0]);
}

// Whether the image item takes its colours from the palette item: it finds the item by the
// palette search and has no palette attached, or it is the item and carries the palette.
bool sharespalette(Entry* image, Entry* item) {
    int32_t size = 0;
    uint8_t* bytes = readwhole(image, &size);
    ImageRecord r;
    const bool record = bytes && readimagerecord(bytes, (size_t)size, image->kind, &r);
    freeblock(bytes);
    if (!record) return false;
    if (image == item) return usesattached(r);
    return !usesattached(r) && findpaletteitem(image) == item;
}

// Marks every index that an image of the level kept as it is uses with the item's palette.
void takekeptindices(Entry* entry, const PaletteChanges& changes, PaletteChange* change) {
    Entry* first = liststart(entry);
    ListPalettes batch;
    startpalettes(&batch, first);
    DecodedImage* image = new DecodedImage{};
    for (Entry* e = first; e->name[0]; ++e) {
        if (!e->kind ||
            std::find(changes.recoded.begin(), changes.recoded.end(), e) != changes.recoded.end())
            continue;
        if (sharespalette(e, change->item) && decodeimageinto(e, image) && image->depth == 1)
            for (int64_t i = 0; i < (int64_t)image->imgwidth * image->imgheight; ++i)
                change->taken[image->pixels[i]] = true;
        closeentry(e);
    }
    freeimage(image);
    delete image;
    endpalettes(&batch);
}

// The palette item the viewer found for the image, read for its first re-encoding: the bytes
// before its record, the record's header and colours, and the indices kept images use.
bool startchange(Entry* entry, Entry* item, const PaletteChanges& changes, const std::string& path,
                 PaletteChange* change, std::string* error) {
    int32_t size = 0;
    uint8_t* bytes = readwhole(item, &size);
    const int32_t start = bytes ? palettestart(bytes, size) : 0;
    const bool record = bytes && size - start >= 16 && palettecodingname(bytes[start]);
    if (record) {
        change->kept.assign(bytes, bytes + start);
        change->header.assign(bytes + start, bytes + start + 16);
        change->colours.assign(paletteentries, PaletteEntry{});
        convertpalette(change->colours.data(), bytes + start, size - start);
        const int32_t count = (int16_t)(bytes[start + 4] | bytes[start + 5] << 8);
        change->count = std::clamp<int32_t>(count, 0, paletteentries);
    }
    freeblock(bytes);
    if (!record)
        return fail(error, path + ": the palette item '" + item->name + "' " +
                               (start ? "is an image whose attached record is" : "is") +
                               " no palette record that --palette can change");
    change->item = item;
    change->transparency = transparentcode(change->header[0]);
    change->taken.assign(256, false);
    takekeptindices(entry, changes, change);
    return true;
}

bool reservedindex(const PaletteChange& c, int32_t index) {
    return c.transparency && (index == 0 || index == 255);
}

// The lowest index of each colour the palette holds.
std::unordered_map<uint32_t, int32_t> lowestindices(const PaletteChange& c) {
    std::unordered_map<uint32_t, int32_t> lowest;
    for (int32_t i = std::min(c.count, 256) - 1; i >= 0; --i)
        lowest[rgbkey(c.colours[i].red, c.colours[i].green, c.colours[i].blue)] = i;
    return lowest;
}

// Gives the colour the lowest index that nothing uses; -1 when none is left.
int32_t newindex(PaletteChange* c, uint32_t colour) {
    for (int32_t i = 0; i < 256; ++i) {
        if (c->taken[i] || reservedindex(*c, i)) continue;
        c->colours[i] = {(uint8_t)(colour >> 16), (uint8_t)(colour >> 8), (uint8_t)colour, 255};
        return i;
    }
    return -1;
}

// Every pixel's colour given an index of the palette being built: the index the pixel had when
// that still has its colour, else the lowest index of the colour, else a new index.
bool mapintopalette(const PngImage& png, const DecodedImage& old, const std::string& path,
                    PaletteChange* c, Bytes* indices, std::string* error) {
    std::unordered_map<uint32_t, int32_t> lowest = lowestindices(*c);
    const bool samesize = old.imgwidth == png.width && old.imgheight == png.height;
    const std::vector<uint32_t> colours = pixelcolours(png);
    indices->resize(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        int32_t index = -1;
        if (samesize) {
            const PaletteEntry& had = c->colours[old.pixels[i]];
            if (rgbkey(had.red, had.green, had.blue) == colours[i]) index = old.pixels[i];
        }
        auto found = lowest.find(colours[i]);
        if (index < 0 && found != lowest.end()) index = found->second;
        if (index < 0) {
            index = newindex(c, colours[i]);
            if (index < 0) {
                char message[200];
                snprintf(message, sizeof message,
                         ": pixel (%zu, %zu) has the colour #%06x, and no index of the palette "
                         "'%s' is left for it",
                         i % (size_t)png.width, i / (size_t)png.width, colours[i], c->item->name);
                return fail(error, path + message);
            }
            // The index's old colour was nobody's; a later lookup must not find it there.
            lowest = lowestindices(*c);
            if (!lowest.count(colours[i])) lowest[colours[i]] = index;
        }
        c->taken[index] = true;
        c->count = std::max(c->count, index + 1);
        (*indices)[i] = (uint8_t)index;
    }
    return true;
}

PaletteChange* changefor(PaletteChanges* changes, const Entry* item) {
    for (PaletteChange& c : changes->items)
        if (c.item == item) return &c;
    return nullptr;
}

// The picture mapped into the palette item the viewer found for the image, and the item's
// record coded anew in its own code. An item that is an image record carrying the palette as
// its attachment keeps the image as it is: only the attached record, which runs to the item's
// end, is replaced.
bool recodeitem(const PngImage& png, Entry* entry, const DecodedImage& old, const std::string& path,
                bool lossy, PaletteChanges* changes, Bytes* indices, std::string* error) {
    Entry* item = findpaletteitem(entry);
    if (!item) return fail(error, path + ": the image has no palette for --palette to change");
    PaletteChange* change = changefor(changes, item);
    if (!change) {
        PaletteChange started;
        if (!startchange(entry, item, *changes, path, &started, error)) return false;
        changes->items.push_back(std::move(started));
        change = &changes->items.back();
    }
    if (!mapintopalette(png, old, path, change, indices, error)) return false;
    std::string why;
    Bytes recoded;
    if (!writepaletterecord(change->header[0], change->colours.data(), change->count,
                            change->header, lossy, &recoded, &why))
        return fail(error, path + ": " + why);
    change->record = change->kept;
    change->record.insert(change->record.end(), recoded.begin(), recoded.end());
    return true;
}

// The picture's pixels as indices of the image's palette. With --palette an attached palette
// is the picture's own and a palette item takes the picture's new colours.
bool recodepixels(const PngImage& png, Entry* entry, const DecodedImage& old, ImageRecord* r,
                  const std::string& path, const RecodeOptions& options, PaletteChanges* changes,
                  std::string* error) {
    if (!options.palette) return indicesof(png, old, path, false, &r->pixels, error);
    if (!usesattached(*r))
        return recodeitem(png, entry, old, path, options.lossy, changes, &r->pixels, error);
    if (!png.indexed) return fail(error, path + ": --palette needs a picture with a palette");
    return indicesof(png, old, path, true, &r->pixels, error) &&
           recodeattached(png, r, path, options.lossy, error);
}

} // namespace

int16_t readfilebytes(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
    // A folder's files are joined to it, so "-" (standard input) never reaches here.
    return readinput(path.c_str(), largeststdin, out, error);
}

bool ispngfile(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length test comes first so that memcmp never reads past a shorter buffer.
    return bytes.size() >= 8 && memcmp(bytes.data(), signature, 8) == 0;
}

void openlevellist(LevelList* out, const TreeItem& level) {
    out->file = new MemoryFile;
    openlevelfile(out->file, level);
    out->list = listcontainer(&out->file->top, level.inner->layout.kind, &out->slots);
}

void openwrittenlist(LevelList* out, const std::vector<uint8_t>& bytes, const std::string& name) {
    out->file = new MemoryFile;
    openmemoryfile(out->file, bytes.data(), bytes.size(), name.c_str());
    const LayoutKind kind = detectlayout(bytes.data(), bytes.size(), out->file->top.name);
    out->list = listcontainer(&out->file->top, kind, &out->slots);
}

void closelevellist(LevelList* level) {
    freelist(level->list);
    if (level->file) closememoryfile(level->file);
    delete level->file;
    *level = LevelList{};
}

Entry* levelentry(const LevelList& level, size_t index) {
    if (!level.list || index >= level.slots.size() || !level.slots[index]) return nullptr;
    return listentry(level.list, level.slots[index]);
}

size_t levelindex(const LevelList& level, const Entry* entry) {
    const int64_t slot = level.list ? entry - listentry(level.list, 0) : 0;
    auto at = slot > 0 ? std::find(level.slots.begin(), level.slots.end(), (int32_t)slot)
                       : level.slots.end();
    return (size_t)(at - level.slots.begin());
}

size_t finditemindex(const TreeItem& level, const char* word) {
    size_t index = level.inner->layout.items.size();
    LevelList plain;
    openlevellist(&plain, level);
    // The word is read against the sorted listing; the same entry is then found in the
    // viewer's own order, which follows the layout.
    EntryList* sorted = makelist("", &plain.file->top);
    const Entry* named = sorted ? finditem(sorted, word) : nullptr;
    for (int32_t i = 1; named && plain.list && listentry(plain.list, i)->name[0]; ++i) {
        const Entry* e = listentry(plain.list, i);
        if (strcmp(e->name, named->name) == 0 && e->offset == named->offset &&
            e->size == named->size) {
            index = levelindex(plain, e);
            break;
        }
    }
    freelist(sorted);
    closelevellist(&plain);
    return index;
}

int16_t recordfrompng(Entry* entry, const std::vector<uint8_t>& record,
                      const std::vector<uint8_t>& pngfile, const std::string& pngpath,
                      const RecodeOptions& options, std::vector<uint8_t>* out,
                      PaletteChanges* changes, std::string* error) {
    PngImage png;
    const bool read = readpngbytes(pngfile.data(), pngfile.size(), pngpath.c_str(), &png, error);
    for (const std::string& warning : png.warnings)
        fprintf(stderr, "pixtool: %s\n", warning.c_str());
    if (!read) return 0;
    ImageRecord r;
    if (!readimagerecord(record.data(), record.size(), entry->kind, &r))
        return fail(error, std::string("'") + entry->name + "' holds no image record");
    const bool colour = r.code == 0x7D && !(r.kind & (recordrunlength | recordshortheader));
    if (colour) {
        r.pixels = rgbapixels(png);
    } else {
        DecodedImage* old = new DecodedImage{};
        bool ok = decodeimageinto(entry, old);
        if (!ok) *error = std::string("'") + entry->name + "' could not be decoded";
        ok = ok && recodepixels(png, entry, *old, &r, pngpath, options, changes, error);
        freeimage(old);
        delete old;
        if (!ok) return 0;
    }
    r.width = png.width;
    r.height = png.height;
    if (r.unused.size() != r.pixels.size()) r.unused.clear();
    std::string why;
    if (!writeimagerecord(r, out, &why)) return fail(error, pngpath + ": " + why);
    return 1;
}
