// pixtool unpack: a container written as a folder, every nested container as a subfolder,
// every item as its unpacked bytes, every image also as a PNG, and a manifest per folder that
// says what the files cannot, so that pixtool pack can put it back together.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/batchrules.h"
#include "app/compose.h"
#include "app/pngwriter.h"
#include "formats/image.h"
#include "formats/manifest.h"
#include "formats/palette.h"
#include "formats/records.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "formats/tree.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/nametext.h"
#include "tools/commands.h"
#include "tools/levelfiles.h"
#include "tools/options.h"
#include "tools/roundtrip.h"
#include "tools/streams.h"
#include "tools/tree.h"
#include "tools/unpackwriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The name of a packed level's own stored bytes in its .stored/ folder.
constexpr const char* storedlevel = "level";

mode_t currentumask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool isemptyfolder(const std::string& path, std::string* error) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return fail(error, path + ": " + strerror(errno));
    bool empty = true;
    while (dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
    closedir(dir);
    return empty || fail(error, path + ": the folder is not empty");
}

// Where the tree is built. The folder to unpack into must be new or empty, so that no file of
// an earlier unpack is taken for part of this one. A missing folder is built under a hidden
// name beside it and renamed into place at the end, so that it appears whole or not at all.
bool startfolder(const std::string& path, std::string* building, std::string* error) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return fail(error, path + ": not a folder");
        *building = path;
        return isemptyfolder(path, error);
    }
    if (errno != ENOENT) return fail(error, path + ": " + strerror(errno));
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : trimmed.substr(0, slash + 1);
    std::vector<char> name(parent.size() + trimmed.size() + 16);
    snprintf(name.data(), name.size(), "%s.%s.XXXXXX", parent.c_str(),
             trimmed.c_str() + parent.size());
    if (!mkdtemp(name.data())) return fail(error, path + ": " + strerror(errno));
    *building = name.data();
    return true;
}

// Puts a tree built under a hidden name in place; its files reached the disk first.
bool finishfolder(const std::string& path, const std::string& building, std::string* error) {
    if (building == path) return true;
    chmod(building.c_str(), 0777 & ~currentumask());
    if (rename(building.c_str(), path.c_str()) != 0)
        return fail(error, path + ": " + strerror(errno));
    return true;
}

bool hasattached(std::span<const uint8_t> record) {
    if (record.size() < 4) return false;
    const uint32_t field = (uint32_t)(record[1] | record[2] << 8 | record[3] << 16);
    return !(record[3] & 0x80) && field > 0 && field < record.size();
}

// The tree below the level asked for is expanded one item at a time as it is written, and each
// nested level is let go once its folder is written: what is held is the chain of levels down
// to the item being written, never the whole unpacked tree. The budget is charged as before,
// for all of it, so the same input fails; the files written by then are taken back.
struct Unpacker {
    std::string error; // the walk's own failure; the writer's comes first
    UnpackWriter writer;
    TreeBudget budget;
    std::string source; // the file as named, in front of what expanding it ran into
};

// An item's bytes as read: a stream's unpacked data, any other item's stored bytes, which lie
// in its level's block and are not copied out of it.
std::span<const uint8_t> itembytes(const TreeItem& item) {
    if (item.streamkind) return item.data;
    return item.stored.span();
}

// Lets go of what a written item holds: its unpacked bytes and, for a container, its level.
void release(TreeItem& item) {
    item.inner.reset();
    Bytes().swap(item.data);
}

// The folder's next file name for stem + extension under the batch rules' ~N clash rule.
bool claimfile(Unpacker& u, NameClaims& names, const std::string& dir, const std::string& stem,
               const char* extension, std::string* name) {
    return claimfile(names, stem, extension, name) ||
           fail(&u.error, dir + ": no free file name for '" + stem + extension + "'");
}

// A level's names: its files', and those of its .stored/ folder, where a packed item's stored
// bytes take the item's file name unless the packed level's own bytes have it.
struct LevelNames {
    NameClaims files = foldernames();
    NameClaims stored;
};

bool writelevel(Unpacker& u, const std::string& dir, TreeItem& level);

bool writeimage(Unpacker& u, const std::string& dir, const std::string& base, Entry* entry,
                std::span<const uint8_t> record, NameClaims& names, ManifestItem* item,
                std::shared_ptr<PngJob>* picture) {
    if (!decodeimage(entry)) return true; // listed as an image, but nothing to show
    if (!claimfile(u, names, dir, base, ".png", &item->png)) {
        clearimage();
        return false;
    }
    // The picture's hash joins the manifest once it is encoded.
    if (!writepicture(u.writer, dir + "/" + item->png, picture)) {
        clearimage();
        return false;
    }
    item->kind = entry->kind;
    item->code = (entry->kind & recordshortheader) || record.empty() ? -1 : record[0];
    item->palette = decoded.palettelabel;
    item->attached = !(entry->kind & recordshortheader) && hasattached(record);
    clearimage();
    return true;
}

bool writestored(Unpacker& u, const std::string& dir, const std::string& stored, const Piece& bytes,
                 std::string* hash) {
    *hash = filehash(bytes.data(), bytes.size());
    return writefile(u.writer, dir + "/" + stored, bytes.span());
}

bool writeitem(Unpacker& u, const std::string& dir, LayoutKind parent, TreeItem& child,
               Entry* entry, LevelNames& names, ManifestItem* item,
               std::shared_ptr<PngJob>* picture) {
    std::string why;
    if (!expandchildlent(child, parent, u.budget, &why))
        return fail(&u.error, u.source + ": " + why);
    const std::string base = filestem(shownname(child.name));
    if (!claimfile(u, names.files, dir, base, "", &item->file)) return false;
    const std::string path = dir + "/" + item->file;
    if (child.inner || entersorip(parent, child)) {
        item->folder = true;
        return writefolder(u.writer, path) && writelevel(u, path, child);
    }
    const std::span<const uint8_t> bytes = itembytes(child);
    item->hash = filehash(bytes.data(), bytes.size());
    if (!writefile(u.writer, path, bytes)) return false;
    if (child.streamkind) {
        item->stream = child.streamkind;
        std::string stored;
        if (!claimfile(u, names.stored, dir + "/" + storedfolder, item->file, "", &stored))
            return false;
        item->stored = std::string(storedfolder) + "/" + stored;
        if (!writestored(u, dir, item->stored, child.stored, &item->storedhash)) return false;
    }
    if (entry && entry->kind)
        return writeimage(u, dir, base, entry, bytes, names.files, item, picture);
    return true;
}

// An ORIP file holds no items of its own: the viewer lists it as one whole-file entry (whose
// bytes are the whole file) and the names of its name table. Its folder holds that one entry.
bool writeorip(Unpacker& u, const std::string& dir, TreeItem& level, Manifest& m) {
    m.layout = oriplayoutname;
    const OripLayout orip = readoriplayout(level.data.data(), level.data.size());
    ManifestItem item;
    item.name = orip.filename.empty() ? shownname(level.name) : shownname(orip.filename);
    NameClaims names = foldernames();
    if (!claimfile(u, names, dir, filestem(item.name), "", &item.file)) return false;
    item.hash = filehash(level.data.data(), level.data.size());
    m.items.push_back(item);
    return writefile(u.writer, dir + "/" + item.file, level.data) &&
           writemanifestfile(u.writer, dir + "/" + manifestname, std::move(m), {});
}

Manifest manifestof(const TreeItem& level) {
    Manifest m;
    m.container = level.name;
    m.stream = level.streamkind;
    if (!level.inner) return m;
    const ContainerLayout& layout = level.inner->layout;
    m.layout = layoutname(layout.kind);
    m.header = layout.header;
    m.after = layout.after;
    m.placement = layout.placement;
    return m;
}

bool writelevel(Unpacker& u, const std::string& dir, TreeItem& level) {
    Manifest m = manifestof(level);
    if (!writefolder(u.writer, dir + "/" + storedfolder)) return false;
    LevelNames names;
    if (m.stream) {
        names.stored.given.insert(storedlevel);
        m.stored = std::string(storedfolder) + "/" + storedlevel;
        if (!writestored(u, dir, m.stored, level.stored, &m.storedhash)) return false;
    }
    if (!level.inner) return writeorip(u, dir, level, m);
    // The viewer's own list of the level, for the images and their palettes.
    LevelList listed;
    openlevellist(&listed, level);
    // The level's images find their palettes in one walk of the list, not one walk each.
    ListPalettes palettes;
    if (listed.list) startpalettes(&palettes, listentry(listed.list, 1));
    const ContainerLayout& layout = level.inner->layout;
    const std::vector<uint64_t> offsets = layoutoffsets(layout);
    std::vector<std::pair<size_t, std::shared_ptr<PngJob>>> pictures;
    bool ok = true;
    --u.budget.depth;
    for (size_t i = 0; ok && i < level.inner->items.size(); ++i) {
        ManifestItem item;
        TreeItem& child = level.inner->items[i];
        item.name = child.name;
        item.before = layout.items[i].before;
        item.offset = (int64_t)offsets[i];
        Entry* entry = levelentry(listed, i);
        std::shared_ptr<PngJob> picture;
        ok = writeitem(u, dir, layout.kind, child, entry, names, &item, &picture);
        if (picture) pictures.emplace_back(m.items.size(), std::move(picture));
        if (entry) closeentry(entry);
        release(child);
        m.items.push_back(std::move(item));
    }
    ++u.budget.depth;
    if (listed.list) endpalettes(&palettes);
    closelevellist(&listed);
    if (!ok) return false;
    return writemanifestfile(u.writer, dir + "/" + manifestname, std::move(m), std::move(pictures));
}

// Follows the ITEMs from the file down to the container to unpack.
bool findlevel(TreeItem& root, const std::vector<char*>& items, TreeItem** level,
               std::string* error) {
    TreeBudget budget;
    if (!expanditem(root, true, budget, error)) return false;
    TreeItem* at = &root;
    for (size_t i = 1; i < items.size(); ++i) {
        TreeItem* next = nullptr;
        if (at->inner) {
            const size_t index = finditemindex(*at, items[i]);
            if (index < at->inner->items.size()) next = &at->inner->items[index];
        }
        if (!next) return fail(error, std::string("no such item '") + items[i] + "'");
        if (!expanditem(*next, false, budget, error)) return false;
        at = next;
    }
    if (!at->inner && !isorip(*at))
        return fail(error, std::string("'") + shownname(at->name) + "' is no container");
    *level = at;
    return true;
}

std::string filenameof(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash && slash[1] ? slash + 1 : path;
}

} // namespace

int unpackcommand(int argc, char** argv) {
    const char* directory = nullptr;
    const char* name = nullptr; // the name standard input is given (type detection uses it)
    const char* jobs = nullptr;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{'d', "dir", &directory, nullptr},
                         {'j', "jobs", &jobs, nullptr},
                         {0, "name", &name, nullptr}},
                        args, &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    if (!directory || !directory[0]) return usageerror(argv[0], "missing -d DIR");
    // Threads that encode the PNGs while this one writes the files: the cores this process may
    // use unless -j says, and none for one.
    long threads = usablecores();
    if (jobs && !parsecount(jobs, 1, LONG_MAX, &threads))
        return usageerror(argv[0], "-j takes a whole number of threads from 1, not '%s'", jobs);
    const int32_t encoders = pngencoders((int32_t)std::min<long>(threads, mostpngencoders));
    TreeItem root;
    root.name = name && name[0] ? name : filenameof(args.operands[0]);
    Unpacker u;
    Bytes file;
    if (!readinput(args.operands[0], largeststdin, &file, &u.error))
        return toolerror("%s", u.error.c_str());
    root.stored = ownpiece(std::move(file));
    u.source = args.operands[0];
    TreeItem* level = nullptr;
    if (!findlevel(root, args.operands, &level, &u.error))
        return toolerror("%s: %s", args.operands[0], u.error.c_str());
    std::string building;
    if (!startfolder(directory, &building, &u.error)) return toolerror("%s", u.error.c_str());
    startwriter(u.writer, encoders);
    // Every file is in its folder before the tree is put in place; a failure takes it all back.
    // The files waiting when the walk stopped come before its failure, and so do theirs.
    const bool walked = writelevel(u, building, *level);
    bool ok = finishwrites(u.writer) && walked;
    if (u.writer.failed) u.error = u.writer.error;
    if (ok) {
        endbatchfolders(u.writer.made.folders);
        ok = finishfolder(directory, building, &u.error);
    }
    if (ok) return 0;
    takeback(u.writer.made);
    if (building != directory) rmdir(building.c_str());
    // Messages name the folder asked for, not the hidden one it was built under.
    if (u.error.compare(0, building.size(), building) == 0)
        u.error = directory + u.error.substr(building.size());
    return toolerror("%s", u.error.c_str());
}
