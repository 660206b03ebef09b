// Directory enumeration. Each enumerator keeps one search of its own. A pattern is a
// directory joined with a wildcard name ("*" and "?"); "dir/.*.*" or "dir/*.*" list every item.
// Results: 1 a file, -1 a directory, 0 no more items. nameout holds at least 260 bytes.
#pragma once
#include <cstdint>

int16_t findfile(const char* pattern, char* nameout);
int16_t scanfile(const char* pattern, char* nameout);
