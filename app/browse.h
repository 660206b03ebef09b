// The browse loop: one call per level of directories and containers.
//
// Public names: nesting, browse.
#pragma once
#include <cstdint>

struct Entry;

// Browse levels below the top level; 0 while the top level runs.
extern int16_t nesting;

// Browses path (or the container entry when not null) until the user leaves the level.
// 1 when the level showed a list, 0 when none could be built (nothing was drawn then).
int16_t browse(const char* path, Entry* container);
