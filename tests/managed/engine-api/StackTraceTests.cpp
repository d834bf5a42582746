// Managed stack-trace text: frame formatting, exception chains and the
// post-processing of raw traces.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/StackTraceUtility.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using VeltoEngine::StackFrameInfo;
using VeltoEngine::StackTraceUtility;

// Checks how stack frames, raw trace text and exception chains become the text a log shows. The
// fixture sets a project folder before each test, and paths that start with it are printed
// relative to it. The folder is static state of the utility, so TearDown takes it away again, and
// tests that need another folder set it themselves in the body. Frames are built from real engine
// methods found by name, so the type and parameter names in the expected text come from the
// registered classes.
class StackTraces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apitest::StartEngineApi();
        StackTraceUtility::SetProjectFolder(ambrel::NewString("/project/"));
    }
    void TearDown() override { StackTraceUtility::SetProjectFolder(nullptr); }

    // Gives the first method of that name, so an overloaded name yields whichever was registered
    // first, and null when the type or the method is missing. The conditional makes a temporary
    // vector, which the range-for keeps alive for the whole loop; the pointer returned does not
    // depend on it.
    static const ambrel::Method* EngineMethod(const char* type, const char* name)
    {
        for (const ambrel::Method* m : apitest::EngineClass(type)
                                           ? reinterpret_cast<ambrel::Class*>(apitest::EngineClass(type))->methods
                                           : std::vector<ambrel::Method*>{})
            if (m->name == name)
                return m;
        return nullptr;
    }
};

TEST_F(StackTraces, FramesNameTypeMethodParametersAndProjectRelativeLocation)
{
    const ambrel::Method* log = EngineMethod("Debug", "Log");
    const ambrel::Method* lerp = EngineMethod("Mathf", "Lerp");
    ASSERT_NE(log, nullptr);
    ASSERT_NE(lerp, nullptr);
    // Five frames give four lines. The first path loses the "/project/" prefix, the second lies
    // outside the folder and stays whole, and the last frame has no file and so no location.
    const std::string text = StackTraceUtility::ExtractFormattedStackTrace({
        {lerp, "/project/Scripts/Mover.cs", 12},
        {lerp, "/elsewhere/Lib.cs", 3},
        {log, "/project/Debug.cs", 40}, // the log class: no location
        {nullptr, "/project/x.cs", 1},  // no method: skipped
        {lerp, "", 0},
    });
    EXPECT_EQ(text, "VeltoEngine.Mathf:Lerp(Single, Single, Single) (at Scripts/Mover.cs:12)\n"
                    "VeltoEngine.Mathf:Lerp(Single, Single, Single) (at /elsewhere/Lib.cs:3)\n"
                    "VeltoEngine.Debug:Log(Object)\n"
                    "VeltoEngine.Mathf:Lerp(Single, Single, Single)\n");
    // An empty project folder is a prefix of every path: nothing is cut.
    StackTraceUtility::SetProjectFolder(ambrel::NewString(""));
    EXPECT_EQ(StackTraceUtility::ExtractFormattedStackTrace({{lerp, "/project/a.cs", 1}}),
              "VeltoEngine.Mathf:Lerp(Single, Single, Single) (at /project/a.cs:1)\n");
}

TEST_F(StackTraces, PostprocessCleansRawTraceLines)
{
    struct Case
    {
        const char* raw;
        bool strip;
        const char* expected;
    };
    // The rows run with the project folder "/project/". The first one loses the leading "at" and
    // the code offset, and its path is cut to Scripts/Mover.cs and put in parentheses. A
    // managed-to-native wrapper line is dropped alone, but with stripping a remoting wrapper ends
    // the trace, so Game.C:D after it is gone. Frames of the logging call itself are left out, and
    // backslashes become slashes.
    const Case cases[] = {
        {"at Game.Mover:Update () [0x00012] in /project/Scripts/Mover.cs:12", false,
         "Game.Mover:Update () (at Scripts/Mover.cs:12)\n"},
        {"  Game.A:B ()  \n\n(wrapper managed-to-native) X:Y ()\nGame.C:D ()", false, "Game.A:B ()\nGame.C:D ()\n"},
        // Stripping: a run of system frames collapses to its last, without arguments.
        {"System.A:B (int)\nSystem.C:D (int)\nGame.E:F ()", true, "System.C:D\nGame.E:F ()\n"},
        {"System.A:B (int)\nSystem.C:D (int)\nGame.E:F ()", false, "System.A:B (int)\nSystem.C:D (int)\nGame.E:F ()\n"},
        {"Game.A:B ()\n(wrapper remoting-invoke-with-check) Z\nGame.C:D ()", true, "Game.A:B ()\n"},
        {"[0x0000] in <unknown>]\nGame.A:B ()", true, "Game.A:B ()\n"},
        {"VeltoEngine.Debug:Log (Object)\nVeltoEngine.StackTraceUtility:ExtractStackTrace ()\nGame.A:B ()", false,
         "Game.A:B ()\n"},
        {"Game.A:B () in C:\\project\\x.cs:1", false, "Game.A:B () in C:/project/x.cs:1\n"},
        {"Game.A:B () /AmbrelRuntime/ [0x1", false, "Game.A:B ()  [0x1\n"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StackTraceUtility::PostprocessStacktrace(c.raw, c.strip), c.expected) << c.raw;
    // A null trace counts as an empty one and does not throw.
    EXPECT_EQ(apitest::Text(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
}

TEST_F(StackTraces, EmptyProjectFolderRefusesTracesWithLinesLeft)
{
    StackTraceUtility::SetProjectFolder(ambrel::NewString(""));
    // One line survives the cleaning, and with an empty folder that raises the exception. The
    // blank lines below are dropped first, so nothing is left to refuse and the result is empty.
    EXPECT_EQ(apitest::ManagedExceptionOf([] { StackTraceUtility::PostprocessStacktrace("Game.A:B ()", false); }),
              "ArgumentException");
    EXPECT_EQ(StackTraceUtility::PostprocessStacktrace("\n  \n", false), "");
}

TEST_F(StackTraces, ExceptionChainsListTheInnermostFramesFirst)
{
    ambrel::Image* corlib = ambrel::GetCorlib();
    ambrel::Exception* inner = ambrel::NewException(corlib, "System", "ArgumentException", "bad value");
    inner->stackTrace = ambrel::NewString("Inner:Frame ()");
    // The message is only blanks, so the outer exception adds its class name alone, with no colon
    // or text behind it in the "Rethrow as" line.
    ambrel::Exception* outer = ambrel::NewException(corlib, "System", "InvalidOperationException", "  ");
    outer->stackTrace = ambrel::NewString("Outer:Frame ()");
    outer->innerException = inner;
    ambrel::String* message = nullptr;
    ambrel::String* trace = nullptr;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    // The message is that of the innermost exception, the original cause, although the outer one
    // was passed in.
    EXPECT_EQ(apitest::Text(message), "ArgumentException: bad value");
    // rfind with position 0 tests for a prefix: the chain must open the trace, and whatever
    // follows it is left open.
    EXPECT_EQ(apitest::Text(trace).rfind("Inner:Frame ()\nRethrow as InvalidOperationException\nOuter:Frame ()\n", 0),
              0u)
        << apitest::Text(trace);

    EXPECT_EQ(apitest::ManagedExceptionOf(
                  [&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); }),
              "ArgumentException");
    // An object that is no exception is refused with the same exception class as null.
    EXPECT_EQ(apitest::ManagedExceptionOf(
                  [&]
                  { StackTraceUtility::ExtractStringFromExceptionInternal(ambrel::NewString("no"), message, trace); }),
              "ArgumentException");
    // The name must begin with the system prefix: "Game.Systems:Run" contains "System" further in
    // and does not count.
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(ambrel::NewString("System.Linq:Any")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(ambrel::NewString("Game.Systems:Run")));
    // The argument is an untyped object, so anything but a string fails in the cast before any
    // comparison.
    EXPECT_EQ(apitest::ManagedExceptionOf(
                  []
                  {
                      StackTraceUtility::IsSystemStacktraceType(
                          ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), nullptr));
                  }),
              "InvalidCastException");
}
} // namespace
