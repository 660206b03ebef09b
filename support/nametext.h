// Names and tags are bytes of the data, in no declared encoding. These turn them into text:
// bytes that form valid UTF-8 are taken as they are; any other name is read byte by byte as
// Latin-1. The result is always valid UTF-8.
#pragma once
#include <cstddef>
#include <string>

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isutf8(const char* bytes, size_t length);

// The name as UTF-8 text under the rule above, control characters kept (JSON escapes them).
std::string nametoutf8(const char* bytes, size_t length);

// The same text for a window title: every control character (below 32, 127, and the C1
// range U+0080..U+009F) becomes '?', so a title never holds an invisible or moving character.
std::string nametotitle(const char* bytes, size_t length);

// A name in one line of plain text, for list output: backslash, tab and newline become "\\",
// "\t" and "\n"; every other byte below 32 and the byte 127 become "\xNN". Other bytes are
// left as they are.
std::string escapename(const char* bytes, size_t length);

// The bytes as lower-case hexadecimal digits, two a byte.
std::string hexbytes(const char* bytes, size_t length);
