// Zero-filled heap blocks: getmem/freemem for the application side, allocblock/freeblock for
// the data side. Neither allocation call ever returns null; an exhausted heap is fatal.
#pragma once
#include <cstdint>

void* getmem(int32_t size);
void freemem(void* block);
void* allocblock(int32_t size);
void freeblock(void* block);
// A block for a caller that writes every byte of it at once (a whole entry read into it): the
// same as allocblock without the zero fill, which for large blocks costs as much as the copy.
void* allocraw(int32_t size);

// Whether this build looks for leaks (AddressSanitizer's leak check): memory that a process
// leaves for the system to take back at its end is freed all the same there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool leakschecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool leakschecked = true;
#else
constexpr bool leakschecked = false;
#endif
#else
constexpr bool leakschecked = false;
#endif
