// pixtool list and cat.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "codecs/decode30fb.h"
#include "codecs/streamheader.h"
#include "formats/source.h"
#include "support/json.h"
#include "support/memory.h"
#include "support/nametext.h"
#include "tools/commands.h"
#include "tools/walk.h"

namespace {

std::string escaped(const char* text) {
    return escapename(text, strlen(text));
}

void printentry(const Entry& e) {
    // Room for three flags and the closing zero. The dash is written only when no flag was, so it
    // never needs a fifth place. An openable, packed entry shows "op".
    char flags[4];
    int n = 0;
    if (e.openable) flags[n++] = 'o';
    if (e.packed) flags[n++] = 'p';
    if (e.wholefile) flags[n++] = 'w';
    if (!n) flags[n++] = '-';
    flags[n] = 0;
    printf("%s\t%s\t%s\t%d\t%ld\t%ld\t%d\t%d\n", escaped(e.name).c_str(),
           escaped(e.typetag).c_str(), flags, (int)e.kind, (long)e.offset, (long)e.size,
           (int)e.width, (int)e.height);
}

// Takes text up to its first zero byte.
std::string jsontext(const char* bytes) {
    return nametoutf8(bytes, strlen(bytes));
}

void numberornull(JsonWriter& w, const char* key, int64_t value, bool known) {
    jsonkey(w, key);
    if (known)
        jsonnumber(w, value);
    else
        jsonnull(w);
}

void jsonentry(JsonWriter& w, const Entry& e, int32_t index) {
    jsonbeginobject(w);
    jsonfield(w, "index", index);
    jsonfield(w, "name", jsontext(e.name));
    jsonfield(w, "name_hex", hexbytes(e.name, strlen(e.name)));
    jsonfield(w, "tag", jsontext(e.typetag));
    jsonflag(w, "openable", e.openable);
    jsonflag(w, "packed", e.packed);
    jsonflag(w, "wholefile", e.wholefile);
    jsonfield(w, "kind", (int64_t)e.kind);
    jsonfield(w, "offset", (int64_t)e.offset);
    // A folder has no size and an entry that is no image no width or height: null, where the
    // tab-separated list has -1 and 0.
    numberornull(w, "size", e.size, e.size != -1);
    numberornull(w, "width", e.width, e.kind != 0);
    numberornull(w, "height", e.height, e.kind != 0);
    jsonendobject(w);
}

// Slots count from 1, so the loops run from 1 to count inclusive, and the JSON index is the same
// number an ITEM written as #N uses.
int printlist(EntryList* list, bool json) {
    const int32_t count = listcount(list);
    if (!json) {
        for (int32_t i = 1; i <= count; ++i)
            printentry(list->slots[i]);
    } else {
        // Text goes out entry by entry, while the JSON array is collected whole and printed once.
        JsonWriter w;
        jsonbeginarray(w);
        for (int32_t i = 1; i <= count; ++i)
            jsonentry(w, list->slots[i], i);
        jsonendarray(w);
        printf("%s\n", w.out.c_str());
    }
    // Flushing here brings a write error out while the command can still report it; finishoutput
    // then does not repeat the message.
    return fflush(stdout) == 0 ? 0 : toolerror("standard output: %s", strerror(errno));
}

// A piece of cat's output: small enough to stay in the second-level cache, large enough that
// a write costs little beside the decoding.
constexpr size_t catpiece = 256 * 1024;

// Writes the entry's n bytes as the data source would unpack them into its block (what the
// stream does not fill stays zero), a piece at a time: a 30 FB stream has no history but
// the byte before, so no block of the whole size is made, whose pages the kernel would fault
// in and zero. Standard output's write error, or -1 when the stream could not be decoded so.
int catpieces(const uint8_t* stream, int32_t size) {
    const size_t n = (size_t)unpackedsize(stream, (size_t)size);
    Stream30fb* decoding = open30fb(stream, (size_t)size, n + streamslack);
    if (!decoding) return -1;
    std::vector<uint8_t> piece(catpiece);
    size_t written = 0;
    bool ok = true;
    while (ok && written < n) {
        size_t got = read30fb(decoding, piece.data(), piece.size());
        if (got == 0) break;
        got = std::min(got, n - written);
        ok = fwrite(piece.data(), 1, got, stdout) == got;
        written += got;
    }
    close30fb(decoding);
    std::fill(piece.begin(), piece.end(), 0);
    while (ok && written < n) {
        const size_t zeros = std::min(piece.size(), n - written);
        ok = fwrite(piece.data(), 1, zeros, stdout) == zeros;
        written += zeros;
    }
    ok = fflush(stdout) == 0 && ok;
    return ok ? 0 : toolerror("standard output: %s", strerror(errno));
}

// cat of a 30 FB stream straight from its stored bytes; -1 when the entry is of another kind
// or its bytes cannot be had so, for the caller to read it whole.
int catstream(Entry* entry) {
    // A file named on the command line was tagged by its first bytes: one of another kind is
    // not mapped (and its pages populated) only to learn that, as the whole read maps it again.
    if (!entry->parent && strcmp(entry->typetag, "30FB") != 0) return -1;
    StoredBytes stored;
    if (!borrowstored(entry, &stored)) return -1;
    int status = -1;
    if (isstream(stored.bytes, (size_t)std::max(stored.size, 0)) && stored.bytes[0] == 0x30)
        status = catpieces(stored.bytes, stored.size);
    releasestored(&stored);
    return status;
}

} // namespace

int refuseterminal() {
    if (!isatty(STDOUT_FILENO)) return 0;
    return toolerror("refusing to write binary data to a terminal");
}

int listcommand(int argc, char** argv) {
    bool json = false;
    Walk walk;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv,
                        {{0, "json", nullptr, &json}, {0, "name", &walk.stdinname, nullptr}}, args,
                        &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    // This command needs the last level's list and passes true, whereas cat passes false and works
    // on walk.entry.
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                true))
        status = toolerror("%s", walk.error.c_str());
    else
        status = printlist(walk.lists.back(), json);
    endwalk(walk);
    return status;
}

int catcommand(int argc, char** argv) {
    Walk walk;
    Arguments args;
    int status = 0;
    if (!commandoptions(argc, argv, {{0, "name", &walk.stdinname, nullptr}}, args, &status))
        return status;
    if (args.operands.empty()) return usageerror(argv[0], "missing PATH");
    if (refuseterminal()) return 1;
    if (!walkto(walk, args.operands[0], (int)args.operands.size() - 1, args.operands.data() + 1,
                false)) {
        endwalk(walk);
        return toolerror("%s", walk.error.c_str());
    }
    if (!walk.entry || walk.entry->size == -1) {
        endwalk(walk);
        return toolerror("a directory has no bytes to write");
    }
    status = catstream(walk.entry);
    if (status != -1) {
        endwalk(walk);
        return status;
    }
    status = 0;
    int32_t size = 0;
    uint8_t* bytes = readwhole(walk.entry, &size);
    if (!bytes)
        status = toolerror("'%s' lies too deep to be opened", escaped(walk.entry->name).c_str());
    else if (fwrite(bytes, 1, (size_t)size, stdout) != (size_t)size || fflush(stdout) != 0)
        status = toolerror("standard output: %s", strerror(errno));
    freeblock(bytes);
    endwalk(walk);
    return status;
}
