#include "support/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/console.h"

char* basedir = nullptr;

// The handle wraps the descriptor so that callers never see platform types. A file opened for
// reading keeps the size it had when opened, which the directory scan asks for at once.
struct FileHandle {
    int fd;
    int64_t readsize; // -1 for a file opened for writing, whose size changes
};

FileHandle* fileopen(const char* name, int16_t forwrite) {
    if (!name) return nullptr;
    // Reading opens without blocking: a named pipe in a browsed folder would otherwise wait for
    // a writer that never comes.
    int fd = forwrite ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                      : open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info;
    int64_t readsize = -1;
    if (!forwrite) {
        // Only a regular file has bytes to read: a directory, pipe, socket or device is none,
        // though the system would open it (and a read from a terminal or pipe could wait).
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return nullptr;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        readsize = info.st_size;
    }
    FileHandle* handle = (FileHandle*)std::malloc(sizeof(FileHandle));
    if (!handle) {
        close(fd);
        return nullptr;
    }
    handle->fd = fd;
    handle->readsize = readsize;
    return handle;
}

// The joined path is built in a string, so a base directory and name of any length fit.
FileHandle* basefileopen(const char* name, int16_t forwrite) {
    std::string path = basedir ? basedir : "";
    path += name ? name : "";
    return fileopen(path.c_str(), forwrite);
}

int16_t fileclose(FileHandle* handle) {
    if (!handle) return 0;
    int result = close(handle->fd);
    std::free(handle);
    return result == 0 ? 1 : 0;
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
    if (!handle) return 0;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = write(handle->fd, (const char*)buffer + done, count - done);
        if (n <= 0) return 0;
        done += (uint32_t)n;
    }
    return done;
}

void fileseek(FileHandle* handle, int32_t distance, int16_t mode) {
    if (mode != 0 && mode != 2) fatalstdout("illegal seek mode");
    if (!handle) return;
    lseek(handle->fd, distance, mode == 0 ? SEEK_SET : SEEK_END);
}

uint32_t filesize(FileHandle* handle) {
    if (!handle) return 0;
    if (handle->readsize >= 0) return (uint32_t)handle->readsize;
    struct stat info;
    if (fstat(handle->fd, &info) != 0) return 0;
    return (uint32_t)info.st_size;
}
