#pragma once
// What the modules' registration must add, as each module's tests declare it:
// one *.rows file per module in its tests folder (tests/physics/Physics2D.rows),
// lines "class <ID> <name> <base's name> [abstract]" and
// "step <stage> <order key> <what it does>". The class and loop tests check
// the registered rows and steps against all of them together, so that a new
// module adds its own file and edits no shared list. A file with the line
// "outside-engine" is of a module the engine does not register (the sample
// module); only a program that registers it asks for its folder.
#include "Runtime/objects/ClassID.h"

#include <string>
#include <vector>

namespace velto::test
{
struct ExpectedClassRow
{
    ClassID id;
    std::string name;
    std::string base;
    bool isAbstract;
    std::string where; // file:line
};

struct ExpectedLoopStep
{
    int stage;
    int order;
    std::string what;
    std::string where;
};

struct ExpectedRegistration
{
    std::vector<ExpectedClassRow> classes;
    std::vector<ExpectedLoopStep> steps;
    std::vector<std::string> errors; // lines that say nothing readable, with file:line
};

// Every *.rows file under tests/ of the source tree, in path order; the
// "outside-engine" ones only when their folder (relative to tests/, as
// "sample-module") is in alsoFolders.
ExpectedRegistration ReadExpectedRegistration(const std::vector<std::string>& alsoFolders = {});

// One line per step, "stage order-key what": the expected steps by stage,
// then order key, and the registered sequence (ListPlayerLoopCallbacks) with
// the expectation of its place, "?" where none.
std::string DescribeExpectedSteps(const ExpectedRegistration& expected);
std::string DescribeRegisteredSteps(const ExpectedRegistration& expected);

// Checks the registered class rows against the expected: one row per
// expected class and none else, each class registered with its name, base
// and kind, the concrete ones made by their factory. Reports with gtest.
void CheckClassRows(const ExpectedRegistration& expected);
} // namespace velto::test
