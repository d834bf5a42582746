#pragma once
// The bridge started with every internal call registered, the object model
// for the tag manager, the script manager, managed exception texts and a log
// recorder.
#include "tests/support/ScopedLogCapture.h"
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/log/LogAssert.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tools/playworld/Engine.h"

namespace bindingtest
{
// The object model, once a process (with the test classes where the
// program has them).
using playworld::StartObjectModel;
// A MonoManager over "VeltoEngine.dll" in its slot, unless one is there.
using playworld::InstallMonoManager;
// What a binding test calls scripts with: the engine API, the object model
// and the MonoManager.
void StartScriptBindings();
// A suite of binding tests over StartScriptBindings.
class ScriptBindingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartScriptBindings(); }
};
// Scripts of the named assemblies for a test world: the MonoManager
// installed, the scripting manager's images and common classes (filled again
// only when the assemblies change) and a tag manager. Start the engine API
// and the object model first.
void UseScriptAssemblies(std::initializer_list<const char*> assemblies);
// "Class: message" of the managed exception fn throws; empty when none.
std::string ExceptionMessage(const std::function<void()>& fn);

using LogLine = velto::test::LogEntry;

// Binding tests read each entry's mode.
class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kPreprocess, Console::kEcho) {}
};
}
