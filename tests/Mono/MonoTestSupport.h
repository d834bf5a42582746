#pragma once
// A small engine-side managed assembly for the bridge tests ("TestEngine.dll",
// namespace VeltoEngine), the runtime started through the bridge, and a
// recorder of log entries and console lines.
#include "tests/support/ScopedLogCapture.h"
#include <gtest/gtest.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/log/LogAssert.h"

namespace monotest
{
using LogRecord = velto::test::LogEntry;

// What the fake StackTraceUtility does, per test.
struct StackTraceBehaviour
{
    bool extractThrows = false;
    bool postprocessThrows = false;
    bool extractStackTraceThrows = false;
    int setProjectFolderCalls = 0;
    std::string projectFolder;
};
StackTraceBehaviour& Behaviour();

// Bridge tests take entries from the log callback, as managed handlers do.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};

// Starts the runtime through InitializeScriptingRuntime (metadata written
// first, as the build does) and installs the test assembly as the scripting
// manager's only image with the StackTraceUtility entries of the table.
void StartBridgeForTests();
CommonScriptingClasses& TestCommonClasses();
ScriptingClassPtr TestClass(const char* name);
ScriptingMethodPtr TestMethod(const char* className, const char* methodName);
}
