#pragma once
// A small managed assembly for the object-model tests ("ObjectsTest.dll") and
// the runtime started through the scripting bridge: a script base standing in
// for MonoBehaviour, a script with message methods, classes named like engine
// components, the attribute helpers of the component rules (driven by the
// test), and the static RectTransform method the rect transform calls.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <map>
#include <string>
#include <vector>

namespace objects_test
{
// Starts the runtime once and installs the test assembly and its common
// classes as the scripting manager's tables.
void StartManagedForTests();
ScriptingClassPtr ManagedClass(const char* name); // in namespace "ObjectsTest"
ScriptingObjectPtr SystemTypeOf(ScriptingClassPtr klass);

// What the managed side saw.
struct ManagedRecord
{
    int constructed = 0;
    std::vector<std::string> messages; // "OnCollisionEnter" and the like
    int reapplyCalls = 0;
    ScriptingObjectPtr lastReapplyArgument = nullptr;
};
ManagedRecord& Managed();

// Answers of the attribute helpers, per script class.
std::map<ScriptingClassPtr, std::vector<ScriptingClassPtr>>& RequiredComponentsOf();
std::map<ScriptingClassPtr, ScriptingClassPtr>& DisallowMultipleParentOf();
} // namespace objects_test
