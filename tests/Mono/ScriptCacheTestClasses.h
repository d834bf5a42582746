#pragma once
// Managed classes of the script-class cache and scripting-manager tests, in
// "TestEngine.dll": engine stand-ins under VeltoEngine and script classes
// under Tests. StartScriptCacheTests starts the object model and the runtime
// and installs the common classes these tests need.
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/objects/ScriptingTypes.h"

namespace monotest
{
void StartScriptCacheTests();
// The table installed by StartScriptCacheTests.
CommonScriptingClasses& ScriptCacheCommonClasses();
ScriptingClassPtr EngineClass(const char* name); // namespace VeltoEngine
}
