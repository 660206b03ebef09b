#include "support/memory.h"

#include <cstdlib>

#include "support/console.h"

static void* zeroblock(int32_t size) {
    // A negative size comes from a miscomputed length; asking the heap for it would wrap.
    if (size < 0) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    void* block = std::calloc(size > 0 ? (size_t)size : 1, 1);
    if (!block) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    return block;
}

void* getmem(int32_t size) {
    return zeroblock(size);
}

void* allocraw(int32_t size) {
    if (size < 0) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    void* block = std::malloc(size > 0 ? (size_t)size : 1);
    if (!block) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    return block;
}
void freemem(void* block) {
    std::free(block);
}
void* allocblock(int32_t size) {
    return zeroblock(size);
}
void freeblock(void* block) {
    std::free(block);
}
