/*
 * Carries a log entry from its raiser to the log callback and then to the console. WriteEntry
 * first lets the pre-process hook supply texts and source position; DispatchInScope then calls the
 * callback, derives type and level from the mode bits and prints through ConsoleVPrintf, where the
 * console hook may take over. Entries that bring their own texts join at DispatchLogEntry. Hooks
 * and settings are process-wide atomics, while the marks of an entry in progress are per thread,
 * so threads dispatch independently and a hook cannot start a second entry on its own thread.
 */
#include "core/log/LogAssert.h"

#include "core/log/Assert.h"

// Memory reports through the log, so the log includes nothing of memory;
// the log-once set, whose texts are kept under a memory label, is defined
// with memory (core/memory/LogMessageOnce.cpp).
#include "core/base/CurrentThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace
{
// Callback and flag share one atomic, so a thread logging while SetLogCallbackHook runs sees the
// old pair or the new one, never a mixture.
struct LogCallbackRecord
{
    LogCallback callback;
    bool anyThread;
};

constinit std::atomic<ConsoleHook> gConsoleHook{nullptr};
constinit std::atomic<LogPreprocessHook> gPreprocessHook{nullptr};
constinit std::atomic<LogCallbackRecord> gLogCallback{LogCallbackRecord{nullptr, false}};
constinit std::atomic<int> gStackTraceLogType{kStackTraceLogScriptOnly};

// Set while this thread dispatches an entry: an entry raised from inside a
// hook is dropped instead of recursing.
thread_local bool tInLogEntry = false;
// The type of the entry this thread prints, -1 outside one.
thread_local int tPrintedEntryType = -1;

// Clears the flag instead of restoring an earlier value, so it may be created only after
// tInLogEntry was found false; the end of a nested scope would reopen the thread to entries too
// early.
class InLogEntryScope
{
public:
    InLogEntryScope() { tInLogEntry = true; }
    ~InLogEntryScope() { tInLogEntry = false; }
    InLogEntryScope(const InLogEntryScope&) = delete;
    InLogEntryScope& operator=(const InLogEntryScope&) = delete;
};

FILE* FindConsoleStream()
{
    if (stdout == nullptr)
        return nullptr;
    const int fd = fileno(stdout);
    if (fd < 0 || fcntl(fd, F_GETFD) == -1)
        return nullptr;
    return stdout;
}

// The stream is looked up at the first print and the answer kept, null included; closing or
// opening stdout later is not noticed.
FILE* GetConsoleStream()
{
    static FILE* stream = FindConsoleStream();
    return stream;
}

void ConsoleLevelPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsoleLevelPrintf(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(level, format, args);
    va_end(args);
}

void DispatchInScope(const char* message, const char* stackTrace, const char* consoleText, int errorNum,
                     const char* file, int line, LogMode mode)
{
    message = message ? message : "";
    file = file ? file : "";
    const LogType type = LogModeToLogType(mode);

    // The callback gets the message as raised, before console text is joined to it. Without
    // anyThread it is skipped for entries from other threads, which still go on to the console.
    const LogCallbackRecord record = gLogCallback.load(std::memory_order_acquire);
    if (record.callback != nullptr && (record.anyThread || IsMainThread()))
        record.callback(message, stackTrace ? stackTrace : "", type);

    std::string text(message);
    // Only null means no console text. WriteEntry passes a string even when it is empty, so its
    // message "a" becomes "a\n" and takes the multi-line form below.
    if (consoleText != nullptr)
    {
        text += '\n';
        text += consoleText;
    }
    const bool multiLine = text.find('\n') != std::string::npos;
    const int level = LogModeToConsoleLevel(mode);
    // Set after the callback has returned, so console lines the callback prints are classed by
    // their own level, not by this entry's type.
    struct PrintedType
    {
        explicit PrintedType(LogType t) { tPrintedEntryType = t; }
        ~PrintedType() { tPrintedEntryType = -1; }
    } printed(type);

    if (errorNum != 0)
    {
        if (multiLine)
            ConsoleLevelPrintf(level, "%s \n(Error: %i Filename: %s Line: %i)\n\n", text.c_str(), errorNum, file, line);
        else
            ConsoleLevelPrintf(level, "%s (Error: %i Filename: %s Line: %i)\n", text.c_str(), errorNum, file, line);
    }
    else if (GetStackTraceLogType() != kStackTraceLogNone || (mode & 0x300) != 0)
    {
        // Also reached with the setting at None when the mode holds 0x100 or 0x200: a warning
        // (0x200) keeps its file and line, a plain error (1) does not.
        if (multiLine)
            ConsoleLevelPrintf(level, "%s \n(Filename: %s Line: %i)\n\n", text.c_str(), file, line);
        else
            ConsoleLevelPrintf(level, "%s (Filename: %s Line: %i)\n", text.c_str(), file, line);
    }
    else
    {
        ConsoleLevelPrintf(level, "%s\n", message);
    }
}
} // namespace

LogType LogModeToLogType(LogMode mode)
{
    // The order decides for modes with several bits. kLogModeManagedException (0x20104) also holds
    // 0x100, which is in the error mask, so the exception bit has to be tested first.
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int LogModeToConsoleLevel(LogMode mode)
{
    // Level and type are separate readings of the mode: kLogModeScriptError (0x804) holds bit 4
    // and prints at level 3 like a message, though its type is an error. kLogModeWarning gives 2,
    // kLogModeError 0.
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

namespace
{
void WriteEntry(const char* message, const char* condition, int errorNum, const char* file, int line, LogMode mode,
                int instanceID)
{
    if (tInLogEntry)
        return;
    // The flag also covers the pre-process hook: an entry it raises is dropped.
    InLogEntryScope scope;

    std::string stackTrace;
    std::string consoleText;
    std::string fileText;
    const LogPreprocessHook hook = gPreprocessHook.load(std::memory_order_acquire);
    if (hook != nullptr && GetStackTraceLogType() != kStackTraceLogFull)
    {
        // The hook edits a copy, and file then points into fileText, which is declared outside
        // this block so that it lives until DispatchInScope returns.
        fileText = file ? file : "";
        const std::string messageText(message ? message : "");
        hook(messageText, stackTrace, consoleText, errorNum, fileText, line, mode, instanceID);
        file = fileText.c_str();
    }
    if (condition != nullptr)
    {
        if (!consoleText.empty())
            consoleText += '\n';
        consoleText += "Condition \"";
        consoleText += condition;
        consoleText += "\" is true.";
    }
    DispatchInScope(message, stackTrace.c_str(), consoleText.c_str(), errorNum, file, line, mode);
}
} // namespace

void WriteLogEntry(const char* message, int errorNum, const char* file, int line, LogMode mode, int instanceID,
                   int identifier, int reserved)
{
    (void)identifier;
    (void)reserved;
    WriteEntry(message, nullptr, errorNum, file, line, mode, instanceID);
}

void WriteRefusalEntry(const char* message, const char* condition, const char* file, int line, LogMode mode,
                       int instanceID)
{
    WriteEntry(message, condition, 0, file, line, mode, instanceID);
}

namespace velto
{
void AssertionFailed(const char* condition, const char* file, int line)
{
    std::string text("Assertion failed: ");
    text += condition ? condition : "";
    // Dropped when the assertion fails inside a hook during an entry; the stderr line is then the
    // only report.
    WriteEntry(text.c_str(), nullptr, 0, file, line, kLogModeErrorFlagged, 0);
    // The console may be stdout or a hook; the reason must reach stderr too.
    std::fprintf(stderr, "%s (%s:%d)\n", text.c_str(), file ? file : "", line);
    // abort need not flush open streams, so buffered output is written out first.
    std::fflush(nullptr);
    std::abort();
}
} // namespace velto

void DispatchLogEntry(const char* message, const char* stackTrace, const char* consoleText, int errorNum,
                      const char* file, int line, LogMode mode, int instanceID, int identifier, int reserved)
{
    (void)instanceID;
    (void)identifier;
    (void)reserved;
    if (tInLogEntry)
        return;
    InLogEntryScope scope;
    DispatchInScope(message, stackTrace, consoleText, errorNum, file, line, mode);
}

void ConsoleVPrintf(int level, const char* format, va_list args)
{
    if (format == nullptr)
        return;
    if (const ConsoleHook hook = gConsoleHook.load(std::memory_order_acquire))
    {
        // The hook may consume the arguments; printing after it needs them whole.
        va_list hookArgs;
        va_copy(hookArgs, args);
        const int result = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (result == 0)
            return;
    }
    FILE* stream = GetConsoleStream();
    if (stream == nullptr)
        return;
    va_list printArgs;
    va_copy(printArgs, args);
    std::vfprintf(stream, format, printArgs);
    va_end(printArgs);
    std::fflush(stream);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(5, format, args);
    va_end(args);
}

void ConsoleProblemPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrintf(0, format, args);
    va_end(args);
}

bool IsInformationConsoleLine(int level)
{
    // While an entry prints, its type decides, since level 3 can also carry a script error;
    // outside one only the level is known.
    if (tPrintedEntryType >= 0)
        return tPrintedEntryType == kLogTypeLog;
    return level >= 5;
}

void SetConsoleHook(ConsoleHook hook)
{
    // Release pairs with the acquire load in ConsoleVPrintf: a thread that sees the hook also sees
    // what was written before it was installed.
    gConsoleHook.store(hook, std::memory_order_release);
}

void SetLogCallbackHook(LogCallback callback, bool anyThread)
{
    gLogCallback.store(LogCallbackRecord{callback, anyThread}, std::memory_order_release);
}

LogPreprocessHook SetLogPreprocessHook(LogPreprocessHook hook)
{
    gPreprocessHook.store(hook, std::memory_order_release);
    return hook;
}

void SetStackTraceLogType(int type)
{
    if (type < kStackTraceLogNone || type > kStackTraceLogFull)
        return;
    // Relaxed is enough: the number stands alone and publishes no other data.
    gStackTraceLogType.store(type, std::memory_order_relaxed);
}

int GetStackTraceLogType()
{
    return gStackTraceLogType.load(std::memory_order_relaxed);
}

void PrintLongMessageLines(const char* text, int maxLineLength, int level)
{
    if (text == nullptr)
        return;
    // Anything below 1 would never advance.
    const size_t maxLength = maxLineLength < 1 ? 1023 : static_cast<size_t>(maxLineLength);
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };

    const char* p = text;
    while (isBreak(*p))
        ++p;
    std::string segment;
    // Runs of line breaks count as one, so blank lines are not printed. With maxLineLength 3,
    // "abcdefg\n\nhi" prints as "abc", "def", "g" and "hi".
    while (*p != '\0')
    {
        size_t length = 0;
        while (p[length] != '\0' && !isBreak(p[length]) && length < maxLength)
            ++length;
        segment.assign(p, length);
        ConsoleLevelPrintf(level, "%s\n", segment.c_str());
        p += length;
        // A cut line continues right at the cut.
        while (isBreak(*p))
            ++p;
    }
}

void LogShutdown()
{
    ClearLogMessageOnceSet();
}
