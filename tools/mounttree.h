// The game's files as a tree of folders and files, as pixtool mount shows them: the tree that
// pixtool unpack writes (without its manifest and stored levels), made level by level as it is
// asked for, and written back into the game's file when a file of it changes. Everything here
// works in memory and on the files under PATH; the kernel's side is tools/mount.cpp's.
//
// Every operation returns 0 or a negative errno, as a file system answers; what the mount has
// to say besides (a picture that does not fit, a file changed by another process) is queued as
// lines in MountTree::log, which the caller writes out.
//
// Public names: MountOptions, MountNodeKind, MountNode, MountRoot, MountCache, MountScratch,
// MountHandle, MountTree, MountAttr, openmount, mountattr, mountlist, mountopen, mountcreate,
// mountread, mountwrite, mounttruncate, mountflush, mountrelease, mountunlink, mountrename,
// mountclose, parsecachesize.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/batchrules.h"
#include "formats/tree.h"
#include "tools/roundtrip.h"

struct MountOptions {
    bool writable = false;
    // The absolute mount point: a folder PATH that holds it never lists it, as reading it would
    // ask the mount itself.
    std::string mountpoint;
    RecodeOptions recode;               // -o palette, -o lossy: as pack's --palette, --lossy
    uint64_t cachebytes = 256ull << 20; // unpacked levels and made pictures held at once
};

enum class MountNodeKind : uint8_t {
    folder,  // a folder on disk, under a folder PATH
    file,    // a file on disk that is no data file, shown as itself, read-only
    level,   // a container: a data file, or a nested container or stream of one
    item,    // an item's unpacked bytes
    picture, // an image item's PNG
};

// One folder or file of the tree. Nodes are kept once made (their number is bounded by the
// entries of the data), so that a level's directory is read once per mount.
struct MountNode {
    std::string name;
    MountNodeKind kind = MountNodeKind::folder;
    int32_t parent = -1;
    int32_t root = -1;    // the data file this node lies in (an index of MountTree::roots)
    int32_t depth = 0;    // levels below the data file's own
    int32_t index = -1;   // level, item, picture: the item's index in its level; -1 for the one
                          // entry of an ORIP level, whose bytes are the level's own
    std::string diskpath; // folder, file, and a data file's own level
    dev_t device = 0;     // a folder: the system's name for it, so that a link back to a
    ino_t inode = 0;      // folder it lies in is never followed into it
    bool listed = false;
    bool charged = false;          // its unpacked bytes were charged to the work budget once
    bool broken = false;           // its bytes cannot be made within the bounds: reads fail
    int64_t size = 0;              // item and picture: the bytes a read gives
    std::vector<int32_t> children; // in list order
    std::map<std::string, int32_t> byname; // children by name
};

// A data file the mount shows, and what it looked like when it was last read.
struct MountRoot {
    int32_t node = -1;
    std::string path;
    off_t size = 0;
    struct timespec mtime = {0, 0};
    struct timespec ctime = {0, 0};
    int64_t budget = 0; // unpacked bytes it may still make (the export's work budget)
    bool read = false;  // the levels shown were read from the file as size and mtime say
    bool stale = false; // a writable mount saw another process change it: the next write fails
};

// Unpacked levels and items, and made pictures, dropped least recently used first once they
// hold more bytes than the bound.
struct MountCache {
    struct Held {
        std::shared_ptr<TreeItem> item;
        std::shared_ptr<const std::vector<uint8_t>> png;
        uint64_t cost = 0;
        std::list<int32_t>::iterator at;
    };
    uint64_t bound = 0;
    uint64_t used = 0;
    std::list<int32_t> order; // most recently used first
    std::unordered_map<int32_t, Held> held;
};

// A file made in a container's folder (an editor's temporary file): in memory only.
struct MountScratch {
    std::vector<uint8_t> bytes;
    struct timespec mtime = {0, 0};
};

// An open file. It is found again by its path at every call, so that it survives the reload
// of the tree after a write.
struct MountHandle {
    std::string path;
    bool inuse = false;
    bool writing = false;
    bool dirty = false;    // buffer holds a change not yet checked and written
    bool buffered = false; // buffer holds the file's bytes
    std::vector<uint8_t> buffer;
};

struct MountTree {
    MountOptions options;
    std::string path; // PATH as given
    std::vector<MountNode> nodes;
    std::vector<int32_t> freenodes; // nodes of levels read again after a write, for reuse
    std::vector<MountRoot> roots;
    MountCache cache;
    std::map<std::string, MountScratch> scratch; // by path in the mount
    std::vector<MountHandle> handles;
    std::vector<std::string> log;
};

struct MountAttr {
    bool folder = false;
    bool writable = false;
    int64_t size = 0;
    struct timespec mtime = {0, 0};
    struct timespec ctime = {0, 0};
};

// Opens PATH (a data file or a folder) for mounting. 0 with *error set when it cannot be.
int16_t openmount(MountTree* tree, const char* path, const MountOptions& options,
                  std::string* error);
// path is the path in the mount, "/" for its top.
int mountattr(MountTree& tree, const char* path, MountAttr* out);
// The names in the folder, in list order.
int mountlist(MountTree& tree, const char* path, std::vector<std::string>* names);
// Opens a file; *handle names it in the calls below. flags as open(2) has them.
int mountopen(MountTree& tree, const char* path, int flags, uint64_t* handle);
// Makes a new file in a container's folder (it lives in memory only) and opens it.
int mountcreate(MountTree& tree, const char* path, uint64_t* handle);
// Up to size bytes from offset into out; *done says how many.
int mountread(MountTree& tree, uint64_t handle, int64_t offset, size_t size, uint8_t* out,
              size_t* done);
int mountwrite(MountTree& tree, uint64_t handle, int64_t offset, const uint8_t* data, size_t size);
// Cuts or extends the file: through the handle when one is given (handle >= 0), else at once.
int mounttruncate(MountTree& tree, const char* path, int64_t handle, int64_t size);
// Checks and writes what the handle changed (a close).
int mountflush(MountTree& tree, uint64_t handle);
void mountrelease(MountTree& tree, uint64_t handle);
int mountunlink(MountTree& tree, const char* path);
int mountrename(MountTree& tree, const char* from, const char* to);
// The end of the mount: the files made in it and never renamed over an item are dropped.
void mountclose(MountTree& tree);

// A size as "-o cache=SIZE" gives it: bytes, or with K, M or G (powers of 1024). 0 when the
// word is no size.
int16_t parsecachesize(const char* word, uint64_t* out);
