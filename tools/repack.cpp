// pixtool pack and pixtool replace: a container rebuilt from an unpacked folder, or from a file
// with one item replaced. What did not change keeps its stored bytes; only the changed items
// and the levels that hold them are written anew, each stream packed again in its own kind.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "formats/manifest.h"
#include "formats/source.h"
#include "formats/tags.h"
#include "formats/tree.h"
#include "support/dirs.h"
#include "support/failure.h"
#include "support/files.h"
#include "tools/commands.h"
#include "tools/roundtrip.h"
#include "tools/streams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Folders nest no deeper than the data source opens levels.
constexpr size_t deepestfolder = 31;

struct Packer {
    RecodeOptions options;
    const char* root = nullptr;                // DIR as given
    std::string realroot;                      // DIR's real path, resolved once (see inside)
    std::set<std::string> within;              // paths found inside DIR, followed through links
    bool followlinks = false;                  // -L: files linked from outside DIR are read too
    std::vector<std::pair<dev_t, ino_t>> open; // the folders being packed, outermost first
    std::string error;
    std::vector<std::string> changes; // one line per item or palette written anew
};

// A level as packed: its stored bytes, and whether anything in it changed. The outermost
// level, when it is no stream, keeps its layout instead, so that it is written out piece by
// piece and never put together in memory.
struct Packed {
    Bytes stored;
    bool changed = false;
    bool inlayout = false;
    ContainerLayout layout;
};

bool loadmanifest(const std::string& dir, Manifest* m, std::string* error) {
    const std::string path = dir + "/" + manifestname;
    Bytes bytes;
    if (!readfilebytes(path, &bytes, error)) return false;
    std::string why;
    if (!readmanifest(std::string(bytes.begin(), bytes.end()), m, &why))
        return fail(error, path + ": " + why);
    const bool orip = m->layout == oriplayoutname;
    if (!orip && layoutbyname(m->layout) == LayoutKind::none)
        return fail(error, path + ": unknown layout '" + m->layout + "'");
    if (orip && (m->items.size() != 1 || m->items[0].folder))
        return fail(error, path + ": an ORIP folder holds exactly one file");
    return true;
}

// Whether path names something in a folder already found inside DIR.
bool infoundfolder(const Packer& p, const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash != std::string::npos && p.within.count(path.substr(0, slash));
}

// A file or folder of DIR that a symbolic link takes outside it is read only with -L: the
// folder may come from anywhere, and pack would put whatever the link leads to in OUT.
// A name in a folder found inside, that is no link itself, is inside too: the real path of each
// file is not worked out afresh, one readlink a folder on its way.
bool inside(Packer& p, const std::string& path) {
    if (p.followlinks) return true;
    struct stat info;
    const bool named =
        infoundfolder(p, path) && lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
    if (named || !leadsoutsideof(p.realroot, path.c_str())) {
        p.within.insert(path);
        return true;
    }
    return fail(&p.error, path + ": a link to outside " + p.root + " (pack -L reads it)");
}

// A file of DIR read whole when it is inside (see inside). A name in a folder found inside is
// opened as no link, so that the open itself tells that it is inside, with no look of its own;
// only a link there is looked into. With gone given, nothing at path sets it instead of failing.
bool readinside(Packer& p, const std::string& path, Bytes* out, bool* gone = nullptr) {
    if (!p.followlinks && infoundfolder(p, path)) {
        if (readnolink(path.c_str(), largeststdin, out, &p.error)) return true;
        if (errno == ENOENT && gone) return *gone = true;
        if (errno != ELOOP) return false;
    }
    if (!inside(p, path)) return false;
    struct stat info;
    if (gone && lstat(path.c_str(), &info) != 0 && errno == ENOENT) return *gone = true;
    return readfilebytes(path, out, &p.error);
}

// Refuses a folder that is one of the folders it lies in, as a symbolic link can make it.
bool enterfolder(Packer& p, const std::string& dir) {
    if (!inside(p, dir) || !inside(p, dir + "/" + manifestname)) return false;
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) return fail(&p.error, dir + ": " + strerror(errno));
    if (!S_ISDIR(info.st_mode)) return fail(&p.error, dir + ": not a folder");
    for (const auto& id : p.open)
        if (id.first == info.st_dev && id.second == info.st_ino)
            return fail(&p.error, dir + ": the folder holds itself through a symbolic link");
    if (p.open.size() >= deepestfolder) return fail(&p.error, dir + ": folders nest too deep");
    p.open.push_back({info.st_dev, info.st_ino});
    return true;
}

// The stored bytes kept in .stored/, when they are still what was written there.
bool keptstored(const std::string& dir, const std::string& stored, const std::string& hash,
                Bytes* out) {
    std::string ignored;
    return readfilebytes(dir + "/" + stored, out, &ignored) &&
           filehash(out->data(), out->size()) == hash;
}

bool packbytes(int32_t kind, const Bytes& data, const std::string& what, Bytes* out,
               std::string* error) {
    std::string why;
    if (!packstream((uint8_t)kind, data, out, &why)) return fail(error, what + ": " + why);
    return true;
}

struct ItemState {
    Bytes data; // unpacked bytes
    bool changed = false;
    bool recode = false;  // its PNG changed: re-encode the record from it
    bool palette = false; // a palette item given new colours by --palette
};

// What the user is told of an item written anew, so that more change than meant shows at once.
std::string changeline(const std::string& dir, const ManifestItem& item, const ItemState& s) {
    const std::string path = dir + "/" + item.file;
    if (s.palette) return path + ": palette re-encoded";
    if (s.recode) return path + ": re-encoded from " + dir + "/" + item.png;
    return path + ": stored anew";
}

bool packfolder(Packer& p, const std::string& dir, bool outermost, Packed* out);

bool packfileitem(Packer& p, const std::string& dir, const ManifestItem& item, ItemState* s) {
    const std::string path = dir + "/" + item.file;
    if (!readinside(p, path, &s->data)) return false;
    s->changed = filehash(s->data.data(), s->data.size()) != item.hash;
    if (item.png.empty()) return true;
    Bytes png;
    const std::string pngpath = dir + "/" + item.png;
    // A picture that is gone is taken as unchanged: only the raw file then counts. One that is
    // there but cannot be read whole is an error, so that no edit is dropped unsaid.
    bool gone = false;
    if (!readinside(p, pngpath, &png, &gone)) return false;
    if (gone) return true;
    s->recode = filehash(png.data(), png.size()) != item.pnghash;
    if (s->recode && s->changed)
        return fail(&p.error, path + " and " + dir + "/" + item.png +
                                  " both changed; change only one of them");
    return true;
}

// Puts the palette items that the pictures gave new colours in place; a palette item whose
// own file changed too is an error.
bool placepalettes(Packer& p, const std::string& dir, const LevelList& listed,
                   const PaletteChanges& changes, std::vector<ItemState>& states) {
    for (const PaletteChange& change : changes.items) {
        const size_t index = levelindex(listed, change.item);
        if (index >= states.size())
            return fail(&p.error, dir + ": the palette '" + change.item->name + "' is not listed");
        if (states[index].changed || states[index].recode)
            return fail(&p.error, dir + ": the palette '" + change.item->name +
                                      "' changed as a file too; change it or --palette it");
        states[index].data = change.record;
        states[index].changed = true;
        states[index].palette = true;
    }
    return true;
}

// Re-encodes the records whose pictures changed, in the level as it now stands, so that each
// picture is matched against the palette the viewer gives its image.
bool recodeimages(Packer& p, const std::string& dir, const Manifest& m, ContainerLayout& layout,
                  std::vector<ItemState>& states) {
    // The level as it now stands: the files as read, the folders as packed.
    for (size_t i = 0; i < states.size(); ++i)
        if (!m.items[i].folder) layout.items[i].data = states[i].data;
    std::string why;
    Bytes level;
    if (!writelayout(layout, &level, &why)) return fail(&p.error, dir + ": " + why);
    LevelList listed;
    openwrittenlist(&listed, level, shownname(m.container));
    // Palette items given new colours by --palette, over the pictures in list order.
    PaletteChanges changes;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].recode) changes.recoded.push_back(levelentry(listed, i));
    bool ok = true;
    for (size_t i = 0; ok && i < states.size(); ++i) {
        if (!states[i].recode) continue;
        Entry* entry = levelentry(listed, i);
        const std::string png = dir + "/" + m.items[i].png;
        if (!entry || !entry->kind) {
            ok = fail(&p.error, png + ": its item is no longer an image the viewer lists");
            break;
        }
        Bytes record, picture;
        ok = readfilebytes(png, &picture, &p.error) &&
             recordfrompng(entry, states[i].data, picture, png, p.options, &record, &changes,
                           &p.error);
        states[i].data = record;
        states[i].changed = true;
        closeentry(entry);
    }
    ok = ok && placepalettes(p, dir, listed, changes, states);
    closelevellist(&listed);
    return ok;
}

// The item's stored bytes; a plain item's are its bytes, handed over without a copy.
bool storeitem(Packer& p, const std::string& dir, const ManifestItem& item, ItemState& s,
               Bytes* stored) {
    if (!item.stream) {
        *stored = std::move(s.data);
        return true;
    }
    if (!s.changed && keptstored(dir, item.stored, item.storedhash, stored)) return true;
    return packbytes(item.stream, s.data, dir + "/" + item.file, stored, &p.error);
}

bool packitems(Packer& p, const std::string& dir, const Manifest& m, ContainerLayout& layout,
               bool* changed) {
    std::vector<ItemState> states(m.items.size());
    bool recode = false;
    for (size_t i = 0; i < m.items.size(); ++i) {
        const ManifestItem& item = m.items[i];
        LayoutItem& target = layout.items[i];
        target.name = item.name;
        target.before = item.before;
        if (item.folder) {
            Packed inner;
            if (!packfolder(p, dir + "/" + item.file, false, &inner)) return false;
            target.data = std::move(inner.stored);
            *changed = *changed || inner.changed;
            continue;
        }
        if (!packfileitem(p, dir, item, &states[i])) return false;
        recode = recode || states[i].recode;
    }
    if (recode && !recodeimages(p, dir, m, layout, states)) return false;
    for (size_t i = 0; i < m.items.size(); ++i) {
        if (m.items[i].folder) continue;
        if (!storeitem(p, dir, m.items[i], states[i], &layout.items[i].data)) return false;
        *changed = *changed || states[i].changed;
        if (states[i].changed) p.changes.push_back(changeline(dir, m.items[i], states[i]));
    }
    return true;
}

bool packfolder(Packer& p, const std::string& dir, bool outermost, Packed* out) {
    if (!enterfolder(p, dir)) return false;
    Manifest m;
    if (!loadmanifest(dir, &m, &p.error)) return false;
    ContainerLayout layout;
    layout.kind = layoutbyname(m.layout);
    layout.header = m.header;
    layout.after = m.after;
    layout.placement = m.placement;
    layout.items.resize(m.items.size());
    if (!packitems(p, dir, m, layout, &out->changed)) return false;
    p.open.pop_back();
    if (m.stream && !out->changed && keptstored(dir, m.stored, m.storedhash, &out->stored))
        return true;
    const bool orip = m.layout == oriplayoutname;
    if (outermost && !m.stream && !orip) {
        out->inlayout = true;
        out->layout = std::move(layout);
        return true;
    }
    std::string why;
    Bytes level = orip ? layout.items[0].data : Bytes{};
    if (!orip && !writelayout(layout, &level, &why)) return fail(&p.error, dir + ": " + why);
    if (!m.stream) {
        out->stored = level;
        return true;
    }
    return packbytes(m.stream, level, dir, &out->stored, &p.error);
}

bool samefile(const char* a, const char* b) {
    struct stat first, second;
    if (stat(a, &first) != 0 || stat(b, &second) != 0) return strcmp(a, b) == 0;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int savepieces(const char* path, const ItemBytes& pieces) {
    std::string error;
    return writeoutput(path, pieces, &error) ? 0 : toolerror("%s", error.c_str());
}

int savelayout(const char* path, const ContainerLayout& layout, const ItemBytes& bytes) {
    LayoutPieces pieces;
    std::string why;
    if (!layoutpieces(layout, bytes, &pieces, &why))
        return toolerror("%s: %s", streamname(path, true).c_str(), why.c_str());
    return savepieces(path, pieces.pieces);
}

int saveoutput(const char* out, std::span<const uint8_t> bytes) {
    const ItemBytes pieces = {bytes};
    return savepieces(out, pieces);
}

// The lines of what was written anew, once the output is in place; the status as it was.
int reportchanges(int status, const std::vector<std::string>& lines) {
    if (status == 0)
        for (const std::string& line : lines)
            fprintf(stderr, "pixtool: %s\n", line.c_str());
    return status;
}

// ---- replace ----

struct Replacement {
    TreeItem* parent = nullptr; // the level that holds the item
    size_t index = 0;
    TreeItem* item = nullptr;
    std::string path; // the names from the file down to the item, as listed, joined by "/"
};

bool findreplaced(TreeItem& root, const std::vector<char*>& words, Replacement* r,
                  std::string* error) {
    TreeBudget budget;
    TreeItem* at = &root;
    if (!expanditem(root, true, budget, error)) return false;
    for (size_t w = 1; w < words.size(); ++w) {
        if (!at->inner) return fail(error, "'" + shownname(at->name) + "' is no container");
        TreeItem* next = nullptr;
        r->index = finditemindex(*at, words[w]);
        if (r->index < at->inner->items.size()) next = &at->inner->items[r->index];
        if (!next) return fail(error, std::string("no such item '") + words[w] + "'");
        if (!expanditem(*next, false, budget, error)) return false;
        r->parent = at;
        r->path += (r->path.empty() ? "" : "/") + shownname(next->name);
        at = next;
    }
    r->item = at;
    return true;
}

// An item that can be entered (a container, or a stream of one) is replaced only by a
// container of its own layout, unless force says otherwise. A stream given for a stream item
// is taken unpacked, so that the item is packed again in its own kind, never packed twice.
bool keepskind(const Replacement& r, const char* with, bool force, Bytes* file,
               std::string* error) {
    const TreeItem& item = *r.item;
    if (item.streamkind && isstream(file->data(), file->size()))
        *file = unpackstream(file->data(), file->size());
    if (!item.inner || force) return true;
    const LayoutKind was = item.inner->layout.kind;
    if (detectlayout(file->data(), file->size(), item.name.c_str()) == was) return true;
    return fail(error, std::string(with) + ": no " + layoutname(was) + " container, as '" +
                           r.path + "' is; --force replaces it all the same");
}

// The replaced item's new unpacked bytes: the file as it is, or, for a PNG given for an image
// item, its record re-encoded from the picture.
bool replacedbytes(const Replacement& r, const char* with, const Bytes& file,
                   const RecodeOptions& options, Bytes* out, std::vector<std::string>* lines,
                   std::string* error) {
    TreeBudget budget;
    *out = file;
    const std::string parent = r.path.substr(0, r.path.rfind('/') + 1);
    if (!ispngfile(file)) {
        lines->push_back(r.path + ": stored anew");
        return true;
    }
    TreeItem& level = *r.parent;
    LevelList listed;
    openlevellist(&listed, level);
    Entry* entry = levelentry(listed, r.index);
    bool ok = true;
    PaletteChanges changes;
    changes.recoded.push_back(entry);
    if (entry && entry->kind) {
        ok = recordfrompng(entry, r.item->data, file, with, options, out, &changes, error);
        lines->push_back(r.path + ": re-encoded from " + with);
    } else {
        lines->push_back(r.path + ": stored anew");
    }
    // A palette item of the container given new colours by --palette is replaced too.
    for (size_t c = 0; ok && c < changes.items.size(); ++c) {
        const PaletteChange& change = changes.items[c];
        const size_t index = levelindex(listed, change.item);
        ok = index < level.inner->items.size() || fail(error, "its palette item is not listed");
        TreeItem* palette = ok ? &level.inner->items[index] : nullptr;
        ok = ok && expanditem(*palette, false, budget, error);
        if (ok) {
            palette->data = change.record;
            palette->changed = true;
            lines->push_back(parent + shownname(palette->name) + ": palette re-encoded");
        }
    }
    closelevellist(&listed);
    return ok;
}

} // namespace

int packcommand(int argc, char** argv) {
    Packer p;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{0, "palette", nullptr, &p.options.palette},
                         {0, "lossy", nullptr, &p.options.lossy},
                         {'L', nullptr, nullptr, &p.followlinks}},
                        args, &status))
        return status;
    if (args.operands.size() != 2)
        return usageerror(argv[0], args.operands.size() < 2 ? "missing DIR or OUT"
                                                            : "too many "
                                                              "words");
    Packed packed;
    p.root = args.operands[0];
    p.realroot = realfolder(p.root);
    if (!packfolder(p, args.operands[0], true, &packed)) return toolerror("%s", p.error.c_str());
    if (!packed.inlayout)
        return reportchanges(saveoutput(args.operands[1], packed.stored), p.changes);
    ItemBytes bytes;
    for (const LayoutItem& item : packed.layout.items)
        bytes.push_back(item.data);
    return reportchanges(savelayout(args.operands[1], packed.layout, bytes), p.changes);
}

int replacecommand(int argc, char** argv) {
    const char* with = nullptr;
    const char* out = nullptr;
    bool force = false;
    RecodeOptions options;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{0, "with", &with, nullptr},
                         {'o', "out", &out, nullptr},
                         {0, "palette", nullptr, &options.palette},
                         {0, "lossy", nullptr, &options.lossy},
                         {0, "force", nullptr, &force}},
                        args, &status))
        return status;
    if (args.operands.size() < 2) return usageerror(argv[0], "missing PATH or ITEM");
    if (!with) return usageerror(argv[0], "missing --with FILE");
    if (!out) return usageerror(argv[0], "missing -o OUT");
    const char* path = args.operands[0];
    if (!isstdstream(out) && samefile(path, out)) return toolerror("%s: OUT must not be PATH", out);
    std::string error;
    TreeItem root;
    root.name = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
    if (isstdstream(path) && isstdstream(with))
        return usageerror(argv[0], "PATH and --with cannot both be standard input");
    Bytes file;
    Bytes original;
    if (!readinput(path, largeststdin, &original, &error) ||
        !readinput(with, largeststdin, &file, &error))
        return toolerror("%s", error.c_str());
    root.stored = ownpiece(std::move(original));
    Replacement r;
    if (!findreplaced(root, args.operands, &r, &error))
        return toolerror("%s: %s", path, error.c_str());
    if (!keepskind(r, with, force, &file, &error)) return toolerror("%s", error.c_str());
    Bytes data;
    std::vector<std::string> changes;
    if (!replacedbytes(r, with, file, options, &data, &changes, &error))
        return toolerror("%s", error.c_str());
    r.item->data = std::move(data);
    r.item->inner.reset();
    r.item->changed = true;
    // A plain outermost container is written out piece by piece, never put together whole.
    if (root.inner && !root.streamkind) {
        ItemBytes bytes;
        for (TreeItem& item : root.inner->items) {
            if (!rebuilditem(item, false, &error)) return toolerror("%s: %s", path, error.c_str());
            bytes.push_back(item.stored.span());
        }
        return reportchanges(savelayout(out, root.inner->layout, bytes), changes);
    }
    if (!rebuilditem(root, false, &error)) return toolerror("%s: %s", path, error.c_str());
    return reportchanges(saveoutput(out, root.stored.span()), changes);
}
