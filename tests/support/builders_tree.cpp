/*
 * Builds a nested archive from the inside out and assembles PNG files chunk by chunk, including
 * ones a reader should refuse. moddedtree makes the image records first, wraps them in a
 * container, packs that, and packs the archive around it again. The PNG builders share chunkbytes
 * for length, type, data and CRC, so withchunk can insert a chunk with a chosen CRC into a
 * finished file.
 */
#include "tests/support/builders_tree.h"

#include <zlib.h>

#include "tests/support/builders_containers.h"
#include "tests/support/builders_images.h"

namespace fixture {

Bytes moddedimage1() {
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

Bytes moddedpalette() {
    Bytes entries;
    for (int i = 0; i < 256; ++i) {
        // Entry 8 repeats entry 3, (30, 197, 9), so a colour lookup has two matching indices. The
        // casts wrap larger values: entry 26 has red 260, stored as 4.
        const int colour = i == 8 ? 3 : i;
        entries.insert(entries.end(),
                       {(uint8_t)(colour * 10), (uint8_t)(200 - colour), (uint8_t)(colour * 3)});
    }
    return entries;
}

Bytes moddedtree() {
    const Bytes img1 = shprecord(0x7B, 4, 2, moddedimage1());
    const Bytes img2 =
        shprecord(0x7D, 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255});
    const Bytes pal = paletterecord(0x24, 256, moddedpalette());
    // The two pixels use the first and last entries of the attached palette, (0, 0, 0) and (1, 2,
    // 3).
    const Bytes img3 = imagewithattached(
        0x7B, 2, 1, {0, 3}, paletterecord(0x22, 4, {0, 0, 0, 63, 0, 0, 0, 63, 0, 1, 2, 3}));
    const Bytes img4 = shprecord(0x7B, 2, 2, {1, 2, 3, 4});
    const Bytes shpfile = shp(
        "GIMX", {{"img1", img1}, {"img2", img2}, {"img3", img3}, {"img4", img4}, {"!pal", pal}});
    const std::string note = "hello, modders";
    const Bytes list = c0fb({{"t.txt", Bytes(note.begin(), note.end())}});
    const Bytes archive = bigf({{"car.shp", pack10fb(shpfile)},
                                {"list.c0", list},
                                {"readme", Bytes(note.begin(), note.end())}});
    return pack10fb(archive);
}

namespace {

Bytes chunkbytes(const char* type, const Bytes& data, uint32_t crc = 0) {
    ByteWriter w;
    w.be32((uint32_t)data.size()).text(type).raw(data);
    // The CRC covers type and data but not the length, hence the 4 bytes skipped. For an empty
    // IEND it runs over the type letters alone.
    if (crc == 0) crc = (uint32_t)crc32(0, w.bytes.data() + 4, (uInt)(w.bytes.size() - 4));
    w.be32(crc);
    return w.bytes;
}

void putchunk(Bytes& out, const char* type, const Bytes& data) {
    const Bytes chunk = chunkbytes(type, data);
    out.insert(out.end(), chunk.begin(), chunk.end());
}

} // namespace

Bytes pngfile(uint32_t width, uint32_t height, int colourtype, const Bytes& samples,
              const Bytes& palette, const Bytes& alphas) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ByteWriter ihdr;
    ihdr.be32(width).be32(height).u8(8).u8((uint32_t)colourtype).u8(0).u8(0).u8(0);
    putchunk(out, "IHDR", ihdr.bytes);
    if (!palette.empty()) putchunk(out, "PLTE", palette);
    if (!alphas.empty()) putchunk(out, "tRNS", alphas);
    if (!samples.empty()) {
        // The row size comes from the samples, not from width: 16 bytes at height 2 make rows of
        // 8. height must not be 0 here and should divide the sample count evenly.
        const size_t rowbytes = samples.size() / height;
        Bytes raw;
        for (uint32_t y = 0; y < height; ++y) {
            raw.push_back(0); // no filter
            raw.insert(raw.end(), samples.begin() + (long)(y * rowbytes),
                       samples.begin() + (long)((y + 1) * rowbytes));
        }
        // compressBound gives the worst case; compress then sets size to the bytes really used,
        // and the buffer is cut to that.
        uLongf size = compressBound((uLong)raw.size());
        Bytes packed(size);
        compress(packed.data(), &size, raw.data(), (uLong)raw.size());
        packed.resize(size);
        putchunk(out, "IDAT", packed);
    }
    putchunk(out, "IEND", {});
    return out;
}

Bytes withchunk(const Bytes& png, const char* type, const Bytes& data, uint32_t crc) {
    // Signature 8, chunk framing 12 and IHDR data 13 make 33, so png must start with a complete
    // IHDR.
    constexpr size_t afterihdr = 8 + 12 + 13;
    Bytes out(png.begin(), png.begin() + (long)afterihdr);
    const Bytes chunk = chunkbytes(type, data, crc);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + (long)afterihdr, png.end());
    return out;
}

} // namespace fixture
