#pragma once
// The engine's one way to report errors, warnings and messages. Every function
// here may be called from any thread.
#include <cstdarg>
#include <cstdint>
#include <string>

typedef int32_t LogMode;

enum LogModeBits : int32_t
{
    kLogModeError = 1,
    kLogModeMessage = 4,
    kLogModeWarning = 0x200,
    kLogModeErrorFlagged = 0x11,
    kLogModeOutOfMemory = 0x8011,
    kLogModeScriptError = 0x804,
    kLogModeManagedException = 0x20104,
};

enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

// How much source information console lines carry.
enum StackTraceLogType : int
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

// Takes over console output; returning 0 means the text was handled and
// nothing is printed.
typedef int (*ConsoleHook)(int level, const char* format, va_list args);
// The managed log handler: message, stack-trace text, log type.
typedef void (*LogCallback)(const char* message, const char* stackTrace, LogType type);
// Runs before an entry is dispatched; may rewrite file and line and produce
// the stack-trace and console texts.
typedef void (*LogPreprocessHook)(const std::string& message, std::string& stackTrace, std::string& consoleText,
                                  int errorNum, std::string& file, int& line, LogMode mode, int instanceID);

void WriteLogEntry(const char* message, int errorNum, const char* file, int line, LogMode mode, int instanceID,
                   int identifier, int reserved);

// WriteLogEntry for a checked-and-refused case (Assert.h): the message reaches
// the log callback unchanged; the console line also names the condition.
void WriteRefusalEntry(const char* message, const char* condition, const char* file, int line, LogMode mode,
                       int instanceID);

// The second half of WriteLogEntry, without the pre-process step: the
// scripting bridge reports managed exceptions through it with its own texts.
// A null console text means none was given.
void DispatchLogEntry(const char* message, const char* stackTrace, const char* consoleText, int errorNum,
                      const char* file, int line, LogMode mode, int instanceID, int identifier, int reserved);

void ConsoleVPrintf(int level, const char* format, va_list args);
// Console output at level 5: information.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Console output at level 0: a warning or an error that is no log entry.
void ConsoleProblemPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether the console line now printed at this level is information (a log
// entry of the plain log type, or a level-5 print) rather than a warning, an
// error, an assertion or an exception. Console hooks ask it to keep a quiet
// console quiet.
bool IsInformationConsoleLine(int level);

LogType LogModeToLogType(LogMode mode);
// Console level 0-3 an entry of this mode prints at.
int LogModeToConsoleLevel(LogMode mode);

// Hooks stay installed until replaced; null removes them.
void SetConsoleHook(ConsoleHook hook);
void SetLogCallbackHook(LogCallback callback, bool anyThread);
LogPreprocessHook SetLogPreprocessHook(LogPreprocessHook hook);

// 0 "None", 1 "ScriptOnly" (the default), 2 "Full"; other values are ignored.
void SetStackTraceLogType(int type);
int GetStackTraceLogType();

// Logs unless the same (message, mode, instance ID) was logged before.
void LogMessageOnce(const char* message, LogMode mode, int instanceID);
inline void LogMessageOnce(const std::string& message, LogMode mode, int instanceID)
{
    LogMessageOnce(message.c_str(), mode, instanceID);
}
void ClearLogMessageOnceSet();

// Prints a long text line by line, cutting lines longer than maxLineLength
// (-1 or anything below 1: 1023), at the console level given.
void PrintLongMessageLines(const char* text, int maxLineLength, int level = 5);

// Engine shutdown: releases the texts the log holds.
void LogShutdown();

namespace velto::log_detail
{
inline const char* CStr(const char* s)
{
    return s ? s : "";
}
template <typename S> inline const char* CStr(const S& s)
{
    return s.c_str();
}
} // namespace velto::log_detail

// Convenience forms: message (C string or any string with c_str()), the call
// site's line, no file, no object.
#define VELTO_LOG_ENTRY(msg, mode, instanceID)                                                                         \
    WriteLogEntry(::velto::log_detail::CStr(msg), 0, "", __LINE__, (mode), (instanceID), 0, 0)
#define ErrorString(msg) VELTO_LOG_ENTRY(msg, kLogModeError, 0)
#define WarningString(msg) VELTO_LOG_ENTRY(msg, kLogModeWarning, 0)
#define LogString(msg) VELTO_LOG_ENTRY(msg, kLogModeMessage, 0)
#define ErrorStringObject(msg, instanceID) VELTO_LOG_ENTRY(msg, kLogModeError, instanceID)
#define WarningStringObject(msg, instanceID) VELTO_LOG_ENTRY(msg, kLogModeWarning, instanceID)
