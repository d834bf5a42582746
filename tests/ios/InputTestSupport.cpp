/*
 * Collects log callback messages in one process-wide list and keeps the console quiet meanwhile.
 * The hooks and the list are global, so two recorders alive together would disturb each other.
 */
#include "tests/ios/InputTestSupport.h"

#include <mutex>

namespace
{
// Guards the message list, since a message may be logged on another thread.
std::mutex g_Lock;
std::vector<std::string> g_Messages;

void OnLog(const char* message, const char*, LogType)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Messages.push_back(message != nullptr ? message : "");
}

int OnConsole(int, const char*, va_list)
{
    return 0; // handled: keep the test output quiet
}
} // namespace

namespace iostest
{
LogRecorder::LogRecorder()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Messages.clear();
    SetLogCallbackHook(&OnLog, true);
    SetConsoleHook(&OnConsole);
}

LogRecorder::~LogRecorder()
{
    SetLogCallbackHook(nullptr, false);
    SetConsoleHook(nullptr);
}

std::vector<std::string> LogRecorder::Messages()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Messages;
}

int LogRecorder::Count(const std::string& message)
{
    int n = 0;
    // Messages returns a copy, so the comparison runs without holding the lock.
    for (const std::string& m : Messages())
        n += m == message ? 1 : 0;
    return n;
}
} // namespace iostest
