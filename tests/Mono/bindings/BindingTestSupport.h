#pragma once
// The bridge started with every internal call registered, the object model
// for the tag manager, the script manager, managed exception texts and a log
// recorder.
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

struct LogLine
{
    std::string message;
    LogMode mode;
};

class LogRecorder
{
public:
    LogRecorder();
    ~LogRecorder();
    std::vector<LogLine> Lines() const;
    size_t Count(const std::string& message) const;
};
}
