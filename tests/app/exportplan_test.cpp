#include "app/exportplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scan.h"
#include "tests/support/builders_containers.h"

namespace {

using fixture::Bytes;
using fixture::ContainerFile;
using fixture::shp;
using fixture::shprecord;

Bytes image8(uint8_t value) {
    return shprecord(0x7B, 4, 3, Bytes(12, value));
}

// A plan as lines: what each step does, and the file (below the prefix "o/"), the entry looked
// at or the notice.
std::vector<std::string> shown(const ExportPlan& plan) {
    static const char* works[] = {"image", "raw", "look", "notice"};
    std::vector<std::string> lines;
    for (const ExportStep& step : plan.steps) {
        std::string line = works[(int)step.work];
        if (step.work == StepWork::look)
            line += std::string(" ") + stepentry(plan, step)->name;
        else
            line += " " + (step.path.rfind("o/", 0) == 0 ? step.path.substr(2) : step.path);
        if (!step.named) line += " (cut)";
        lines.push_back(line);
    }
    return lines;
}

// A BIGF archive of n items that each name one packed stream of 16 MB of zeros.
Bytes zeros(int n) {
    const Bytes stream = fixture::pack10fb(Bytes(0xFFFFFF, 0));
    std::vector<fixture::ArchivePlace> places;
    for (int i = 0; i < n; ++i)
        places.push_back({"Z" + std::to_string(i), 0, (uint32_t)stream.size()});
    const uint32_t at = (uint32_t)fixture::archiveplaces(true, places, 0).size();
    for (auto& place : places)
        place.offset = at;
    Bytes archive = fixture::archiveplaces(true, places, 0);
    archive.insert(archive.end(), stream.begin(), stream.end());
    return archive;
}

// An SHP of records whose headers claim 4000 x 4000 pixels each, with one byte of them.
Bytes hugeimages(int n) {
    std::vector<fixture::Item> records;
    for (int i = 0; i < n; ++i)
        records.push_back({"h" + std::to_string(i), shprecord(0x7B, 4000, 4000, {1})});
    return shp("GIMX", records);
}

struct Case {
    const char* what;
    Bytes file;
    PlanRules rules;
    std::vector<std::string> steps;
};

const PlanRules flatimages = {PlanStyle::flat, false, true};
const PlanRules flatraw = {PlanStyle::flat, true, true};
const PlanRules folderimages = {PlanStyle::folders, false, true};
const PlanRules folderraw = {PlanStyle::folders, true, false};

std::vector<Case> cases() {
    const Bytes twins =
        fixture::bigf({{"P.SHP", shp("GIMX", {{"A0", image8(1)}, {"A0", image8(2)}})},
                       {"p.shp", shp("GIMX", {{"a0", image8(3)}})},
                       {"T\x01", {'1'}},
                       {"T\x02", {'2'}}});
    const Bytes self = fixture::archiveplaces(true, {{"A", 0, 36}, {"B", 0, 36}}, 36);
    // Sixty-four times the file and 64 MB hold four 16 MB charges and part of a fifth: the
    // fifth item is still planned, then the notice, then one look at the next entry.
    return {
        {"flat: one folder for all, ~N in list order, no image among a BIGF's own items",
         twins,
         flatimages,
         {"look P.SHP", "image P.SHP_A0.png", "image P.SHP_A0~2.png", "look p.shp",
          "image p.shp_a0~3.png", "look T\x01", "look T\x02"}},
        {"flat raw: every item's bytes as they are, containers not entered",
         twins,
         flatraw,
         {"raw P.SHP", "raw p.shp~2", "raw T_", "raw T_~2"}},
        {"folders: a folder per container, folders and files named as they come",
         twins,
         folderimages,
         {"image top/P.SHP/A0.png", "image top/P.SHP/A0~2.png", "image top/p.shp~2/a0.png"}},
        {"folders raw: containers entered too, other items as their bytes",
         twins,
         folderraw,
         {"raw top/P.SHP/A0", "raw top/P.SHP/A0~2", "raw top/p.shp~2/a0", "raw top/T_",
          "raw top/T_~2"}},
        {"flat: containers that repeat the one around them are looked at, not entered",
         self,
         flatimages,
         {"look A", "look B"}},
        {"folders: the same, and nothing is written", self, folderimages, {}},
        {"flat raw: unpacked bytes are charged, the item past the budget is the last",
         zeros(8),
         flatraw,
         {"raw Z0", "raw Z1", "raw Z2", "raw Z3", "raw Z4", "notice export stopped: work limit",
          "look Z5"}},
        {"flat: the pixels a record claims are charged, whether or not it decodes",
         hugeimages(8),
         flatimages,
         {"image h0.png", "image h1.png", "image h2.png", "image h3.png", "image h4.png",
          "notice export stopped: work limit", "look h5"}},
        {"folders: the same budget stops the tree at the same item",
         hugeimages(8),
         folderimages,
         {"image top/h0.png", "image top/h1.png", "image top/h2.png", "image top/h3.png",
          "image top/h4.png", "notice export stopped: work limit"}},
    };
}

TEST(ExportPlan, StepsNamesAndBudgetForSmallTrees) {
    for (const Case& c : cases()) {
        ContainerFile file("top", c.file);
        ExportPlan plan;
        if (c.rules.style == PlanStyle::flat) {
            EntryList* list = file.enter();
            ASSERT_NE(list, nullptr) << c.what;
            plan = planlist(listentry(list, 1), c.rules, "o/");
        } else {
            plan.rules = c.rules;
            plan.budget = startbudget(0);
            planroot(plan, &file.entry, "o/");
        }
        EXPECT_EQ(shown(plan), c.steps) << c.what;
        freeplan(plan);
    }
}

// The flat plan's levels hold their lists: every step's entry is the one it was planned for,
// and each nested level lies inside the one whose look step entered it.
TEST(ExportPlan, FlatLevelsNestInsideTheLevelThatEnteredThem) {
    ContainerFile file(
        "top",
        fixture::bigf({{"IN.BIG", fixture::bigf({{"X.SHP", shp("GIMX", {{"A0", image8(3)}})}})},
                       {"S.SHP", shp("GIMX", {{"B0", image8(1)}})}}));
    EntryList* list = file.enter();
    ASSERT_NE(list, nullptr);
    ExportPlan plan = planlist(listentry(list, 1), flatimages, "o/");
    EXPECT_EQ(shown(plan),
              (std::vector<std::string>{"look IN.BIG", "look X.SHP", "image IN.BIG_X.SHP_A0.png",
                                        "look S.SHP", "image S.SHP_B0.png"}));
    ASSERT_EQ(plan.levels.size(), 4u);
    EXPECT_EQ(plan.levels[1].parent, 0);
    EXPECT_EQ(plan.levels[2].parent, 1);
    EXPECT_EQ(plan.levels[3].parent, 0);
    EXPECT_TRUE(within(plan, 2, 0));
    EXPECT_FALSE(within(plan, 3, 1));
    EXPECT_EQ(std::string(stepentry(plan, plan.steps[2])->name), "A0");
    freeplan(plan);
}

// A name that does not fit: the flat plan keeps the step, under as much of the name as fits,
// so that the run reports it; the folders plan gives a notice instead of the file.
TEST(ExportPlan, NamesThatDoNotFitAreSteps) {
    ContainerFile file("top", shp("GIMX", {{"A0", image8(1)}}));
    EntryList* list = file.enter();
    ASSERT_NE(list, nullptr);
    const std::string full(exportdirsize - 2, 'f');
    ExportPlan plan = planlist(listentry(list, 1), flatimages, full.c_str());
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_FALSE(plan.steps[0].named);
    EXPECT_EQ(plan.steps[0].path.size(), (size_t)exportdirsize - 1);
    freeplan(plan);

    ExportPlan folders;
    folders.rules = folderimages;
    folders.budget = startbudget(0);
    planroot(folders, &file.entry, std::string(5000, 'd') + "/");
    ASSERT_EQ(folders.steps.size(), 1u);
    EXPECT_EQ(folders.steps[0].work, StepWork::notice);
    EXPECT_NE(folders.steps[0].path.find(": File name too long"), std::string::npos);
}

TEST(ExportPlan, ItemCostIsTheLargerOfStoredAndHandledBytes) {
    ContainerFile file("top", fixture::bigf({{"PACKED", fixture::pack10fb(Bytes(5000, 7))},
                                             {"PLAIN", Bytes(300, 1)}}));
    EntryList* list = file.enter();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(itemcost(fixture::findentry(list, "PACKED"), true), 5000);
    EXPECT_EQ(itemcost(fixture::findentry(list, "PLAIN"), true), 300);
    ContainerFile pictures(
        "pics", shp("GIMX", {{"BIG", shprecord(0x7B, 100, 50, {1})}, {"OK", image8(1)}}));
    EntryList* images = pictures.enter();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(itemcost(fixture::findentry(images, "BIG"), false), 5000);
    EXPECT_EQ(itemcost(fixture::findentry(images, "OK"), false), 16 + 12);
}

} // namespace
