// Fuzz target: a mounted data file as the kernel walks it, in process: every folder listed,
// every name looked up, every file read whole, with a cache small enough that levels and
// pictures are dropped and made again. However the input's containers nest or clash in their
// names, every listed name is found again, names in a folder are distinct, a read gives the
// size that the look-up gave, and the work budget ends the walk.
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "codecs/streamheader.h"
#include "fuzz/memoryfile.h"
#include "tools/mounttree.h"

namespace {

// Paths visited at most: a level lists at most what the input's directory holds, so this only
// keeps a run short.
constexpr size_t mostpaths = 4096;

void check(bool holds, const char* what, const std::string& path) {
    if (holds) return;
    fprintf(stderr, "mount tree: %s: %s\n", what, path.c_str());
    abort();
}

// Reads the file whole, in the kernel's pieces, and checks it against its size.
void readwhole(MountTree& tree, const std::string& path, int64_t size) {
    uint64_t handle = 0;
    if (mountopen(tree, path.c_str(), O_RDONLY, &handle) != 0) return;
    std::vector<uint8_t> piece(128 * 1024);
    int64_t total = 0;
    bool failed = false;
    for (;;) {
        size_t done = 0;
        if (mountread(tree, handle, total, piece.size(), piece.data(), &done) != 0) {
            failed = true;
            break;
        }
        if (done == 0) break;
        total += (int64_t)done;
        check(total <= size, "a read gives more than the size", path);
    }
    check(failed || total == size, "a read gives less than the size", path);
    check(mountflush(tree, handle) == 0, "a flush of a file only read failed", path);
    mountrelease(tree, handle);
}

void walk(MountTree& tree) {
    std::vector<std::string> pending = {"/"};
    size_t visited = 0;
    while (!pending.empty() && visited < mostpaths) {
        const std::string folder = pending.back();
        pending.pop_back();
        std::vector<std::string> names;
        if (mountlist(tree, folder.c_str(), &names) != 0) continue;
        std::set<std::string> seen;
        for (const std::string& name : names) {
            const std::string path = (folder == "/" ? "" : folder) + "/" + name;
            check(!name.empty() && name.find('/') == std::string::npos && name != "." &&
                      name != "..",
                  "a name that is no file name", path);
            check(seen.insert(name).second, "a name listed twice", path);
            MountAttr attr;
            check(mountattr(tree, path.c_str(), &attr) == 0, "a listed name is not found", path);
            if (++visited > mostpaths) break;
            if (attr.folder)
                pending.push_back(path);
            else
                readwhole(tree, path, attr.size);
        }
    }
    MountAttr attr;
    for (const char* odd : {"/..", "//", "/./x", "/nothing/here", "/a/../b"})
        mountattr(tree, odd, &attr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file that is one stream of megabytes (a directory of a million entries from 26 bytes)
    // is read by the same one reader that the tree fuzz targets drive; here it would spend
    // seconds a run on that reader under the sanitizers. Streams inside containers still
    // unpack to any size.
    if (isstream(data, size) && unpackedsize(data, size) > (1 << 20)) return 0;
    const std::string& path = fuzzfile::setmemoryfile(data, size);
    if (path.empty()) return 0;
    MountOptions options;
    options.cachebytes = 64 * 1024;
    MountTree tree;
    std::string error;
    if (!openmount(&tree, path.c_str(), options, &error)) return 0;
    walk(tree);
    mountclose(tree);
    return 0;
}
