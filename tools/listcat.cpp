// pixtool list and cat.
#include <cstdio>
#include <cstring>

#include "formats/source.h"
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

} // namespace

int listcommand(int argc, char** argv) {
    bool json = false;
    const char* name = nullptr;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {{0, "json", nullptr, &json}, {0, "name", &name, nullptr}},
                        args, &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    Walk walk;
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                true)) {
        endwalk(walk);
        return toolerror("%s", walk.error.c_str());
    }
    EntryList* list = walk.lists.back();
    for (int32_t i = 1; i < listslots && list->slots[i].name[0]; ++i)
        printentry(list->slots[i]);
    endwalk(walk);
    return 0;
}

int catcommand(int argc, char** argv) {
    const char* name = nullptr;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {{0, "name", &name, nullptr}}, args, &status)) return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    Walk walk;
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
        status = toolerror("'%s' lies too deep to be opened", walk.entry->name);
    else if (fwrite(bytes, 1, (size_t)size, stdout) != (size_t)size || fflush(stdout) != 0)
        status = toolerror("write error");
    freeblock(bytes);
    endwalk(walk);
    return status;
}
