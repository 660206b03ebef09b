/*
 * Converts a Manifest to JSON text and back, and makes the hash text for file contents. Reading
 * parses the whole text into a JsonValue tree; readtop then checks the format mark, takes the top
 * fields, sizes the item list and has readitem fill each item, with the placement last because it
 * refers to items by index. The getters share a Fields, which holds the object being read, the
 * prefix for messages and the error text. The first failure ends the reading with its message.
 */
#include "formats/manifest.h"

#include <cstring>

#include "support/json.h"
#include "support/nametext.h"

namespace {

// A manifest nests six levels at most.
constexpr int manifestdepth = 6;

// ---- Writing ----

void hexfield(JsonWriter& w, const char* key, const std::vector<uint8_t>& bytes) {
    jsonfield(w, key, hexbytes((const char*)bytes.data(), bytes.size()));
}

// Optional fields that are empty or zero are left out, which works because readitem accepts their
// absence. stream, kind and png each bring along the fields that depend on them, so a change here
// needs its match in readitem.
void writeitem(JsonWriter& w, const ManifestItem& item) {
    jsonbeginobject(w);
    // Written as hexadecimal so that name bytes that are not valid UTF-8 survive in JSON text.
    jsonfield(w, "name", hexbytes(item.name.data(), item.name.size()));
    jsonfield(w, "offset", item.offset);
    if (!item.before.empty()) hexfield(w, "before", item.before);
    jsonfield(w, "file", item.file);
    if (item.folder) jsonflag(w, "folder", true);
    if (!item.hash.empty()) jsonfield(w, "hash", item.hash);
    if (item.stream) {
        jsonfield(w, "stream", item.stream);
        jsonfield(w, "stored", item.stored);
        jsonfield(w, "storedhash", item.storedhash);
    }
    if (item.kind) {
        jsonfield(w, "kind", item.kind);
        jsonfield(w, "code", item.code);
    }
    if (!item.png.empty()) {
        jsonfield(w, "png", item.png);
        jsonfield(w, "pnghash", item.pnghash);
        jsonfield(w, "palette", item.palette);
        jsonflag(w, "attached", item.attached);
    }
    jsonendobject(w);
}

// ---- From values to the manifest ----

struct Fields {
    // Refers into the parsed tree, which must outlive this; readmanifest keeps root until readtop
    // has returned.
    const JsonValue& object;
    std::string where;
    std::string* error;
};

// Returns false in every case, so a getter can report and fail in one expression. With where as
// "item 3: " and the key offset, the message begins: item 3: "offset".
bool fieldfail(Fields& f, const std::string& key, const char* what) {
    *f.error = f.where + "\"" + key + "\" " + what;
    return false;
}

// An absent optional key counts as success and leaves *out as it was, so the caller's initial
// value serves as the default.
bool getstring(Fields& f, const char* key, std::string* out, bool required) {
    const JsonValue* v = f.object.member(key);
    if (!v) return !required || fieldfail(f, key, "is missing");
    if (v->type != JsonValue::string) return fieldfail(f, key, "is not a string");
    *out = v->text;
    return true;
}

// low and high are both allowed values; callers rely on this check before they narrow the result
// to int32_t.
bool getnumber(Fields& f, const char* key, int64_t low, int64_t high, int64_t* out, bool required) {
    const JsonValue* v = f.object.member(key);
    if (!v) return !required || fieldfail(f, key, "is missing");
    if (v->type != JsonValue::number || v->integer < low || v->integer > high)
        return fieldfail(f, key, "is not a number in its range");
    *out = v->integer;
    return true;
}

bool getflag(Fields& f, const char* key, bool* out) {
    const JsonValue* v = f.object.member(key);
    if (!v) return true;
    if (v->type != JsonValue::boolean) return fieldfail(f, key, "is not true or false");
    *out = v->flag;
    return true;
}

// 0 when text is not an even number of hexadecimal digits.
int16_t fromhex(const std::string& text, std::vector<uint8_t>* out) {
    if (text.size() % 2) return 0;
    out->assign(text.size() / 2, 0);
    // Two digits make one byte, the high one first: "1F" gives 1, then 1 << 4 | 15 = 31. A bad
    // digit ends the loop with out partly filled.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return 0;
        (*out)[i / 2] = (uint8_t)((*out)[i / 2] << 4 | d);
    }
    return 1;
}

// Unlike getstring, an absent optional key empties *out: text stays empty and decodes to no bytes.
bool gethex(Fields& f, const char* key, std::vector<uint8_t>* out, bool required) {
    std::string text;
    if (!getstring(f, key, &text, required)) return false;
    if (!fromhex(text, out)) return fieldfail(f, key, "is not hexadecimal");
    return true;
}

// Keeps the text itself and decodes it only to check its digits; 16 is the length filehash
// produces.
bool gethash(Fields& f, const char* key, std::string* out, bool required) {
    std::vector<uint8_t> bytes;
    if (!getstring(f, key, out, required)) return false;
    if (out->empty() && !required) return true;
    if (out->size() != 16 || !fromhex(*out, &bytes)) return fieldfail(f, key, "is not a hash");
    return true;
}

// A file the folder holds: one plain name, or .stored/ and one plain name.
bool plainname(const std::string& name, bool stored) {
    std::string rest = name;
    if (stored) {
        const std::string prefix = std::string(storedfolder) + "/";
        if (rest.compare(0, prefix.size(), prefix) != 0) return false;
        // From here the checks apply to the part after the prefix, so a second slash, as in
        // .stored/a/b, is refused.
        rest = rest.substr(prefix.size());
    }
    // Unpack names its files in UTF-8, which the JSON text keeps as it is.
    return !rest.empty() && rest != "." && rest != ".." && rest.find('/') == std::string::npos &&
           rest.find('\0') == std::string::npos && rest.size() <= 1024 &&
           isutf8(rest.data(), rest.size());
}

// An empty value passes only for an optional key; readitem then takes an empty png to mean that
// there is no image.
bool getfile(Fields& f, const char* key, std::string* out, bool required, bool stored) {
    if (!getstring(f, key, out, required)) return false;
    if ((required || !out->empty()) && !plainname(*out, stored))
        return fieldfail(f, key, stored ? "is not a file of .stored/" : "is not a plain file name");
    return true;
}

// When the kind is 0 or absent, stored and storedhash are not read even if present; any other
// accepted kind makes both required.
bool getstream(Fields& f, int32_t* stream, std::string* stored, std::string* storedhash) {
    int64_t kind = 0;
    if (!getnumber(f, "stream", 0, 255, &kind, false)) return false;
    if (kind != 0 && kind != 0x10 && kind != 0x30 && kind != 0x46)
        return fieldfail(f, "stream", "is no stream kind (16, 48 or 70)");
    *stream = (int32_t)kind;
    if (!kind) return true;
    return getfile(f, "stored", stored, true, true) && gethash(f, "storedhash", storedhash, true);
}

bool readitem(const JsonValue& v, size_t index, ManifestItem* item, std::string* error) {
    const std::string where = "item " + std::to_string(index) + ": ";
    if (v.type != JsonValue::object) return *error = where + "is not an object", false;
    Fields f{v, where, error};
    std::vector<uint8_t> name;
    // These are the values for absent keys. writeitem leaves out code when kind is 0, so such an
    // item comes back with code -1.
    int64_t offset = 0, kind = 0, code = -1;
    if (!gethex(f, "name", &name, true)) return false;
    item->name.assign(name.begin(), name.end());
    if (!getnumber(f, "offset", 0, INT32_MAX, &offset, false)) return false;
    item->offset = offset;
    if (!gethex(f, "before", &item->before, false)) return false;
    if (!getfile(f, "file", &item->file, true, false) || !getflag(f, "folder", &item->folder))
        return false;
    // A folder item needs no hash, and one given for it is not read.
    if (!item->folder && !gethash(f, "hash", &item->hash, true)) return false;
    if (!getstream(f, &item->stream, &item->stored, &item->storedhash)) return false;
    if (!getnumber(f, "kind", 0, 15, &kind, false) || !getnumber(f, "code", -1, 255, &code, false))
        return false;
    item->kind = (int32_t)kind;
    item->code = (int32_t)code;
    if (!getfile(f, "png", &item->png, false, false)) return false;
    if (!item->png.empty() && !gethash(f, "pnghash", &item->pnghash, true)) return false;
    return getstring(f, "palette", &item->palette, false) &&
           getflag(f, "attached", &item->attached);
}

// Must run once items has its final size, since each number is checked against it: with three
// items, 0 to 2 are accepted. An absent list leaves placement empty, the same case in which
// writemanifest leaves it out.
bool readplacement(const JsonValue* v, Manifest* out, std::string* error) {
    if (!v) return true;
    if (v->type != JsonValue::array) return *error = "\"placement\" is not a list", false;
    for (const JsonValue& i : v->items) {
        if (i.type != JsonValue::number || i.integer < 0 || (size_t)i.integer >= out->items.size())
            return *error = "\"placement\" names an item that is not there", false;
        out->placement.push_back((uint32_t)i.integer);
    }
    return true;
}

bool readtop(const JsonValue& root, Manifest* out, std::string* error) {
    if (root.type != JsonValue::object) return *error = "the manifest is not an object", false;
    Fields f{root, "", error};
    std::string format;
    // The format mark comes first, so that some other JSON object is refused for what it is and
    // not for a field it lacks.
    if (!getstring(f, "manifest", &format, true)) return false;
    if (format != "pixscope 1") return *error = "not a manifest of this program", false;
    std::vector<uint8_t> container;
    if (!getstring(f, "layout", &out->layout, true) || !gethex(f, "container", &container, true) ||
        !gethex(f, "header", &out->header, true) || !gethex(f, "after", &out->after, false))
        return false;
    out->container.assign(container.begin(), container.end());
    if (out->header.size() > 64) return *error = "\"header\" is longer than any header", false;
    if (!getstream(f, &out->stream, &out->stored, &out->storedhash)) return false;
    const JsonValue* items = root.member("items");
    if (!items || items->type != JsonValue::array) return *error = "\"items\" is not a list", false;
    // Checked before the resize below, so that the count in the text cannot make it allocate more
    // than manifestmostitems items.
    if (items->items.size() > manifestmostitems)
        return *error = std::to_string(items->items.size()) + " items (at most " +
                        std::to_string(manifestmostitems) + ")",
               false;
    out->items.resize(items->items.size());
    for (size_t i = 0; i < items->items.size(); ++i)
        if (!readitem(items->items[i], i, &out->items[i], error)) return false;
    return readplacement(root.member("placement"), out, error);
}

} // namespace

std::string writemanifest(const Manifest& m) {
    JsonWriter w;
    jsonbeginobject(w);
    jsonfield(w, "manifest", "pixscope 1");
    jsonfield(w, "layout", m.layout);
    jsonfield(w, "container", hexbytes(m.container.data(), m.container.size()));
    hexfield(w, "header", m.header);
    if (!m.after.empty()) hexfield(w, "after", m.after);
    if (m.stream) {
        jsonfield(w, "stream", m.stream);
        jsonfield(w, "stored", m.stored);
        jsonfield(w, "storedhash", m.storedhash);
    }
    if (!m.placement.empty()) {
        jsonkey(w, "placement");
        jsonbeginarray(w);
        for (uint32_t i : m.placement)
            jsonnumber(w, i);
        jsonendarray(w);
    }
    jsonkey(w, "items");
    jsonbeginarray(w);
    for (const ManifestItem& item : m.items) {
        w.out += "\n";
        writeitem(w, item);
    }
    jsonendarray(w);
    jsonendobject(w);
    w.out += "\n";
    return w.out;
}

// Returns 1 on success, or 0 with *error set. Invalid JSON or trailing text leaves *out untouched;
// after that it is reset, so a bad field leaves it partly filled and its contents must not be
// used.
int16_t readmanifest(const std::string& text, Manifest* out, std::string* error) {
    // Every value takes at least one byte of the text.
    const JsonLimits limits = {manifestdepth, text.size() + 1};
    JsonValue root;
    size_t end = 0;
    std::string why;
    if (!readjson(text, limits, &root, &end, &why))
        return *error = "not valid JSON (" + why + ")", 0;
    if (end != text.size()) return *error = "text after the manifest", 0;
    *out = Manifest{};
    return readtop(root, out, error) ? 1 : 0;
}

std::string filehash(const uint8_t* bytes, size_t size) {
    // FNV-1a over 8-byte words (then the last bytes one at a time), with the product's high
    // half folded in: eight times fewer steps than byte by byte, for folders of many megabytes.
    uint64_t h = 0xCBF29CE484222325ull ^ size;
    // i carries on from the word loop into the byte loop: 20 bytes are taken as two words and then
    // four single bytes.
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // memcpy allows any alignment of bytes; the word is in the machine's byte order, so the
        // hash depends on that order.
        memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
        // Multiplication carries bits only upward, so without this shift the high bits of a word
        // would never reach the low bits of the hash.
        h ^= h >> 29;
    }
    for (; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    // Room for 16 digits and the final zero. The padding with leading zeros matters, because
    // gethash refuses any other length.
    char text[17];
    snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
    return text;
}
