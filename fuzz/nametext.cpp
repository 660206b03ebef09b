// Fuzz target: names as text. Whatever bytes a name holds, its UTF-8 text is valid UTF-8 (the
// bytes themselves when they already are), its title has no control character, its list
// escape is one printable line that reads back to the bytes, and its JSON string is one valid
// JSON string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/json.h"
#include "support/nametext.h"

namespace {

bool iscontrolbyte(uint8_t b) {
    return b < 32 || b == 127;
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes a list escape stands for; false when it holds no valid escape.
bool unescape(const std::string& text, std::string* out) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i >= text.size()) return false;
        const char c = text[i];
        if (c == '\\' || c == 't' || c == 'n') {
            *out += c == '\\' ? '\\' : c == 't' ? '\t' : '\n';
        } else if (c == 'x' && i + 2 < text.size() && hexvalue(text[i + 1]) >= 0 &&
                   hexvalue(text[i + 2]) >= 0) {
            *out += (char)(hexvalue(text[i + 1]) * 16 + hexvalue(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// One JSON string: quotes around, escapes that JSON knows, no raw control character, and
// UTF-8 text between.
bool isjsonstring(const std::string& json) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    std::string text;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        const uint8_t b = (uint8_t)json[i];
        if (b < 32 || b == '"') return false;
        if (b != '\\') {
            text += (char)b;
            continue;
        }
        if (++i + 1 >= json.size()) return false;
        const std::string simple = "\"\\/bfnrt";
        if (simple.find(json[i]) != std::string::npos) continue;
        if (json[i] != 'u' || i + 5 >= json.size()) return false;
        for (size_t k = 1; k <= 4; ++k)
            if (hexvalue(json[i + k]) < 0) return false;
        i += 4;
    }
    return isutf8(text.data(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = (const char*)data;
    const std::string name(bytes, size);
    const std::string text = nametoutf8(bytes, size);
    if (!isutf8(text.data(), text.size())) __builtin_trap();
    if (isutf8(bytes, size) && text != name) __builtin_trap();

    const std::string title = nametotitle(bytes, size);
    if (!isutf8(title.data(), title.size())) __builtin_trap();
    for (size_t i = 0; i < title.size(); ++i) {
        const uint8_t b = (uint8_t)title[i];
        if (iscontrolbyte(b)) __builtin_trap();
        if (b == 0xC2 && i + 1 < title.size() && (uint8_t)title[i + 1] <= 0x9F) __builtin_trap();
    }

    const std::string escaped = escapename(bytes, size);
    for (const char c : escaped)
        if (iscontrolbyte((uint8_t)c)) __builtin_trap();
    std::string back;
    if (!unescape(escaped, &back) || back != name) __builtin_trap();

    std::string json;
    appendjsonstring(json, name);
    if (!isjsonstring(json)) __builtin_trap();
    if (hexbytes(bytes, size).size() != 2 * size) __builtin_trap();
    return 0;
}
