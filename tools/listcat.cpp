// pixtool list and cat.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/source.h"
#include "support/json.h"
#include "support/memory.h"
#include "support/nametext.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

std::string escaped(const char* text) {
    return escapename(text, strlen(text));
}

void printentry(const Entry& e) {
    char flags[4];
    int n = 0;
    if (e.openable) flags[n++] = 'o';
    if (e.packed) flags[n++] = 'p';
    if (e.wholefile) flags[n++] = 'w';
    if (!n) flags[n++] = '-';
    flags[n] = 0;
    printf("%s\t%s\t%s\t%d\t%ld\t%ld\t%d\t%d\n", escaped(e.name).c_str(),
           escaped(e.typetag).c_str(), flags, (int)e.kind, (long)e.offset, (long)e.size,
           (int)e.width, (int)e.height);
}

std::string jsontext(const char* bytes) {
    return nametoutf8(bytes, strlen(bytes));
}

void numberornull(JsonWriter& w, const char* key, int64_t value, bool known) {
    jsonkey(w, key);
    if (known)
        jsonnumber(w, value);
    else
        jsonnull(w);
}

void jsonentry(JsonWriter& w, const Entry& e, int32_t index) {
    jsonbeginobject(w);
    jsonfield(w, "index", index);
    jsonfield(w, "name", jsontext(e.name));
    jsonfield(w, "name_hex", hexbytes(e.name, strlen(e.name)));
    jsonfield(w, "tag", jsontext(e.typetag));
    jsonflag(w, "openable", e.openable);
    jsonflag(w, "packed", e.packed);
    jsonflag(w, "wholefile", e.wholefile);
    jsonfield(w, "kind", (int64_t)e.kind);
    jsonfield(w, "offset", (int64_t)e.offset);
    // A folder has no size and an entry that is no image no width or height: null, where the
    // tab-separated list has -1 and 0.
    numberornull(w, "size", e.size, e.size != -1);
    numberornull(w, "width", e.width, e.kind != 0);
    numberornull(w, "height", e.height, e.kind != 0);
    jsonendobject(w);
}

int printlist(EntryList* list, bool json) {
    const int32_t count = listcount(list);
    if (!json) {
        for (int32_t i = 1; i <= count; ++i)
            printentry(list->slots[i]);
    } else {
        JsonWriter w;
        jsonbeginarray(w);
        for (int32_t i = 1; i <= count; ++i)
            jsonentry(w, list->slots[i], i);
        jsonendarray(w);
        printf("%s\n", w.out.c_str());
    }
    return fflush(stdout) == 0 ? 0 : toolerror("standard output: %s", strerror(errno));
}

} // namespace

int refuseterminal() {
    if (!isatty(STDOUT_FILENO)) return 0;
    return toolerror("refusing to write binary data to a terminal");
}

int listcommand(int argc, char** argv) {
    bool json = false;
    Walk walk;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{0, "json", nullptr, &json}, {0, "name", &walk.stdinname, nullptr}}, args,
                        &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                true))
        status = toolerror("%s", walk.error.c_str());
    else
        status = printlist(walk.lists.back(), json);
    endwalk(walk);
    return status;
}

int catcommand(int argc, char** argv) {
    Walk walk;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {{0, "name", &walk.stdinname, nullptr}}, args, &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    if (refuseterminal()) return 1;
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                false)) {
        endwalk(walk);
        return toolerror("%s", walk.error.c_str());
    }
    if (!walk.entry || walk.entry->size == -1) {
        endwalk(walk);
        return toolerror("a directory has no bytes to write");
    }
    int32_t size = 0;
    uint8_t* bytes = readwhole(walk.entry, &size);
    if (!bytes)
        status = toolerror("'%s' lies too deep to be opened", escaped(walk.entry->name).c_str());
    else if (fwrite(bytes, 1, (size_t)size, stdout) != (size_t)size || fflush(stdout) != 0)
        status = toolerror("standard output: %s", strerror(errno));
    freeblock(bytes);
    endwalk(walk);
    return status;
}
