#include "formats/image.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "codecs/streamheader.h"
#include "formats/byteorder.h"
#include "formats/source.h"
#include "support/cpu.h"
#include "support/memory.h"

DecodedImage decoded;

namespace {

// The palette the record came with, kept for the palette choice to come back to.
void keepownpalette(DecodedImage& image) {
    memcpy(image.ownpalette, image.palette, sizeof image.ownpalette);
    memcpy(image.ownlabel, image.palettelabel, sizeof image.ownlabel);
    image.owncode = image.palettecode;
}

constexpr int32_t headersize = 16;
// An attached palette record is read as at most this many bytes.
constexpr int32_t attachedbound = 10000;
constexpr uint8_t kindrunlength = 2;
constexpr uint8_t kindshortheader = 4;
constexpr uint8_t packedcode = 0xFB;
constexpr uint8_t pairscode = 0x78;
constexpr uint8_t colourcode = 0x7D;
// The top bit of the attachment field's last byte switches the attached record off.
constexpr uint8_t noattachedbit = 0x80;

// A header's pixel count is believed only as far as the data can back it, so that a lying
// header cannot make the decoder allocate gigabytes. A run-length control pair expands to at
// most 127 pixels. Plain data may be cut short by as much again as it holds (a cut record
// still shows its top part, the rest stays 0), and any image of up to 256 x 256 pixels is
// decoded whatever its data, as its buffers are small.
constexpr int64_t longestrun = 127;
constexpr int64_t smallimagepixels = 256 * 256;

enum class Coding { indices, pairs, colour, runlength };

struct Header {
    uint8_t code;
    int32_t width;
    int32_t height;
    int32_t attached; // offset of the attached record from the record's start; 0 = none
};

// Where the pixel bytes come from: the record itself, or the block its packed data unpacked to.
struct PixelSource {
    const uint8_t* bytes;
    int64_t size;
    uint8_t* unpacked; // owned; null when the record's own bytes are used
};

bool isimagecode(uint8_t code) {
    return code == 0x7B || code == 0x41 || code == packedcode || code == pairscode ||
           code == colourcode;
}

// The short header of list items carries no code; such records hold plain 8-bit indices.
bool readheader(const uint8_t* record, int32_t size, uint8_t kind, Header* h) {
    uint8_t b[headersize] = {0};
    memcpy(b, record, (size_t)std::clamp(size, 0, headersize));
    if (kind & kindshortheader) {
        h->code = 0;
        h->width = 4 * (int32_t)(int16_t)getle16(b);
        h->height = (int16_t)getle16(b + 2);
        h->attached = 0;
    } else {
        if (!isimagecode(b[0])) return false;
        h->code = b[0];
        h->width = (int16_t)getle16(b + 4);
        h->height = (int16_t)getle16(b + 6);
        h->attached = (b[3] & noattachedbit) ? 0 : (int32_t)(b[1] | b[2] << 8 | b[3] << 16);
    }
    return h->width > 0 && h->height > 0 && h->width <= INT16_MAX;
}

Coding codingof(uint8_t kind, const Header& h) {
    if (kind & kindrunlength) return Coding::runlength;
    if (h.code == pairscode) return Coding::pairs;
    if (h.code == colourcode) return Coding::colour;
    return Coding::indices;
}

PixelSource pixelsource(const uint8_t* record, int32_t size, const Header& h) {
    // A record shorter than its header has no pixel bytes at all.
    PixelSource src = {record, 0, nullptr};
    if (size > headersize) src = {record + headersize, size - headersize, nullptr};
    int32_t unpackedsize;
    if (h.code == packedcode && isstream(src.bytes, (size_t)src.size)) {
        // Not freed (the last argument 0), so the record is only read.
        src.unpacked =
            unpackdata((uint8_t*)(record + headersize), (int32_t)src.size, &unpackedsize, 0);
        if (src.unpacked) {
            src.bytes = src.unpacked;
            src.size = unpackedsize;
        }
    }
    return src;
}

int64_t mostpixels(int64_t bytes, Coding coding) {
    switch (coding) {
    case Coding::runlength:
        return (bytes + 1) / 2 * longestrun + smallimagepixels;
    case Coding::pairs:
        return 2 * (bytes / 2) + smallimagepixels;
    case Coding::colour:
        return 2 * (bytes / 4) + smallimagepixels;
    case Coding::indices:
        break;
    }
    return 2 * bytes + smallimagepixels;
}

// Control byte c, signed: 1 to 127 repeats the next byte c times, -128 to 0 copies the next
// -c bytes. Runs are cut at the pixel count; data that ends early leaves the rest at 0.
void decoderunlength(const PixelSource& src, uint8_t* out, int64_t count) {
    int64_t in = 0, done = 0;
    while (done < count && in < src.size) {
        const int8_t c = (int8_t)src.bytes[in++];
        if (c > 0) {
            if (in >= src.size) break;
            const int64_t n = std::min<int64_t>(c, count - done);
            memset(out + done, src.bytes[in++], (size_t)n);
            done += n;
        } else {
            const int64_t n = std::min({(int64_t)-c, count - done, src.size - in});
            memcpy(out + done, src.bytes + in, (size_t)n);
            done += n;
            in += -c;
        }
    }
}

void decodepairs(const PixelSource& src, uint8_t* out, int64_t count) {
    const int64_t n = std::min(count, src.size / 2);
    for (int64_t i = 0; i < n; ++i)
        out[i] = src.bytes[2 * i + 1];
}

// Red, green and blue of each whole pixel to out, its fourth byte to alpha.
[[gnu::always_inline]] inline void splitpixels(const uint8_t* __restrict in,
                                               uint8_t* __restrict out, uint8_t* __restrict alpha,
                                               size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[3 * i] = in[4 * i];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i + 2];
        alpha[i] = in[4 * i + 3];
    }
}

} // namespace

// The vector loop's byte shuffles come with SSSE3 and AVX2; it is compiled for both and for
// plain x86-64, and the processor's widest is taken.
void splitcolouron(ShufflePath path, const uint8_t* in, uint8_t* out, uint8_t* alpha,
                   size_t count) {
    runonpath(
        path, [=]() __attribute__((always_inline)) { splitpixels(in, out, alpha, count); });
}

namespace {

// After the first `whole` pixels: of a pixel cut by the end of the data, the `cut` bytes that
// are there (in). Pixels the data does not reach stay 0; their blocks come without a zero
// fill, as every byte of a complete picture is written by the split.
void finishcolour(const uint8_t* in, int64_t cut, uint8_t* out, uint8_t* alpha, int64_t whole,
                  int64_t count) {
    out += 3 * whole;
    memcpy(out, in, (size_t)cut);
    memset(out + cut, 0, (size_t)((count - whole) * 3 - cut));
    memset(alpha + whole, 0, (size_t)(count - whole));
}

// Red, green and blue go to the pixels, the fourth byte of each pixel to alpha; of a pixel
// cut by the end of the data, the bytes that are there.
void decodecolour(const PixelSource& src, uint8_t* out, uint8_t* alpha, int64_t count) {
    const int64_t whole = std::min(count, src.size / 4);
    splitcolouron(widestshuffle(), src.bytes, out, alpha, (size_t)whole);
    finishcolour(src.bytes + 4 * whole, whole < count ? src.size % 4 : 0, out, alpha, whole, count);
}

void fillpixels(DecodedImage& image, const PixelSource& src, Coding coding, int64_t count) {
    switch (coding) {
    case Coding::runlength:
        decoderunlength(src, image.pixels, count);
        break;
    case Coding::pairs:
        decodepairs(src, image.pixels, count);
        break;
    case Coding::colour:
        image.alpha = (uint8_t*)allocraw((int32_t)count);
        decodecolour(src, image.pixels, image.alpha, count);
        SETTEXT(image.palettelabel, "32b RGBA");
        break;
    case Coding::indices:
        memcpy(image.pixels, src.bytes, (size_t)std::min(count, src.size));
        break;
    }
}

// An attached palette record is converted in place; an image attached instead, an unknown
// code, or an attachment that lies past the record's end sends the decoder to the search.
void findimagepalette(DecodedImage& image, Entry* entry, const uint8_t* record, int32_t size,
                      const Header& h) {
    const PaletteName name = {&image.palettecode, image.palettelabel};
    if (h.attached > 0 && h.attached < size) {
        const uint8_t* attached = record + h.attached;
        const int32_t bound = std::min(attachedbound, size - h.attached);
        if (!searchesforpalette(attached[0]) &&
            convertpaletteto(image.palette, attached, bound, name))
            return;
    }
    findpaletteto(entry, image.palette, name);
}

// The blocks of a decoded picture of count pixels at depth; the caller fills the pixels.
void startpicture(DecodedImage& image, const Header& h, int16_t depth, int64_t count,
                  bool written) {
    image.imgwidth = (int16_t)h.width;
    image.imgheight = (int16_t)h.height;
    image.depth = depth;
    image.display = (uint8_t*)allocblock((int32_t)(count * 3));
    image.pixels = (uint8_t*)(written ? allocraw((int32_t)(count * depth))
                                      : allocblock((int32_t)(count * depth)));
}

// Pixel bytes of a 32-bit record read from a file at a time: 1 MB, a whole number of pixels.
constexpr int32_t colourpiece = 1 << 20;

// A 32-bit record whose bytes would be read from a file: its pixels are split piece by piece as
// they are read, so that the record is never held whole beside them. The same result as
// decoderecord.
int16_t decodecolourfromfile(DecodedImage& image, Entry* entry, int32_t size, const Header& h) {
    const int64_t count = (int64_t)h.width * h.height;
    const int64_t bytes = size > headersize ? size - headersize : 0;
    if (count > mostpixels(bytes, Coding::colour) || count * 3 > INT32_MAX) return 0;
    startpicture(image, h, 3, count, true);
    image.alpha = (uint8_t*)allocraw((int32_t)count);
    SETTEXT(image.palettelabel, "32b RGBA");
    const int64_t whole = std::min(count, bytes / 4);
    uint8_t* piece = (uint8_t*)allocraw(colourpiece);
    for (int64_t done = 0; done < whole;) {
        const int64_t n = std::min<int64_t>(whole - done, colourpiece / 4);
        readfilebacked(entry, (int32_t)(headersize + 4 * done), piece, (int32_t)(4 * n));
        splitcolouron(widestshuffle(), piece, image.pixels + 3 * done, image.alpha + done,
                      (size_t)n);
        done += n;
    }
    const int64_t cut = whole < count ? bytes % 4 : 0;
    readfilebacked(entry, (int32_t)(headersize + 4 * whole), piece, (int32_t)cut);
    finishcolour(piece, cut, image.pixels, image.alpha, whole, count);
    freeblock(piece);
    greyramp(image.palette);
    keepownpalette(image);
    return 1;
}

int16_t decoderecord(DecodedImage& image, Entry* entry, const uint8_t* record, int32_t size,
                     const Header& h) {
    const Coding coding = codingof(entry->kind, h);
    // Run-length data always decodes to one palette index a pixel, whatever the code says.
    const int16_t depth = h.code == colourcode && coding != Coding::runlength ? 3 : 1;
    const int64_t count = (int64_t)h.width * h.height;
    PixelSource src = pixelsource(record, size, h);
    // Every block must also fit the allocator's 32-bit sizes.
    if (count > mostpixels(src.size, coding) || count * 3 > INT32_MAX) {
        freeblock(src.unpacked);
        return 0;
    }
    startpicture(image, h, depth, count, coding == Coding::colour);
    fillpixels(image, src, coding, count);
    greyramp(image.palette);
    if (depth == 1) findimagepalette(image, entry, record, size, h);
    keepownpalette(image);
    freeblock(src.unpacked);
    return 1;
}

} // namespace

int16_t convertpalette(PaletteEntry* target, const uint8_t* record, int32_t bound) {
    return convertpaletteto(target, record, bound, {&decoded.palettecode, decoded.palettelabel});
}

int16_t findpalette(Entry* entry, PaletteEntry* target) {
    return findpaletteto(entry, target, {&decoded.palettecode, decoded.palettelabel});
}

int16_t setfilepalette(PaletteEntry* target, const uint8_t* bytes, int32_t size) {
    memset(target, 0, sizeof(PaletteEntry) * paletteentries);
    return convertpalette(target, bytes, size);
}

void setownpalette(DecodedImage& image) {
    memcpy(image.palette, image.ownpalette, sizeof image.palette);
    memcpy(image.palettelabel, image.ownlabel, sizeof image.palettelabel);
    image.palettecode = image.owncode;
}

void clearimage() {
    freeblock(decoded.display);
    freeblock(decoded.pixels);
    freeblock(decoded.alpha);
    decoded.display = decoded.pixels = decoded.alpha = nullptr;
    decoded.imgwidth = decoded.imgheight = decoded.depth = 0;
    SETTEXT(decoded.palettelabel, "----");
}

namespace {

// Fills an emptied record; touches nothing else, so decodes into records of their own may run
// side by side.
int16_t decodeto(DecodedImage& image, Entry* entry) {
    // A whole-file entry stands for a list, never for one record.
    if (entry->wholefile) return 0;
    uint8_t first[headersize];
    static_assert(headersize == 16, "filebackedsize gives the first 16 bytes");
    int32_t size = filebackedsize(entry, first);
    if (size >= 0) {
        Header h;
        if (readheader(first, size, entry->kind, &h) && codingof(entry->kind, h) == Coding::colour)
            return decodecolourfromfile(image, entry, size, h);
    }
    uint8_t* owned;
    const uint8_t* record = borrowwhole(entry, &size, &owned);
    if (!record) return 0;
    Header h;
    const int16_t ok =
        readheader(record, size, entry->kind, &h) ? decoderecord(image, entry, record, size, h) : 0;
    freeblock(owned);
    return ok;
}

} // namespace

int16_t decodeimage(Entry* entry) {
    clearimage();
    return decodeto(decoded, entry);
}

int16_t decodeimageinto(Entry* entry, DecodedImage* target) {
    freeimage(target);
    return decodeto(*target, entry);
}

void freeimage(DecodedImage* image) {
    freeblock(image->display);
    freeblock(image->pixels);
    freeblock(image->alpha);
    *image = DecodedImage{};
    SETTEXT(image->palettelabel, "----");
}

bool searchesforpalette(uint8_t attachedcode) {
    return attachedcode == 0x7C || attachedcode == 0x7B || attachedcode == colourcode ||
           attachedcode == packedcode || attachedcode == 0x41;
}
