#include "tools/mounttree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codecs/streamheader.h"
#include "formats/image.h"
#include "formats/layouts.h"
#include "formats/palette.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "support/failure.h"
#include "tools/levelfiles.h"
#include "tools/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file written through the mount is held whole in memory until it is closed; no item of
// the game's files is larger than this.
constexpr int64_t largestwrite = (int64_t)1 << 31;

void note(MountTree& t, const std::string& line) {
    // The log is drained after every call; a runaway one would only say the same again.
    if (t.log.size() < 1024) t.log.push_back(line);
}

// ---- the cache ----

uint64_t costof(const TreeItem& item) {
    uint64_t cost = item.data.size();
    if (item.inner) cost += item.inner->bytes.size();
    return cost;
}

void dropheld(MountCache& cache, int32_t node) {
    auto it = cache.held.find(node);
    if (it == cache.held.end()) return;
    cache.used -= it->second.cost;
    cache.order.erase(it->second.at);
    cache.held.erase(it);
}

// Keeps what was made under node; drops the least recently used until the bound holds, but
// never what was just made or is in use (a level larger than the bound is held while it is
// used).
void hold(MountCache& cache, int32_t node, std::shared_ptr<TreeItem> item,
          std::shared_ptr<const Bytes> png) {
    dropheld(cache, node);
    MountCache::Held h;
    h.cost = item ? costof(*item) : png->size();
    h.item = std::move(item);
    h.png = std::move(png);
    cache.order.push_front(node);
    h.at = cache.order.begin();
    cache.used += h.cost;
    cache.held[node] = std::move(h);
    // What is in use (a level being listed, or around the item being read) stays: dropping it
    // would only make it again at once.
    for (auto it = std::prev(cache.order.end());
         cache.used > cache.bound && it != cache.order.begin();) {
        const int32_t victim = *it;
        --it;
        const MountCache::Held& held = cache.held[victim];
        if (held.item.use_count() > 1 || held.png.use_count() > 1) continue;
        dropheld(cache, victim);
    }
}

MountCache::Held* findheld(MountCache& cache, int32_t node) {
    auto it = cache.held.find(node);
    if (it == cache.held.end()) return nullptr;
    cache.order.splice(cache.order.begin(), cache.order, it->second.at);
    return &it->second;
}

// ---- nodes ----

int32_t newnode(MountTree& t, MountNode node) {
    if (!t.freenodes.empty()) {
        const int32_t id = t.freenodes.back();
        t.freenodes.pop_back();
        t.nodes[(size_t)id] = std::move(node);
        return id;
    }
    t.nodes.push_back(std::move(node));
    return (int32_t)t.nodes.size() - 1;
}

int32_t addchild(MountTree& t, int32_t parent, MountNode node) {
    node.parent = parent;
    const std::string name = node.name;
    const int32_t id = newnode(t, std::move(node));
    t.nodes[(size_t)parent].children.push_back(id);
    t.nodes[(size_t)parent].byname[name] = id;
    return id;
}

// Forgets what was read below the node, so that it is read again from the file as it now is.
void forgetbelow(MountTree& t, int32_t id) {
    std::vector<int32_t> pending = t.nodes[(size_t)id].children;
    while (!pending.empty()) {
        const int32_t child = pending.back();
        pending.pop_back();
        MountNode& node = t.nodes[(size_t)child];
        pending.insert(pending.end(), node.children.begin(), node.children.end());
        dropheld(t.cache, child);
        node = MountNode{};
        t.freenodes.push_back(child);
    }
    MountNode& node = t.nodes[(size_t)id];
    node.children.clear();
    node.byname.clear();
    node.listed = false;
    node.charged = false;
    node.broken = false;
    dropheld(t.cache, id);
}

bool statroot(MountRoot& root) {
    struct stat info;
    if (stat(root.path.c_str(), &info) != 0) return false;
    root.size = info.st_size;
    root.mtime = info.st_mtim;
    root.ctime = info.st_ctim;
    return true;
}

bool samestamp(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the data file is still as it was read: by size and modification time.
bool rootunchanged(MountRoot& root) {
    struct stat info;
    return stat(root.path.c_str(), &info) == 0 && info.st_size == root.size &&
           samestamp(info.st_mtim, root.mtime);
}

void startroot(MountTree& t, int32_t node, const std::string& path) {
    MountRoot root;
    root.node = node;
    root.path = path;
    statroot(root);
    root.budget = startbudget(root.size).left;
    t.roots.push_back(root);
    t.nodes[(size_t)node].root = (int32_t)t.roots.size() - 1;
}

// Reads the data file again from scratch: after a write through the mount, or a change by
// another process.
void reloadroot(MountTree& t, int32_t rootindex) {
    MountRoot& root = t.roots[(size_t)rootindex];
    forgetbelow(t, root.node);
    statroot(root);
    root.budget = startbudget(root.size).left;
    root.read = false;
    root.stale = false;
}

// A data file that another process changed is read again before the mount shows more of it;
// a writable mount instead fails the next write, so that no change is written over one it has
// not shown.
void checkroot(MountTree& t, int32_t id) {
    const MountNode& node = t.nodes[(size_t)id];
    if (node.kind != MountNodeKind::level || node.root < 0) return;
    const int32_t index = node.root;
    MountRoot& root = t.roots[(size_t)index];
    if (root.node != id || !root.read || root.stale || rootunchanged(root)) return;
    if (t.options.writable) {
        root.stale = true;
        note(t, root.path + ": changed by another process; the next write fails, and the mount "
                            "reads it again");
        return;
    }
    note(t, root.path + ": changed by another process; the mount reads it again");
    reloadroot(t, index);
}

// ---- levels and items ----

std::string shownpath(const MountTree& t, int32_t id) {
    std::string path;
    for (int32_t at = id; at > 0; at = t.nodes[(size_t)at].parent)
        path = "/" + t.nodes[(size_t)at].name + path;
    return t.path + path;
}

// The work budget the node may spend: what its data file has left the first time, nothing
// more when it was charged before (its bytes are only made again after the cache dropped them).
TreeBudget budgetof(const MountTree& t, const MountNode& node) {
    TreeBudget budget;
    budget.depth = 31 - node.depth;
    budget.bytes = node.charged ? (uint64_t)1 << 62 : (uint64_t)t.roots[(size_t)node.root].budget;
    return budget;
}

void charge(MountTree& t, MountNode& node, const TreeBudget& budget) {
    if (node.charged) return;
    node.charged = true;
    t.roots[(size_t)node.root].budget = (int64_t)budget.bytes;
}

std::shared_ptr<TreeItem> loaditem(MountTree& t, int32_t id, std::string* error);

// The data file itself, read whole and its top level read.
std::shared_ptr<TreeItem> loadfile(MountTree& t, int32_t id, std::string* error) {
    MountRoot& root = t.roots[(size_t)t.nodes[(size_t)id].root];
    // Levels read before from other bytes must not be mixed with these.
    if (root.stale || (root.read && !rootunchanged(root))) {
        fail(error, "changed by another process");
        return nullptr;
    }
    Bytes bytes;
    if (!readfilebytes(root.path, &bytes, error)) return nullptr;
    statroot(root);
    root.read = true;
    auto item = std::make_shared<TreeItem>();
    item->name = t.nodes[(size_t)id].name;
    item->stored = ownpiece(std::move(bytes));
    TreeBudget budget = budgetof(t, t.nodes[(size_t)id]);
    if (!expanditem(*item, true, budget, error)) return nullptr;
    charge(t, t.nodes[(size_t)id], budget);
    return item;
}

// An item of a level, unpacked and (when it is a container the viewer enters) read.
std::shared_ptr<TreeItem> loadchild(MountTree& t, int32_t id, std::string* error) {
    const int32_t parent = t.nodes[(size_t)id].parent;
    std::shared_ptr<TreeItem> level = loaditem(t, parent, error);
    if (!level) return nullptr;
    const int32_t index = t.nodes[(size_t)id].index;
    if (index < 0) return level; // the one entry of an ORIP level is the level's bytes
    if (!level->inner || (size_t)index >= level->inner->items.size()) {
        fail(error, "the level changed");
        return nullptr;
    }
    const TreeItem& from = level->inner->items[(size_t)index];
    auto item = std::make_shared<TreeItem>();
    item->name = from.name;
    item->stored = from.stored;
    TreeBudget budget = budgetof(t, t.nodes[(size_t)id]);
    if (!expandchild(*item, level->inner->layout.kind, budget, error)) return nullptr;
    charge(t, t.nodes[(size_t)id], budget);
    return item;
}

std::shared_ptr<TreeItem> loaditem(MountTree& t, int32_t id, std::string* error) {
    if (MountCache::Held* held = findheld(t.cache, id)) return held->item;
    const MountNode& node = t.nodes[(size_t)id];
    const bool top = t.roots[(size_t)node.root].node == id;
    std::shared_ptr<TreeItem> item = top ? loadfile(t, id, error) : loadchild(t, id, error);
    // The one entry of an ORIP level is its level's item, held once under the level.
    if (item && (top || t.nodes[(size_t)id].index >= 0)) hold(t.cache, id, item, nullptr);
    return item;
}

// What a stream or item unpacks to, read from its header or its stored size.
int64_t unpackedbytes(const TreeItem& item) {
    if (isstream(item.stored.data(), item.stored.size()))
        return unpackedsize(item.stored.data(), item.stored.size());
    return (int64_t)item.stored.size();
}

MountNode childnode(const MountNode& level, const std::string& name, MountNodeKind kind,
                    int32_t index) {
    MountNode node;
    node.name = name;
    node.kind = kind;
    node.root = level.root;
    node.depth = level.depth + (kind == MountNodeKind::level ? 1 : 0);
    node.index = index;
    return node;
}

// The image of the listed entry as unpack writes it; null when it shows nothing.
std::shared_ptr<const Bytes> makepicture(Entry* entry) {
    if (!entry || !entry->kind || !decodeimage(entry)) return nullptr;
    auto png = std::make_shared<Bytes>();
    const bool made = picturepng(png.get());
    clearimage();
    return made ? png : nullptr;
}

// An ORIP level shows its one whole-file entry, named as its name table names the file.
void listorip(MountTree& t, int32_t id, const TreeItem& level) {
    const OripLayout orip = readoriplayout(level.data.data(), level.data.size());
    const std::string name =
        orip.filename.empty() ? shownname(level.name) : shownname(orip.filename);
    NameClaims names = foldernames();
    std::string file;
    if (!claimfile(names, filestem(name), "", &file)) return;
    MountNode node = childnode(t.nodes[(size_t)id], file, MountNodeKind::item, -1);
    node.size = (int64_t)level.data.size();
    addchild(t, id, std::move(node));
}

// Whether reading the item needs its own unpacked copy: a stream is unpacked, a container
// read; any other item reads as its stored bytes, where they lie in the level.
bool needsexpanding(LayoutKind parent, const Piece& stored) {
    return isstream(stored.data(), stored.size()) || entersitem(parent, stored);
}

bool samebytes(const Piece& a, const Piece& b) {
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size()) == 0);
}

// Whether the bytes are those of the level id or of one around it.
bool repeatslevel(MountTree& t, int32_t id, const Piece& bytes) {
    for (int32_t at = id; at >= 0 && t.nodes[(size_t)at].kind == MountNodeKind::level;
         at = t.nodes[(size_t)at].parent) {
        std::string error;
        std::shared_ptr<TreeItem> level = loaditem(t, at, &error);
        if (!level) return false;
        const Piece& shown = level->inner ? level->inner->bytes : level->stored;
        if (samebytes(shown, bytes)) return true;
        if (t.roots[(size_t)t.nodes[(size_t)at].root].node == at) break;
    }
    return false;
}

// One item of a level: its file or folder, and its picture, named as unpack names them.
void listitem(MountTree& t, int32_t id, const TreeItem& level, size_t i, LevelList& listed,
              NameClaims& names) {
    const TreeItem& from = level.inner->items[i];
    std::string file;
    const std::string stem = filestem(shownname(from.name));
    if (!claimfile(names, stem, "", &file)) {
        note(t, shownpath(t, id) + ": no free file name for '" + stem + "'");
        return;
    }
    const int32_t child =
        addchild(t, id, childnode(t.nodes[(size_t)id], file, MountNodeKind::item, (int32_t)i));
    std::string error;
    const LayoutKind kind = level.inner->layout.kind;
    const bool expand = needsexpanding(kind, from.stored);
    std::shared_ptr<TreeItem> item = expand ? loaditem(t, child, &error) : nullptr;
    MountNode& node = t.nodes[(size_t)child];
    if (expand && !item) {
        // Beyond the bounds (the work budget, the depth): a file whose reads fail.
        node.broken = true;
        node.size = unpackedbytes(from);
        note(t, shownpath(t, child) + ": " + error);
        return;
    }
    // A container whose bytes are those of a level around it would show that level again,
    // and again: it is a file, as the export never enters it.
    if (item && item->inner && repeatslevel(t, id, item->inner->bytes)) {
        node.size = (int64_t)item->inner->bytes.size();
        return;
    }
    if (item && (item->inner || entersorip(kind, *item))) {
        node.kind = MountNodeKind::level;
        node.depth += 1;
        return;
    }
    node.size = item ? (int64_t)item->data.size() : (int64_t)from.stored.size();
    Entry* entry = levelentry(listed, i);
    if (!entry) return;
    if (entry->kind) {
        std::shared_ptr<const Bytes> png = makepicture(entry);
        std::string name;
        if (png && claimfile(names, stem, ".png", &name)) {
            MountNode picture =
                childnode(t.nodes[(size_t)id], name, MountNodeKind::picture, (int32_t)i);
            picture.size = (int64_t)png->size();
            const int32_t pid = addchild(t, id, std::move(picture));
            hold(t.cache, pid, nullptr, png);
        }
    }
    closeentry(entry);
}

// What keeping one entry of a level's directory costs the work budget: its node, its name and
// its place in the folder's index take about this many bytes.
constexpr int64_t entrycost = 256;

// How many of the level's items its data file's work budget lets the mount keep, charged. A
// level of more (a small stream that unpacks to a directory of a million entries) shows its
// first ones, and says so.
size_t affordable(MountTree& t, int32_t id, size_t items) {
    MountRoot& root = t.roots[(size_t)t.nodes[(size_t)id].root];
    const size_t can = (size_t)(std::max<int64_t>(root.budget, 0) / entrycost);
    const size_t shown = std::min(items, can);
    root.budget -= (int64_t)shown * entrycost;
    if (shown < items)
        note(t, shownpath(t, id) + ": beyond the work budget of its file; " +
                    std::to_string(items - shown) + " of its " + std::to_string(items) +
                    " items are not shown");
    return shown;
}

int listlevel(MountTree& t, int32_t id) {
    std::string error;
    std::shared_ptr<TreeItem> level = loaditem(t, id, &error);
    if (!level) {
        note(t, shownpath(t, id) + ": " + error);
        return -EIO;
    }
    t.nodes[(size_t)id].listed = true;
    if (!level->inner) {
        if (isorip(*level)) listorip(t, id, *level);
        return 0;
    }
    const size_t shown = affordable(t, id, level->inner->items.size());
    LevelList listed;
    openlevellist(&listed, *level);
    // The level's images find their palettes in one walk of the list, not one walk each.
    ListPalettes palettes;
    if (listed.list) startpalettes(&palettes, listentry(listed.list, 1));
    NameClaims names = foldernames();
    for (size_t i = 0; i < shown; ++i)
        listitem(t, id, *level, i, listed, names);
    if (listed.list) endpalettes(&palettes);
    closelevellist(&listed);
    return 0;
}

// Whether the viewer enters the file on disk: its first bytes tag it openable.
bool isdatafile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t bytes[8] = {0};
    const ssize_t n = read(fd, bytes, 4);
    close(fd);
    return n == 4 && (classifytag(bytes, path.c_str()) & 1);
}

// Whether the folder is the folder id or one it lies in (reached again through a link).
bool holdsitself(const MountTree& t, int32_t id, const struct stat& info) {
    for (int32_t at = id; at >= 0; at = t.nodes[(size_t)at].parent)
        if (t.nodes[(size_t)at].device == info.st_dev && t.nodes[(size_t)at].inode == info.st_ino)
            return true;
    return false;
}

int listfolder(MountTree& t, int32_t id) {
    const std::string dir = t.nodes[(size_t)id].diskpath;
    DIR* d = opendir(dir.c_str());
    if (!d) return -errno;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    t.nodes[(size_t)id].listed = true;
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        if (path == t.options.mountpoint) continue;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        MountNode node;
        node.name = name;
        node.diskpath = path;
        node.device = info.st_dev;
        node.inode = info.st_ino;
        if (S_ISDIR(info.st_mode) && holdsitself(t, id, info))
            continue;
        else if (S_ISDIR(info.st_mode))
            node.kind = MountNodeKind::folder;
        else if (!S_ISREG(info.st_mode))
            continue;
        else
            node.kind = isdatafile(path) ? MountNodeKind::level : MountNodeKind::file;
        const int32_t child = addchild(t, id, std::move(node));
        if (t.nodes[(size_t)child].kind == MountNodeKind::level) startroot(t, child, path);
    }
    return 0;
}

int listnode(MountTree& t, int32_t id) {
    if (t.nodes[(size_t)id].listed) return 0;
    return t.nodes[(size_t)id].kind == MountNodeKind::folder ? listfolder(t, id) : listlevel(t, id);
}

bool isfolder(MountNodeKind kind) {
    return kind == MountNodeKind::folder || kind == MountNodeKind::level;
}

// The node a path in the mount names; a negative errno when there is none.
// With check, every data file on the way is checked for a change by another process (a stat
// each), which opening and listing do; a look-up of sizes alone does not.
int32_t findnode(MountTree& t, const char* path, bool check = true) {
    int32_t at = 0;
    const char* p = path;
    if (check) checkroot(t, 0);
    while (*p) {
        while (*p == '/')
            ++p;
        if (!*p) break;
        const char* end = strchr(p, '/');
        const std::string name = end ? std::string(p, end) : std::string(p);
        p = end ? end : p + strlen(p);
        if (!isfolder(t.nodes[(size_t)at].kind)) return -ENOTDIR;
        const int listedok = listnode(t, at);
        if (listedok < 0) return listedok;
        const auto it = t.nodes[(size_t)at].byname.find(name);
        if (it == t.nodes[(size_t)at].byname.end()) return -ENOENT;
        at = it->second;
        if (check) checkroot(t, at);
    }
    return at;
}

std::string parentpath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string lastname(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes a read of a file gives, and what holds them meanwhile.
struct NodeBytes {
    std::shared_ptr<const void> keep;
    std::span<const uint8_t> bytes;
};

int picturebytes(MountTree& t, int32_t id, NodeBytes* out) {
    const MountNode& node = t.nodes[(size_t)id];
    std::shared_ptr<const Bytes> png;
    if (MountCache::Held* held = findheld(t.cache, id)) png = held->png;
    if (!png) {
        std::string error;
        std::shared_ptr<TreeItem> level = loaditem(t, node.parent, &error);
        if (!level) {
            note(t, shownpath(t, id) + ": " + error);
            return -EIO;
        }
        LevelList listed;
        openlevellist(&listed, *level);
        Entry* entry = levelentry(listed, (size_t)node.index);
        png = makepicture(entry);
        if (entry) closeentry(entry);
        closelevellist(&listed);
        if (!png) {
            note(t, shownpath(t, id) + ": the picture could not be made");
            return -EIO;
        }
        hold(t.cache, id, nullptr, png);
    }
    out->bytes = {png->data(), png->size()};
    out->keep = png;
    return 0;
}

// The bytes a read of the node gives: the item's unpacked bytes or the picture's PNG.
int nodebytes(MountTree& t, int32_t id, NodeBytes* out) {
    const MountNode& node = t.nodes[(size_t)id];
    if (node.broken) {
        note(t, shownpath(t, id) + ": beyond the work budget of its file");
        return -EIO;
    }
    if (node.kind == MountNodeKind::picture) return picturebytes(t, id, out);
    std::string error;
    std::shared_ptr<TreeItem> level = loaditem(t, node.parent, &error);
    std::shared_ptr<TreeItem> item;
    if (level && node.index < 0) {
        item = level; // the one entry of an ORIP level is the level's bytes
    } else if (level && level->inner && (size_t)node.index < level->inner->items.size() &&
               !needsexpanding(level->inner->layout.kind,
                               level->inner->items[(size_t)node.index].stored)) {
        out->bytes = level->inner->items[(size_t)node.index].stored.span();
        out->keep = level;
        return 0;
    } else if (level) {
        item = loaditem(t, id, &error);
    }
    if (!item) {
        note(t, shownpath(t, id) + ": " + error);
        return -EIO;
    }
    // A container shown as a file (it repeats a level around it) reads as its unpacked bytes.
    out->bytes = item->inner ? item->inner->bytes.span()
                             : std::span<const uint8_t>(item->data.data(), item->data.size());
    out->keep = item;
    return 0;
}

// ---- writing ----

MountHandle* handleof(MountTree& t, uint64_t handle) {
    if (handle >= t.handles.size() || !t.handles[handle].inuse) return nullptr;
    return &t.handles[handle];
}

uint64_t newhandle(MountTree& t, const std::string& path, bool writing) {
    size_t slot = 0;
    while (slot < t.handles.size() && t.handles[slot].inuse)
        ++slot;
    if (slot == t.handles.size()) t.handles.emplace_back();
    MountHandle& h = t.handles[slot];
    h = MountHandle{};
    h.path = path;
    h.inuse = true;
    h.writing = writing;
    return slot;
}

struct timespec now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// The layout indexes from the data file down to the node, outermost first.
std::vector<int32_t> routeof(const MountTree& t, int32_t id) {
    std::vector<int32_t> route;
    const int32_t top = t.roots[(size_t)t.nodes[(size_t)id].root].node;
    for (int32_t at = id; at != top; at = t.nodes[(size_t)at].parent)
        route.push_back(t.nodes[(size_t)at].index);
    std::reverse(route.begin(), route.end());
    return route;
}

// The changed item put into the file's tree, as replace puts it: a picture re-encoded in the
// record's own code and palette, raw bytes stored as they are.
bool placechange(MountTree& t, TreeItem& level, int32_t index, bool picture, const Bytes& bytes,
                 const std::string& shown, std::string* error) {
    if (index < 0) {
        // The one entry of an ORIP level: its bytes are the level's.
        level.data = bytes;
        level.changed = true;
        return true;
    }
    TreeItem& item = level.inner->items[(size_t)index];
    Bytes data = bytes;
    bool ok = true;
    if (picture) {
        LevelList listed;
        openlevellist(&listed, level);
        Entry* entry = levelentry(listed, (size_t)index);
        PaletteChanges changes;
        changes.recoded.push_back(entry);
        ok = entry && entry->kind ? 1 : fail(error, shown + ": no longer an image");
        ok = ok && recordfrompng(entry, item.data, bytes, shown, t.options.recode, &data, &changes,
                                 error);
        TreeBudget budget;
        for (size_t c = 0; ok && c < changes.items.size(); ++c) {
            const size_t at = levelindex(listed, changes.items[c].item);
            ok = at < level.inner->items.size() ||
                 fail(error, shown + ": its palette is not listed");
            if (!ok) break;
            TreeItem& palette = level.inner->items[at];
            ok = expandchild(palette, level.inner->layout.kind, budget, error);
            palette.data = changes.items[c].record;
            palette.changed = true;
        }
        if (entry) closeentry(entry);
        closelevellist(&listed);
    }
    if (!ok) return false;
    item.data = std::move(data);
    item.inner.reset();
    item.changed = true;
    return true;
}

// Writes the item's new bytes into the data file: every enclosing level rebuilt, the file
// replaced through the safe-write path. -EINVAL when the change does not fit, -EIO when the
// file changed under the mount or cannot be written.
int commitchange(MountTree& t, int32_t id, const Bytes& bytes) {
    const MountNode target = t.nodes[(size_t)id];
    const int32_t rootindex = target.root;
    const std::string shown = shownpath(t, id);
    MountRoot& root = t.roots[(size_t)rootindex];
    if (root.stale || !rootunchanged(root)) {
        note(t, root.path + ": changed by another process; nothing written, the mount reads it "
                            "again");
        reloadroot(t, rootindex);
        return -EIO;
    }
    std::string error;
    Bytes file;
    if (!readfilebytes(root.path, &file, &error)) {
        note(t, error);
        return -EIO;
    }
    TreeItem top;
    top.name = t.nodes[(size_t)root.node].name;
    top.stored = ownpiece(std::move(file));
    TreeBudget budget;
    bool ok = expanditem(top, true, budget, &error);
    std::vector<int32_t> route = routeof(t, id);
    const int32_t last = route.back();
    route.pop_back();
    TreeItem* level = &top;
    for (size_t i = 0; ok && i < route.size(); ++i) {
        ok = level->inner && (size_t)route[i] < level->inner->items.size();
        if (!ok) break;
        TreeItem* next = &level->inner->items[(size_t)route[i]];
        ok = expandchild(*next, level->inner->layout.kind, budget, &error);
        level = next;
    }
    if (ok && last >= 0) {
        ok = level->inner && (size_t)last < level->inner->items.size();
        if (ok)
            ok = expandchild(level->inner->items[(size_t)last], level->inner->layout.kind, budget,
                             &error);
    }
    if (!ok) {
        note(t, shown + ": " + (error.empty() ? "the file no longer holds it" : error));
        return -EIO;
    }
    if (!placechange(t, *level, last, target.kind == MountNodeKind::picture, bytes, shown,
                     &error)) {
        note(t, error);
        return -EINVAL;
    }
    if (!rebuilditem(top, false, &error)) {
        note(t, shown + ": " + error);
        return -EINVAL;
    }
    const std::span<const uint8_t> piece = top.stored.span();
    if (!writeoutput(root.path.c_str(), {&piece, 1}, &error)) {
        note(t, error);
        return -EIO;
    }
    reloadroot(t, rootindex);
    return 0;
}

bool insidelevel(MountTree& t, const std::string& path) {
    const int32_t parent = findnode(t, parentpath(path).c_str());
    return parent >= 0 && t.nodes[(size_t)parent].kind == MountNodeKind::level;
}

bool changeable(const MountNode& node) {
    return node.kind == MountNodeKind::item || node.kind == MountNodeKind::picture;
}

// The handle's file as it now reads, into its buffer, before it is changed in part.
int fillbuffer(MountTree& t, MountHandle& h) {
    if (h.buffered) return 0;
    const int32_t id = findnode(t, h.path.c_str());
    if (id < 0) return id;
    NodeBytes got;
    const int result = nodebytes(t, id, &got);
    if (result < 0) return result;
    h.buffer.assign(got.bytes.begin(), got.bytes.end());
    h.buffered = true;
    return 0;
}

int resize(Bytes& bytes, int64_t size) {
    if (size < 0) return -EINVAL;
    if (size > largestwrite) return -EFBIG;
    bytes.resize((size_t)size);
    return 0;
}

} // namespace

int16_t parsecachesize(const char* word, uint64_t* out) {
    if (!word || !*word) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = strtoull(word, &end, 10);
    if (errno || end == word || word[0] == '-') return 0;
    int shift = 0;
    if (*end == 'K' || *end == 'k') shift = 10;
    if (*end == 'M' || *end == 'm') shift = 20;
    if (*end == 'G' || *end == 'g') shift = 30;
    if (shift) ++end;
    if (*end || n > (~0ull >> shift)) return 0;
    *out = (uint64_t)n << shift;
    return 1;
}

int16_t openmount(MountTree* t, const char* path, const MountOptions& options, std::string* error) {
    *t = MountTree{};
    t->options = options;
    t->path = path;
    t->cache.bound = options.cachebytes;
    struct stat info;
    if (stat(path, &info) != 0) return fail(error, std::string(path) + ": " + strerror(errno));
    MountNode top;
    top.name = lastname(path);
    top.diskpath = path;
    top.device = info.st_dev;
    top.inode = info.st_ino;
    if (S_ISDIR(info.st_mode)) {
        top.kind = MountNodeKind::folder;
        newnode(*t, std::move(top));
        return 1;
    }
    if (!S_ISREG(info.st_mode)) return fail(error, std::string(path) + ": not a file or folder");
    top.kind = MountNodeKind::level;
    newnode(*t, std::move(top));
    startroot(*t, 0, path);
    std::string why;
    if (!loaditem(*t, 0, &why)) return fail(error, std::string(path) + ": " + why);
    return 1;
}

int mountattr(MountTree& t, const char* path, MountAttr* out) {
    *out = MountAttr{};
    const auto scratch = t.scratch.find(path);
    if (scratch != t.scratch.end()) {
        out->size = (int64_t)scratch->second.bytes.size();
        out->mtime = out->ctime = scratch->second.mtime;
        out->writable = true;
        return 0;
    }
    // A name not found may be one another process's change of the data file made.
    int32_t id = findnode(t, path, false);
    if (id == -ENOENT) id = findnode(t, path);
    if (id < 0) return id;
    const MountNode& node = t.nodes[(size_t)id];
    out->folder = isfolder(node.kind);
    if (node.kind == MountNodeKind::folder || node.kind == MountNodeKind::file) {
        struct stat info;
        if (stat(node.diskpath.c_str(), &info) != 0) return -errno;
        out->size = info.st_size;
        out->mtime = info.st_mtim;
        out->ctime = info.st_ctim;
        return 0;
    }
    const MountRoot& root = t.roots[(size_t)node.root];
    out->mtime = root.mtime;
    out->ctime = root.ctime;
    out->writable = t.options.writable && changeable(node);
    out->size = out->folder ? 0 : node.size;
    return 0;
}

int mountlist(MountTree& t, const char* path, std::vector<std::string>* names) {
    const int32_t id = findnode(t, path);
    if (id < 0) return id;
    if (!isfolder(t.nodes[(size_t)id].kind)) return -ENOTDIR;
    const int listedok = listnode(t, id);
    if (listedok < 0) return listedok;
    names->clear();
    for (int32_t child : t.nodes[(size_t)id].children)
        names->push_back(t.nodes[(size_t)child].name);
    // The files made in this folder, after the items.
    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/') prefix += "/";
    for (auto it = t.scratch.lower_bound(prefix);
         it != t.scratch.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        if (it->first.find('/', prefix.size()) == std::string::npos)
            names->push_back(it->first.substr(prefix.size()));
    return 0;
}

int mountopen(MountTree& t, const char* path, int flags, uint64_t* handle) {
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (t.scratch.count(path)) {
        *handle = newhandle(t, path, writing);
        if (flags & O_TRUNC) t.scratch[path].bytes.clear();
        return 0;
    }
    const int32_t id = findnode(t, path);
    if (id < 0) return id;
    const MountNode& node = t.nodes[(size_t)id];
    if (isfolder(node.kind)) return -EISDIR;
    if (writing && !t.options.writable) return -EROFS;
    if (writing && !changeable(node)) return -EACCES;
    *handle = newhandle(t, path, writing);
    MountHandle& h = t.handles[*handle];
    if (writing && (flags & O_TRUNC)) {
        h.buffered = true;
        h.dirty = true;
    }
    return 0;
}

int mountcreate(MountTree& t, const char* path, uint64_t* handle) {
    if (!t.options.writable) return -EROFS;
    const int32_t id = findnode(t, path);
    if (id >= 0 || t.scratch.count(path)) return mountopen(t, path, O_WRONLY | O_TRUNC, handle);
    if (!insidelevel(t, path)) return -EPERM;
    MountScratch made;
    made.mtime = now();
    t.scratch[path] = std::move(made);
    *handle = newhandle(t, path, true);
    return 0;
}

int mountread(MountTree& t, uint64_t handle, int64_t offset, size_t size, uint8_t* out,
              size_t* done) {
    *done = 0;
    MountHandle* h = handleof(t, handle);
    if (!h || offset < 0) return -EBADF;
    std::span<const uint8_t> bytes;
    NodeBytes got;
    const auto scratch = t.scratch.find(h->path);
    if (scratch != t.scratch.end()) {
        bytes = {scratch->second.bytes.data(), scratch->second.bytes.size()};
    } else if (h->buffered) {
        bytes = {h->buffer.data(), h->buffer.size()};
    } else {
        const int32_t id = findnode(t, h->path.c_str());
        if (id < 0) return id;
        if (t.nodes[(size_t)id].kind == MountNodeKind::file) {
            const int fd = open(t.nodes[(size_t)id].diskpath.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return -errno;
            const ssize_t n = pread(fd, out, size, offset);
            const int why = errno;
            close(fd);
            if (n < 0) return -why;
            *done = (size_t)n;
            return 0;
        }
        const int result = nodebytes(t, id, &got);
        if (result < 0) return result;
        bytes = got.bytes;
    }
    if ((uint64_t)offset >= bytes.size()) return 0;
    *done = std::min(size, bytes.size() - (size_t)offset);
    memcpy(out, bytes.data() + offset, *done);
    return 0;
}

int mountwrite(MountTree& t, uint64_t handle, int64_t offset, const uint8_t* data, size_t size) {
    MountHandle* h = handleof(t, handle);
    if (!h || !h->writing || offset < 0) return -EBADF;
    if (offset > largestwrite || (int64_t)size > largestwrite - offset) return -EFBIG;
    const auto scratch = t.scratch.find(h->path);
    Bytes* bytes = nullptr;
    if (scratch != t.scratch.end()) {
        bytes = &scratch->second.bytes;
        scratch->second.mtime = now();
    } else {
        const int filled = fillbuffer(t, *h);
        if (filled < 0) return filled;
        bytes = &h->buffer;
        h->dirty = true;
    }
    const size_t end = (size_t)offset + size;
    if (bytes->size() < end) bytes->resize(end);
    memcpy(bytes->data() + offset, data, size);
    return 0;
}

int mounttruncate(MountTree& t, const char* path, int64_t handle, int64_t size) {
    const auto scratch = t.scratch.find(path);
    if (scratch != t.scratch.end()) {
        scratch->second.mtime = now();
        return resize(scratch->second.bytes, size);
    }
    const int32_t id = findnode(t, path);
    if (id < 0) return id;
    if (isfolder(t.nodes[(size_t)id].kind)) return -EISDIR;
    if (!t.options.writable) return -EROFS;
    if (!changeable(t.nodes[(size_t)id])) return -EACCES;
    MountHandle* h = handle >= 0 ? handleof(t, (uint64_t)handle) : nullptr;
    if (h && h->writing) {
        if (size != 0) {
            const int filled = fillbuffer(t, *h);
            if (filled < 0) return filled;
        }
        h->buffered = true;
        h->dirty = true;
        return resize(h->buffer, size);
    }
    // A truncate by path is a whole change of its own, checked at once; an emptied picture
    // is no picture yet (see mountflush).
    if (size == 0 && t.nodes[(size_t)id].kind == MountNodeKind::picture) return 0;
    MountHandle whole;
    whole.path = path;
    const int filled = fillbuffer(t, whole);
    if (filled < 0) return filled;
    const int sized = resize(whole.buffer, size);
    return sized < 0 ? sized : commitchange(t, id, whole.buffer);
}

int mountflush(MountTree& t, uint64_t handle) {
    MountHandle* h = handleof(t, handle);
    if (!h) return -EBADF;
    if (!h->dirty) return 0;
    const int32_t id = findnode(t, h->path.c_str());
    // An editor empties a picture before it writes it anew (and may close it in between): an
    // empty picture is no picture yet, and is checked once bytes are written.
    if (id >= 0 && h->buffer.empty() && t.nodes[(size_t)id].kind == MountNodeKind::picture)
        return 0;
    h->dirty = false;
    const int result = id < 0 ? id : commitchange(t, id, h->buffer);
    // Whatever came of it, the file reads as the data file now holds it.
    h->buffered = false;
    h->buffer.clear();
    return result;
}

void mountrelease(MountTree& t, uint64_t handle) {
    if (MountHandle* h = handleof(t, handle)) *h = MountHandle{};
}

int mountunlink(MountTree& t, const char* path) {
    if (t.scratch.erase(path)) return 0;
    const int32_t id = findnode(t, path);
    if (id < 0) return id;
    return t.options.writable ? -EPERM : -EROFS;
}

int mountrename(MountTree& t, const char* from, const char* to) {
    if (!t.options.writable) return -EROFS;
    const auto scratch = t.scratch.find(from);
    if (scratch == t.scratch.end()) return findnode(t, from) < 0 ? -ENOENT : -EPERM;
    if (strcmp(from, to) == 0) return 0;
    if (t.scratch.count(to)) {
        t.scratch[to] = std::move(scratch->second);
        t.scratch.erase(from);
        return 0;
    }
    const int32_t id = findnode(t, to);
    if (id == -ENOENT) {
        if (!insidelevel(t, to)) return -EPERM;
        MountScratch moved = std::move(scratch->second);
        t.scratch.erase(from);
        t.scratch[to] = std::move(moved);
        return 0;
    }
    if (id < 0) return id;
    if (!changeable(t.nodes[(size_t)id])) return -EPERM;
    const int result = commitchange(t, id, scratch->second.bytes);
    if (result == 0) t.scratch.erase(std::string(from));
    return result;
}

void mountclose(MountTree& t) {
    for (const auto& made : t.scratch)
        note(t, t.path + made.first +
                    ": a file made in the mount and never renamed over an "
                    "item; dropped");
    t.scratch.clear();
}
