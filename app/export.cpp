#include "app/export.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/layout.h"
#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/source.h"
#include "screen/input.h"
#include "support/files.h"
#include "support/memory.h"
#include "widgets/inputbox.h"
#include "widgets/messagebox.h"

char exportdir[exportdirsize];
char exportname[exportnamesize];
ExportReport exportreport;

namespace {

constexpr int16_t typedlength = 63; // longest name or directory the dialogs take
constexpr char separator = '/';

const char writeerror[] = "Write error";
const char openerror[] = "Couldn't open file";
const char onlypng[] = "Only PNG supports 24 bit images";

void report(const char* filename, const char* message) {
    ++exportreport.failed;
    if (exportreport.lines)
        fprintf(stderr, "%s: %s\n", filename, message);
    else
        messagebox(message, okbutton);
}

void reportwritten(const char* filename) {
    ++exportreport.written;
    if (exportreport.lines) printf("%s\n", filename);
}

// Appends text when all of it fits, terminator included; 0 (and out unchanged) otherwise.
int16_t appendtext(char* out, size_t outsize, const char* text) {
    const size_t have = strlen(out), add = strlen(text);
    if (have + add + 1 > outsize) return 0;
    memcpy(out + have, text, add + 1);
    return 1;
}

bool endswithignoringcase(const char* text, const char* suffix) {
    const size_t n = strlen(text), m = strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

const char* imageextension() {
    return exportpng ? ".png" : ".pcx";
}

// The viewer shows every image while it is written; pixtool only decodes it.
void showitem(Entry* entry) {
    if (exportreport.lines)
        decodeimage(entry);
    else
        showimage(entry, viewkeep);
}

// Writes the decoded image in the chosen format. An image whose decode failed has no pixels
// and writes nothing.
void writeimage(const Entry* entry, const char* filename) {
    if (!decoded.pixels) return report(filename, writeerror);
    if (!exportpng && decoded.depth > 1) return report(filename, onlypng);
    FileHandle* root = openroot(entry);
    const int16_t ok = exportpng
                           ? writepng(filename, decoded.pixels, decoded.imgwidth, decoded.imgheight,
                                      decoded.depth, decoded.palette, decoded.alpha)
                           : writepcx(filename, decoded.pixels, decoded.imgwidth, decoded.imgheight,
                                      decoded.palette);
    fileclose(root);
    if (ok)
        reportwritten(filename);
    else
        report(filename, writeerror);
}

// The entry's whole unpacked bytes as a file. A failed write or close (a full disk) counts as
// a write error, so a cut copy is never taken for a complete one; a target the program reads
// is refused like a file that cannot be created.
void writeraw(Entry* entry, const char* filename) {
    FileHandle* root = openroot(entry);
    FileHandle* file = basefileopen(filename, 1);
    if (!file) {
        fileclose(root);
        return report(filename, openerror);
    }
    int32_t size = 0;
    uint8_t* bytes = readwhole(entry, &size);
    bool ok = bytes != nullptr;
    if (ok && size > 0) ok = filewrite(file, bytes, (uint32_t)size) == (uint32_t)size;
    freeblock(bytes);
    if (!ok) {
        filediscard(file);
        fileclose(root);
        return report(filename, writeerror);
    }
    const int16_t committed = fileclose(file);
    const int why = errno;
    fileclose(root);
    if (committed)
        reportwritten(filename);
    else
        report(filename, why == EBUSY ? openerror : writeerror);
}

// Everything typed since the last look is read, so an Esc behind other keys still counts.
bool escpressed() {
    if (exportreport.lines) return false;
    constexpr int32_t mostevents = 256;
    for (int32_t i = 0; i < mostevents; i++) {
        uint8_t ch = 0;
        int16_t got = peekkey(&ch);
        if (got == 0 && ch == 27) return true;
        if (got == -1 && input.event == msgnone) return false;
    }
    return false;
}

bool isdirectory(const Entry* entry) {
    return entry->size == -1 && !entry->parent;
}

void exportimageitem(Entry* entry, const char* prefix) {
    showitem(entry);
    char filename[exportdirsize];
    const bool fits = joinname(prefix, entry->name, filename, sizeof filename) &&
                      appendtext(filename, sizeof filename, imageextension());
    if (!fits) return report(filename, writeerror);
    writeimage(entry, filename);
}

void exportrawitem(Entry* entry, const char* prefix) {
    char filename[exportdirsize];
    if (!joinname(prefix, entry->name, filename, sizeof filename))
        return report(filename, writeerror);
    writeraw(entry, filename);
}

// The images of a nested container, named after it. 0 when Esc ended the export inside.
int16_t exportnested(Entry* entry, const char* prefix) {
    EntryList* list = makelist(entry->path, entry);
    if (!list) return 1;
    // A name that does not fit is kept cut at full length, so every item in it fails alone.
    char name[exportdirsize];
    joinname(prefix, entry->name, name, sizeof name);
    exportall(listentry(list, 1), 0, name);
    freelist(list);
    return name[0] != 0;
}

void exportwhole(Entry* entry, int16_t raw) {
    if (isdirectory(entry)) return;
    EntryList* list = makelist(entry->path, entry);
    if (!list) return;
    if (inputbox("Directory", exportdir, typedlength) && exportdir[0]) {
        const size_t n = strlen(exportdir);
        if (exportdir[n - 1] != separator) {
            const char end[2] = {separator, 0};
            appendtext(exportdir, sizeof exportdir, end);
        }
        exportall(listentry(list, 1), raw, exportdir);
    }
    freelist(list);
    drawview(viewclear);
}

void exportsingle(Entry* entry, int16_t raw) {
    // A directory has no bytes of its own to write.
    if (!entry->name[0] || isdirectory(entry)) return;
    safename(entry->name, exportname, sizeof exportname);
    if (!inputbox("Filename", exportname, typedlength)) return;
    if (raw || entry->kind == 0) return writeraw(entry, exportname);
    // A name shorter than an extension is taken as typed.
    const char* extension = imageextension();
    if (strlen(exportname) >= 4 && !endswithignoringcase(exportname, extension))
        appendtext(exportname, sizeof exportname, extension);
    writeimage(entry, exportname);
}

} // namespace

int16_t safename(const char* name, char* out, size_t outsize) {
    if (outsize == 0) return 0;
    size_t n = 0;
    for (; name[n] && n + 1 < outsize; ++n) {
        const char c = name[n];
        const bool dotrun = c == '.' && ((n > 0 && name[n - 1] == '.') || name[n + 1] == '.');
        out[n] = (c == '/' || c == '\\' || dotrun) ? '_' : c;
    }
    out[n] = 0;
    return name[n] == 0;
}

int16_t joinname(const char* prefix, const char* name, char* out, size_t outsize) {
    if (outsize == 0) return 0;
    // What is cut is cut at full length, so that anything appended to it fails as well.
    const size_t have = strnlen(prefix, outsize - 1);
    memmove(out, prefix, have);
    out[have] = 0;
    if (prefix[have]) return 0;
    const char last = have ? prefix[have - 1] : 0;
    if (have && last != '_' && last != separator && !appendtext(out, outsize, "_")) return 0;
    const size_t used = strlen(out);
    return safename(name, out + used, outsize - used);
}

void exportall(Entry* first, int16_t raw, char* prefix) {
    if (!first) return;
    for (Entry* e = first; e->name[0]; ++e) {
        if (escpressed()) {
            prefix[0] = 0;
            return;
        }
        if (isdirectory(e)) continue;
        if (raw)
            exportrawitem(e, prefix);
        else if (e->kind != 0)
            exportimageitem(e, prefix);
        else if (!exportnested(e, prefix))
            return;
    }
}

void exportentry(Entry* entry, int16_t raw, int16_t whole) {
    if (!entry) return;
    if (whole)
        exportwhole(entry, raw);
    else
        exportsingle(entry, raw);
}
