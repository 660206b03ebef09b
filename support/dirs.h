// Directory enumeration. Each enumerator keeps one search of its own. A pattern is a
// directory joined with a wildcard name ("*" and "?"); "dir/.*.*" or "dir/*.*" list every item.
// Results: 1 a file, -1 a directory, 0 no more items. nameout holds at least 260 bytes.
#pragma once
#include <cstdint>

int16_t findfile(const char* pattern, char* nameout);
int16_t scanfile(const char* pattern, char* nameout);

// Makes the folder path and every missing folder above it, as "mkdir -p" does. 1 when it
// exists as a folder afterwards; 0 with errno set otherwise.
int16_t makedirectories(const char* path);
