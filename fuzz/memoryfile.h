// A file that lives in memory only, for targets that must go through the file-handle path of
// the data source: it has a path that opens like any regular file, and nothing of it is left
// in any folder when the process ends, however it ends.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzfile {

struct MemoryFile {
    int fd = -1;
    std::string path; // "/proc/self/fd/N", which every open of the process can use
};

// The process's one memory file, made at first use.
inline MemoryFile& memoryfile() {
    static MemoryFile file = [] {
        MemoryFile f;
        f.fd = memfd_create("pixscope-fuzz", MFD_CLOEXEC);
        if (f.fd >= 0) f.path = "/proc/self/fd/" + std::to_string(f.fd);
        return f;
    }();
    return file;
}

// The file's whole contents become the bytes; the path, or "" when that failed.
inline const std::string& setmemoryfile(const uint8_t* data, size_t size) {
    static const std::string none;
    MemoryFile& file = memoryfile();
    if (file.fd < 0 || ftruncate(file.fd, 0) != 0) return none;
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(file.fd, data + done, size - done, (off_t)done);
        if (n <= 0) return none;
        done += (size_t)n;
    }
    return file.path;
}

} // namespace fuzzfile
