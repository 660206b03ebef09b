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
