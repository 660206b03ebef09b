// pixtool mount: the game's files as an ordinary folder, through FUSE. This file is the
// kernel's side only: every call is handed to the tree of tools/mounttree.h, whose lines go to
// standard error (a foreground mount) or the system log.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/mounttree.h"

namespace {

struct Mount {
    MountTree tree;
    bool foreground = false;
};

Mount& mount() {
    return *(Mount*)fuse_get_context()->private_data;
}

// Writes out what the tree has to say; returns the call's result.
int said(int result) {
    Mount& m = mount();
    for (const std::string& line : m.tree.log) {
        if (m.foreground)
            fprintf(stderr, "pixtool: %s\n", line.c_str());
        else
            syslog(LOG_WARNING, "%s", line.c_str());
    }
    m.tree.log.clear();
    return result;
}

void fillstat(const MountAttr& attr, struct stat* st) {
    memset(st, 0, sizeof *st);
    const bool rw = mount().tree.options.writable;
    st->st_mode =
        attr.folder ? S_IFDIR | (rw ? 0755 : 0555) : S_IFREG | (attr.writable ? 0644 : 0444);
    st->st_nlink = attr.folder ? 2 : 1;
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_size = attr.size;
    st->st_blksize = 4096;
    st->st_blocks = (attr.size + 511) / 512;
    st->st_mtim = st->st_atim = attr.mtime;
    st->st_ctim = attr.ctime;
}

int getattrop(const char* path, struct stat* st, fuse_file_info*) {
    MountAttr attr;
    const int result = mountattr(mount().tree, path, &attr);
    if (result == 0) fillstat(attr, st);
    return said(result);
}

// With the kernel's readdirplus, every name comes with its attributes, so that ls -l of a
// level asks nothing more of each of its files.
int readdirop(const char* path, void* buf, fuse_fill_dir_t filler, off_t, fuse_file_info*,
              fuse_readdir_flags flags) {
    std::vector<std::string> names;
    MountTree& tree = mount().tree;
    const int result = mountlist(tree, path, &names);
    if (result < 0) return said(result);
    filler(buf, ".", nullptr, 0, (fuse_fill_dir_flags)0);
    filler(buf, "..", nullptr, 0, (fuse_fill_dir_flags)0);
    const bool plus = flags & FUSE_READDIR_PLUS;
    std::string child = path;
    if (child.back() != '/') child += '/';
    const size_t base = child.size();
    for (const std::string& name : names) {
        struct stat st;
        MountAttr attr;
        child.resize(base);
        child += name;
        if (plus && mountattr(tree, child.c_str(), &attr) == 0) {
            fillstat(attr, &st);
            filler(buf, name.c_str(), &st, 0, FUSE_FILL_DIR_PLUS);
        } else {
            filler(buf, name.c_str(), nullptr, 0, (fuse_fill_dir_flags)0);
        }
    }
    return said(0);
}

int openop(const char* path, fuse_file_info* fi) {
    uint64_t handle = 0;
    const int result = mountopen(mount().tree, path, fi->flags, &handle);
    fi->fh = handle;
    return said(result);
}

int createop(const char* path, mode_t, fuse_file_info* fi) {
    uint64_t handle = 0;
    const int result = mountcreate(mount().tree, path, &handle);
    fi->fh = handle;
    return said(result);
}

int readop(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    size_t done = 0;
    const int result = mountread(mount().tree, fi->fh, offset, size, (uint8_t*)buf, &done);
    return said(result < 0 ? result : (int)done);
}

int writeop(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    const int result = mountwrite(mount().tree, fi->fh, offset, (const uint8_t*)buf, size);
    return said(result < 0 ? result : (int)size);
}

int truncateop(const char* path, off_t size, fuse_file_info* fi) {
    return said(mounttruncate(mount().tree, path, fi ? (int64_t)fi->fh : -1, size));
}

int flushop(const char*, fuse_file_info* fi) {
    return said(mountflush(mount().tree, fi->fh));
}

int releaseop(const char*, fuse_file_info* fi) {
    mountrelease(mount().tree, fi->fh);
    return said(0);
}

int unlinkop(const char* path) {
    return said(mountunlink(mount().tree, path));
}

int renameop(const char* from, const char* to, unsigned int flags) {
    if (flags & RENAME_EXCHANGE) return -EINVAL;
    MountAttr attr;
    if ((flags & RENAME_NOREPLACE) && mountattr(mount().tree, to, &attr) == 0) return -EEXIST;
    return said(mountrename(mount().tree, from, to));
}

// Folders and links are never made, and items never removed: the game's file decides them.
int refused() {
    return mount().tree.options.writable ? -EPERM : -EROFS;
}
int mkdirop(const char*, mode_t) {
    return refused();
}
int rmdirop(const char*) {
    return refused();
}
int symlinkop(const char*, const char*) {
    return refused();
}
int linkop(const char*, const char*) {
    return refused();
}

// Modes and times follow the game's file; setting them is accepted and changes nothing, as
// editors and copying tools set them after a save.
int chmodop(const char* path, mode_t, fuse_file_info*) {
    MountAttr attr;
    const int found = mountattr(mount().tree, path, &attr);
    return said(found < 0 ? found : mount().tree.options.writable ? 0 : -EROFS);
}
int chownop(const char* path, uid_t, gid_t, fuse_file_info* fi) {
    return chmodop(path, 0, fi);
}
int utimensop(const char* path, const struct timespec*, fuse_file_info* fi) {
    return chmodop(path, 0, fi);
}

int statfsop(const char*, struct statvfs* st) {
    memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = 4096;
    st->f_namemax = 255;
    return 0;
}

void* initop(fuse_conn_info* conn, fuse_config* cfg) {
    // The kernel keeps a file's bytes while its time and size stay; a write through the mount
    // gives every file the data file's new time, so nothing stale is read after it.
    cfg->auto_cache = 1;
    cfg->use_ino = 0;
    cfg->negative_timeout = 0;
    // A writable mount changes under the kernel: every look-up and size is asked afresh, so
    // that the file opened after a save is the saved one.
    if (mount().tree.options.writable) cfg->attr_timeout = cfg->entry_timeout = 0;
    if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    return fuse_get_context()->private_data;
}

void destroyop(void*) {
    mountclose(mount().tree);
    said(0);
}

fuse_operations operations() {
    fuse_operations ops;
    memset(&ops, 0, sizeof ops);
    ops.getattr = getattrop;
    ops.readdir = readdirop;
    ops.open = openop;
    ops.create = createop;
    ops.read = readop;
    ops.write = writeop;
    ops.truncate = truncateop;
    ops.flush = flushop;
    ops.release = releaseop;
    ops.unlink = unlinkop;
    ops.rename = renameop;
    ops.mkdir = mkdirop;
    ops.rmdir = rmdirop;
    ops.symlink = symlinkop;
    ops.link = linkop;
    ops.chmod = chmodop;
    ops.chown = chownop;
    ops.utimens = utimensop;
    ops.statfs = statfsop;
    ops.init = initop;
    ops.destroy = destroyop;
    return ops;
}

// One word of -o: ro, rw, cache=SIZE, palette, lossy.
bool takeoption(const std::string& word, MountOptions* options) {
    if (word == "ro")
        options->writable = false;
    else if (word == "rw")
        options->writable = true;
    else if (word == "palette")
        options->recode.palette = true;
    else if (word == "lossy")
        options->recode.lossy = true;
    else if (word.rfind("cache=", 0) == 0)
        return parsecachesize(word.c_str() + 6, &options->cachebytes);
    else
        return false;
    return true;
}

bool takeoptions(const char* words, MountOptions* options, std::string* bad) {
    std::string list = words;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string word = list.substr(from, comma - from);
        if (!takeoption(word, options)) {
            *bad = word;
            return false;
        }
        from = comma + 1;
    }
    return true;
}

// A word inside FUSE's -o list, whose commas and backslashes separate and escape.
std::string escapedoption(const char* word) {
    std::string out;
    for (const char* c = word; *c; ++c) {
        if (*c == ',' || *c == '\\') out += '\\';
        out += *c;
    }
    return out;
}

struct MountWords {
    MountOptions options;
    bool foreground = false;
    bool help = false;
    std::vector<const char*> operands;
};

// FUSE's option style: "-o a,b", "-oa,b", several -o; -f; "--" ends the options.
int parsewords(int argc, char** argv, MountWords* w) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        std::string bad;
        if (options && strcmp(word, "--") == 0) {
            options = false;
        } else if (options && (strcmp(word, "-h") == 0 || strcmp(word, "--help") == 0)) {
            w->help = true;
        } else if (options && strcmp(word, "-f") == 0) {
            w->foreground = true;
        } else if (options && strncmp(word, "-o", 2) == 0) {
            const char* value = word[2] ? word + 2 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value) return usageerror(argv[0], "-o needs a value");
            if (!takeoptions(value, &w->options, &bad))
                return usageerror(argv[0], "unknown mount option '%s'", bad.c_str());
        } else if (options && word[0] == '-' && word[1]) {
            return usageerror(argv[0], "unknown option '%s'", word);
        } else {
            w->operands.push_back(word);
        }
    }
    return 0;
}

} // namespace

int mountcommand(int argc, char** argv) {
    MountWords w;
    if (const int status = parsewords(argc, argv, &w)) return status;
    if (w.help) {
        // The command's help, as every command prints it.
        char* words[] = {argv[0], (char*)"--help", nullptr};
        Arguments args;
        int status = 0;
        commandoptions(2, words, {}, args, &status);
        return status;
    }
    if (w.operands.size() != 2)
        return usageerror(argv[0],
                          w.operands.size() < 2 ? "missing PATH or MOUNTPOINT" : "too many words");
    // The daemon leaves the working folder; every path it keeps is absolute.
    char absolute[PATH_MAX];
    if (!realpath(w.operands[0], absolute))
        return toolerror("%s: %s", w.operands[0], strerror(errno));
    char point[PATH_MAX];
    if (!realpath(w.operands[1], point)) return toolerror("%s: %s", w.operands[1], strerror(errno));
    w.options.mountpoint = point;
    struct stat info;
    if (stat(w.operands[1], &info) != 0) return toolerror("%s: %s", w.operands[1], strerror(errno));
    if (!S_ISDIR(info.st_mode)) return toolerror("%s: not a folder", w.operands[1]);
    static Mount m; // lives as long as the daemon; FUSE reaches it through its context
    std::string error;
    if (!openmount(&m.tree, absolute, w.options, &error)) return toolerror("%s", error.c_str());
    m.foreground = w.foreground;
    const std::string fsoptions = "fsname=" + escapedoption(absolute) + ",subtype=pixscope" +
                                  (w.options.writable ? "" : ",ro");
    std::vector<char*> fuseargv = {argv[0], (char*)"-o", (char*)fsoptions.c_str()};
    fuse_args args = FUSE_ARGS_INIT((int)fuseargv.size(), fuseargv.data());
    const fuse_operations ops = operations();
    fuse* f = fuse_new(&args, &ops, sizeof ops, &m);
    if (!f) return toolerror("%s: cannot start the file system", w.operands[1]);
    if (fuse_mount(f, w.operands[1]) != 0) {
        fuse_destroy(f);
        return toolerror("%s: cannot mount (is /dev/fuse there, and fusermount3?)", w.operands[1]);
    }
    if (!w.foreground) openlog("pixtool mount", LOG_PID, LOG_USER);
    if (fuse_daemonize(w.foreground ? 1 : 0) != 0) {
        fuse_unmount(f);
        fuse_destroy(f);
        return toolerror("%s: cannot start the daemon", w.operands[1]);
    }
    fuse_session* session = fuse_get_session(f);
    fuse_set_signal_handlers(session);
    // One thread: the tree, and the decoded image it makes pictures through, are not shared.
    const int looped = fuse_loop(f);
    fuse_remove_signal_handlers(session);
    fuse_unmount(f);
    fuse_destroy(f);
    // The loop gives the number of the signal that ended it, which is a clean end too.
    return looped < 0 ? 1 : 0;
}
