// A small JSON writer and reader. The writer appends values to a string in order, with the
// commas placed by the writer. Strings are taken as UTF-8 (pass names through nametoutf8
// first); quotes, backslashes and control characters are escaped, so the output is valid JSON
// for any text. The reader makes a tree of values, bounded in depth, count and number size,
// for files that scripts and people may have edited.
// Public names: JsonWriter, jsonbeginarray, jsonendarray, jsonbeginobject, jsonendobject,
// jsonkey, jsonstring, jsonnumber, jsonbool, jsonnull, jsonfield, jsonflag, appendjsonstring,
// JsonValue, JsonMember, JsonLimits, readjson.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct JsonWriter {
    std::string out;
    std::vector<bool> hasitems; // one per open array or object: whether it holds a value yet
    bool afterkey = false;      // a key was written and its value comes next
};

void jsonbeginarray(JsonWriter& w);
void jsonendarray(JsonWriter& w);
void jsonbeginobject(JsonWriter& w);
void jsonendobject(JsonWriter& w);
void jsonkey(JsonWriter& w, const char* key);
void jsonstring(JsonWriter& w, const std::string& utf8);
void jsonnumber(JsonWriter& w, int64_t value);
void jsonbool(JsonWriter& w, bool value);
void jsonnull(JsonWriter& w);

// A key and its value in one call, for the members of an object.
void jsonfield(JsonWriter& w, const char* key, const std::string& utf8);
void jsonfield(JsonWriter& w, const char* key, int64_t value);
void jsonflag(JsonWriter& w, const char* key, bool value);

// Appends the text as one quoted, escaped JSON string.
void appendjsonstring(std::string& out, const std::string& utf8);

struct JsonMember;

// One value read. Numbers are whole and of at most 15 digits; members keep their order.
// Members are a record of their own, completed after JsonValue: a std::pair holding the still
// incomplete JsonValue does not compile with clang and libstdc++.
struct JsonValue {
    enum Type { null, boolean, number, string, array, object } type = null;
    bool flag = false;
    int64_t integer = 0;
    std::string text; // UTF-8, escapes resolved
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;
    // The first member of that key; null when there is none.
    const JsonValue* member(const char* key) const;
};

struct JsonMember {
    std::string first;
    JsonValue second;
};

// How deep arrays and objects may nest, and how many values the text may hold in all.
struct JsonLimits {
    int depth;
    size_t values;
};

// Reads one value from the start of text into out; end gets where the value and the spaces
// after it end. 0 with error saying what is wrong and at which byte when the text does not
// start with a value within the limits.
int16_t readjson(const std::string& text, const JsonLimits& limits, JsonValue* out, size_t* end,
                 std::string* error);
