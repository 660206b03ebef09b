#include "support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "support/console.h"

char* basedir = nullptr;

namespace {

// A file as the system knows it, whatever name or link it was reached by.
struct FileId {
    dev_t device;
    ino_t inode;
};

// One record per open read handle (a file opened twice is in it twice). Browsing holds only a
// few files open at a time, so a look through the list costs nothing next to the open itself.
std::vector<FileId> openreads;
// Threads of a parallel export open and close files side by side; the list is theirs in turn.
std::mutex openreadslock;

// Bytes that writes may still put out before they fail; negative when writes never fail.
std::atomic<int64_t> writeallowance = -1;
// Files and folders synced, for tests that a replacement is durable.
std::atomic<uint64_t> syncsmade = 0;

// Links followed before a target is taken as it stands (the system's own limit is 40).
constexpr int linkhops = 40;
// Tries at a free temporary name before the open gives up.
constexpr int temporarytries = 100;
// The longest file name most file systems take.
constexpr size_t longestname = 255;

} // namespace

// The handle wraps the descriptor so that callers never see platform types. A file opened for
// reading keeps the size it had when opened, which the directory scan asks for at once.
struct FileHandle {
    int fd = -1;
    int64_t readsize = -1;        // -1 for a file opened for writing, whose size changes
    struct timespec readtime = {}; // of a read handle: the modification time when opened
    FileId id = {};               // of a read handle, as listed in openreads
    int16_t how = 0;              // of a write handle: writenamed or writebatch
    std::string target;           // of a write handle: the file that the commit replaces
    std::string temporary;        // of a write handle: where the bytes go first; empty when direct
    int error = 0;                // the first failed write's errno; the commit then fails
    std::vector<uint8_t> pending; // of a write handle: bytes not yet handed to the system
    bool spilled = false;         // of a write handle: some bytes were handed to the system
};

namespace {

bool sameid(const FileId& a, const FileId& b) {
    return a.device == b.device && a.inode == b.inode;
}

bool isopenforreading(const struct stat& info) {
    const FileId id = {info.st_dev, info.st_ino};
    std::lock_guard<std::mutex> hold(openreadslock);
    for (const FileId& open : openreads)
        if (sameid(open, id)) return true;
    return false;
}

void forgetread(const FileId& id) {
    std::lock_guard<std::mutex> hold(openreadslock);
    for (size_t i = 0; i < openreads.size(); ++i)
        if (sameid(openreads[i], id)) {
            openreads.erase(openreads.begin() + (long)i);
            return;
        }
}

std::string folderof(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What stands at a write's target, from one lstat (and a stat only where a link stands): the
// entry itself, and what it leads to. A missing entry or a dangling link leads to nothing.
struct Look {
    bool seen = false;     // a folder entry of that name exists, a link too
    bool followed = false; // and what it leads to exists
    struct stat entry = {};
    struct stat target = {};
};

void follow(const std::string& path, Look* look) {
    if (!look->seen) return;
    if (!S_ISLNK(look->entry.st_mode)) {
        look->followed = true;
        look->target = look->entry;
        return;
    }
    look->followed = stat(path.c_str(), &look->target) == 0;
}

Look lookat(const std::string& path) {
    Look look;
    look.seen = lstat(path.c_str(), &look.entry) == 0;
    follow(path, &look);
    return look;
}

// The file a write to name replaces: symbolic links are followed, so the link stays and the
// file it points to is replaced. A dangling link yields the path it points to. The last hop's
// lstat is the look at the result, so a plain name costs one call.
std::string finaltarget(const char* name, Look* look) {
    std::string path = name;
    for (int hop = 0;; ++hop) {
        *look = Look{};
        look->seen = lstat(path.c_str(), &look->entry) == 0;
        if (!look->seen || !S_ISLNK(look->entry.st_mode) || hop == linkhops) break;
        std::vector<char> link((size_t)look->entry.st_size + 256);
        const ssize_t n = readlink(path.c_str(), link.data(), link.size() - 1);
        if (n <= 0) break;
        const std::string to(link.data(), (size_t)n);
        path = to[0] == '/' ? to : folderof(path) + to;
    }
    follow(path, look);
    return path;
}

// ".NAME.XXXXXX" beside the target, the name part cut so that the whole stays a valid name.
std::string temporaryname(const std::string& target) {
    static std::atomic<uint32_t> counter = 0;
    // The process's part of the seed, asked for once rather than once a file.
    static const uint32_t processseed = (uint32_t)getpid() * 2654435761u;
    const std::string folder = folderof(target);
    std::string base = target.substr(folder.size());
    if (base.size() > longestname - 8) base.resize(longestname - 8);
    uint32_t seed = processseed ^ (uint32_t)time(nullptr) ^ (counter.fetch_add(1) + 1) * 40503u;
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix;
    for (int i = 0; i < 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        suffix += letters[(seed >> 16) % 62];
    }
    return folder + "." + base + "." + suffix;
}

// Why a write to what the look saw may not go ahead (0 when it may): it is a folder, or a file
// that the program has open for reading. A batch's link is replaced, not followed, so only a
// link to a folder stops it.
int refusal(const Look& look, int16_t how) {
    if (how == writebatch && look.seen && S_ISLNK(look.entry.st_mode))
        return look.followed && S_ISDIR(look.target.st_mode) ? EISDIR : 0;
    if (!look.followed) return 0;
    if (S_ISDIR(look.target.st_mode)) return EISDIR;
    return isopenforreading(look.target) ? EBUSY : 0;
}

// A folder's entries reach the disk: a rename into it survives a power loss.
void syncfolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (fsync(fd) == 0) ++syncsmade;
    close(fd);
}

FileHandle* openforreading(const char* name, int nolink) {
    // Reading opens without blocking: a named pipe in a browsed folder would otherwise wait for
    // a writer that never comes.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | nolink);
    if (fd < 0) return nullptr;
    // Only a regular file has bytes to read: a directory, pipe, socket or device is none,
    // though the system would open it (and a read from a terminal or pipe could wait).
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = 0;
        return nullptr;
    }
    // O_NONBLOCK stays: it changes nothing for a regular file, and clearing it cost two calls a
    // file.
    FileHandle* handle = new FileHandle;
    handle->fd = fd;
    handle->readsize = info.st_size;
    handle->readtime = info.st_mtim;
    handle->id = {info.st_dev, info.st_ino};
    std::lock_guard<std::mutex> hold(openreadslock);
    openreads.push_back(handle->id);
    return handle;
}

// A device or pipe named as the target has no folder entry to replace: it is written to as
// it is, the way a shell redirection would.
FileHandle* openspecial(const std::string& target) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FileHandle* handle = new FileHandle;
    handle->fd = fd;
    handle->target = target;
    return handle;
}

int createtemporary(const std::string& target, std::string* temporary) {
    for (int attempt = 0; attempt < temporarytries; ++attempt) {
        *temporary = temporaryname(target);
        // 0666 lets the umask decide, as for any new file.
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A new file of a batch that writes into a folder of its own: created under its own name, never
// over anything (O_EXCL), never through a link. Nothing else can be in its way, so it needs
// neither a look at the target nor a temporary; a failed or cancelled write removes it.
FileHandle* opennew(const char* name) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FileHandle* handle = new FileHandle;
    handle->fd = fd;
    handle->target = name;
    handle->how = writenew;
    return handle;
}

FileHandle* openforwriting(const char* name, int16_t how) {
    if (how == writenew) return opennew(name);
    Look look;
    const std::string target = how == writebatch ? std::string(name) : finaltarget(name, &look);
    if (how == writebatch) look = lookat(target);
    if (const int why = refusal(look, how)) {
        errno = why;
        return nullptr;
    }
    // What a batch finds at its name (a link, a pipe) is replaced; only a file keeps its mode.
    const struct stat& existing = how == writebatch ? look.entry : look.target;
    const bool exists = how == writebatch ? look.seen && S_ISREG(look.entry.st_mode) : look.followed;
    if (exists && !S_ISREG(existing.st_mode)) return openspecial(target);
    std::string temporary;
    const int fd = createtemporary(target, &temporary);
    if (fd < 0) return nullptr;
    // The replacement keeps the mode of the file it replaces.
    if (exists) fchmod(fd, existing.st_mode & 07777);
    FileHandle* handle = new FileHandle;
    handle->fd = fd;
    handle->target = target;
    handle->temporary = temporary;
    handle->how = how;
    return handle;
}

// Writers hand over small pieces (libpng a chunk header at a time); they reach the system in
// blocks of this size.
constexpr size_t writeblock = 65536;

bool writeall(FileHandle* handle, const uint8_t* bytes, size_t count) {
    handle->spilled = true;
    for (size_t done = 0; done < count;) {
        const ssize_t n = write(handle->fd, bytes + done, count - done);
        if (n <= 0) {
            handle->error = n < 0 ? errno : EIO;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

bool flushpending(FileHandle* handle) {
    if (handle->pending.empty() || handle->error) return !handle->error;
    const bool ok = writeall(handle, handle->pending.data(), handle->pending.size());
    handle->pending.clear();
    return ok;
}

// Whether the file at path is a regular file of exactly these bytes, with no other name (a
// rename would leave another name with the old file, which keeping it would not).
bool holdsexactly(const std::string& path, const std::vector<uint8_t>& bytes, int16_t how) {
    // A batch's link is never kept, whatever it leads to.
    const int nofollow = how == writebatch ? O_NOFOLLOW : 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | nofollow);
    if (fd < 0) return false;
    struct stat info;
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                info.st_size == (off_t)bytes.size();
    // Compared a piece at a time: the bytes are at most one write block.
    uint8_t piece[16384];
    for (size_t done = 0; same && done < bytes.size();) {
        const ssize_t n = read(fd, piece, std::min(sizeof piece, bytes.size() - done));
        same = n > 0 && memcmp(piece, bytes.data() + done, (size_t)n) == 0;
        done += n > 0 ? (size_t)n : 0;
    }
    close(fd);
    return same;
}

// The whole new content is still in the handle and the target already holds exactly it: the
// target is left as it is and the temporary removed. Replacing a file costs the system far more
// than writing a new one (it writes the new bytes out at once and drops the old file's blocks),
// and exporting the same files again is the common case.
bool keptsame(FileHandle* handle, const Look& look) {
    if (!look.seen || handle->spilled || handle->error) return false;
    if (!holdsexactly(handle->target, handle->pending, handle->how)) return false;
    close(handle->fd);
    unlink(handle->temporary.c_str());
    return true;
}

// A file written in place (a new file of a batch, a device): what was written stays, or, for a
// new file whose write failed, goes.
int16_t commitinplace(FileHandle* handle) {
    flushpending(handle);
    int error = handle->error;
    if (close(handle->fd) != 0 && !error) error = errno;
    if (error && handle->how == writenew) unlink(handle->target.c_str());
    delete handle;
    errno = error;
    return error ? 0 : 1;
}

// The rename is the only step that touches the target, so it comes last, after the checks. One
// look at the target serves them all: the refusal, the same bytes, and whether the rename
// replaces a file (which a new file's write never waits for).
int16_t commit(FileHandle* handle) {
    if (handle->temporary.empty()) return commitinplace(handle);
    const Look look = lookat(handle->target);
    const int refused = refusal(look, handle->how);
    if (!refused && keptsame(handle, look)) {
        delete handle;
        errno = 0;
        return 1;
    }
    flushpending(handle);
    int error = handle->error ? handle->error : refused;
    // A rename onto a file that is there drops the old file at once; the new bytes must be on
    // the disk before it, and the folder's entry after it.
    const bool replaces = look.seen;
    if (replaces && !error) {
        if (fsync(handle->fd) == 0)
            ++syncsmade;
        else
            error = errno;
    }
    if (close(handle->fd) != 0 && !error) error = errno;
    if (!error && rename(handle->temporary.c_str(), handle->target.c_str()) != 0) error = errno;
    if (error) unlink(handle->temporary.c_str());
    if (!error && replaces) syncfolder(folderof(handle->target));
    delete handle;
    errno = error;
    return error ? 0 : 1;
}

bool iswritehandle(const FileHandle* handle) {
    return !handle->target.empty();
}

// The test hook: how many of count bytes a write may still put out.
uint32_t allowedwrite(uint32_t count) {
    int64_t left = writeallowance.load();
    for (;;) {
        if (left < 0) return count;
        const uint32_t allowed = left < count ? (uint32_t)left : count;
        if (writeallowance.compare_exchange_weak(left, left - allowed)) return allowed;
    }
}

} // namespace

FileHandle* fileopen(const char* name, int16_t forwrite) {
    if (!name || !name[0]) return nullptr;
    if (!forwrite) return openforreading(name, 0);
    return openforwriting(name, forwrite == writebatch || forwrite == writenew ? forwrite
                                                                                : writenamed);
}

FileHandle* fileopennolink(const char* name) {
    if (!name || !name[0]) return nullptr;
    return openforreading(name, O_NOFOLLOW);
}

// The joined path is built in a string, so a base directory and name of any length fit.
FileHandle* basefileopen(const char* name, int16_t forwrite) {
    std::string path = basedir ? basedir : "";
    path += name ? name : "";
    return fileopen(path.c_str(), forwrite);
}

int16_t fileclose(FileHandle* handle) {
    if (!handle) return 0;
    if (iswritehandle(handle)) return commit(handle);
    forgetread(handle->id);
    const int result = close(handle->fd);
    delete handle;
    return result == 0 ? 1 : 0;
}

void filediscard(FileHandle* handle) {
    if (!handle) return;
    if (!iswritehandle(handle)) {
        fileclose(handle);
        return;
    }
    close(handle->fd);
    if (!handle->temporary.empty()) unlink(handle->temporary.c_str());
    if (handle->how == writenew) unlink(handle->target.c_str());
    delete handle;
}

uint32_t fileread(FileHandle* handle, void* buffer, uint32_t count) {
    if (!handle) return 0;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = read(handle->fd, (char*)buffer + done, count - done);
        if (n <= 0) break;
        done += (uint32_t)n;
    }
    return done;
}

uint32_t filewrite(FileHandle* handle, const void* buffer, uint32_t count) {
    if (!handle || handle->error) return 0;
    const uint8_t* bytes = (const uint8_t*)buffer;
    // The failure hook fails a write as a full disk would, at once.
    if (allowedwrite(count) < count) {
        flushpending(handle);
        handle->error = ENOSPC;
        errno = ENOSPC;
        return 0;
    }
    if (handle->pending.size() + count > writeblock && !flushpending(handle)) return 0;
    if (count >= writeblock) return writeall(handle, bytes, count) ? count : 0;
    if (handle->pending.capacity() < writeblock) handle->pending.reserve(writeblock);
    handle->pending.insert(handle->pending.end(), bytes, bytes + count);
    return count;
}

void fileseek(FileHandle* handle, int32_t distance, int16_t mode) {
    if (mode != 0 && mode != 2) fatalstdout("illegal seek mode");
    if (!handle) return;
    flushpending(handle);
    // The file's bytes are no longer the buffer's alone (a seek past the end leaves a gap).
    handle->spilled = true;
    lseek(handle->fd, distance, mode == 0 ? SEEK_SET : SEEK_END);
}

int16_t fileunchanged(FileHandle* handle) {
    struct stat info;
    if (!handle || handle->readsize < 0 || fstat(handle->fd, &info) != 0) return 0;
    return info.st_size == handle->readsize && info.st_mtim.tv_sec == handle->readtime.tv_sec &&
           info.st_mtim.tv_nsec == handle->readtime.tv_nsec;
}

uint32_t filesize(FileHandle* handle) {
    if (!handle) return 0;
    if (handle->readsize >= 0) return (uint32_t)handle->readsize;
    flushpending(handle);
    struct stat info;
    if (fstat(handle->fd, &info) != 0) return 0;
    return (uint32_t)info.st_size;
}

const uint8_t* filemap(FileHandle* handle, uint32_t size) {
    if (!handle || handle->readsize < 0 || size == 0) return nullptr;
    // A page past the file's end would fault when read: map only what the file still holds.
    struct stat info;
    if (fstat(handle->fd, &info) != 0 || info.st_size < (off_t)size) return nullptr;
    // Populated at once: one call sets up every page instead of one fault per page later.
    void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle->fd, 0);
    return bytes == MAP_FAILED ? nullptr : (const uint8_t*)bytes;
}

void fileunmap(const uint8_t* bytes, uint32_t size) {
    if (bytes) munmap((void*)bytes, size);
}

FileHandle* filestandardoutput() {
    // A copy of the descriptor, so that closing the handle leaves standard output open.
    const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return nullptr;
    FileHandle* handle = new FileHandle;
    handle->fd = fd;
    handle->target = "-";
    return handle;
}

int16_t writewholefile(const char* name, const void* bytes, size_t size, int16_t forwrite) {
    FileHandle* file = fileopen(name, forwrite);
    if (!file) return 0;
    const char* at = (const char*)bytes;
    // filewrite counts in 32 bits; larger blocks go out in pieces.
    constexpr size_t piece = 1u << 30;
    for (size_t done = 0; done < size;) {
        const uint32_t n = (uint32_t)std::min(piece, size - done);
        if (filewrite(file, at + done, n) != n) break;
        done += n;
    }
    return fileclose(file);
}

void setwritefailure(int64_t allowedbytes) {
    writeallowance = allowedbytes < 0 ? -1 : allowedbytes;
}

uint64_t filesyncs() {
    return syncsmade.load();
}

namespace {

// Whether entry is ".NAME.XXXXXX", a temporary of the target name, as temporaryname makes it.
bool istemporaryof(const std::string& entry, const std::string& name) {
    std::string base = name;
    if (base.size() > longestname - 8) base.resize(longestname - 8);
    if (entry.size() != base.size() + 8 || entry[0] != '.' || entry[base.size() + 1] != '.')
        return false;
    if (entry.compare(1, base.size(), base) != 0) return false;
    for (size_t i = base.size() + 2; i < entry.size(); ++i)
        if (!isalnum((unsigned char)entry[i])) return false;
    return true;
}

// The temporary's target name, when the entry has the shape of one: ".NAME.XXXXXX".
bool temporarytarget(const char* entry, std::string* name) {
    const size_t n = strlen(entry);
    if (n < 9 || entry[0] != '.' || entry[n - 7] != '.') return false;
    *name = std::string(entry + 1, n - 8);
    return true;
}

// Puts a line on lines for each temporary of one of names found in folder.
void findstale(const std::string& folder, const std::set<std::string>& names,
               std::vector<std::string>* lines) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* e = readdir(dir)) {
        std::string target;
        if (!temporarytarget(e->d_name, &target)) continue;
        // A cut name is looked up by the names it may stand for.
        auto at = names.lower_bound(target);
        bool ours = false;
        for (; at != names.end() && at->compare(0, target.size(), target) == 0 && !ours; ++at)
            ours = istemporaryof(e->d_name, *at);
        if (ours) lines->push_back(folder + e->d_name + ": left by an interrupted write; not removed");
    }
    closedir(dir);
}

} // namespace

void notebatchfile(BatchFolders& folders, const std::string& path) {
    const std::string folder = folderof(path);
    folders.names[folder].insert(path.substr(folder.size()));
}

void endbatchfolder(const std::string& folder, const std::set<std::string>& names,
                    std::vector<std::string>* stale) {
    syncfolder(folder);
    findstale(folder, names, stale);
}

int32_t endbatchfolders(BatchFolders& folders) {
    std::vector<std::string> stale;
    for (const auto& [folder, names] : folders.names)
        endbatchfolder(folder, names, &stale);
    folders.names.clear();
    printstale(stale);
    return (int32_t)stale.size();
}

void printstale(const std::vector<std::string>& stale) {
    for (const std::string& line : stale)
        fprintf(stderr, "%s\n", line.c_str());
}
