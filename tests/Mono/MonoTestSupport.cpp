/*
 * Registers a small managed assembly whose methods are C++ functions, and starts the scripting
 * runtime on it. The registration block names the classes and binds their methods;
 * StartBridgeForTests then writes the metadata, starts the runtime once per process and looks the
 * stack-trace methods up by name for the common-class table. The stack-trace fakes read their
 * throw switches from the static behind Behaviour(). A test therefore sets a switch after
 * StartBridgeForTests, which clears them, and before the call that should fail.
 */
#include "tests/Mono/MonoTestSupport.h"

#include <cstdio>

#include "Platform/ambrel/ClassBuilder.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"


namespace monotest
{
using namespace ambrel;
using ambrel::Object;
StackTraceBehaviour& Behaviour()
{
    static StackTraceBehaviour behaviour;
    return behaviour;
}

namespace
{
// Only builds the exception; the caller has to pass it to Raise.
Exception* TestFailure(const char* what)
{
    return NewException(GetCorlib(), "System", "InvalidOperationException", what);
}

// The engine's managed stack-trace helpers, as far as the bridge calls them.
struct StackTraceUtility
{
    // Drops the first line of the current trace: "A\nB\nC" becomes "B\nC", and a trace of a single
    // line becomes an empty string.
    static String* ExtractStackTrace()
    {
        if (Behaviour().extractStackTraceThrows)
            Raise(TestFailure("extract stack trace"));
        // Without its own frame, as the engine's helper reports it.
        const std::string trace = CurrentStackTrace();
        const size_t firstLine = trace.find('\n');
        return NewString(firstLine == std::string::npos ? "" : trace.c_str() + firstLine + 1);
    }
    static void ExtractStringFromExceptionInternal(Object* exception, String*& message, String*& stackTrace)
    {
        // Raised before either output is written, so the caller's message and stackTrace keep what
        // they held.
        if (Behaviour().extractThrows)
            Raise(NewException(GetCorlib(), "System", "NotSupportedException", "no strings"));
        auto* e = static_cast<Exception*>(exception);
        // The message is the class name, a colon and the exception's text. The stack trace below
        // is handed over as the exception's own string object.
        message = NewString((e->klass->name + ": " + StringToUTF8(e->message)).c_str());
        stackTrace = e->stackTrace;
    }
    // The added prefix shows in the output whether a text has passed through here. The bool is
    // accepted for the signature and ignored.
    static String* PostprocessStacktrace(String* text, bool)
    {
        if (Behaviour().postprocessThrows)
            Raise(TestFailure("postprocess"));
        return NewString(("processed:" + StringToUTF8(text)).c_str());
    }
    static void SetProjectFolder(String* folder)
    {
        // Counts the calls and keeps the last folder; both survive a new StartBridgeForTests.
        ++Behaviour().setProjectFolderCalls;
        Behaviour().projectFolder = StringToUTF8(folder);
    }
};

int gNoArgsCalls = 0;

struct Script : Object
{
    int32_t value;

    void NoArgs() { ++gNoArgsCalls; }
    // Mixes an integer, a float and a reference so that a wrongly passed argument changes the sum:
    // 1, 2.9 and "abc" give 1 + 2 + 3 = 6. A null string counts as 0.
    int32_t Three(int32_t a, float b, String* c) { return a + static_cast<int32_t>(b) + (c ? c->length : 0); }
    int32_t TwoParams(int32_t a, int32_t b) { return a + b; }
    bool ReturnsTrue() { return true; }
    // Has no return value to give, because Raise leaves the function by throwing.
    bool ThrowsBool() { Raise(TestFailure("bool")); }
    void Throws() { Raise(TestFailure("thrown by script")); }
    static void Log(String* message, int32_t mode)
    {
        // File and line are fixed, so an entry's position is predictable; only the text and the
        // mode come from the caller.
        WriteLogEntry(StringToUTF8(message).c_str(), 0, "Script.cs", 12, mode, 0, 0, 0);
    }
};
}
}

AMBREL_MANAGED_NAME(monotest::Script, "Tests", "Script")

AMBREL_REGISTER(MonoTestEngineAssembly)
{
    using namespace monotest;
    // The struct isn't a managed object and has only static methods, so the size of a bare object
    // is given instead of a C++ type.
    DefineClass("TestEngine.dll", "VeltoEngine", "StackTraceUtility", sizeof(ambrel::Object))
        .Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace")
        .Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal")
        .Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace")
        .Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    // Adds no fields, so the layout of the base Exception is reused.
    DefineClass<Exception>("TestEngine.dll", "VeltoEngine", "VeltoException").Parent("System", "Exception");
    DefineClass<Script>("TestEngine.dll", "Tests", "Script")
        .Field("value", &Script::value)
        .Method<&Script::NoArgs>("NoArgs")
        .Method<&Script::Three>("Three")
        .Method<&Script::TwoParams>("TwoParams")
        .Method<&Script::ReturnsTrue>("ReturnsTrue")
        .Method<&Script::ThrowsBool>("ThrowsBool")
        .Method<&Script::Throws>("Throws")
        .Method<&Script::Log>("Log");
}

namespace monotest
{

namespace
{
// The scripting manager is given the address of this vector, so it has to live as long as the
// process.
std::vector<ScriptingImagePtr> gImages;
}

CommonScriptingClasses& TestCommonClasses()
{
    static CommonScriptingClasses table;
    return table;
}

// Searches Tests first and then VeltoEngine, so a name in both gives the script class. The answer
// of the second search is returned as it is, null included.
ScriptingClassPtr TestClass(const char* name)
{
    ScriptingImagePtr image = ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll");
    if (ScriptingClassPtr k = GetScriptingClassFromImage(image, "Tests", name))
        return k;
    return GetScriptingClassFromImage(image, "VeltoEngine", name);
}

ScriptingMethodPtr TestMethod(const char* className, const char* methodName)
{
    return FindScriptingMethod(TestClass(className), methodName, -1);
}

void StartBridgeForTests()
{
    // The runtime is started once per process; the tables below are set up again on each call.
    static bool started = false;
    if (!started)
    {
        const std::string data = velto::test::MakeManagedDataFolder();
        std::string error;
        // The metadata has to be on disk before the runtime starts. A failed ASSERT only returns
        // from this function, with started still false, so the next call tries again.
        ASSERT_TRUE(WriteMetadataFile((data + "/Metadata/global-metadata.dat").c_str(), &error)) << error;
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(data.c_str(), data.c_str(), 1, argv));
        started = true;
    }
    gImages = {ScriptingOpenAssembly(GetScriptingDomain(), "TestEngine.dll")};
    CommonScriptingClasses& table = TestCommonClasses();
    // Clears entries left by an earlier test before the four used here are filled in.
    table = CommonScriptingClasses();
    table.stackTraceUtility_ExtractStackTrace = TestMethod("StackTraceUtility", "ExtractStackTrace");
    table.stackTraceUtility_ExtractStringFromExceptionInternal =
        TestMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    table.stackTraceUtility_PostprocessStacktrace = TestMethod("StackTraceUtility", "PostprocessStacktrace");
    table.stackTraceUtility_SetProjectFolder = TestMethod("StackTraceUtility", "SetProjectFolder");
    SetScriptingManagerTables(&gImages, &table);
    // Only the three throw switches are reset. The call count and the folder are read from the old
    // value while the new one is built, so they carry over.
    Behaviour() = StackTraceBehaviour{false, false, false, Behaviour().setProjectFolderCalls,
                                      Behaviour().projectFolder};
}
}
