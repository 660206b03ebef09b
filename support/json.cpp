/*
 * Appends JSON text to the writer's string while a stack of flags, one per open array or object,
 * decides where commas go. Values, keys and opening brackets first pass through beforevalue, which
 * reads and updates that stack. Calls must come in document order, a key directly before its value
 * and an end for each begin, since nesting is not checked.
 */
#include "support/json.h"

#include "support/nametext.h"

namespace {

// Places the comma before a value or key that is not the first in its array or object.
void beforevalue(JsonWriter& w) {
    // The key has already placed the comma and marked its object as filled: in {"a":1,"b":2} the
    // one comma comes from key b, not from the value 2.
    if (w.afterkey) {
        w.afterkey = false;
        return;
    }
    if (!w.hasitems.empty()) {
        if (w.hasitems.back()) w.out += ',';
        w.hasitems.back() = true;
    }
}

void open(JsonWriter& w, char bracket) {
    beforevalue(w);
    w.out += bracket;
    // Pushed after beforevalue, which must still see the enclosing level: the bracket counts as an
    // item there, while the new level starts empty.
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
        // Unsigned, because a signed char from 0x80 on would be negative and pass the control test
        // below.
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

// A bool given to jsonfield would convert to int64_t and come out as 1 or 0.
void jsonflag(JsonWriter& w, const char* key, bool value) {
    jsonkey(w, key);
    jsonbool(w, value);
}

void jsonnull(JsonWriter& w) {
    beforevalue(w);
    w.out += "null";
}
