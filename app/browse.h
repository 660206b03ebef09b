// The browse loop: one call per level of directories and containers.
//
// Public names: browse.
#pragma once
#include <cstdint>

struct Entry;

// Browses path (or the container entry when not null) until the user leaves the level.
int16_t browse(const char* path, Entry* container);
