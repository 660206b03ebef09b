// A small JSON writer: values appended to a string in order, with the commas placed by the
// writer. Strings are taken as UTF-8 (pass names through nametoutf8 first); quotes,
// backslashes and control characters are escaped, so the output is valid JSON for any text.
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
