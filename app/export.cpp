#include "app/export.h"

#include <strings.h>

#include <cstring>

#include "app/itemwrite.h"
#include "app/layout.h"
#include "app/scan.h"
#include "app/view.h"
#include "formats/image.h"
#include "formats/source.h"
#include "screen/input.h"
#include "screen/scancodes.h"
#include "support/dirs.h"
#include "support/files.h"
#include "widgets/inputbox.h"
#include "widgets/messagebox.h"

char exportdir[exportdirsize];
char exportname[exportnamesize];
ExportReport exportreport;

namespace {

constexpr int16_t typedlength = 63; // longest name or directory the dialogs take
constexpr char separator = '/';

// A message box for a failure; true when it was answered with Esc (a batch then stops).
bool report(const char* message) {
    ++exportreport.failed;
    return messagebox(message, okbutton) == messageboxesc;
}

bool reportresult(const WriteResult& result) {
    if (result.failure == WriteFailure::none) {
        ++exportreport.written;
        return false;
    }
    return report(failuremessage(result.failure));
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

// Everything typed since the last look is read, so an Esc behind other keys still counts.
bool escpressed() {
    constexpr int32_t mostevents = 256;
    for (int32_t i = 0; i < mostevents; i++) {
        uint8_t ch = 0;
        int16_t got = peekkey(&ch);
        if (got == 0 && ch == charesc) return true;
        if (got == -1 && input.event == msgnone) return false;
    }
    return false;
}

// One step on the screen: the image shown while it is written, a box for what failed. True
// when a box was answered with Esc; a batch's own notice goes on whatever the answer.
bool runonscreen(const ExportPlan& plan, const ExportStep& step, bool rootheld) {
    if (step.work == StepWork::look) return false;
    if (step.work == StepWork::notice) {
        report(step.path.c_str());
        return false;
    }
    Entry* entry = stepentry(plan, step);
    if (step.work == StepWork::image) showimage(entry, viewkeep);
    return reportresult(writestep(step, entry, &decoded, true, exportpng, rootheld));
}

// The first step from i on that lies outside level.
size_t pastlevel(const ExportPlan& plan, size_t i, int32_t level) {
    while (i < plan.steps.size() && within(plan, plan.steps[i].level, level))
        ++i;
    return i;
}

// Runs the steps in order, looking for Esc before each. Esc ends the level where it is seen and
// the level around it; at the first level it empties prefix. After Esc on a box the walk only
// comes out: each level around looks once more at its next entry, and ends.
void runsteps(const ExportPlan& plan, char* prefix, bool rootheld) {
    RunLevels levels;
    bool stopped = false;
    size_t i = 0;
    while (i < plan.steps.size()) {
        const ExportStep& step = plan.steps[i];
        if (escpressed()) {
            if (step.level == 0) {
                prefix[0] = 0;
                break;
            }
            i = pastlevel(plan, i, plan.levels[(size_t)step.level].parent);
            continue;
        }
        if (stopped) {
            i = pastlevel(plan, i, step.level);
            continue;
        }
        enterlevel(levels, plan, step.level);
        stopped = runonscreen(plan, step, rootheld);
        ++i;
    }
    leavelevels(levels);
}

// The export folder as the "Directory" dialog left it, made with its parents when missing: a
// failure is one message rather than one per item.
bool makeexportfolder(const char* folder) {
    if (makedirectories(folder)) return true;
    report(failuremessage(WriteFailure::writeerror));
    return false;
}

void exportwhole(Entry* entry, int16_t raw) {
    if (isdirectoryentry(entry)) return;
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
    if (!entry->name[0] || isdirectoryentry(entry)) return;
    cleanname(entry->name, exportname, sizeof exportname);
    if (!inputbox("Filename", exportname, typedlength)) return;
    if (raw || entry->kind == 0) {
        reportresult(writeitembytes(entry, exportname));
        return;
    }
    // A name shorter than an extension is taken as typed.
    const char* extension = imageextension();
    if (strlen(exportname) >= 4 && !endswithignoringcase(exportname, extension))
        appendtext(exportname, sizeof exportname, extension);
    reportresult(writedecoded(decoded, entry, exportname, exportpng));
}

} // namespace

void exportall(Entry* first, int16_t raw, char* prefix) {
    if (!first) return;
    // The outermost file of the items' chain is held open from the first item to the last, so
    // that no item opens it again; when it cannot be, each item opens it for itself.
    FileHandle* root = openroot(first);
    ExportPlan plan = planlist(first, {PlanStyle::flat, raw != 0, exportpng != 0}, prefix);
    runsteps(plan, prefix, root != nullptr);
    freeplan(plan);
    fileclose(root);
    endbatchfolders(plan.folders);
}

void exportentry(Entry* entry, int16_t raw, int16_t whole) {
    // The end slot of an empty list is no entry: it has no bytes and no items.
    if (!entry || !entry->name[0]) return;
    if (whole)
        exportwhole(entry, raw);
    else
        exportsingle(entry, raw);
}
