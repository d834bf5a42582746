/*
 * Copies console lines into a log file and decides which of them are also shown. The hook formats
 * and records a line before it filters, so the log also gets the information lines that are not
 * shown. Recorded lines collect in memory until OpenPlayerLog provides a file.
 */
#include "Classes/PlayerLog.h"

#include "Platform/uikit/Foundation.h"
#include "core/log/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
// Console lines come from any thread.
std::mutex g_Lock;
// This pointer, the path, the pending text and the dropped flag are touched only under g_Lock.
FILE* g_File = nullptr;
std::string g_Path;
std::string g_Pending;
bool g_Verbose = false;
bool g_Routed = false;
// Set once the log could not be opened: nothing more is kept in memory.
bool g_Dropped = false;

void Record(const char* text)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_File == nullptr)
    {
        if (!g_Dropped)
            g_Pending += text;
        return;
    }
    std::fputs(text, g_File);
    std::fflush(g_File);
}

int PlayerConsoleHook(int level, const char* format, va_list args)
{
    char text[4096];
    va_list recordArgs;
    // vsnprintf uses up its va_list and NSLogv below still needs args, hence the copy. The
    // recorded text is cut at 4095 characters.
    va_copy(recordArgs, args);
    std::vsnprintf(text, sizeof(text), format, recordArgs);
    va_end(recordArgs);
    Record(text);
    if (!g_Verbose && IsInformationConsoleLine(level))
        return 0;
    if (g_Routed)
    {
        uikit::NSLogv(format, args);
        return 0;
    }
    // The console prints it on the standard output.
    return 1;
}
} // namespace

void InstallPlayerConsole(bool verbose, bool routedToSystemLog)
{
    g_Verbose = verbose;
    g_Routed = routedToSystemLog;
    SetConsoleHook(PlayerConsoleHook);
}

bool OpenPlayerLog(const std::string& folder)
{
    // No folder is no place: the working folder is not the player's.
    const std::string path =
        folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/") + kPlayerLogName;
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    std::lock_guard<std::mutex> lock(g_Lock);
    if (file == nullptr)
    {
        // A log opened earlier stays open and goes on taking lines; without one, later lines are
        // dropped.
        g_Dropped = g_File == nullptr;
        g_Pending.clear();
        return false;
    }
    g_Dropped = false;
    if (g_File != nullptr)
        std::fclose(g_File);
    g_File = file;
    g_Path = path;
    // Written under the same lock as the switch of files, so no other thread's line can land ahead
    // of the kept ones.
    std::fputs(g_Pending.c_str(), g_File);
    std::fflush(g_File);
    g_Pending.clear();
    return true;
}

std::string GetPlayerLogPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Path;
}

void UninstallPlayerConsole()
{
    SetConsoleHook(nullptr);
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_File != nullptr)
        std::fclose(g_File);
    g_File = nullptr;
    g_Path.clear();
    g_Pending.clear();
    g_Dropped = false;
}
