/*
 * Builds palette and image records and in-memory item lists for tests, reads PNG files back, and
 * runs writers against a simulated full disk. A MemoryList joins the bytes of its items into one
 * block behind a container entry and gives each item an offset into that block. readpng walks the
 * chunks itself and lets libpng decode the samples separately, so the chunk list does not depend
 * on libpng accepting the file. pngrgba then combines the two into four bytes per pixel.
 */
#include "tests/support/builders_images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "formats/makers.h"
#include "formats/source.h"
#include "support/files.h"
#include "support/memory.h"
#include "tests/support/builders_containers.h"

namespace fixture {

Bytes paletterecord(uint8_t code, int16_t count, const Bytes& entries) {
    return makepaletterecord(code, count, entries);
}

Bytes imagewithattached(uint8_t code, uint16_t width, uint16_t height, const Bytes& pixels,
                        const Bytes& attached) {
    return makeimagewithattached(code, width, height, pixels, attached);
}

MemoryList::MemoryList(const std::vector<MemoryItem>& contents)
    : outer(newlist()), items(newlist()) {
    Bytes all;
    for (const MemoryItem& m : contents)
        all.insert(all.end(), m.data.begin(), m.data.end());
    Entry* container = listentry(outer, 1);
    SETTEXT(container->name, "memory");
    container->size = (int32_t)all.size();
    // Opened by hand: openlist finds the source attached and only rewinds it.
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    src->data = (uint8_t*)allocblock((int32_t)all.size());
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!all.empty()) memcpy(src->data, all.data(), all.size());
    src->size = (int32_t)all.size();
    container->source = src;
    int32_t offset = 0;
    for (size_t i = 0; i < contents.size(); ++i) {
        // Slots count from 1. The offsets follow the order in which the bytes were joined above,
        // without gaps: items of 3 and 5 bytes start at 0 and 3.
        Entry* e = listentry(items, (int32_t)i + 1);
        SETTEXT(e->name, contents[i].name.c_str());
        e->kind = contents[i].kind & 15;
        e->parent = container;
        e->offset = offset;
        e->size = (int32_t)contents[i].data.size();
        offset += e->size;
    }
}

MemoryList::~MemoryList() {
    freelist(items);
    freelist(outer);
}

Entry* MemoryList::item(const std::string& name) {
    return findentry(items, name);
}

namespace {

uint32_t be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

std::vector<PngChunk> chunksof(const Bytes& file) {
    constexpr size_t signature = 8, framing = 12; // length, type, CRC
    std::vector<PngChunk> chunks;
    for (size_t at = signature; at + framing <= file.size();) {
        const size_t length = be32(&file[at]);
        // The loop condition keeps this subtraction from wrapping. A length reaching past the end
        // of the file stops the walk, and the chunks found so far are kept. An IHDR with 13 data
        // bytes at offset 8 leads on to 8 + 12 + 13 = 33.
        if (length > file.size() - at - framing) break;
        const auto data = file.begin() + (long)(at + 8);
        chunks.push_back(
            {std::string((const char*)&file[at + 4], 4), Bytes(data, data + (long)length)});
        at += framing + length;
    }
    return chunks;
}

// libpng jumps back here on a read error; nothing in this frame changes after the jump point.
bool readsamples(png_structp png, png_infop info, FILE* file, PngFile* out) {
    // setjmp gives 0 on the direct call and non-zero after a libpng error in one of the calls
    // below. The sample buffer belongs to the caller's PngFile, so the jump skips no destructor
    // here and fields already filled stay as they are.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->colourtype = png_get_color_type(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    out->samples.assign(rowbytes * out->height, 0);
    for (uint32_t y = 0; y < out->height; ++y)
        png_read_row(png, &out->samples[y * rowbytes], nullptr);
    // Reading on to IEND makes a file that is cut off after its pixels fail as well.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

// The result points into chunks, so it is valid only while this PngFile lives and its chunks stay
// unchanged.
const PngChunk* PngFile::chunk(const char* type) const {
    for (const PngChunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

PngFile readpng(const std::string& path) {
    PngFile out;
    out.chunks = chunksof(readfile(path));
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    out.ok = info && readsamples(png, info, file, &out);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return out;
}

Bytes pngrgba(const PngFile& png) {
    if (png.colourtype == PNG_COLOR_TYPE_RGB_ALPHA) return png.samples;
    Bytes rgba;
    const size_t pixels = (size_t)png.width * png.height;
    if (png.colourtype == PNG_COLOR_TYPE_RGB) {
        for (size_t i = 0; i < std::min(pixels, png.samples.size() / 3); ++i)
            rgba.insert(rgba.end(),
                        {png.samples[3 * i], png.samples[3 * i + 1], png.samples[3 * i + 2], 255});
        return rgba;
    }
    const PngChunk* plte = png.chunk("PLTE");
    const PngChunk* trns = png.chunk("tRNS");
    // Without a PLTE chunk the result is empty. An index past the end of the palette gives black
    // instead of reading beyond it.
    for (size_t i = 0; plte && i < std::min(pixels, png.samples.size()); ++i) {
        const size_t index = png.samples[i];
        for (size_t k = 0; k < 3; ++k)
            rgba.push_back(3 * index + k < plte->data.size() ? plte->data[3 * index + k] : 0);
        // tRNS may hold fewer entries than PLTE: with two alphas, index 1 takes the second and
        // index 2 is opaque.
        rgba.push_back(trns && index < trns->data.size() ? trns->data[index] : 255);
    }
    return rgba;
}

bool passespngcheck(const std::string& path, std::string* report) {
    CommandResult r = runcommand("pngcheck -q '" + path + "'");
    *report = r.out + r.err;
    return r.status == 0;
}

WriteResult writeonfulldisk(const std::string& path, int64_t allowedbytes,
                            const std::function<WriteResult(FileHandle*)>& write) {
    FileHandle* file = fileopen(path.c_str(), 1);
    if (!file) {
        ADD_FAILURE() << path << ": no write handle";
        return {WriteFailure::openerror, 0};
    }
    // The limit is set after the open and lifted before the discard, so that it applies to write
    // alone and does not carry over into later tests. write must leave the handle open, because it
    // is discarded here.
    setwritefailure(allowedbytes);
    const WriteResult result = write(file);
    setwritefailure(-1);
    filediscard(file);
    return result;
}

} // namespace fixture
