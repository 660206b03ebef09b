#include "formats/source.h"

#include <algorithm>
#include <cstring>

#include "codecs/decodestream.h"
#include "codecs/streamheader.h"
#include "formats/directory.h"
#include "support/console.h"
#include "support/memory.h"

namespace {

// The file size as a block size; larger files are cut to what a 32-bit size can hold.
int32_t blocksizeof(uint32_t size) {
    constexpr uint32_t largest = 0x7FFFFFFFu - (uint32_t)streamslack;
    return (int32_t)std::min(size, largest);
}

// How many of an item's bytes really lie inside its parent's data: an item whose offset or
// size runs past the parent is cut to what is there.
int32_t availablebytes(const Entry* entry, int32_t parentsize) {
    return (int32_t)bytesinside(entry->offset, entry->size, parentsize);
}

// The first five bytes of a stretch of data, zero where the stretch is shorter.
void headerbytes(const uint8_t* data, int32_t size, uint8_t header[8]) {
    memset(header, 0, 8);
    if (size > 0) memcpy(header, data, (size_t)std::min<int32_t>(size, 8));
}

// Opens a file on disk into src; false (src untouched) when it cannot be opened.
bool openfileto(Entry* entry, EntrySource* src) {
    FileHandle* file = fileopen(entry->path, 0);
    if (!file) return false;
    src->base = 0;
    int32_t size = blocksizeof(filesize(file));
    uint8_t header[8] = {0};
    fileread(file, header, sizeof header);
    // A file too short to hold a stream header is never taken as one.
    if (!isstream(header, (size_t)size)) {
        src->handle = file;
        src->size = size;
        return true;
    }
    // The packed bytes are decoded straight from the mapped file; a file that cannot be mapped
    // is read into a block instead.
    if (const uint8_t* mapped = filemap(file, (uint32_t)size)) {
        src->data = unpackdata((uint8_t*)mapped, size, &src->size, 0);
        fileunmap(mapped, (uint32_t)size);
    } else {
        fileseek(file, 0, 0);
        uint8_t* packed = (uint8_t*)allocraw(size);
        int32_t got = (int32_t)fileread(file, packed, (uint32_t)size);
        src->data = unpackdata(packed, got, &src->size, 1);
    }
    fileclose(file);
    entry->packed = 1;
    return true;
}

// An item whose bytes are now in block (taken over): unpacked when it is a compressed stream.
void takeitemdata(Entry* entry, EntrySource* src, uint8_t* block, int32_t size, int16_t owned) {
    uint8_t header[8];
    headerbytes(block, size, header);
    if (isstream(header, (size_t)std::max(size, 0))) {
        src->data = unpackdata(block, size, &src->size, owned);
        entry->packed = 1;
        return;
    }
    if (!owned) {
        uint8_t* copy = (uint8_t*)allocblock(size);
        if (size > 0) memcpy(copy, block, (size_t)size);
        block = copy;
    }
    src->data = block;
    src->size = size;
}

void openitem(Entry* entry, EntrySource* src) {
    EntrySource* up = entry->parent->source;
    int32_t count = up ? availablebytes(entry, up->size) : 0;
    if (up && up->data) {
        takeitemdata(entry, src, up->data + (count > 0 ? entry->offset : 0), count, 0);
        return;
    }
    src->base = (up ? up->base : 0) + entry->offset;
    uint8_t* block = (uint8_t*)allocblock(count);
    readentry(entry, block, count);
    takeitemdata(entry, src, block, count, 1);
}

void openfile(Entry* entry, EntrySource* src) {
    if (!openfileto(entry, src)) fatalstdout("couldn't open '%s'\n", entry->path);
}

} // namespace

int16_t ispacked(const uint8_t* bytes, int32_t* sizeout) {
    if (!isstream(bytes, streamheadersize)) return 0;
    *sizeout = unpackedsize(bytes, streamheadersize);
    return 1;
}

uint8_t* unpackdata(uint8_t* bytes, int32_t packedsize, int32_t* sizeout, int16_t freeinput) {
    uint8_t header[8];
    headerbytes(bytes, packedsize, header);
    int32_t n;
    if (packedsize < 2 || !ispacked(header, &n)) return nullptr;
    uint8_t* block = (uint8_t*)allocblock(n + (int32_t)streamslack);
    decodestream(bytes, (size_t)packedsize, block, (size_t)n + streamslack);
    if (freeinput) freeblock(bytes);
    *sizeout = n;
    return block;
}

void openentry(Entry* entry) {
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    entry->source = src;
    if (entry->parent)
        openitem(entry, src);
    else
        openfile(entry, src);
}

bool chaintoodeep(const Entry* entry) {
    int32_t depth = 0;
    for (const Entry* level = entry; level; level = level->parent)
        if (++depth > maxchain) return true;
    return false;
}

std::string toodeepmessage(const std::string& name) {
    return "'" + name + "' lies deeper than " + std::to_string(maxchain - 1) + " levels";
}

int16_t tryopenlist(Entry* entry) {
    Entry* root = entry;
    int32_t depth = 1;
    for (; root->parent; root = root->parent)
        if (++depth > maxchain) return 0;
    if (!root->source) {
        EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
        if (!openfileto(root, src)) {
            freeblock(src);
            return 0;
        }
        root->source = src;
    }
    return openlist(entry);
}

int16_t openlist(Entry* entry) {
    if (!entry) fatalstdout("openlist() zero list");
    Entry* chain[maxchain];
    int32_t depth = 0;
    for (Entry* level = entry; level; level = level->parent) {
        if (depth == maxchain) return 0;
        chain[depth++] = level;
    }
    for (int32_t i = depth - 1; i >= 0; --i) {
        if (!chain[i]->source) openentry(chain[i]);
        chain[i]->source->position = 0;
    }
    return 1;
}

int16_t readentry(Entry* entry, void* buffer, int32_t count) {
    if (count <= 0) return 1;
    EntrySource* own = entry->source;
    int64_t start = own ? (int64_t)own->position : 0;
    if (own) own->position = (int32_t)std::min<int64_t>(start + count, INT32_MAX);
    uint8_t* out = (uint8_t*)buffer;
    for (Entry* level = entry; level; level = level->parent) {
        EntrySource* src = level->source;
        if (!src) continue;
        if (src->handle) {
            int64_t at = start + (own ? own->base : 0);
            if (at < 0 || at > INT32_MAX) break;
            fileseek(src->handle, (int32_t)at, 0);
            uint32_t got = fileread(src->handle, out, (uint32_t)count);
            memset(out + got, 0, (size_t)(count - (int32_t)got));
            return got == (uint32_t)count;
        }
        if (src->data) {
            int64_t inside = std::clamp<int64_t>((int64_t)src->size - start, 0, count);
            if (start < 0 || start > src->size) inside = 0;
            if (inside > 0) memcpy(out, src->data + start, (size_t)inside);
            memset(out + inside, 0, (size_t)(count - inside));
            return inside == count;
        }
    }
    memset(out, 0, (size_t)count);
    return 0;
}

int16_t seekentry(Entry* entry, int32_t pos, int16_t mode) {
    if (mode == 0 && entry->source) entry->source->position = pos;
    return 1;
}

uint8_t* readwhole(Entry* entry, int32_t* sizeout) {
    *sizeout = 0;
    const bool wasopen = entry->source != nullptr;
    if (!openlist(entry)) return nullptr;
    EntrySource* src = entry->source;
    int32_t size = src->size;
    // An entry opened for this call alone hands over the block its data is in and is closed
    // again, as it was: no second block and no copy. Its data is always its own block (an
    // item's bytes are copied out of its parent's, or unpacked from them).
    if (!wasopen && src->data) {
        uint8_t* block = src->data;
        src->data = nullptr;
        closeentry(entry);
        *sizeout = size;
        return block;
    }
    // readentry writes every byte: what lies outside the data comes back as zero.
    uint8_t* block = (uint8_t*)allocraw(size);
    readentry(entry, block, size);
    *sizeout = size;
    return block;
}

namespace {

// An entry that is not open, inside a chain short enough to open, with its parent open.
bool parentopened(Entry* entry) {
    int32_t depth = 0;
    for (const Entry* level = entry; level && depth <= maxchain; level = level->parent)
        ++depth;
    return !entry->source && entry->parent && depth <= maxchain && openlist(entry->parent);
}

} // namespace

int32_t filebackedsize(Entry* entry, uint8_t first[16]) {
    if (!parentopened(entry) || !entry->parent->source->handle) return -1;
    const int32_t count = availablebytes(entry, entry->parent->source->size);
    readfilebacked(entry, 0, first, 16);
    return isstream(first, (size_t)std::max(count, 0)) ? -1 : count;
}

int16_t readfilebacked(Entry* entry, int32_t offset, void* buffer, int32_t count) {
    EntrySource* up = entry->parent->source;
    const int64_t at = (int64_t)entry->offset + offset;
    const int32_t inside =
        (int32_t)std::clamp<int64_t>(availablebytes(entry, up->size) - (int64_t)offset, 0, count);
    up->position = (int32_t)std::min<int64_t>(at, INT32_MAX);
    const int16_t whole = readentry(entry->parent, buffer, inside);
    memset((uint8_t*)buffer + inside, 0, (size_t)(count - inside));
    return whole && inside == count;
}

const uint8_t* borrowwhole(Entry* entry, int32_t* sizeout, uint8_t** owned) {
    *owned = nullptr;
    *sizeout = 0;
    if (parentopened(entry)) {
        const EntrySource* up = entry->parent->source;
        if (up->data) {
            const int32_t count = availablebytes(entry, up->size);
            const uint8_t* bytes = up->data + (count > 0 ? entry->offset : 0);
            uint8_t header[8];
            headerbytes(bytes, count, header);
            if (!isstream(header, (size_t)std::max(count, 0))) {
                *sizeout = count;
                return bytes;
            }
        }
    }
    *owned = readwhole(entry, sizeout);
    return *owned;
}

bool borrowstored(Entry* entry, StoredBytes* stored) {
    *stored = StoredBytes{};
    if (entry->source) return false;
    if (!entry->parent) {
        FileHandle* file = fileopen(entry->path, 0);
        if (!file) return false;
        const int32_t size = blocksizeof(filesize(file));
        stored->mapped = filemap(file, (uint32_t)size);
        fileclose(file);
        if (!stored->mapped) return false;
        stored->mappedsize = (uint32_t)size;
        stored->bytes = stored->mapped;
        stored->size = size;
        return true;
    }
    if (!parentopened(entry) || !entry->parent->source->data) return false;
    const EntrySource* up = entry->parent->source;
    const int32_t count = availablebytes(entry, up->size);
    stored->bytes = up->data + (count > 0 ? entry->offset : 0);
    stored->size = count;
    return true;
}

void releasestored(StoredBytes* stored) {
    fileunmap(stored->mapped, stored->mappedsize);
    *stored = StoredBytes{};
}

FileHandle* openroot(const Entry* entry) {
    while (entry->parent)
        entry = entry->parent;
    return fileopen(entry->path, 0);
}
