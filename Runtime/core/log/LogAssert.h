/*
 * Declares the log entry points and the macros that call sites use. A macro turns its message into
 * a C string through CStr and passes it to WriteLogEntry with the mode bits for its severity.
 */
#pragma once
// The engine's one way to report errors, warnings and messages.
#include <cstdarg>
#include <cstdint>
#include <string>

typedef int32_t LogMode;

// Values are combinations of bits: 0x11 and 0x8011 contain the error bit 1, but 0x804 and 0x20104
// contain the message bit 4 instead, so a test for kLogModeError alone misses them.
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

void WriteLogEntry(const char* message, int errorNum, const char* file, int line, LogMode mode, int instanceID,
                   int identifier, int reserved);

void ConsoleVPrintf(int level, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace velto::log_detail
{
inline const char* CStr(const char* s)
{
    return s ? s : "";
}
// The pointer belongs to the string. A temporary message lives until the end of the logging
// statement, so the text must be used or copied before WriteLogEntry returns.
template <typename S>
inline const char* CStr(const S& s)
{
    return s.c_str();
}
}

// Convenience forms: message (C string or any string with c_str()), the call
// site's line, no file, no object.
#define VELTO_LOG_ENTRY(msg, mode, instanceID) \
    WriteLogEntry(::velto::log_detail::CStr(msg), 0, "", __LINE__, (mode), (instanceID), 0, 0)
#define ErrorString(msg) VELTO_LOG_ENTRY(msg, kLogModeError, 0)
#define WarningString(msg) VELTO_LOG_ENTRY(msg, kLogModeWarning, 0)
#define LogString(msg) VELTO_LOG_ENTRY(msg, kLogModeMessage, 0)
#define ErrorStringObject(msg, instanceID) VELTO_LOG_ENTRY(msg, kLogModeError, instanceID)
#define WarningStringObject(msg, instanceID) VELTO_LOG_ENTRY(msg, kLogModeWarning, instanceID)
