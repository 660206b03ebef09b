#include "tools/walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/scan.h"
#include "codecs/streamheader.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/files.h"
#include "support/memory.h"
#include "support/nametext.h"
#include "tools/options.h"
#include "tools/streams.h"

namespace {

// The path's own file as a one-entry list, filled as the directory scan fills a slot,
// named (and tagged by name) as name says when given.
EntryList* fileroot(const char* path, const char* name, std::string* error) {
    FileHandle* file = fileopen(path, 0);
    if (!file) {
        *error = std::string(path) + ": " + (errno ? strerror(errno) : "not a regular file");
        return nullptr;
    }
    EntryList* list = newlist();
    Entry* entry = listentry(list, 1);
    SETTEXT(entry->path, path);
    const char* slash = strrchr(path, '/');
    SETTEXT(entry->name, slash ? slash + 1 : path);
    if (!entry->name[0]) SETTEXT(entry->name, path);
    if (name) SETTEXT(entry->name, name);
    uint8_t first[8] = {0};
    fileread(file, first, 4);
    entry->size = (int32_t)filesize(file);
    fileclose(file);
    tagentry(entry, first, name ? entry->name : entry->path);
    return list;
}

// Standard input as a one-entry list whose entry already holds its data, unpacked when it is a
// compressed stream, so the data source never reopens it by name.
EntryList* stdinroot(const char* name, std::string* error) {
    std::vector<uint8_t> data;
    if (!readinput("-", largeststdin, &data, error)) return nullptr;
    if (data.empty()) {
        *error = "-: nothing on standard input";
        return nullptr;
    }
    EntryList* list = newlist();
    Entry* entry = listentry(list, 1);
    SETTEXT(entry->path, "-");
    SETTEXT(entry->name, name && name[0] ? name : "-");
    uint8_t first[8] = {0};
    memcpy(first, data.data(), data.size() < 4 ? data.size() : 4);
    entry->size = (int32_t)data.size();
    tagentry(entry, first, entry->name);
    EntrySource* src = (EntrySource*)allocblock((int32_t)sizeof(EntrySource));
    uint8_t* block = (uint8_t*)allocblock((int32_t)data.size());
    if (!data.empty()) memcpy(block, data.data(), data.size());
    if (isstream(block, data.size())) {
        src->data = unpackdata(block, (int32_t)data.size(), &src->size, 1);
        entry->packed = 1;
    } else {
        src->data = block;
        src->size = (int32_t)data.size();
    }
    entry->source = src;
    return list;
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

// The first level: a folder's scan, or a one-entry list of the file (or standard input).
int16_t startat(Walk& walk, const char* path) {
    EntryList* top = nullptr;
    if (strcmp(path, "-") == 0) {
        top = stdinroot(walk.stdinname, &walk.error);
    } else if (strlen(path) >= sizeof(Entry::path)) {
        // A cut path would open some other file.
        walk.error = std::string(path) + ": path too long";
        return 0;
    } else {
        struct stat info;
        if (stat(path, &info) != 0) {
            walk.error = std::string(path) + ": " + strerror(errno);
            return 0;
        }
        if (S_ISDIR(info.st_mode)) {
            top = makelist(path, nullptr);
            if (!top) walk.error = std::string(path) + ": lists nothing";
            if (top) {
                walk.lists.push_back(top);
                return 1;
            }
            return 0;
        }
        top = fileroot(path, walk.rootname, &walk.error);
    }
    if (!top) return 0;
    walk.lists.push_back(top);
    walk.entry = listentry(top, 1);
    return 1;
}

} // namespace

Entry* finditem(EntryList* list, const char* word) {
    const int32_t count = listcount(list);
    for (int32_t i = 1; i <= count; ++i)
        if (strcmp(list->slots[i].name, word) == 0) return &list->slots[i];
    for (int32_t i = 1; i <= count; ++i) {
        const char* name = list->slots[i].name;
        if (escapename(name, strlen(name)) == word) return &list->slots[i];
    }
    // The name as list --json prints it: UTF-8 of a name read as Latin-1.
    for (int32_t i = 1; i <= count; ++i) {
        const char* name = list->slots[i].name;
        if (nametoutf8(name, strlen(name)) == word) return &list->slots[i];
    }
    long n = 0;
    if (word[0] == '#' && parsecount(word + 1, 1, count, &n)) return &list->slots[n];
    return nullptr;
}

int16_t walkto(Walk& walk, const char* path, int count, char** items, bool enterlast) {
    if (!startat(walk, path)) return 0;
    if (walk.entry && (count > 0 || enterlast) && !enter(walk)) return 0;
    for (int i = 0; i < count; ++i) {
        walk.entry = finditem(walk.lists.back(), items[i]);
        if (!walk.entry) {
            walk.error =
                std::string("no such item '") + escapename(items[i], strlen(items[i])) + "'";
            return 0;
        }
        // Named but never to be opened: said so, rather than taken for no container.
        if (chaintoodeep(walk.entry)) {
            walk.error = std::string(path) + ": " + toodeepmessage(walk.entry->name);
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
