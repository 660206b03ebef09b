// Zero-filled heap blocks: getmem/freemem for the application side, allocblock/freeblock for
// the data side. Neither allocation call ever returns null; an exhausted heap is fatal.
#pragma once
#include <cstdint>

void* getmem(int32_t size);
void freemem(void* block);
void* allocblock(int32_t size);
void freeblock(void* block);
