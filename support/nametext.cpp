/*
 * Turns raw name bytes into UTF-8, title text, escaped text or hex digits. sequencelength does the
 * decoding: isutf8 steps through the bytes with it, and nametoutf8 relies on that verdict for the
 * whole name. nametotitle works on the converted text, while escapename and hexbytes take the raw
 * bytes undecoded.
 */
#include "support/nametext.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence that starts at bytes[i], or 0 when none starts there.
size_t sequencelength(const uint8_t* s, size_t length, size_t i) {
    const uint8_t b = s[i];
    if (b < 0x80) return 1;
    size_t n;
    uint32_t lowest;
    // C0 and C1 could only start overlong forms, and F5 upwards only values past U+10FFFF; they
    // yield 0, as does a stray continuation byte.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        lowest = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lowest = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end is invalid; this also keeps the loop below inside the buffer.
    if (length - i < n) return 0;
    // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x0F, and code grows from 2
    // to 0x82 to 0x20AC.
    uint32_t code = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (s[i + k] & 0x3F);
    }
    // The lead byte alone cannot exclude these: E0 80 80 decodes to 0, below 0x800.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

void appendlatin1(std::string& out, uint8_t b) {
    if (b < 0x80) {
        out += (char)b;
    } else {
        // E9 becomes C3 A9.
        out += (char)(0xC0 | (b >> 6));
        out += (char)(0x80 | (b & 0x3F));
    }
}

bool iscontrol(const uint8_t* s, size_t n) {
    if (n == 1) return s[0] < 32 || s[0] == 127;
    // U+0080..U+009F is encoded as C2 80..C2 9F.
    return n == 2 && s[0] == 0xC2 && s[1] <= 0x9F;
}

} // namespace

bool isutf8(const char* bytes, size_t length) {
    const uint8_t* s = (const uint8_t*)bytes;
    for (size_t i = 0; i < length;) {
        const size_t n = sequencelength(s, length, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

std::string nametoutf8(const char* bytes, size_t length) {
    // One invalid byte sends the whole name through Latin-1, including any valid sequences in it.
    if (isutf8(bytes, length)) return std::string(bytes, length);
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i)
        appendlatin1(out, (uint8_t)bytes[i]);
    return out;
}

std::string nametotitle(const char* bytes, size_t length) {
    const std::string text = nametoutf8(bytes, length);
    const uint8_t* s = (const uint8_t*)text.data();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Never 0, since text is valid UTF-8; a 0 would stall the loop.
        const size_t n = sequencelength(s, text.size(), i);
        if (iscontrol(s + i, n))
            out += '?';
        else
            out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string escapename(const char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = (uint8_t)bytes[i];
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b < 32 || b == 127) {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += (char)b;
        }
    }
    return out;
}

std::string hexbytes(const char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[(uint8_t)bytes[i] >> 4];
        out += digits[(uint8_t)bytes[i] & 15];
    }
    return out;
}
