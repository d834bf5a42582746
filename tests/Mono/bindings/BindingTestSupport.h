#pragma once
// The bridge started with every internal call registered, the object model
// for the tag manager, and a log recorder.
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/core/log/LogAssert.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

namespace bindingtest
{
void StartObjectModel();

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
