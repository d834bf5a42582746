// Stack-trace and exception-chain text for the engine's log.
#include "managed/engine-api/StackTraceUtility.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Objects.h"

#include <string_view>

namespace VeltoEngine
{
namespace
{
// Frame format: "Namespace.Type:Method(Param, Param) (at File:Line)".
constexpr const char* kNamespaceSeparator = ".";
// Used twice in a frame: between type and method, and between file and line.
constexpr const char* kSeparator = ":";
constexpr const char* kOpening = "(";
constexpr const char* kListSeparator = ", ";
constexpr const char* kClosing = ")";
constexpr const char* kLocationPrefix = " (at ";
constexpr const char* kLineEnd = "\n";
// Frames of the log class itself carry no location.
constexpr const char* kLogClassName = "Debug";
constexpr const char* kEngineNamespace = "VeltoEngine";
// Exception chains.
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kRethrow = "Rethrow as ";
constexpr const char* kNullException = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnException =
    "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";
// Raw trace lines.
constexpr std::string_view kSkipPrefix = "(wrapper managed-to-native)";
// Ends the output when stripping, whereas the prefix above it drops a single line in either mode.
constexpr std::string_view kStopPrefix = "(wrapper remoting-invoke-with-check)";
constexpr std::string_view kArgumentMarker = " (";
// Searched for anywhere in a line, and applied whether or not stripping is on.
constexpr std::string_view kInternalFrameMarkers[] = {"VeltoEngine.StackTraceUtility:", "VeltoEngine.Debug:Internal",
                                                      "VeltoEngine.Debug:Log"};
constexpr std::string_view kOpeningBracket = "[";
constexpr std::string_view kClosingBracket = "]";
constexpr std::string_view kFramePrefix = "at ";
constexpr std::string_view kAddressMarker = "[0x";
constexpr std::string_view kRuntimePath = "/AmbrelRuntime/";
// What an address leaves before the file: two blanks and "in ".
constexpr std::string_view kSourceLocationMarker = "  in ";
constexpr size_t kSourceLocationLength = 5;
static_assert(kSourceLocationMarker.size() == kSourceLocationLength);
// The trailing dots keep a type such as SystemsManager from counting as a system type.
constexpr std::string_view kSystemPrefixes[] = {"System.",   "Mono.",      "Ambrel.",
                                                "mscorlib.", "Microsoft.", "VeltoEngine.Internal."};

// An empty prefix matches every text, which ExtractFormattedStackTrace relies on when no project
// folder is set.
bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view s, std::string_view suffix)
{
    // The size test runs first; without it the subtraction would wrap for a text shorter than the
    // suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

void EraseAll(std::string& s, std::string_view what)
{
    // An empty text is found at every position and erases nothing, so the loop below would never
    // end.
    if (what.empty())
        return;
    // The search resumes at the cut, so a match formed by joining the two sides is left: removing
    // "ab" from "aabb" gives "ab".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

std::string Utf8(const ambrel::String* s)
{
    return s ? ambrel::StringToUTF8(s) : std::string();
}

std::string ProjectFolder()
{
    return Utf8(StackTraceUtility::s_ProjectFolder);
}

// Lists frames from the innermost outwards, leaving out the innermost skip entries. With depth 5
// and skip 1 it visits indexes 3, 2, 1 and 0; a skip at or above the depth gives an empty list.
// File names stay empty, so these frames print without a location.
std::vector<StackFrameInfo> CurrentFrames(int skip)
{
    std::vector<StackFrameInfo> frames;
    const int depth = ambrel::internal::tFrameStack.depth;
    // The depth can count past the array, so it is capped before being used as an index.
    const int top = depth < ambrel::internal::FrameStack::kMaxFrames ? depth : ambrel::internal::FrameStack::kMaxFrames;
    for (int i = top - 1 - skip; i >= 0; --i)
        frames.push_back({ambrel::internal::tFrameStack.frames[i], std::string(), 0});
    return frames;
}
} // namespace

ambrel::String* StackTraceUtility::s_ProjectFolder = nullptr;

// Has to run before PostprocessStacktrace meets a line to clean, because an unset folder reads as
// empty and raises there.
void StackTraceUtility::SetProjectFolder(ambrel::String* folder)
{
    s_ProjectFolder = folder;
}

ambrel::String* StackTraceUtility::ExtractStackTrace()
{
    return ambrel::NewString(ExtractFormattedStackTrace(CurrentFrames(1)).c_str());
}

std::string StackTraceUtility::ExtractFormattedStackTrace(const std::vector<StackFrameInfo>& frames)
{
    std::string out;
    out.reserve(255);
    const std::string folder = ProjectFolder();
    for (const StackFrameInfo& frame : frames)
    {
        const ambrel::Method* m = frame.method;
        // Frames without a method or class are dropped, leaving no blank line.
        if (m == nullptr || m->klass == nullptr)
            continue;
        const ambrel::Class* type = m->klass;
        if (!type->nameSpace.empty())
            out += type->nameSpace + kNamespaceSeparator;
        out += type->name + kSeparator + m->name + kOpening;
        for (size_t i = 0; i < m->params.size(); ++i)
        {
            if (i > 0)
                out += kListSeparator;
            // A parameter without a class prints as an empty name, but its comma stays, so the
            // parameter count remains visible.
            out += m->params[i]->klass ? m->params[i]->klass->name : std::string();
        }
        out += kClosing;
        const bool logClass = type->name == kLogClassName && type->nameSpace == kEngineNamespace;
        if (!frame.fileName.empty() && !logClass)
        {
            const bool inProject = StartsWith(frame.fileName, folder);
            out += kLocationPrefix;
            out += inProject ? frame.fileName.substr(folder.size()) : frame.fileName;
            out += kSeparator + std::to_string(frame.line) + kClosing;
        }
        out += kLineEnd;
    }
    return out;
}

void StackTraceUtility::ExtractStringFromExceptionInternal(ambrel::Object* exception, ambrel::String*& message,
                                                           ambrel::String*& stackTrace)
{
    if (exception == nullptr)
        RaiseArgument(kNullException);
    ambrel::Class* exceptionClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "Exception");
    // Guards the static_cast below, which makes no check of its own.
    if (!ambrel::IsSubclassOf(exception->klass, exceptionClass))
        RaiseArgument(kNotAnException);
    std::string text, name;
    // Walks from the outer exception to the innermost, putting each trace in front of the text so
    // far. For A: x with trace TA wrapping B: y with trace TB, the first pass gives "Rethrow as A:
    // x", then TA; the second puts TB before both.
    for (auto* e = static_cast<ambrel::Exception*>(exception); e != nullptr; e = e->innerException)
    {
        std::string trace = Utf8(e->stackTrace);
        if (!text.empty())
            trace += kLineEnd + text;
        name = e->klass->name;
        const std::string own = Utf8(e->message);
        // A blank message leaves the class name alone, without a dangling separator.
        if (!Trim(own).empty())
            name += kMessageSeparator + own;
        if (e->innerException != nullptr)
            trace = kRethrow + name + kLineEnd + trace;
        text = trace;
    }
    // The name is overwritten on each pass, so the message describes the innermost exception, B: y
    // in the example above.
    message = ambrel::NewString(name.c_str());
    // The stack of the reporting call follows the exception's own text.
    stackTrace = ambrel::Concat(text, kLineEnd, ExtractFormattedStackTrace(CurrentFrames(1)));
}

ambrel::String* StackTraceUtility::ExtractStringFromException(ambrel::Object* exception)
{
    ambrel::String* message = nullptr;
    ambrel::String* trace = nullptr;
    ExtractStringFromExceptionInternal(exception, message, trace);
    return ambrel::Concat(message, kLineEnd, trace);
}

bool StackTraceUtility::IsSystemStacktraceType(const std::string& name)
{
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(name, prefix))
            return true;
    return false;
}

bool StackTraceUtility::IsSystemStacktraceType(ambrel::Object* name)
{
    ambrel::String* text = CastTo<ambrel::String>(name);
    // A null string becomes empty text, which matches no prefix and gives false.
    return IsSystemStacktraceType(Utf8(text));
}

// Splits the text into trimmed lines first, since stripping has to look at the following line,
// then filters and rewrites them one by one.
std::string StackTraceUtility::PostprocessStacktrace(const std::string& text, bool strip)
{
    std::vector<std::string> lines;
    // Text without a line break gives one line, and a final line break gives an extra empty line
    // that is skipped later. Empty text therefore returns empty without reaching the folder check.
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        lines.push_back(Trim(std::string_view(text).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = ProjectFolder();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (strip)
        {
            // Everything from this line on is discarded, while lines already written stay.
            if (StartsWith(line, kStopPrefix))
                break;
            // A run of system frames collapses to its last frame, shown
            // without its arguments.
            if (i + 1 < lines.size() && IsSystemStacktraceType(line))
            {
                // For two system frames followed by a user frame, the first is skipped here and
                // the second is printed up to its " (". A system frame on the very last line has
                // no successor to compare with and keeps its arguments.
                if (IsSystemStacktraceType(lines[i + 1]))
                    continue;
                const size_t marker = line.find(kArgumentMarker);
                if (marker != std::string::npos)
                    line.erase(marker);
            }
        }
        bool internalFrame = false;
        for (std::string_view marker : kInternalFrameMarkers)
            internalFrame = internalFrame || line.find(marker) != std::string::npos;
        // Lines wholly in square brackets go only when stripping; the engine's own logging frames
        // go in both modes.
        if (internalFrame || (strip && StartsWith(line, kOpeningBracket) && EndsWith(line, kClosingBracket)))
            continue;
        if (StartsWith(line, kFramePrefix))
            line.erase(0, kFramePrefix.size());
        const size_t address = line.find(kAddressMarker);
        if (address != std::string::npos)
        {
            // Cuts through the closing bracket but leaves the blanks on both sides, which together
            // form the two-blank marker sought below. An address that is never closed stays in the
            // line.
            const size_t close = line.find(kClosingBracket, address);
            if (close != std::string::npos)
                line.erase(address, close - address + 1);
        }
        EraseAll(line, kRuntimePath);
        // Removing an empty text is refused, as the class library does.
        if (folder.empty())
            RaiseArgument("String cannot be of zero length.\nParameter name: oldValue");
        // Runs before backslashes are turned round, so the folder must be spelled with the same
        // separators as the raw trace.
        EraseAll(line, folder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // With folder "/proj/", "Foo:Bar () [0x00012] in /proj/Assets/A.cs:7" has by now become
        // "Foo:Bar ()  in Assets/A.cs:7" and ends as "Foo:Bar () (at Assets/A.cs:7)". The last
        // match is used, and a line without the marker gets no closing bracket.
        const size_t location = line.rfind(kSourceLocationMarker);
        if (location != std::string::npos)
        {
            line.erase(location, kSourceLocationLength);
            line.insert(location, kLocationPrefix);
            line += kClosing;
        }
        out += line + kLineEnd;
    }
    return out;
}

ambrel::String* StackTraceUtility::PostprocessStacktrace(ambrel::String* text, bool strip)
{
    // Null gives an empty string, whatever the project folder is.
    if (text == nullptr)
        return ambrel::NewString("");
    return ambrel::NewString(PostprocessStacktrace(Utf8(text), strip).c_str());
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineStackTraceUtility)
{
    using namespace ambrel;
    using VeltoEngine::StackTraceUtility;
    // The casts choose the overloads taking managed types, leaving the std::string versions to
    // native callers. The folder is exposed as a private static field backed by the same variable
    // SetProjectFolder writes.
    DefineClass(VeltoEngine::kEngineAssembly, "VeltoEngine", "StackTraceUtility", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, kFieldPrivate | kFieldStatic)
        .Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder")
        .Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace")
        .Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&StackTraceUtility::ExtractStringFromException>("ExtractStringFromException")
        .Method<static_cast<String* (*)(String*, bool)>(&StackTraceUtility::PostprocessStacktrace)>(
            "PostprocessStacktrace")
        .Method<static_cast<bool (*)(Object*)>(&StackTraceUtility::IsSystemStacktraceType)>("IsSystemStacktraceType");
}
