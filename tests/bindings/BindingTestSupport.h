#pragma once
// The bridge started with every internal call registered, the object model
// for the tag manager, the script manager, managed exception texts and a log
// recorder.
#include "tests/support/ScopedLogCapture.h"
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/log/LogAssert.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace bindingtest
{
void StartObjectModel();
// A MonoManager over "VeltoEngine.dll" in its slot, unless one is there.
void InstallMonoManager();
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
