#include "support/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "support/console.h"

// Blocks from this size on are asked for on huge pages where the kernel offers them on request:
// a 16 MB block then costs 8 page faults when it is first written instead of 4096.
static constexpr size_t hugeadvicesize = 4u << 20;
static constexpr uintptr_t hugepagesize = 2u << 20;

// Only the whole huge pages inside the block are advised; the heap's own bytes around it are
// left alone. Advice the kernel does not take is harmless.
static void advisehugepages(void* block, size_t size) {
    if (size < hugeadvicesize) return;
    const uintptr_t start = ((uintptr_t)block + hugepagesize - 1) & ~(hugepagesize - 1);
    const uintptr_t end = ((uintptr_t)block + size) & ~(hugepagesize - 1);
    if (end > start) madvise((void*)start, end - start, MADV_HUGEPAGE);
}

static void* zeroblock(int32_t size) {
    // A negative size comes from a miscomputed length; asking the heap for it would wrap.
    if (size < 0) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    // A large block comes fresh from the system, already zero: calloc does not fill it again,
    // so the advice below still reaches pages nobody has touched.
    void* block = std::calloc(size > 0 ? (size_t)size : 1, 1);
    if (!block) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    advisehugepages(block, (size_t)size);
    return block;
}

void* getmem(int32_t size) {
    return zeroblock(size);
}

void* allocraw(int32_t size) {
    if (size < 0) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    void* block = std::malloc(size > 0 ? (size_t)size : 1);
    if (!block) fatalnomem("out of memory! (tried to allocate %ld bytes)", (long)size);
    advisehugepages(block, (size_t)size);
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
