// pixtool info: what the viewer's header says of an image item, or the kind and size of any
// other item, as lines of "key<TAB>value" or one JSON object.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/image.h"
#include "formats/source.h"
#include "support/json.h"
#include "support/memory.h"
#include "support/nametext.h"
#include "tools/commands.h"
#include "tools/imageitem.h"
#include "tools/walk.h"

namespace {

// One line of the report: a number, a text or a truth value.
struct Field {
    // value serves both number and truth, words only text; printfields picks the member by type.
    const char* key;
    enum { number, text, truth } type;
    int64_t value;
    std::string words;
};

// Every item's report starts with its kind, the number list gives, and its type tag.
std::vector<Field> itemfields(const Entry* entry) {
    return {{"kind", Field::number, entry->kind, ""}, {"tag", Field::text, 0, entry->typetag}};
}

std::vector<Field> imagefields(const Entry* entry, const char* palettefile) {
    const bool ownpalette = decoded.depth == 1 && strcmp(decoded.palettelabel, "----") != 0;
    std::vector<Field> fields = itemfields(entry);
    fields.insert(fields.end(), {
        {"width", Field::number, decoded.imgwidth, ""},
        {"height", Field::number, decoded.imgheight, ""},
        {"coding", Field::text, 0, decoded.palettelabel},
        {"depth", Field::number, decoded.depth * 8, ""},
        {"ownpalette", Field::truth, ownpalette, ""},
        {"palette", Field::text, 0, palettefile ? palettefile : "Internal"},
        {"alpha", Field::truth, decoded.alpha != nullptr, ""},
    });
    return fields;
}

// A stream or container item: its kind, tag and the size of its unpacked data.
std::vector<Field> streamfields(Entry* entry) {
    int32_t size = 0;
    freeblock(readwhole(entry, &size));
    std::vector<Field> fields = itemfields(entry);
    fields.push_back({"size", Field::number, size, ""});
    return fields;
}

// Both forms print the fields in the order of the vector. Text is escaped for the tabbed lines, so
// that a tab or newline inside a value cannot split a line, and is converted to UTF-8 for JSON.
void printfields(const std::vector<Field>& fields, bool json) {
    if (!json) {
        for (const Field& f : fields) {
            if (f.type == Field::text)
                printf("%s\t%s\n", f.key, escapename(f.words.data(), f.words.size()).c_str());
            else if (f.type == Field::truth)
                printf("%s\t%s\n", f.key, f.value ? "yes" : "no");
            else
                printf("%s\t%ld\n", f.key, (long)f.value);
        }
        return;
    }
    // The object is built in memory and printed in one go.
    JsonWriter w;
    jsonbeginobject(w);
    for (const Field& f : fields) {
        jsonkey(w, f.key);
        if (f.type == Field::text)
            jsonstring(w, nametoutf8(f.words.data(), f.words.size()));
        else if (f.type == Field::truth)
            jsonbool(w, f.value != 0);
        else
            jsonnumber(w, f.value);
    }
    jsonendobject(w);
    printf("%s\n", w.out.c_str());
}

int describe(Entry* entry, const char* palettefile, bool json) {
    if (!entry || entry->size == -1) return toolerror("a directory is no item");
    if (entry->kind == 0 || entry->wholefile) {
        printfields(streamfields(entry), json);
        return 0;
    }
    const std::string why = decodeitem(entry, palettefile);
    if (!why.empty()) return toolerror("%s", why.c_str());
    printfields(imagefields(entry, palettefile), json);
    return 0;
}

} // namespace

int infocommand(int argc, char** argv) {
    bool json = false;
    const char* palettefile = nullptr;
    Walk walk;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{0, "json", nullptr, &json},
                         {0, "palette", &palettefile, nullptr},
                         {0, "name", &walk.stdinname, nullptr}},
                        args, &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    // The option --name has already stored its word in walk.stdinname, so the options must be
    // parsed before the walk starts.
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                false))
        status = toolerror("%s", walk.error.c_str());
    else
        status = describe(walk.entry, palettefile, json);
    // Reached after success and failure alike. walk.entry is used by describe, so the walk may end
    // only after the report is printed.
    clearimage();
    endwalk(walk);
    return status;
}
