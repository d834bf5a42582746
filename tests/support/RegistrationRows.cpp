/*
 * Compares what the engine registered with what the *.rows text files under tests/ say it should
 * register. Reading turns each line into an expected class, an expected loop step or an error text
 * that carries its file and line. Steps are then checked as text: one function describes the
 * expected steps, another the registered ones, and both build lines with the same helper so that
 * the results can be compared directly. Classes are checked in place with gtest expectations, in
 * both directions, down to making one object of each concrete class.
 */
#include "tests/support/RegistrationRows.h"

#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace velto::test
{
namespace
{
struct StageEntry
{
    PlayerLoopStage stage;
    const char* name;
};
// The loop's own stages by name; a new module adds none.
const StageEntry kStageNames[] = {
    {kStageFrameStart, "kStageFrameStart"},
    {kStageEarlyUpdate, "kStageEarlyUpdate"},
    {kStageTimeScaleZero, "kStageTimeScaleZero"},
    {kStagePreFixedUpdate, "kStagePreFixedUpdate"},
    {kStageFixedStepBegin, "kStageFixedStepBegin"},
    {kStageFirstFixedStep, "kStageFirstFixedStep"},
    {kStageFixedUpdate, "kStageFixedUpdate"},
    {kStageFixedAnimation, "kStageFixedAnimation"},
    {kStageFixedPhysics, "kStageFixedPhysics"},
    {kStageFixedUpdateEnd, "kStageFixedUpdateEnd"},
    {kStageInterpolate, "kStageInterpolate"},
    {kStageInputEvents, "kStageInputEvents"},
    {kStagePreUpdate, "kStagePreUpdate"},
    {kStageUpdate, "kStageUpdate"},
    {kStageAnimation, "kStageAnimation"},
    {kStagePreLateUpdate, "kStagePreLateUpdate"},
    {kStageLateUpdate, "kStageLateUpdate"},
    {kStagePostLateUpdate, "kStagePostLateUpdate"},
    {kStageSceneUpdated, "kStageSceneUpdated"},
    {kStageFrameUpdated, "kStageFrameUpdated"},
    {kStagePreRenderDevice, "kStagePreRenderDevice"},
    {kStagePreRender, "kStagePreRender"},
    {kStageRenderQueue, "kStageRenderQueue"},
    {kStageRenderOverlay, "kStageRenderOverlay"},
    {kStageRenderGUI, "kStageRenderGUI"},
    {kStageEndOfFrame, "kStageEndOfFrame"},
};
// Compares only the number of entries, so adding a stage without a name stops the build, but a
// stage listed twice in place of another would pass.
static_assert(sizeof(kStageNames) / sizeof(kStageNames[0]) == kPlayerLoopStageCount, "a name for every stage");

// Gives -1 for an unknown name, which ReadRowsFile turns into an error line.
int StageByName(const std::string& name)
{
    for (const StageEntry& s : kStageNames)
        if (name == s.name)
            return s.stage;
    return -1;
}

// A number missing from the table still yields readable text, such as "stage 99", so a description
// never fails on it.
std::string StageName(int stage)
{
    for (const StageEntry& s : kStageNames)
        if (stage == s.stage)
            return s.name;
    return "stage " + std::to_string(stage);
}

// Since -1 means unknown, an order can be used in a rows file only if its value is zero or more.
int OrderByName(const std::string& name)
{
    for (const PlayerLoopOrderName& o : kPlayerLoopOrderNames)
        if (name == o.name)
            return o.order;
    return -1;
}

// If two names share a value the first in the table wins. Both descriptions go through here, so
// they still agree.
std::string OrderName(int order)
{
    for (const PlayerLoopOrderName& o : kPlayerLoopOrderNames)
        if (order == o.order)
            return o.name;
    return "order " + std::to_string(order);
}

std::vector<std::filesystem::path> RowsFiles()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path tests = std::filesystem::path(VELTO_SOURCE_DIR) / "tests";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tests))
        if (entry.is_regular_file() && entry.path().extension() == ".rows")
            files.push_back(entry.path());
    // Directory iteration has no specified order; sorting keeps errors and equal steps in the same
    // sequence on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads one file's lines into out, unless it is an outside-engine file
// that was not asked for.
void ReadRowsFile(const std::filesystem::path& path, const std::string& shown, bool asked, ExpectedRegistration& out)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The whole file is read first so that the marker counts wherever it stands. It must be the
    // entire line, with no spaces around it.
    if (!asked && std::find(lines.begin(), lines.end(), "outside-engine") != lines.end())
        return;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string where = shown + ":" + std::to_string(i + 1);
        std::istringstream words(lines[i]);
        std::string kind;
        // Extraction fails on a blank line, which skips it. The marker is skipped here too,
        // because a file that was asked for still contains it.
        if (!(words >> kind) || kind[0] == '#' || kind == "outside-engine")
            continue;
        if (kind == "class")
        {
            ExpectedClassRow row{kClassIDNone, "", "", false, where};
            std::string flag;
            // For "class 7 Foo Bar abstract" this reads id 7, name Foo and base Bar, leaving
            // "abstract" for the flag. With a word missing, read is false and the line ends up
            // among the errors.
            const bool read = static_cast<bool>(words >> row.id >> row.name >> row.base);
            if (words >> flag)
                row.isAbstract = flag == "abstract";
            // Accepts no flag or exactly "abstract"; another word there leaves isAbstract false
            // with a non-empty flag, and the line falls through to the error.
            if (read && (flag.empty() || row.isAbstract))
            {
                out.classes.push_back(row);
                continue;
            }
        }
        else if (kind == "step")
        {
            std::string stage, order, what;
            words >> stage >> order;
            // Takes the rest of the line after skipping blanks, so the description may hold
            // several words. If nothing is left, what stays empty and the step is refused.
            std::getline(words >> std::ws, what);
            ExpectedLoopStep step{StageByName(stage), OrderByName(order), what, where};
            if (step.stage >= 0 && step.order >= 0 && !what.empty())
            {
                out.steps.push_back(step);
                continue;
            }
        }
        // Reached by every line that did not continue above. Errors are collected, not raised, so
        // one bad line does not hide the next.
        out.errors.push_back(where + ": not a class or step line (or an unknown stage or order key): " + lines[i]);
    }
}

// Returns the first match, or null. The pointer leads into expected.steps and holds only while
// that vector is unchanged.
const ExpectedLoopStep* ExpectedAt(const ExpectedRegistration& expected, int stage, int order)
{
    for (const ExpectedLoopStep& step : expected.steps)
        if (step.stage == stage && step.order == order)
            return &step;
    return nullptr;
}

std::string StepLine(int stage, int order, const std::string& what)
{
    return StageName(stage) + " " + OrderName(order) + " " + what + "\n";
}
} // namespace

ExpectedRegistration ReadExpectedRegistration(const std::vector<std::string>& alsoFolders)
{
    ExpectedRegistration out;
    const std::filesystem::path tests = std::filesystem::path(VELTO_SOURCE_DIR) / "tests";
    for (const std::filesystem::path& path : RowsFiles())
    {
        // Yields the folder relative to tests/ with forward slashes on every platform:
        // tests/a/b/x.rows gives "a/b", and a file directly in tests/ gives ".". The match is
        // exact, so asking for "a" does not bring in "a/b".
        const std::string folder = path.parent_path().lexically_relative(tests).generic_string();
        const bool asked = std::find(alsoFolders.begin(), alsoFolders.end(), folder) != alsoFolders.end();
        ReadRowsFile(path, "tests/" + path.lexically_relative(tests).generic_string(), asked, out);
    }
    return out;
}

std::string DescribeExpectedSteps(const ExpectedRegistration& expected)
{
    std::vector<ExpectedLoopStep> steps = expected.steps;
    // Sorts by stage, then by order within it. Being stable, it leaves steps that share both in
    // the order they were read.
    std::stable_sort(steps.begin(), steps.end(), [](const ExpectedLoopStep& a, const ExpectedLoopStep& b) {
        return a.stage != b.stage ? a.stage < b.stage : a.order < b.order;
    });
    std::string text;
    for (const ExpectedLoopStep& step : steps)
        text += StepLine(step.stage, step.order, step.what);
    return text;
}

// Keeps the order in which the loop lists its callbacks, without sorting, so comparing with the
// expected text also tests that order. An entry nobody expects shows "?", and one without a
// function shows "(null)" even if a step is expected there.
std::string DescribeRegisteredSteps(const ExpectedRegistration& expected)
{
    std::string text;
    for (const PlayerLoopCallbackEntry& entry : ListPlayerLoopCallbacks())
    {
        const ExpectedLoopStep* step = ExpectedAt(expected, entry.stage, entry.order);
        text += StepLine(entry.stage, entry.order, entry.fn == nullptr ? "(null)" : step ? step->what : "?");
    }
    return text;
}

// Uses non-fatal expectations throughout, so one run reports every mismatch and not just the
// first.
void CheckClassRows(const ExpectedRegistration& expected)
{
    std::map<ClassID, const ExpectedClassRow*> byID;
    for (const ExpectedClassRow& row : expected.classes)
    {
        // emplace keeps the first row of an id and reports false for a repeat, which is how
        // duplicates are found.
        const bool added = byID.emplace(row.id, &row).second;
        EXPECT_TRUE(added) << row.where << ": class " << row.id << " is expected twice";
    }
    size_t count = 0;
    const ClassRegistrationRow* rows = GetClassRegistrationRows(count);
    std::set<ClassID> registered;
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_TRUE(registered.insert(rows[i].classID).second) << "two rows of class " << rows[i].classID;
        EXPECT_TRUE(byID.count(rows[i].classID)) << "class " << rows[i].classID << " ("
                                                 << ClassIDToName(rows[i].classID)
                                                 << ") has a row but no line in a *.rows file of tests/";
    }
    EXPECT_EQ(count, expected.classes.size()) << "one row per expected class";
    for (const ExpectedClassRow& row : expected.classes)
    {
        EXPECT_TRUE(registered.count(row.id)) << row.where << ": no row of class " << row.id;
        const ClassRecord* record = GetClassRecord(row.id);
        if (record == nullptr)
        {
            ADD_FAILURE() << row.where << ": class " << row.id << " is not registered";
            // The checks below read through record, so a class without one has to be left here.
            continue;
        }
        EXPECT_EQ(record->name, row.name) << row.where;
        // A class without a base is written with "-" in the rows file.
        EXPECT_EQ(record->base ? record->base->name : "-", row.base) << row.where;
        EXPECT_EQ(record->isAbstract, row.isAbstract) << row.where;
        // Checks the lookup in the other direction, from name back to id.
        EXPECT_EQ(NameToClassID(row.name.c_str()), row.id) << row.where;
        if (!row.isAbstract)
        {
            // Every concrete class can be made, and its objects know their class.
            Object* obj = Object::Produce(row.id, 0, kMemBaseObject, kCreateObjectDefault);
            if (obj == nullptr)
            {
                ADD_FAILURE() << row.where << ": " << row.name << " made no object";
                continue;
            }
            EXPECT_EQ(obj->GetClassID(), row.id) << row.where;
            EXPECT_EQ(obj->GetCachedClassID(), row.id) << row.where;
            // Each object is deleted before the next class is tried; the id checks must come
            // before this, as obj is gone afterwards.
            DeleteObject(obj);
        }
    }
}
} // namespace velto::test
