/*
 * Plans the batch in full, then runs its steps in order through one shared decoded image, counting
 * files written and failures in the tally it returns.
 */
#include "app/exportlines.h"

#include <cstdio>

#include "app/exportplan.h"
#include "app/itemwrite.h"
#include "formats/image.h"
#include "formats/source.h"
#include "support/files.h"

namespace {

void runstep(const ExportPlan& plan, const ExportStep& step, bool rootheld, ExportTally& tally) {
    // A look step marks where the viewer reads keys, so here it neither prints nor counts.
    if (step.work == StepWork::look) return;
    if (step.work == StepWork::notice) {
        ++tally.failed;
        // For a notice, path holds the message itself, not a file name.
        fprintf(stderr, "%s\n", step.path.c_str());
        return;
    }
    Entry* entry = stepentry(plan, step);
    // Must come before writestep, which is handed the shared decoded image; raw steps skip it.
    if (step.work == StepWork::image) decodeimage(entry);
    const WriteResult result = writestep(step, entry, &decoded, true, plan.rules.png, rootheld);
    if (result.failure == WriteFailure::none) {
        ++tally.written;
        printf("%s\n", step.path.c_str());
    } else {
        ++tally.failed;
        fprintf(stderr, "%s\n", failureline(step.path.c_str(), result).c_str());
    }
}

} // namespace

ExportTally exportlines(Entry* first, bool raw, bool png, const char* prefix) {
    ExportTally tally = {0, 0};
    if (!first) return tally;
    // Held from the first item to the last, as the viewer's export holds it.
    FileHandle* root = openroot(first);
    ExportPlan plan = planlist(first, {PlanStyle::flat, raw, png}, prefix);
    RunLevels levels;
    for (const ExportStep& step : plan.steps) {
        enterlevel(levels, plan, step.level);
        runstep(plan, step, root != nullptr, tally);
    }
    leavelevels(levels);
    // Only after the last step, since stepentry points into the nested lists freed here;
    // plan.folders stays usable.
    freeplan(plan);
    fileclose(root);
    endbatchfolders(plan.folders);
    return tally;
}
