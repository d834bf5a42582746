#pragma once
// VeltoEngine.StackTraceUtility: the text of managed stack traces and
// exception chains that the engine shows with log messages and exception
// reports. The engine calls its four static methods by name.
#include "Platform/ambrel/ClassBuilder.h"

#include <string>
#include <vector>

namespace VeltoEngine
{
// One frame of a stack trace: the method and, when known, its source place.
struct StackFrameInfo
{
    const ambrel::Method* method;
    std::string fileName;
    int line;
};

struct StackTraceUtility
{
    static ambrel::String* s_ProjectFolder;

    static void SetProjectFolder(ambrel::String* folder);
    // The calling thread's managed frames, without this method's caller
    // frame, formatted.
    static ambrel::String* ExtractStackTrace();
    static std::string ExtractFormattedStackTrace(const std::vector<StackFrameInfo>& frames);
    static void ExtractStringFromExceptionInternal(ambrel::Object* exception, ambrel::String*& message,
                                                   ambrel::String*& stackTrace);
    static ambrel::String* ExtractStringFromException(ambrel::Object* exception);
    // Raw trace text to display text; stripping drops system frames and
    // stops at the engine's own entry frames. Raises ArgumentException when
    // the project folder is empty and a line is left to clean.
    static ambrel::String* PostprocessStacktrace(ambrel::String* text, bool strip);
    static std::string PostprocessStacktrace(const std::string& text, bool strip);
    static bool IsSystemStacktraceType(ambrel::Object* name);
    static bool IsSystemStacktraceType(const std::string& name);
};
} // namespace VeltoEngine
