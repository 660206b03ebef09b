/*
 * Appends JSON to a string piece by piece, and reads JSON text into a tree of values. Calls that
 * write a key or a value get their comma from one shared helper, which looks at the innermost open
 * array or object and at whether a key was just written. The reader is a recursive descent over
 * one Parser: parsevalue picks the kind from the first character, parsecontainer calls it back for
 * the contents, and a failure returns false up the whole chain with the first error kept.
 */
#include "support/json.h"

#include <cstring>

#include "support/nametext.h"

namespace {

// Places the comma before a value or key that is not the first in its array or object.
void beforevalue(JsonWriter& w) {
    // jsonkey has already placed the comma for this member, so the value follows the colon
    // directly. Clearing the flag lets the next key get its comma.
    if (w.afterkey) {
        w.afterkey = false;
        return;
    }
    if (!w.hasitems.empty()) {
        if (w.hasitems.back()) w.out += ',';
        w.hasitems.back() = true;
    }
}

// The bracket counts as a value of the surrounding level, so beforevalue must run before the new
// level is pushed. The other way round it would mark the new, still empty level as filled, and its
// first item would get a comma.
void open(JsonWriter& w, char bracket) {
    beforevalue(w);
    w.out += bracket;
    w.hasitems.push_back(false);
}

void close(JsonWriter& w, char bracket) {
    if (!w.hasitems.empty()) w.hasitems.pop_back();
    w.out += bracket;
}

} // namespace

void appendjsonstring(std::string& out, const std::string& utf8) {
    static const char digits[] = "0123456789abcdef";
    // Text that is not UTF-8 after all is read as Latin-1, so the output stays valid JSON.
    const std::string text = nametoutf8(utf8.data(), utf8.size());
    out += '"';
    for (const char c : text) {
        const unsigned char b = (unsigned char)c;
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\u00";
                out += digits[b >> 4];
                out += digits[b & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void jsonbeginarray(JsonWriter& w) {
    open(w, '[');
}
void jsonendarray(JsonWriter& w) {
    close(w, ']');
}
void jsonbeginobject(JsonWriter& w) {
    open(w, '{');
}
void jsonendobject(JsonWriter& w) {
    close(w, '}');
}

// For a = 1 and b = 2 in a new object, the first key marks the level as filled, the value 1 finds
// afterkey set and adds no comma, and the second key adds it: {"a":1,"b":2}.
void jsonkey(JsonWriter& w, const char* key) {
    beforevalue(w);
    appendjsonstring(w.out, key);
    w.out += ':';
    w.afterkey = true;
}

void jsonstring(JsonWriter& w, const std::string& utf8) {
    beforevalue(w);
    appendjsonstring(w.out, utf8);
}

void jsonnumber(JsonWriter& w, int64_t value) {
    beforevalue(w);
    w.out += std::to_string(value);
}

void jsonbool(JsonWriter& w, bool value) {
    beforevalue(w);
    w.out += value ? "true" : "false";
}

void jsonfield(JsonWriter& w, const char* key, const std::string& utf8) {
    jsonkey(w, key);
    jsonstring(w, utf8);
}

void jsonfield(JsonWriter& w, const char* key, int64_t value) {
    jsonkey(w, key);
    jsonnumber(w, value);
}

void jsonflag(JsonWriter& w, const char* key, bool value) {
    jsonkey(w, key);
    jsonbool(w, value);
}

void jsonnull(JsonWriter& w) {
    beforevalue(w);
    w.out += "null";
}

namespace {

// ---- Reading ----

struct Parser {
    const std::string& text;
    JsonLimits limits;
    size_t at = 0;
    size_t values = 0;
    std::string error;
};

bool parsefail(Parser& p, const char* what) {
    if (p.error.empty()) p.error = std::string(what) + " at byte " + std::to_string(p.at);
    return false;
}

void skipspace(Parser& p) {
    // strchr also finds the zero that ends its list, so without the last test a zero byte in the
    // text would pass as a space.
    while (p.at < p.text.size() && strchr(" \t\r\n", p.text[p.at]) && p.text[p.at])
        ++p.at;
}

bool literal(Parser& p, const char* word) {
    const size_t n = strlen(word);
    if (p.text.compare(p.at, n, word) != 0) return parsefail(p, "an unknown word");
    p.at += n;
    return true;
}

void appendutf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | c >> 6);
        out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | c >> 12);
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    } else {
        out += (char)(0xF0 | c >> 18);
        out += (char)(0x80 | ((c >> 12) & 63));
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    }
}

bool hex4(Parser& p, uint32_t* out) {
    if (p.at + 4 > p.text.size()) return parsefail(p, "a cut escape");
    *out = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p.text[p.at++];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return parsefail(p, "a bad escape");
        *out = *out << 4 | (uint32_t)d;
    }
    return true;
}

bool parseescape(Parser& p, std::string& out) {
    if (p.at >= p.text.size()) return parsefail(p, "a cut string");
    const char c = p.text[p.at++];
    static const char from[] = "\"\\/bfnrt", to[] = "\"\\/\b\f\n\r\t";
    // The two lists run in parallel, so a position in one gives the character in the other. A zero
    // byte is kept from strchr, which would match the list's end, and fails as a bad escape.
    if (const char* k = c ? strchr(from, c) : nullptr) {
        out += to[k - from];
        return true;
    }
    if (c != 'u') return parsefail(p, "a bad escape");
    uint32_t code;
    if (!hex4(p, &code)) return false;
    if (code >= 0xD800 && code < 0xDC00 && p.text.compare(p.at, 2, "\\u") == 0) {
        p.at += 2;
        uint32_t low;
        if (!hex4(p, &low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return parsefail(p, "a bad surrogate pair");
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    appendutf8(out, code);
    return true;
}

bool parsestring(Parser& p, std::string& out) {
    ++p.at; // the opening quote
    while (p.at < p.text.size()) {
        const char c = p.text[p.at++];
        if (c == '"') return true;
        if ((unsigned char)c < 32) return parsefail(p, "a control character in a string");
        if (c != '\\')
            out += c;
        else if (!parseescape(p, out))
            return false;
    }
    return parsefail(p, "a cut string");
}

bool parsenumber(Parser& p, int64_t* out) {
    const bool negative = p.text[p.at] == '-';
    if (negative) ++p.at;
    size_t digits = 0;
    int64_t value = 0;
    while (p.at < p.text.size() && p.text[p.at] >= '0' && p.text[p.at] <= '9') {
        // Fifteen digits stay far below the limit of int64_t, so the multiplication cannot
        // overflow. Leading zeros count as digits too.
        if (++digits > 15) return parsefail(p, "a number too large");
        value = value * 10 + (p.text[p.at++] - '0');
    }
    if (digits == 0) return parsefail(p, "a bad number");
    if (p.at < p.text.size() && strchr(".eE", p.text[p.at]) && p.text[p.at])
        return parsefail(p, "a number that is not whole");
    *out = negative ? -value : value;
    return true;
}

bool parsevalue(Parser& p, JsonValue& v, int depth);

bool parsecontainer(Parser& p, JsonValue& v, int depth, bool object) {
    // The outermost value has depth 0, so a limit of 1 allows [1] but not [[1]]. The limit also
    // bounds the recursion, and with it the stack.
    if (depth >= p.limits.depth) return parsefail(p, "nesting too deep");
    v.type = object ? JsonValue::object : JsonValue::array;
    const char close = object ? '}' : ']';
    ++p.at;
    skipspace(p);
    // An empty container is settled here because the loop demands a value or key at its start and
    // after each comma: "[1,]" fails.
    if (p.at < p.text.size() && p.text[p.at] == close) {
        ++p.at;
        return true;
    }
    while (true) {
        skipspace(p);
        if (object) {
            std::string key;
            if (p.at >= p.text.size() || p.text[p.at] != '"') return parsefail(p, "a missing key");
            if (!parsestring(p, key)) return false;
            skipspace(p);
            if (p.at >= p.text.size() || p.text[p.at] != ':') return parsefail(p, "a missing ':'");
            ++p.at;
            // The member is added first and its value parsed in place. Nested values go into
            // vectors of their own, so the reference stays valid meanwhile. Repeated keys are all
            // kept, and member finds the first.
            v.members.push_back(JsonMember{std::move(key), JsonValue{}});
            if (!parsevalue(p, v.members.back().second, depth + 1)) return false;
        } else {
            v.items.emplace_back();
            if (!parsevalue(p, v.items.back(), depth + 1)) return false;
        }
        skipspace(p);
        if (p.at >= p.text.size()) return parsefail(p, "the text ends early");
        const char c = p.text[p.at++];
        if (c == close) return true;
        if (c != ',') return parsefail(p, "a missing ','");
    }
}

bool parsevalue(Parser& p, JsonValue& v, int depth) {
    skipspace(p);
    // Arrays and objects count as well as what they hold, but keys do not: [1,2] makes three.
    if (++p.values > p.limits.values) return parsefail(p, "too many values");
    if (p.at >= p.text.size()) return parsefail(p, "the text ends early");
    const char c = p.text[p.at];
    if (c == '{' || c == '[') return parsecontainer(p, v, depth, c == '{');
    if (c == '"') {
        v.type = JsonValue::string;
        return parsestring(p, v.text);
    }
    if (c == 't' || c == 'f') {
        v.type = JsonValue::boolean;
        v.flag = c == 't';
        return literal(p, v.flag ? "true" : "false");
    }
    if (c == 'n') return literal(p, "null");
    v.type = JsonValue::number;
    return parsenumber(p, &v.integer);
}

} // namespace

const JsonValue* JsonValue::member(const char* key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

int16_t readjson(const std::string& text, const JsonLimits& limits, JsonValue* out, size_t* end,
                 std::string* error) {
    Parser p{text, limits, 0, 0, {}};
    *out = JsonValue{};
    // On failure end is not set, and out may hold the part of the tree read so far.
    if (!parsevalue(p, *out, 0)) return *error = p.error, 0;
    // Text after the value is no error here; a caller that wants nothing to follow can compare end
    // with the text's size.
    skipspace(p);
    *end = p.at;
    return 1;
}
