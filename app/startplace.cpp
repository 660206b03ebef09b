#include "app/startplace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/palettefiles.h"
#include "app/scan.h"
#include "formats/tags.h"
#include "support/files.h"

namespace {

constexpr size_t longestpath = curpathsize - 1;

// A folder can be browsed when it can be read and its scan lists anything. That scan is the
// folder's only one: the browser shows its list, and the palette search takes the palette files
// it came across.
const char* folderproblem(const char* folder, StartPlace* place) {
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir) return strerror(errno);
    closedir(dir);
    place->list = scandirfinding(folder, palettewildcard, &place->palettes);
    if (!place->list) return "the folder lists no entries";
    sortlist(place->list);
    return nullptr;
}

bool samefolder(const char* a, const char* b) {
    struct stat one, two;
    return stat(a[0] ? a : ".", &one) == 0 && stat(b[0] ? b : ".", &two) == 0 &&
           one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

// A file can be started on when the scan would list it and it can be entered.
const char* fileproblem(const char* path) {
    FileHandle* file = fileopen(path, 0);
    if (!file) return strerror(errno);
    Entry entry = {};
    uint8_t first[8] = {0};
    fileread(file, first, 4);
    entry.size = (int32_t)filesize(file);
    fileclose(file);
    SETTEXT(entry.path, path);
    if (!tagentry(&entry, first, entry.path) || !entry.openable) return "not a data file";
    return nullptr;
}

void splitpath(const char* path, StartPlace* place) {
    const char* slash = strrchr(path, '/');
    if (!slash) {
        place->folder[0] = 0;
        snprintf(place->file, sizeof place->file, "%s", path);
        return;
    }
    const size_t n = slash == path ? 1 : (size_t)(slash - path);
    snprintf(place->folder, sizeof place->folder, "%.*s", (int)n, path);
    snprintf(place->file, sizeof place->file, "%s", slash + 1);
}

} // namespace

int16_t absolutepath(const char* path, char* out, size_t outsize) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) return 0;
        whole = std::string(here) + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos) end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string folded;
    for (const std::string& part : parts)
        folded += "/" + part;
    if (folded.empty()) folded = "/";
    if (folded.size() + 1 > outsize) return 0;
    memcpy(out, folded.c_str(), folded.size() + 1);
    return 1;
}

int16_t findstartplace(const char* path, StartPlace* place, const char** why) {
    *place = StartPlace{};
    *why = nullptr;
    if (strlen(path) > longestpath) {
        *why = "path too long";
        return 0;
    }
    struct stat info;
    if (path[0] && stat(path, &info) != 0) {
        *why = strerror(errno);
        return 0;
    }
    const bool isfolder = !path[0] || S_ISDIR(info.st_mode);
    if (isfolder) {
        snprintf(place->folder, sizeof place->folder, "%s", path);
    } else if (!S_ISREG(info.st_mode)) {
        *why = "not a folder or a data file";
        return 0;
    } else {
        splitpath(path, place);
        *why = fileproblem(path);
    }
    if (!*why && !absolutepath(place->folder, place->absolute, sizeof place->absolute))
        *why = "path too long";
    if (!*why && isfolder) *why = folderproblem(path, place);
    if (!*why) return 1;
    freelist(takestartlist(place));
    return 0;
}

EntryList* takestartlist(StartPlace* place) {
    EntryList* list = place->list;
    place->list = nullptr;
    return list;
}

void addstartpalettes(const StartPlace& place) {
    // The palette files are looked for in the absolute folder, which folds ".." lexically; where
    // a link makes that another folder than the one scanned, it is read for them itself.
    if (!place.file[0] && samefolder(place.folder, place.absolute))
        addpalettefiles(place.absolute, place.palettes);
    else
        addpalettes(place.absolute);
}
