#pragma once
// Managed exceptions meeting native code: raisers that throw into the
// managed caller of a binding, the exception log entry, and the log hook that
// gives entries of the main thread the managed stack trace.
#include "core/log/LogAssert.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdarg>
#include <string>

// Raisers: each formats its message (cut to 5119 bytes) and throws the
// exception into managed code; none returns.
[[noreturn]] void RaiseManagedExceptionByName(const char* nameSpace, const char* name, const char* format,
                                              va_list args) __attribute__((format(printf, 3, 0)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseVeltoException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr object);
void CheckScriptingArgumentNotNull(ScriptingObjectPtr reference);

struct ScriptingExceptionStrings
{
    EngineString message;
    EngineString strippedStackTrace;
    EngineString stackTrace;
    int errorNumber = 0;
    EngineString file;
    int line = 0;
};

void ExtractExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionStrings& strings);
void LogScriptingException(ScriptingExceptionPtr exception, int instanceID, const char* prefix);
void PostprocessScriptingStackTrace(const char* stackTrace, EngineString& output);
// The log's pre-process hook while managed code runs.
void StackTraceLogHook(const std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                       int errorNum, std::string& file, int& line, LogMode mode, int instanceID);
