/*
 * Walks directories by wildcard, reads the opening bytes of files, creates folder chains and tests
 * whether a path resolves to somewhere under a root. A search starts on the first call with a
 * pattern, hands out one name a call and closes itself when the names run out; a null pattern ends
 * it early. The scan calls that read a file or hand out the folder work on the directory of the
 * running scan, so they must come before that scan ends.
 */
#include "support/dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A null dir means that no search is running; the two strings then are left over from the last
// one.
struct Search {
    DIR* dir = nullptr;
    std::string folder;
    std::string wildcard;
};

// Two separate states, so that a find can run in the middle of a scan without moving its position.
Search findsearch;
Search scansearch;

// The every-item patterns of the data files' own world ("*.*" and ".\*.*" written with our
// separator) mean the whole directory, names without a dot included.
bool matchesall(const std::string& wildcard) {
    return wildcard == "*" || wildcard == "*.*" || wildcard == ".*.*" || wildcard.empty();
}

bool startsearch(Search& search, const char* pattern) {
    const char* slash = strrchr(pattern, '/');
    if (!slash) {
        search.folder.assign(".");
        search.wildcard.assign(pattern);
    } else {
        search.folder.assign(pattern, (size_t)(slash - pattern));
        if (search.folder.empty()) search.folder.assign("/");
        search.wildcard.assign(slash + 1);
    }
    search.dir = opendir(search.folder.c_str());
    return search.dir != nullptr;
}

void endsearch(Search& search) {
    if (search.dir) closedir(search.dir);
    search.dir = nullptr;
}

bool isdirectory(const Search& search, const dirent* item) {
    if (item->d_type == DT_DIR) return true;
    // Some file systems report no type, and a link reports only itself; just these two need the
    // stat below, which follows the link.
    if (item->d_type != DT_UNKNOWN && item->d_type != DT_LNK) return false;
    std::string full = search.folder + "/" + item->d_name;
    struct stat info;
    return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int16_t step(Search& search, const char* pattern, char* nameout) {
    // The pattern counts only when a search starts; while one is running, a different pattern is
    // ignored.
    if (!search.dir && !startsearch(search, pattern)) return 0;
    while (dirent* item = readdir(search.dir)) {
        bool all = matchesall(search.wildcard);
        if (!all && !wildcardmatches(search.wildcard.c_str(), item->d_name)) continue;
        // nameout must have room for 260 bytes; a longer name is cut.
        snprintf(nameout, 260, "%s", item->d_name);
        return isdirectory(search, item) ? -1 : 1;
    }
    endsearch(search);
    return 0;
}

} // namespace

int16_t wildcardmatches(const char* wildcard, const char* name) {
    return fnmatch(wildcard, name, FNM_CASEFOLD) == 0 ? 1 : 0;
}

int16_t findfile(const char* pattern, char* nameout) {
    if (!pattern) {
        endsearch(findsearch);
        return 0;
    }
    return step(findsearch, pattern, nameout);
}

int16_t scanfile(const char* pattern, char* nameout) {
    if (!pattern) {
        endsearch(scansearch);
        return 0;
    }
    return step(scansearch, pattern, nameout);
}

int16_t scanfilehead(const char* name, uint8_t* out, uint32_t count, uint32_t* size) {
    if (!scansearch.dir) {
        memset(out, 0, count);
        *size = 0;
        return 0;
    }
    return scanfileheadin(dirfd(scansearch.dir), name, out, count, size);
}

int scanfolder() {
    if (!scansearch.dir) {
        errno = EBADF;
        return -1;
    }
    // The duplicate stays open after the scan ends, and the caller must close it.
    return fcntl(dirfd(scansearch.dir), F_DUPFD_CLOEXEC, 0);
}

int16_t scanfileheadin(int folder, const char* name, uint8_t* out, uint32_t count, uint32_t* size) {
    // Cleared first, so that a file shorter than count leaves zeros behind its last byte.
    memset(out, 0, count);
    *size = 0;
    // Without blocking, as fileopen: a named pipe would otherwise wait for a writer.
    const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        *size = (uint32_t)info.st_size;
        // One read at the start, which a regular file answers at once despite O_NONBLOCK.
        if (pread(fd, out, count, 0) < 0) memset(out, 0, count);
    }
    close(fd);
    return regular ? 1 : 0;
}

namespace {

// Makes the folders of path after its first from bytes, each prefix that ends before a
// separator (or at the end) one folder. With follow unset a symbolic link in the way is never
// followed, even to a folder: that fails with ELOOP.
int16_t makefolders(const char* path, size_t from, bool follow) {
    std::string partial(path, from);
    for (const char* p = path + from;; ++p) {
        // With from 2, "/r/a//b" makes "/r/a" and "/r/a//b": the root is not longer than from, and
        // a prefix ending in a slash is passed over.
        if ((*p == '/' || !*p) && partial.size() > from && partial.back() != '/') {
            struct stat info;
            if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return 0;
            const int looked =
                follow ? stat(partial.c_str(), &info) : lstat(partial.c_str(), &info);
            // EEXIST may also mean a plain file or a link, so what stands there is looked at.
            if (looked != 0) return 0;
            if (!S_ISDIR(info.st_mode)) {
                errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
                return 0;
            }
        }
        if (!*p) return 1;
        partial += *p;
    }
}

} // namespace

int16_t makedirectories(const char* path) {
    if (!path || !path[0]) return 0;
    return makefolders(path, 0, true);
}

int16_t makedirectoriesbelow(const char* root, const char* path) {
    const size_t n = strlen(root);
    // The character after the root must end a name: root "/data" accepts "/data/x" but not
    // "/database".
    if (strncmp(path, root, n) != 0 || (path[n] != '/' && path[n] != 0 && n && root[n - 1] != '/'))
        return 0;
    return makefolders(path, n, false);
}

std::string realfolder(const char* root) {
    char* folder = realpath(root, nullptr);
    const std::string real = folder ? folder : "";
    free(folder);
    return real;
}

// Gives 0 as well when either path cannot be resolved, such as a file not made yet.
int16_t leadsoutsideof(const std::string& realroot, const char* path) {
    if (realroot.empty()) return 0;
    char* file = realpath(path, nullptr);
    int16_t outside = 0;
    if (file) {
        const size_t n = realroot.size();
        const bool below = strncmp(file, realroot.c_str(), n) == 0 &&
                           (file[n] == '/' || file[n] == 0 || (n == 1 && realroot[0] == '/'));
        outside = below ? 0 : 1;
    }
    free(file);
    return outside;
}
