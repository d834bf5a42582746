/*
 * Carries exceptions between native and managed code, in both directions. Going out, a raiser
 * picks the image that holds the exception class, builds the exception from its name and message,
 * and throws it without returning, so nothing after the call runs. Coming in,
 * LogScriptingException has managed code split the exception into strings, postprocesses the trace
 * and sends one log entry. The log hook puts a trace it extracts itself through the same
 * postprocessing, where a shared flag limits the project folder call to the first use.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "core/base/CurrentThread.h"
#include "core/log/Assert.h"
#include "core/utility/StringUtility.h"

namespace
{
constexpr size_t kMessageBufferSize = 5120;
std::atomic<bool> gProjectFolderPassed{false};

// A separate declaration carries the attribute because GCC refuses one placed after the parameters
// of a definition. Argument 4 is the format; the 0 says that a va_list follows, so only the format
// string itself can be checked.
[[noreturn]] void RaiseInImage(ScriptingImagePtr image, const char* nameSpace, const char* name, const char* format,
                               va_list args) __attribute__((format(printf, 4, 0)));
[[noreturn]] void RaiseInImage(ScriptingImagePtr image, const char* nameSpace, const char* name, const char* format,
                               va_list args)
{
    // Longer messages are cut at the buffer's end.
    char buffer[kMessageBufferSize] = "";
    // Without a format the buffer keeps its initial empty string, so the exception gets an empty
    // message.
    if (format != nullptr)
        std::vsnprintf(buffer, sizeof(buffer), format, args);
    ScriptingRaiseException(ScriptingExceptionFromNameMsg(image, nameSpace, name, buffer));
}

const CommonScriptingClasses* Common()
{
    return GetCommonScriptingClassesPtr();
}

ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, void** args, ScriptingExceptionPtr* exception)
{
    return ScriptingRuntimeInvoke(method, nullptr, args, exception);
}
}

void RaiseManagedExceptionByName(const char* nameSpace, const char* name, const char* format, va_list args)
{
    RaiseInImage(GetCorlibImage(), nameSpace, name, format, args);
}

#define VELTO_DEFINE_RAISER(Function, Namespace, Name)           \
    void Function(const char* format, ...)                       \
    {                                                            \
        va_list args;                                            \
        va_start(args, format);                                  \
        RaiseInImage(GetCorlibImage(), Namespace, Name, format, args); \
    }

VELTO_DEFINE_RAISER(RaiseNullException, "System", "NullReferenceException")
VELTO_DEFINE_RAISER(RaiseArgumentException, "System", "ArgumentException")
VELTO_DEFINE_RAISER(RaiseIndexOutOfRangeException, "System", "IndexOutOfRangeException")
VELTO_DEFINE_RAISER(RaiseSecurityException, "System.Security", "SecurityException")
#undef VELTO_DEFINE_RAISER

void RaiseVeltoException(const char* format, ...)
{
    ScriptingImagePtr image = GetEngineScriptingImage();
    // VeltoException is not looked up in corlib like the others; when there is no engine image at
    // hand, the assembly is opened by name.
    if (image == nullptr)
        image = ScriptingOpenAssembly(GetScriptingDomain(), "VeltoEngine.dll");
    va_list args;
    va_start(args, format);
    RaiseInImage(image, "VeltoEngine", "VeltoException", format, args);
}

void RaiseNullExceptionObject(ScriptingObjectPtr)
{
    ScriptingRaiseException(ScriptingExceptionFromNameMsg(GetCorlibImage(), "System", "NullReferenceException", ""));
}

void CheckScriptingArgumentNotNull(ScriptingObjectPtr reference)
{
    if (reference == nullptr)
        RaiseNullException("(null)");
}

void PostprocessScriptingStackTrace(const char* stackTrace, EngineString& output)
{
    const CommonScriptingClasses* common = Common();
    // The exchange sets the flag before the call below. If that call throws, logging it comes back
    // into this method, finds the flag set and skips the block, so the two cannot recurse without
    // end.
    if (!gProjectFolderPassed.exchange(true))
    {
        if (common && common->stackTraceUtility_SetProjectFolder)
        {
            void* args[] = {NewScriptingString("AMBRELTOBEIMPLEMENTED")};
            ScriptingExceptionPtr exception = nullptr;
            InvokeStatic(common->stackTraceUtility_SetProjectFolder, args, &exception);
            if (exception)
                LogScriptingException(exception, 0, "");
        }
    }
    // On this path and the failure path below, output keeps what the caller had in it.
    if (common == nullptr || common->stackTraceUtility_PostprocessStacktrace == nullptr)
        return;
    bool flag = true;
    // A reference argument is passed as the pointer itself, a value such as the bool by its
    // address.
    void* args[] = {NewScriptingString(stackTrace ? stackTrace : ""), &flag};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeStatic(common->stackTraceUtility_PostprocessStacktrace, args, &exception);
    if (exception)
    {
        // Goes to the console because LogScriptingException would postprocess a trace again, and a
        // utility method that keeps throwing would never let it finish.
        ConsoleProblemPrintf("Failed to postprocess stacktrace\n");
        return;
    }
    output = ScriptingStringToUTF8(result);
}

void ExtractExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionStrings& strings)
{
    const CommonScriptingClasses* common = Common();
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    if (common && common->stackTraceUtility_ExtractStringFromExceptionInternal)
    {
        // The two strings are out-parameters: the managed method writes through these addresses,
        // and a string left null does not touch its field below.
        void* args[] = {exception, &message, &stackTrace};
        ScriptingExceptionPtr thrown = nullptr;
        InvokeStatic(common->stackTraceUtility_ExtractStringFromExceptionInternal, args, &thrown);
        VELTO_FAIL_IF(thrown != nullptr,
                      EngineString("Couldn't extract exception string from exception (another exception of class '") +
                          ScriptingClassGetName(GetScriptingObjectClass(thrown)) +
                          "' was thrown while processing the stack trace)");
    }
    if (message)
        strings.message = ScriptingStringToUTF8(message);
    if (stackTrace)
        strings.stackTrace = ScriptingStringToUTF8(stackTrace);
    PostprocessScriptingStackTrace(strings.stackTrace.c_str(), strings.strippedStackTrace);
    strings.errorNumber = 0;
    strings.file = "currently not available on ambrel";
    strings.line = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int instanceID, const char* prefix)
{
    ScriptingExceptionStrings strings;
    ExtractExceptionStrings(exception, strings);
    // Only the message gets the prefix: "Load: " and "bad file" give "Load: bad file", while both
    // traces stay as extracted.
    if (prefix && *prefix)
        strings.message = EngineString(prefix) + strings.message;
    DispatchLogEntry(strings.message.c_str(), strings.strippedStackTrace.c_str(), strings.stackTrace.c_str(),
                     strings.errorNumber, strings.file.c_str(), strings.line, kLogModeManagedException, instanceID, 0,
                     0);
}

void StackTraceLogHook(const std::string&, std::string& strippedStackTrace, std::string& stackTrace, int,
                       std::string& file, int& line, LogMode mode, int)
{
    if (!IsMainThread())
        return;
    // Extracting runs managed code, which needs a thread known to the runtime; entries with the
    // 0x40000 bit are left as they came.
    if (GetCurrentScriptingThread() == nullptr || (mode & 0x40000) != 0)
        return;
    ScriptingClassPtr utility = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility ? FindScriptingMethodWithFlags(utility, "ExtractStackTrace", 0, 0) : nullptr;
    if (extract == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeStatic(extract, nullptr, &exception);
    if (exception)
    {
        ConsoleProblemPrintf("Failed to extract ambrel stacktrace from Log message\n");
        return;
    }
    EngineString text = ScriptingStringToUTF8(result);
    // An empty result keeps the traces the entry came with.
    if (text.empty())
        return;
    if ((mode & 0x4000) == 0)
        text = FormatString("%s\n[%s line %d]", text.c_str(), file.c_str(), line);
    stackTrace.assign(text.data(), text.size());
    EngineString stripped;
    // Works on the extended text, so the added line is part of the input. If postprocessing gives
    // nothing, the stripped trace becomes empty and does not keep its old text.
    PostprocessScriptingStackTrace(text.c_str(), stripped);
    strippedStackTrace.assign(stripped.data(), stripped.size());
}
