// The plan of a batch export: every container's items walked in list order before anything is
// written, every file named, every container that repeats one around it left out, and the work
// budget charged, all in this one place. The result is a plain list of steps; the viewer, the
// command line and the threaded tree export each run the same steps their own way.
// Public names: exportdirsize, PlanStyle, PlanRules, StepWork, ExportStep, ExportLevel,
// ExportPlan, AheadPool, planlist, planroot, planfolder, plannotice, endunpackers, itemcost,
// freeplan, within, stepentry, RunLevels, enterlevel, leavelevels.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/batchrules.h"
#include "formats/entry.h"
#include "formats/palette.h"
#include "support/files.h"

// Longest file name of the viewer's batch, directory included.
constexpr int32_t exportdirsize = 512;

// How a batch lays out its files.
enum class PlanStyle {
    // One folder for all: an item of a nested container is named after it ("C.SHP_A0.png"),
    // each level's names are given before any nested container's, and every entry of every
    // level is a step, so that the viewer can look for Esc before each of them as it goes.
    flat,
    // A folder for every container, entered with raw too, where any other item that is no image
    // is written as its bytes; names are given as the items are met. Steps are files and
    // failures only, and each level keeps the entries that lead to it, so that threads can open
    // it again on their own.
    folders,
};

struct PlanRules {
    PlanStyle style;
    bool raw; // every item's unpacked bytes rather than its image
    bool png; // image files as PNG, else PCX
    // Folders style: how many of a level's packed containers the plan may unpack at once, each
    // on a thread of its own (see unpackahead in exportplan.cpp); 1 unpacks each in its turn.
    int32_t unpackers = 1;
};

// The most containers the plan unpacks at once, and the most bytes they may unpack to together.
constexpr int32_t mostunpackers = 8;
constexpr int64_t mostunpackedahead = 64 << 20;

enum class StepWork : uint8_t {
    image,  // decode the item and write it
    raw,    // write the item's unpacked bytes
    look,   // an entry that writes nothing here (a folder, a container, no image)
    notice, // a message of the batch itself; path holds its text
};

struct ExportStep {
    StepWork work;
    bool named;       // a file step's name fits (else path holds as much of it as fits)
    int32_t level;    // index into the plan's levels
    int32_t slot;     // the entry's slot in the level's list; 0: the level's own entry
    std::string path; // the file to write, or the notice
    std::string item; // folders style: the item's name, to see that a list read again is the same
};

// A list whose entries the steps name.
struct ExportLevel {
    int32_t parent;  // the level around it; -1 for the first
    Entry* first;    // flat style: the level's first entry, held until the plan is freed
    EntryList* list; // flat style: the level's own list (null for the list the batch started on)
    // Folders style: copies of the entries from the file on disk down to the container (or the
    // file alone), with no source open.
    std::vector<Entry> chain;
};

// The helpers of a plan that unpacks ahead of its walk (exportplan.cpp).
struct AheadPool;

struct ExportPlan {
    PlanRules rules;
    std::vector<ExportLevel> levels;
    std::vector<ExportStep> steps;
    NameClaims names;
    WorkBudget budget;
    bool stopped = false; // the budget ran out: nothing after it is planned
    // The files named, by folder, for the run to sync once at its end: in flat style every name
    // given; the tree notes its files as it makes their folders.
    BatchFolders folders;
    // Folders style with unpackers: the helper threads that unpack containers ahead of the walk,
    // started when first needed; endunpackers ends them.
    std::shared_ptr<AheadPool> ahead;
};

// Flat style: the items of a list from first to its end marker, nested containers included,
// with prefix in front of every name; the budget is budgetfor(first).
ExportPlan planlist(Entry* first, const PlanRules& rules, const char* prefix);

// Folders style: a file on disk below prefix (ended by "/"): a container becomes a folder of its
// name, and with raw any other data file is written as it is. The file's allowance joins the
// budget before any of its work is charged.
void planroot(ExportPlan& plan, Entry* file, const std::string& prefix);
// Folders style: the name of a folder on disk below prefix, given like any other ("" and a
// notice when it does not fit).
std::string planfolder(ExportPlan& plan, const std::string& prefix, const char* name);
// Folders style: ends the plan's unpacking helpers once nothing more is planned (destroying the
// plan ends them too).
void endunpackers(ExportPlan& plan);
// A failure met outside the plan's own walk (a folder that cannot be read).
void plannotice(ExportPlan& plan, const std::string& text);

// What the budget is charged for an item written: the larger of its stored size and what the
// job handles, the item's unpacked bytes (raw) or the pixels its record claims.
int64_t itemcost(Entry* entry, bool raw);

// True when level a is b or lies inside it.
bool within(const ExportPlan& plan, int32_t a, int32_t b);

// Frees the lists the plan holds, innermost first.
void freeplan(ExportPlan& plan);

// Flat style: the entry a step names, in the list the plan holds.
Entry* stepentry(const ExportPlan& plan, const ExportStep& step);

// The levels a run of a flat plan is in, outermost first, each with the palette search of its
// items: an image looks for its palette among the items of its own list, as when it is shown.
struct RunLevels {
    std::vector<int32_t> open;
    std::deque<ListPalettes> palettes; // a deque: the searches stay where they are as it grows
};
// Ends the levels the step's level is not inside of, and starts the ones that lead to it.
void enterlevel(RunLevels& run, const ExportPlan& plan, int32_t level);
void leavelevels(RunLevels& run);
