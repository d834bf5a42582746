/*
 * Checks how native code raises managed exceptions, how exceptions are logged, and how log entries
 * made by scripts get a managed stack trace. Run goes through an internal call to a native
 * function that picks a raiser by number, and the exception unwinds back into the invocation that
 * started it. The logging tests pass such an exception on to LogScriptingException and read the
 * result from a log recorder. Switches in the test behaviour make single managed helpers throw, so
 * the fallback paths can be observed too.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/ambrel/ClassBuilder.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "tests/Mono/MonoTestSupport.h"

using velto::scripting::Handle;

namespace exctest
{
using namespace ambrel;
using ambrel::Object;
// Zero whenever no Temporary exists; a value above zero after a call means that a destructor was
// skipped during unwinding.
int gTemporariesAlive = 0;
struct Temporary
{
    Temporary() { ++gTemporariesAlive; }
    ~Temporary() { --gTemporariesAlive; }
};

// A separate declaration carries the printf attribute, as GCC does not accept attributes of this
// kind on a definition. The compiler then checks the arguments against the format.
[[noreturn]] void RaiseByNameHelper(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseByNameHelper(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Must not return, since the enclosing function is declared noreturn and has nothing to run
    // afterwards.
    RaiseManagedExceptionByName("System", "InvalidOperationException", format, args);
}

// The binding side: raises the exception picked by `which`.
void Thrower_INTERNAL_Raise(int32_t which, ICallString text)
{
    // Stands for native state that is alive at the moment of the raise, as does the string built
    // on the next line.
    Temporary held; // released while the exception unwinds
    const EngineString arg = text.ToUTF8();
    // The cases carry no break because a raiser does not come back. If one did, control would fall
    // into the next case and the test would see the wrong exception type. The check in case 6 can
    // return by its signature, hence the explicit return there.
    switch (which)
    {
    case 0: RaiseNullException("%s", arg.c_str());
    case 1: RaiseArgumentException("%s", arg.c_str());
    case 2: RaiseIndexOutOfRangeException("%s", arg.c_str());
    case 3: RaiseSecurityException("%s", arg.c_str());
    case 4: RaiseVeltoException("%s", arg.c_str());
    case 5: RaiseNullExceptionObject(nullptr);
    case 6: CheckScriptingArgumentNotNull(nullptr); return;
    case 7: RaiseByNameHelper("%s", arg.c_str());
    // Passes the address of a native local as a non-null reference; the check has to let it
    // through without raising.
    default: CheckScriptingArgumentNotNull(reinterpret_cast<ScriptingObjectPtr>(&held));
    }
}
VELTO_INTERNAL_CALL("ExcTests.Thrower::INTERNAL_Raise", Thrower_INTERNAL_Raise)

// The managed side: a body-less method resolved by its full name.
void Run(int32_t which, String* text)
{
    AMBREL_ICALL("ExcTests.Thrower::INTERNAL_Raise(System.Int32,System.String)", void (*)(int32_t, ICallString))(
        which, ICallString{Handle(text)});
}
}

AMBREL_REGISTER(ExceptionTestClasses)
{
    // Thrower has no fields, so the size of a bare Object is enough. Run is a free function and
    // becomes a static method with two parameters.
    ambrel::DefineClass("ExcTests.dll", "ExcTests", "Thrower", sizeof(ambrel::Object)).Method<&exctest::Run>("Run");
}

namespace
{
using namespace ambrel;
using ambrel::Object;
// Offers RunThrower to produce a real thrown exception, and Message and FullClass to read it. Both
// readers need a non-null exception, so tests assert that first.
class ManagedExceptions : public testing::Test
{
protected:
    void SetUp() override { monotest::StartBridgeForTests(); }

    static ScriptingExceptionPtr RunThrower(int which, const std::string& text)
    {
        ScriptingClassPtr k = GetScriptingClassFromImage(ScriptingOpenAssembly(GetScriptingDomain(), "ExcTests.dll"),
                                                         "ExcTests", "Thrower");
        // No target is set, because Run is static; the parameter count 2 picks it out.
        ScriptingInvocation invocation(FindScriptingMethod(k, "Run", 2));
        // Keeps the invocation from logging, so recorders in the tests see only what the tests log
        // themselves.
        invocation.logException = false;
        invocation.arguments.AddInt(which);
        invocation.arguments.AddString(text.c_str());
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        return exception;
    }
    static std::string Message(ScriptingExceptionPtr e)
    {
        return ScriptingStringToUTF8(Handle(reinterpret_cast<Exception*>(e)->message)).c_str();
    }
    static std::string FullClass(ScriptingExceptionPtr e)
    {
        ScriptingClassPtr k = GetScriptingObjectClass(e);
        return std::string(ScriptingClassGetNamespace(k)) + "." + ScriptingClassGetName(k);
    }
};

// Each raiser must deliver its own class and text and unwind the native frames on the way. A raise
// without a message gives an empty string, whereas the failed argument check carries the text
// (null).
TEST_F(ManagedExceptions, RaisersThrowIntoTheManagedCaller)
{
    const struct
    {
        int which;
        const char* type;
        const char* message;
    } cases[] = {
        {0, "System.NullReferenceException", "arg"},
        {1, "System.ArgumentException", "arg"},
        {2, "System.IndexOutOfRangeException", "arg"},
        {3, "System.Security.SecurityException", "arg"},
        {4, "VeltoEngine.VeltoException", "arg"},
        {5, "System.NullReferenceException", ""},
        {6, "System.NullReferenceException", "(null)"},
        {7, "System.InvalidOperationException", "arg"},
    };
    for (const auto& c : cases)
    {
        ScriptingExceptionPtr e = RunThrower(c.which, "arg");
        ASSERT_NE(e, nullptr) << c.which;
        EXPECT_EQ(FullClass(e), c.type) << c.which;
        EXPECT_EQ(Message(e), c.message) << c.which;
        // The engine's own exception class comes from the engine image; the other cases use
        // classes from corlib.
        EXPECT_EQ(ScriptingClassGetImage(GetScriptingObjectClass(e)),
                  c.which == 4 ? GetEngineScriptingImage() : GetCorlibImage());
        EXPECT_EQ(exctest::gTemporariesAlive, 0) << "native temporaries are released on the way out";
    }
    // The value 8 has no case of its own and reaches the default branch, where the check succeeds
    // and nothing is thrown.
    EXPECT_EQ(RunThrower(8, "not null"), nullptr); // a non-null reference passes the check
}

// Over-long text is shortened, not refused: of 6000 characters the last 881 are lost. The text is
// plain ASCII, so characters and bytes count the same.
TEST_F(ManagedExceptions, LongMessagesAreCutTo5119Bytes)
{
    const std::string longText(6000, 'x');
    ScriptingExceptionPtr e = RunThrower(1, longText);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Message(e).size(), 5119u);
}

// Both entries come from the explicit log calls. The prefix goes in front of the message only, and
// the stack trace has passed through the managed postprocessing step, which marks it with
// processed:.
TEST_F(ManagedExceptions, ExceptionEntryCarriesTheManagedTexts)
{
    monotest::LogRecorder log;
    ScriptingExceptionPtr e = RunThrower(1, "bad value");
    LogScriptingException(e, 42, "");
    LogScriptingException(e, 42, "Prefix: ");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "ArgumentException: bad value");
    EXPECT_EQ(entries[0].type, kLogTypeException);
    EXPECT_EQ(entries[0].stackTrace, "processed:ExcTests.Thrower:Run (System.Int32,System.String)\n");
    EXPECT_EQ(entries[1].message, "Prefix: ArgumentException: bad value");
    EXPECT_NE(log.ConsoleText().find("Filename: currently not available on ambrel Line: -1"), std::string::npos);
}

// If reading the texts out of an exception throws in turn, the original is still logged, with
// empty message and stack trace, after an error entry that names the second exception's class.
TEST_F(ManagedExceptions, FailedExtractionAddsAnErrorAndLogsEmptyTexts)
{
    ScriptingExceptionPtr e = RunThrower(0, "x");
    monotest::LogRecorder log;
    // Switched on after the exception was made, so only the extraction in LogScriptingException is
    // affected.
    monotest::Behaviour().extractThrows = true;
    LogScriptingException(e, 0, "");
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Couldn't extract exception string from exception (another exception of class "
                                  "'NotSupportedException' was thrown while processing the stack trace)");
    EXPECT_EQ(entries[0].type, kLogTypeError);
    EXPECT_EQ(entries[1].message, "");
    EXPECT_EQ(entries[1].stackTrace, "");
    EXPECT_EQ(entries[1].type, kLogTypeException);
    EXPECT_NE(log.ConsoleText().find("Filename:  Line: 0"), std::string::npos);
}

// The project folder is handed over on the first call and not again: three calls, one transfer.
// The output is replaced on each call, so the three results do not pile up.
TEST_F(ManagedExceptions, PostprocessingPassesTheProjectFolderOnceAndSurvivesFailure)
{
    EngineString out;
    for (int i = 0; i < 3; ++i)
        PostprocessScriptingStackTrace("frame", out);
    EXPECT_EQ(out, "processed:frame");
    EXPECT_EQ(monotest::Behaviour().setProjectFolderCalls, 1);
    EXPECT_EQ(monotest::Behaviour().projectFolder, "AMBRELTOBEIMPLEMENTED");

    monotest::LogRecorder log;
    monotest::Behaviour().postprocessThrows = true;
    // Starts with known text to show that a failed postprocessing leaves the output as it was; the
    // failure itself appears only as a console line.
    EngineString unchanged = "before";
    PostprocessScriptingStackTrace("frame", unchanged);
    EXPECT_EQ(unchanged, "before");
    EXPECT_EQ(log.ConsoleText(), "Failed to postprocess stacktrace\n");
}

// Installs the stack trace hook around each test. The base SetUp runs first so that the bridge is
// up, and TearDown removes the hook again so that later tests log without it.
class StackTraceHook : public ManagedExceptions
{
protected:
    void SetUp() override
    {
        ManagedExceptions::SetUp();
        SetLogPreprocessHook(&StackTraceLogHook);
    }
    void TearDown() override { SetLogPreprocessHook(nullptr); }

    static void LogFromScript(const char* text, int mode)
    {
        // Logs from inside a managed method, so that there is a managed frame on the stack for the
        // hook to find.
        ScriptingInvocation invocation(monotest::TestMethod("Script", "Log"));
        invocation.arguments.AddString(text);
        invocation.arguments.AddInt(mode);
        invocation.Invoke();
    }
};

// The mode decides how much of the trace is kept; the message stays the same in all three cases.
TEST_F(StackTraceHook, EntriesLoggedByScriptsGetTheManagedStackTrace)
{
    const std::string frame = "Tests.Script:Log (System.String,System.Int32)\n";
    const struct
    {
        int mode;
        // Holds the complete expected stack trace. A plain error ends in the file and line suffix,
        // the bit 0x4000 removes that suffix, and 0x40000 leaves the trace empty.
        std::string stripped;
    } cases[] = {
        {kLogModeError, "processed:" + frame + "\n[Script.cs line 12]"},
        {kLogModeError | 0x4000, "processed:" + frame},
        {kLogModeError | 0x40000, ""},
    };
    for (const auto& c : cases)
    {
        // A new recorder for each case, so the single-entry check does not count earlier rounds.
        monotest::LogRecorder log;
        LogFromScript("from script", c.mode);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.mode;
        EXPECT_EQ(entries[0].message, "from script");
        EXPECT_EQ(entries[0].stackTrace, c.stripped) << c.mode;
    }
}

// Three situations in which the entry is logged but gets no trace: no managed code on the stack, a
// call from a worker thread, and an extraction that throws.
TEST_F(StackTraceHook, OtherThreadsAndFailuresLeaveTheEntryWithoutStackTrace)
{
    monotest::LogRecorder log;
    ErrorString("no managed code on the stack");
    std::thread worker([] {
        // A thread has to be attached to the domain before it runs managed code, and is detached
        // again before it ends.
        AttachCurrentThreadToScripting(GetScriptingDomain());
        LogFromScript("from worker", kLogModeWarning);
        DetachCurrentThreadFromScripting();
    });
    // Joining here fixes the order of the entries and makes sure the worker is done before the
    // behaviour switch below changes.
    worker.join();
    monotest::Behaviour().extractStackTraceThrows = true;
    LogFromScript("extraction fails", kLogModeError);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& e : entries)
        EXPECT_EQ(e.stackTrace, "") << e.message;
    EXPECT_EQ(entries[2].message, "extraction fails");
    EXPECT_NE(log.ConsoleText().find("Failed to extract ambrel stacktrace from Log message\n"), std::string::npos);
}
}
