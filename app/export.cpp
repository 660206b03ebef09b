#include "app/export.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batchrules.h"
#include "app/itemwrite.h"
#include "app/layout.h"
#include "app/pcxwriter.h"
#include "app/pngwriter.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/palette.h"
#include "formats/source.h"
#include "screen/input.h"
#include "screen/scancodes.h"
#include "support/dirs.h"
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

const char worklimit[] = "export stopped: work limit";

// What one whole-container export carries from item to item and into nested containers.
struct ExportBatch {
    int16_t raw;
    NameClaims names;  // every file name the batch has given
    WorkBudget budget; // unpacked bytes it may still handle
    bool stopped;      // Esc on a message box, or the work limit: no further item
    // The outermost file of the items' chain, open for reading from the first item to the
    // last, so that no item opens it again; null when it could not be opened (each item
    // then opens it for itself).
    FileHandle* root;
    BatchFolders folders; // where its files go, synced once at the end
};

// The item's own root is held open through the write unless the batch holds it already.
bool heldbybatch(const ExportBatch* batch) {
    return batch && batch->root;
}

// A message for one file (or for the whole batch, without a file name). Esc on the box stops
// the batch, if there is one; Enter or OK goes on. A line also gives the system's reason when
// there is one (a box keeps its text).
void report(ExportBatch* batch, const char* filename, const char* message, int error = 0) {
    ++exportreport.failed;
    if (exportreport.lines && filename && error)
        fprintf(stderr, "%s: %s: %s\n", filename, message, strerror(error));
    else if (exportreport.lines && filename)
        fprintf(stderr, "%s: %s\n", filename, message);
    else if (exportreport.lines)
        fprintf(stderr, "%s\n", message);
    else if (messagebox(message, okbutton) == messageboxesc && batch)
        batch->stopped = true;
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

void report(ExportBatch* batch, const char* filename, const ItemResult& result) {
    report(batch, filename, itemfailure(result.failure), result.error);
}

const char* writeerror() {
    return itemfailure(ItemFailure::writeerror);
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

// Writes the decoded image in the chosen format through the export core.
void writeimage(ExportBatch* batch, const Entry* entry, const char* filename) {
    const ItemResult result =
        writedecoded(decoded, heldbybatch(batch) ? nullptr : entry, filename, exportpng);
    if (result.failure == ItemFailure::none)
        reportwritten(filename);
    else
        report(batch, filename, result);
}

// The entry's whole unpacked bytes as a file, through the export core. Returns the bytes
// handled.
int64_t writeraw(ExportBatch* batch, Entry* entry, const char* filename) {
    const ItemResult result = writeitembytes(entry, filename, heldbybatch(batch));
    if (result.failure == ItemFailure::none)
        reportwritten(filename);
    else
        report(batch, filename, result);
    return result.handled;
}

// Everything typed since the last look is read, so an Esc behind other keys still counts.
bool escpressed() {
    if (exportreport.lines) return false;
    constexpr int32_t mostevents = 256;
    for (int32_t i = 0; i < mostevents; i++) {
        uint8_t ch = 0;
        int16_t got = peekkey(&ch);
        if (got == 0 && ch == charesc) return true;
        if (got == -1 && input.event == msgnone) return false;
    }
    return false;
}

bool isdirectory(const Entry* entry) {
    return entry->size == -1 && !entry->parent;
}

// What the batch does with an entry of a list.
enum class ItemWork { skip, raw, image, nested };

ItemWork workof(const ExportBatch& batch, const Entry* entry) {
    if (isdirectory(entry)) return ItemWork::skip;
    if (batch.raw) return ItemWork::raw;
    return entry->kind != 0 ? ItemWork::image : ItemWork::nested;
}

// The file names of a level's items, given in list order before any is written; empty where
// an item writes no file of its own or its name does not fit.
std::vector<std::string> levelnames(ExportBatch& batch, Entry* first, const char* prefix) {
    std::vector<std::string> names;
    for (Entry* e = first; e->name[0]; ++e) {
        names.emplace_back();
        const ItemWork work = workof(batch, e);
        if (work != ItemWork::raw && work != ItemWork::image) continue;
        char stem[exportdirsize], name[exportdirsize];
        if (!joinname(prefix, e->name, stem, sizeof stem)) continue;
        const char* extension = work == ItemWork::image ? imageextension() : "";
        if (!claimname(batch.names, stem, extension, name, sizeof name)) continue;
        names.back() = name;
        notebatchfile(batch.folders, names.back());
    }
    return names;
}

// The name an item is reported under when it has none that fits: as much of it as fits.
std::string cutname(const char* prefix, const Entry* entry) {
    char name[exportdirsize];
    joinname(prefix, entry->name, name, sizeof name);
    return name;
}

void exportlevel(ExportBatch& batch, Entry* first, char* prefix);

// Charges the batch for work done; the first charge past its budget stops it, with one message.
void charge(ExportBatch& batch, int64_t bytes) {
    if (spendwork(batch.budget, bytes) || batch.stopped) return;
    batch.stopped = true;
    report(nullptr, nullptr, worklimit);
}

// The images of a nested container, named after it. False when Esc ended the export inside.
// A container that repeats one around it is not entered: it would list the same items again.
bool exportnested(ExportBatch& batch, Entry* entry, const char* prefix) {
    if (repeatsenclosing(entry)) return true;
    EntryList* list = makelist(entry->path, entry);
    if (!list) return true;
    const int64_t size = entry->source ? entry->source->size : entry->size;
    charge(batch, containercost(size, list));
    if (batch.stopped) {
        freelist(list);
        return true;
    }
    // A name that does not fit is kept cut at full length, so every item in it fails alone.
    char name[exportdirsize];
    joinname(prefix, entry->name, name, sizeof name);
    exportlevel(batch, listentry(list, 1), name);
    freelist(list);
    return name[0] != 0;
}

void exportfileitem(ExportBatch& batch, Entry* entry, ItemWork work, const std::string& name,
                    const char* prefix) {
    int64_t handled = 0;
    if (work == ItemWork::image) {
        showitem(entry);
        handled = (int64_t)decoded.imgwidth * decoded.imgheight * decoded.depth;
        if (name.empty())
            report(&batch, cutname(prefix, entry).c_str(), writeerror());
        else
            writeimage(&batch, entry, name.c_str());
    } else if (name.empty()) {
        report(&batch, cutname(prefix, entry).c_str(), writeerror());
    } else {
        handled = writeraw(&batch, entry, name.c_str());
    }
    charge(batch, std::max<int64_t>(handled, entry->size));
}

void exportitems(ExportBatch& batch, Entry* first, char* prefix) {
    const std::vector<std::string> names = levelnames(batch, first, prefix);
    for (size_t i = 0; first[i].name[0]; ++i) {
        Entry* e = &first[i];
        if (escpressed()) {
            prefix[0] = 0;
            return;
        }
        if (batch.stopped) return;
        const ItemWork work = workof(batch, e);
        if (work == ItemWork::raw || work == ItemWork::image)
            exportfileitem(batch, e, work, names[i], prefix);
        else if (work == ItemWork::nested && !exportnested(batch, e, prefix))
            return;
    }
}

// The level's images look for their palettes among its items together: one walk of the list
// for all of them.
void exportlevel(ExportBatch& batch, Entry* first, char* prefix) {
    ListPalettes palettes;
    startpalettes(&palettes, first);
    exportitems(batch, first, prefix);
    endpalettes(&palettes);
}

// The export folder as the "Directory" dialog left it, made with its parents when missing: a
// failure is one message rather than one per item.
bool makeexportfolder(const char* folder) {
    if (makedirectories(folder)) return true;
    report(nullptr, exportreport.lines ? folder : nullptr, writeerror(), errno);
    return false;
}

void exportwhole(Entry* entry, int16_t raw) {
    if (isdirectory(entry)) return;
    EntryList* list = makelist(entry->path, entry);
    if (!list) return;
    // A container without items has nothing to export: no dialog.
    if (listcount(list) == 0) {
        freelist(list);
        return;
    }
    if (inputbox("Directory", exportdir, typedlength) && exportdir[0]) {
        const size_t n = strlen(exportdir);
        if (exportdir[n - 1] != separator) {
            const char end[2] = {separator, 0};
            appendtext(exportdir, sizeof exportdir, end);
        }
        if (makeexportfolder(exportdir)) exportall(listentry(list, 1), raw, exportdir);
    }
    freelist(list);
    drawview(viewclear);
}

void exportsingle(Entry* entry, int16_t raw) {
    // A directory has no bytes of its own to write.
    if (!entry->name[0] || isdirectory(entry)) return;
    cleanname(entry->name, exportname, sizeof exportname);
    if (!inputbox("Filename", exportname, typedlength)) return;
    if (raw || entry->kind == 0) {
        writeraw(nullptr, entry, exportname);
        return;
    }
    // A name shorter than an extension is taken as typed.
    const char* extension = imageextension();
    if (strlen(exportname) >= 4 && !endswithignoringcase(exportname, extension))
        appendtext(exportname, sizeof exportname, extension);
    writeimage(nullptr, entry, exportname);
}

} // namespace

void exportall(Entry* first, int16_t raw, char* prefix) {
    if (!first) return;
    ExportBatch batch = {raw, {}, budgetfor(first), false, openroot(first), {}};
    exportlevel(batch, first, prefix);
    fileclose(batch.root);
    endbatchfolders(batch.folders);
}

void exportentry(Entry* entry, int16_t raw, int16_t whole) {
    // The end slot of an empty list is no entry: it has no bytes and no items.
    if (!entry || !entry->name[0]) return;
    if (whole)
        exportwhole(entry, raw);
    else
        exportsingle(entry, raw);
}
