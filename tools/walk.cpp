#include "tools/walk.h"

#include <sys/stat.h>

#include <cstring>

#include "app/scan.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/files.h"

namespace {

// The path's own file as a one-entry list, filled as the directory scan fills a slot.
EntryList* fileroot(const char* path) {
    EntryList* list = newlist();
    Entry* entry = listentry(list, 1);
    SETTEXT(entry->path, path);
    const char* slash = strrchr(path, '/');
    SETTEXT(entry->name, slash ? slash + 1 : path);
    if (!entry->name[0]) SETTEXT(entry->name, path);
    uint8_t first[8] = {0};
    if (FileHandle* file = fileopen(path, 0)) {
        fileread(file, first, 4);
        entry->size = (int32_t)filesize(file);
        fileclose(file);
    }
    tagentry(entry, first, entry->path);
    return list;
}

Entry* findbyname(EntryList* list, const char* name) {
    for (int32_t i = 1; i < listslots && list->slots[i].name[0]; ++i)
        if (strcmp(list->slots[i].name, name) == 0) return &list->slots[i];
    return nullptr;
}

// Enters the walk's current entry: its directory list or its container list.
int16_t enter(Walk& walk) {
    Entry* entry = walk.entry;
    EntryList* inner = entry->size == -1 ? makelist(entry->path, nullptr) : makelist("", entry);
    if (!inner) {
        walk.error = entry->size == -1 ? std::string("'") + entry->name + "' lists nothing"
                                       : std::string("'") + entry->name + "' is no container";
        return 0;
    }
    walk.lists.push_back(inner);
    return 1;
}

} // namespace

int16_t walkto(Walk& walk, const char* path, int count, char** items, bool enterlast) {
    struct stat info;
    if (stat(path, &info) != 0) {
        walk.error = std::string(path) + ": no such file or directory";
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        EntryList* top = makelist(path, nullptr);
        if (!top) {
            walk.error = std::string(path) + ": lists nothing";
            return 0;
        }
        walk.lists.push_back(top);
    } else {
        walk.lists.push_back(fileroot(path));
        walk.entry = listentry(walk.lists.back(), 1);
        if ((count > 0 || enterlast) && !enter(walk)) return 0;
    }
    for (int i = 0; i < count; ++i) {
        walk.entry = findbyname(walk.lists.back(), items[i]);
        if (!walk.entry) {
            walk.error = std::string("no such item '") + items[i] + "'";
            return 0;
        }
        if ((i + 1 < count || enterlast) && !enter(walk)) return 0;
    }
    return 1;
}

void endwalk(Walk& walk) {
    // Inner lists go first: their entries' sources may hold parts of the outer levels' data.
    for (auto it = walk.lists.rbegin(); it != walk.lists.rend(); ++it)
        freelist(*it);
    walk.lists.clear();
    walk.entry = nullptr;
}
