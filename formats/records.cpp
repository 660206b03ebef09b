/*
 * Turns the bytes of an image record into an ImageRecord and back, and codes colours into palette
 * records. Reading parses the header, splits off the attached record, unpacks a packed stream,
 * checks the claimed pixel count against the bytes left, and only then fills the pixels. Writing
 * checks the record, codes and perhaps packs its pixels, and fills the header after that, because
 * the attachment offset depends on the final data size. Both directions test the run-length bit
 * before the code, and the two must stay in step.
 */
#include "formats/records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/byteorder.h"
#include "formats/makers.h"
#include "formats/tree.h"
#include "support/failure.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t headersize = 16;
constexpr uint8_t packedcode = 0xFB, pairscode = 0x78, colourcode = 0x7D;
// Tested against header byte 3, so it is bit 23 of the 24-bit attachment field.
constexpr uint8_t noattachedbit = 0x80;
// The decoder believes a header's pixel count only as far as the data backs it; reading
// follows the same bound (see formats/image.cpp), so a lying header allocates nothing large.
constexpr int64_t longestrun = 127, smallimagepixels = 256 * 256;

// Wider than the test of the same name in formats/palette.cpp, which takes only 0x78 and 0x7B.
bool isimagecode(uint8_t code) {
    return code == 0x7B || code == 0x41 || code == packedcode || code == pairscode ||
           code == colourcode;
}

// Run-length and short-header records hold one byte a pixel whatever their code, so only a plain
// 0x7D record counts as four bytes a pixel.
bool iscolour(const ImageRecord& r) {
    return r.code == colourcode && !(r.kind & recordrunlength) && !(r.kind & recordshortheader);
}

// Twice the pixels the bytes can hold, or 127 for every two bytes of run-length data, plus a fixed
// 65536. So 1000 bytes at one byte a pixel allow 67536 pixels: 256x263 passes and 256x264 is
// refused.
int64_t mostpixels(int64_t bytes, const ImageRecord& r) {
    if (r.kind & recordrunlength) return (bytes + 1) / 2 * longestrun + smallimagepixels;
    if (iscolour(r)) return 2 * (bytes / 4) + smallimagepixels;
    if (r.code == pairscode) return 2 * (bytes / 2) + smallimagepixels;
    return 2 * bytes + smallimagepixels;
}

// A positive control byte repeats the next byte that many times; a negative one copies that many
// literal bytes; zero does nothing. So 03 AA FE 01 02 gives AA AA AA 01 02. Counts are cut to the
// room left in out and the bytes left in in, and whatever is not reached keeps its old value.
void decoderunlength(const Bytes& in, Bytes& out) {
    size_t at = 0, done = 0;
    while (done < out.size() && at < in.size()) {
        const int8_t c = (int8_t)in[at++];
        if (c > 0) {
            if (at >= in.size()) break;
            const size_t n = std::min<size_t>((size_t)c, out.size() - done);
            std::fill_n(out.begin() + (long)done, n, in[at++]);
            done += n;
        } else {
            const size_t n = std::min({(size_t)-c, out.size() - done, in.size() - at});
            std::copy_n(in.begin() + (long)at, n, out.begin() + (long)done);
            done += n;
            // Advances by the full count even when the copy was cut short; at may then pass the
            // end, which stops the loop before in.size() - at could wrap.
            at += (size_t)-c;
        }
    }
}

// Needs a positive size already held against mostpixels, since it allocates from width and height
// alone. Each buffer is zeroed first so that short data leaves zeros, and surplus source bytes are
// dropped.
void readpixels(const Bytes& source, ImageRecord* r) {
    const size_t count = (size_t)r->width * (size_t)r->height;
    if (r->kind & recordrunlength) {
        r->pixels.assign(count, 0);
        decoderunlength(source, r->pixels);
    } else if (iscolour(*r)) {
        r->pixels.assign(count * 4, 0);
        std::copy_n(source.begin(), std::min(source.size(), count * 4), r->pixels.begin());
    } else if (r->code == pairscode) {
        r->pixels.assign(count, 0);
        r->unused.assign(count, 0);
        for (size_t i = 0; i < count && 2 * i + 1 < source.size(); ++i) {
            r->unused[i] = source[2 * i];
            r->pixels[i] = source[2 * i + 1];
        }
    } else {
        r->pixels.assign(count, 0);
        std::copy_n(source.begin(), std::min(source.size(), count), r->pixels.begin());
    }
}

Bytes pixeldata(const ImageRecord& r) {
    if (r.kind & recordrunlength) return makerunlength(r.pixels);
    // Only pairs need interleaving again; the other layouts are stored just as pixels holds them.
    if (r.code != pairscode || iscolour(r)) return r.pixels;
    Bytes pairs(2 * r.pixels.size(), 0);
    for (size_t i = 0; i < r.pixels.size(); ++i) {
        if (i < r.unused.size()) pairs[2 * i] = r.unused[i];
        pairs[2 * i + 1] = r.pixels[i];
    }
    return pairs;
}

bool checkrecord(const ImageRecord& r, std::string* error) {
    const bool shortheader = r.kind & recordshortheader;
    if (!shortheader && !isimagecode(r.code)) return fail(error, "no image record code");
    // The short header stores width / 4 in a field read back as signed 16 bits, hence the limit of
    // 4 * 32767 = 131068.
    const int32_t widest = shortheader ? 4 * 0x7FFF : 0x7FFF;
    if (r.width <= 0 || r.height <= 0 || r.width > widest || r.height > 0x7FFF)
        return fail(error, "the size " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                               " does not fit an image record");
    if (shortheader && r.width % 4 != 0)
        return fail(error, "a list item's width must be a multiple of 4");
    if (shortheader && !r.attached.empty())
        return fail(error, "a list item cannot carry an attached record");
    // The writer relies on this: pixels goes out by its own length, so a mismatch would give a
    // record whose header disagrees with its data.
    const size_t pixelbytes = (size_t)r.width * (size_t)r.height * (iscolour(r) ? 4 : 1);
    if (r.pixels.size() != pixelbytes) return fail(error, "the pixels do not match the size");
    if (r.code == packedcode && r.streamkind && r.streamkind != 0x10 && r.streamkind != 0x30 &&
        r.streamkind != 0x46)
        return fail(error, "no stream kind " + std::to_string(r.streamkind));
    return true;
}

void putheader(const ImageRecord& r, size_t datasize, Bytes& out) {
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = (uint8_t)v;
        out[at + 1] = (uint8_t)(v >> 8);
    };
    if (r.kind & recordshortheader) {
        put16(0, (uint32_t)r.width / 4);
        put16(2, (uint32_t)r.height);
        std::copy_n(r.reserved, 12, out.begin() + 4);
        return;
    }
    // With an attachment the offset is worked out afresh: 1000 data bytes give 1016, stored as F8
    // 03 00. Without one, the field read earlier is put back.
    const uint32_t field = r.attached.empty() ? r.attachfield : (uint32_t)(headersize + datasize);
    out[0] = r.code;
    out[1] = (uint8_t)field, out[2] = (uint8_t)(field >> 8), out[3] = (uint8_t)(field >> 16);
    put16(4, (uint32_t)r.width);
    put16(6, (uint32_t)r.height);
    std::copy_n(r.reserved, 8, out.begin() + 8);
}

using Coding = PaletteCoding;

// A channel in `bits` bits, read back as the field times 2^(8 - bits): exact when the low bits
// are clear, else rounded to the nearest value the field holds (the top one is 255 - step + 1).
bool narrow(uint8_t value, int bits, bool lossy, uint32_t* field) {
    // For 5 bits step is 8 and top is 31: 100 becomes 13, which reads back as 104, and 255 would
    // round to 32 but is held at 31, which reads back as 248.
    const uint32_t step = 1u << (8 - bits), top = (1u << bits) - 1;
    *field = std::min((value + step / 2) / step, top);
    return value % step == 0 || lossy;
}

// All three channels narrowed; true when each of them was exact.
bool narrowall(const PaletteEntry& c, int bits, bool lossy, uint32_t* r, uint32_t* g, uint32_t* b) {
    // Kept as separate statements because a chained && would stop at the first inexact channel and
    // leave the remaining fields unset for codeentry to use.
    const bool red = narrow(c.red, bits, lossy, r);
    const bool green = narrow(c.green, bits, lossy, g);
    const bool blue = narrow(c.blue, bits, lossy, b);
    return red && green && blue;
}

// Mirrors convertentry in formats/palette.cpp, so a change to a coding must be made in both. b
// must arrive zeroed, as some codings leave bytes of it unwritten.
bool codeentry(Coding coding, const PaletteEntry& c, bool lossy, uint8_t b[4]) {
    uint32_t r, g, bl;
    bool exact = true;
    switch (coding) {
    case Coding::rgb6:
        exact = narrowall(c, 6, lossy, &r, &g, &bl);
        b[0] = (uint8_t)r, b[1] = (uint8_t)g, b[2] = (uint8_t)bl;
        return exact;
    case Coding::rgb8:
        b[0] = c.red, b[1] = c.green, b[2] = c.blue;
        return true;
    case Coding::bgr15:
    case Coding::bgr15high:
    case Coding::rgba15: {
        exact = narrowall(c, 5, lossy, &r, &g, &bl);
        // Red 248, green 0, blue 8 as bgr15 gives 31 << 10 | 1 = 0x7C01, stored as 01 7C. The high
        // variant leaves bit 5 clear.
        uint32_t v = coding == Coding::bgr15       ? r << 10 | g << 5 | bl
                     : coding == Coding::bgr15high ? r << 11 | g << 6 | bl
                                                   : bl << 10 | g << 5 | r;
        b[0] = (uint8_t)v, b[1] = (uint8_t)(v >> 8);
        if (coding == Coding::rgba15) b[3] = c.alpha;
        return exact;
    }
    case Coding::bgra:
        b[0] = c.blue, b[1] = c.green, b[2] = c.red, b[3] = c.alpha;
        return true;
    case Coding::rgba:
        break;
    }
    b[0] = c.red, b[1] = c.green, b[2] = c.blue, b[3] = c.alpha;
    return true;
}

} // namespace

int16_t readimagerecord(const uint8_t* data, size_t size, uint8_t kind, ImageRecord* out) {
    ImageRecord r;
    r.kind = kind & (recordrunlength | recordshortheader);
    uint8_t b[headersize] = {0};
    // A header cut short reads as zeros past its end instead of running beyond data.
    std::copy_n(data, std::min(size, headersize), b);
    if (r.kind & recordshortheader) {
        r.code = 0;
        r.width = 4 * (int32_t)(int16_t)getle16(b);
        r.height = (int16_t)getle16(b + 2);
        std::copy_n(b + 4, 12, r.reserved);
    } else {
        if (!isimagecode(b[0])) return 0;
        r.code = b[0];
        r.width = (int16_t)getle16(b + 4);
        r.height = (int16_t)getle16(b + 6);
        std::copy_n(b + 8, 8, r.reserved);
        const uint32_t field = (uint32_t)(b[1] | b[2] << 8 | b[3] << 16);
        // An offset of zero, one at or past the end, or one with the top bit set means no
        // attachment; the raw field is then kept for putheader.
        const bool on = !(b[3] & noattachedbit) && field > 0 && field < size;
        if (on)
            r.attached.assign(data + field, data + size);
        else
            r.attachfield = field;
    }
    if (r.width <= 0 || r.height <= 0) return 0;
    // The pixel data ends where the attached record starts.
    const size_t end = r.attached.empty() ? size : size - r.attached.size();
    Bytes source;
    // An attachment offset of 16 or less leaves no pixel data, and the test avoids a reversed
    // range.
    if (end > headersize) source.assign(data + headersize, data + end);
    if (r.code == packedcode && isstream(source.data(), source.size())) {
        r.streamkind = source[0];
        source = unpackstream(source.data(), source.size());
    }
    // Measured after unpacking, since the pixels are backed by the unpacked bytes, and before
    // readpixels allocates anything.
    if ((int64_t)r.width * r.height > mostpixels((int64_t)source.size(), r)) return 0;
    readpixels(source, &r);
    *out = std::move(r);
    return 1;
}

int16_t writeimagerecord(const ImageRecord& r, std::vector<uint8_t>* record, std::string* error) {
    if (!checkrecord(r, error)) return 0;
    Bytes data = pixeldata(r);
    if (r.code == packedcode && r.streamkind && !(r.kind & recordshortheader)) {
        if (data.size() > streamlargest) return fail(error, "the pixels are too many to pack");
        if (!packstream(r.streamkind, data, &data, error)) return 0;
    }
    // From 0x800000 on, the offset would set the bit that readimagerecord takes as no attachment.
    if (!r.attached.empty() && headersize + data.size() >= (1u << 23))
        return fail(error, "the pixel data is too long for an attached record");
    Bytes& out = *record;
    out.assign(headersize + data.size() + r.attached.size(), 0);
    putheader(r, data.size(), out);
    std::copy(data.begin(), data.end(), out.begin() + headersize);
    std::copy(r.attached.begin(), r.attached.end(), out.begin() + (long)(headersize + data.size()));
    return 1;
}

int16_t writepaletterecord(uint8_t code, const PaletteEntry* colours, int32_t count,
                           const std::vector<uint8_t>& header, bool lossy,
                           std::vector<uint8_t>* record, std::string* error) {
    const PaletteFormat* coding = findpaletteformat(code);
    if (!coding) return fail(error, "no palette coding " + std::to_string(code));
    // colours must then hold 256 entries, whatever count the caller passed.
    if (code == 0xFF) count = 256;
    if (count < 0 || count > 0x7FFF) return fail(error, "too many palette entries");
    Bytes& out = *record;
    out.assign(headersize + (size_t)count * (size_t)coding->entrysize, 0);
    // Copied before the code and count are set, so those fields override the old header's.
    if (header.size() >= headersize) std::copy_n(header.begin(), headersize, out.begin());
    out[0] = code;
    out[4] = (uint8_t)count, out[5] = (uint8_t)(count >> 8);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t b[4] = {0, 0, 0, 0};
        // On failure record already holds the header and the earlier entries, so its content is
        // not usable after a 0.
        if (!codeentry(coding->coding, colours[i], lossy, b)) {
            const PaletteEntry& c = colours[i];
            char message[160];
            snprintf(message, sizeof message,
                     "palette entry %d (%d, %d, %d) cannot be coded exactly as %s (--lossy "
                     "rounds it)",
                     i, c.red, c.green, c.blue, coding->name);
            return fail(error, message);
        }
        std::copy_n(b, coding->entrysize, out.begin() + (long)(headersize + i * coding->entrysize));
    }
    return 1;
}

const char* palettecodingname(uint8_t code) {
    const PaletteFormat* format = findpaletteformat(code);
    return format ? format->name : nullptr;
}
