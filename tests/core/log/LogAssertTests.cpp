/*
 * Pushes entries through WriteLogEntry, DispatchLogEntry, LogMessageOnce and the console prints,
 * and checks what arrives at the callback, the preprocess hook and the console. An entry's mode
 * bits give its type and console level, the stack trace setting helps decide whether source
 * details appear, and hooks may rewrite, record or swallow it. Hooks, setting and log-once set are
 * shared across threads, so the fixture resets them around its tests. Further tests check that
 * entries raised inside a hook are dropped and that the log holds up under many threads.
 */
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "tests/support/ScopedLogCapture.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using velto::test::ScopedLogCapture;
using velto::test::ConsoleLine;

class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the log-once set.
        RunStartupEntries();
        // Must follow the startup entries, which create the set; keys from earlier tests would
        // otherwise swallow messages expected here.
        ClearLogMessageOnceSet();
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }
    void TearDown() override
    {
        SetLogCallbackHook(nullptr, false);
        SetLogPreprocessHook(nullptr);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        ClearLogMessageOnceSet();
    }
    ScopedLogCapture console{ScopedLogCapture::Source::kConsoleOnly};
};

TEST_F(LogTest, ModeSelectsLogTypeAndConsoleLevel)
{
    struct Case
    {
        LogMode mode;
        LogType type;
        int level;
    };
    // Type and level are worked out separately. 0x804 is an error through 0x800 but has level 3
    // through 4, and 0 is a plain log with level 0, so level 0 alone does not mean an error.
    const Case cases[] = {
        {0x20001, kLogTypeException, 0}, // exception wins over the error bit
        {0x20104, kLogTypeException, 3},
        {1, kLogTypeError, 0},
        {0x11, kLogTypeError, 0},
        {0x8011, kLogTypeError, 0},
        {0x804, kLogTypeError, 3},
        {0x40001, kLogTypeError, 0},
        {0x100000, kLogTypeError, 0},
        {2, kLogTypeAssert, 1},
        {0x200000, kLogTypeAssert, 1},
        {0x282, kLogTypeAssert, 2}, // the warning level wins over the assert level
        {0x200, kLogTypeWarning, 2},
        {0x1200, kLogTypeWarning, 2},
        {0x1000, kLogTypeWarning, 0},
        {0x80, kLogTypeWarning, 2},
        {4, kLogTypeLog, 3},
        {0x400, kLogTypeLog, 3},
        {0, kLogTypeLog, 0},
        {0x48000, kLogTypeLog, 0}, // bits 15 and 18 only travel with the entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode);
        EXPECT_EQ(c.type, LogModeToLogType(c.mode));
        EXPECT_EQ(c.level, LogModeToConsoleLevel(c.mode));
    }
}

TEST_F(LogTest, ConsoleLineForms)
{
    struct Case
    {
        const char* name;
        int stackTraceType;
        bool viaWriteLogEntry;
        const char* message;
        const char* consoleText; // dispatch only; null = none given
        int errorNum;
        LogMode mode;
        const char* expected;
        int level;
    };
    // With stack trace type 0 the source appears in the rows that have an error number or the bits
    // 0x1200 or 0x100, and is left out in the others. It takes one of two layouts: behind the text
    // on the same line, or below it with a blank line after. DispatchLogEntry uses the first for a
    // one-line message without console text; a line feed in the message or added console text
    // brings the second, as does WriteLogEntry in its rows.
    const Case cases[] = {
        {"plain message, no stack trace", 0, true, "hello", nullptr, 0, 4, "hello\n", 3},
        {"error, no stack trace", 0, true, "hello", nullptr, 0, 1, "hello\n", 0},
        {"entry carries file and line", 1, true, "hello", nullptr, 0, 1, "hello\n \n(Filename: f.cpp Line: 12)\n\n", 0},
        {"error number", 0, true, "hello", nullptr, 5, 1, "hello\n \n(Error: 5 Filename: f.cpp Line: 12)\n\n", 0},
        {"bits 9 and 12 force the source", 0, false, "hello", nullptr, 0, 0x1200, "hello (Filename: f.cpp Line: 12)\n",
         2},
        {"bit 8 forces the source", 0, false, "hello", nullptr, 0, 0x100, "hello (Filename: f.cpp Line: 12)\n", 0},
        {"dispatch error number, one line", 0, false, "hello", nullptr, 5, 1,
         "hello (Error: 5 Filename: f.cpp Line: 12)\n", 0},
        {"console text is appended", 1, false, "hello", "at Foo()", 0, 1,
         "hello\nat Foo() \n(Filename: f.cpp Line: 12)\n\n", 0},
        {"line feed in the message", 2, false, "two\nlines", nullptr, 0, 4,
         "two\nlines \n(Filename: f.cpp Line: 12)\n\n", 3},
        {"no source without stack trace", 0, false, "hello", "at Foo()", 0, 4, "hello\n", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetStackTraceLogType(c.stackTraceType);
        if (c.viaWriteLogEntry)
            WriteLogEntry(c.message, c.errorNum, "f.cpp", 12, c.mode, 0, 0, 0);
        else
            DispatchLogEntry(c.message, "", c.consoleText, c.errorNum, "f.cpp", 12, c.mode, 0, 0, 0);
        const std::vector<ConsoleLine> lines = console.TakeConsole();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.expected, lines[0].text);
        EXPECT_EQ(c.level, lines[0].level);
    }
}

TEST_F(LogTest, ConsolePrintfUsesLevelFive)
{
    // Level 5 lies outside the 0 to 3 that the mode table yields, which lets a hook tell plain
    // prints from log entries.
    ConsolePrintf("%d apples\n", 3);
    const std::vector<ConsoleLine> lines = console.TakeConsole();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(5, lines[0].level);
    EXPECT_EQ("3 apples\n", lines[0].text);
}

int gHookCalls = 0;
// Returning 0 claims the line, so nothing goes to stdout; returning 1 lets the log print it.
int HandledHook(int, const char*, va_list)
{
    ++gHookCalls;
    return 0;
}
// Reads its arguments, then declines: the console must still get them whole.
int DecliningHook(int, const char* format, va_list args)
{
    char buffer[64];
    // vsnprintf uses up args, so the stdout text expected for this hook comes out right only if
    // the log prints from a va_list of its own.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    ++gHookCalls;
    return 1;
}

TEST_F(LogTest, ConsoleHookDecidesWhetherStdoutPrints)
{
    struct Case
    {
        ConsoleHook hook;
        const char* expected;
    };
    // The entry's own line feed is followed by the one the log adds, hence the blank line;
    // ConsolePrintf adds none.
    const Case cases[] = {
        {nullptr, "entry 7\n\nprintf 8\n"},
        {&HandledHook, ""},
        {&DecliningHook, "entry 7\n\nprintf 8\n"},
    };
    SetStackTraceLogType(kStackTraceLogNone);
    for (const Case& c : cases)
    {
        gHookCalls = 0;
        SetConsoleHook(c.hook);
        testing::internal::CaptureStdout();
        WriteLogEntry("entry 7\n", 0, "", 0, 4, 0, 0, 0);
        ConsolePrintf("printf %d\n", 8);
        EXPECT_EQ(c.expected, testing::internal::GetCapturedStdout());
        EXPECT_EQ(c.hook ? 2 : 0, gHookCalls);
    }
}

struct PreprocessCall
{
    std::string message;
    int errorNum;
    std::string file;
    int line;
    LogMode mode;
    int instanceID;
};
std::vector<PreprocessCall> gPreprocessCalls;

void RewritingHook(const std::string& message, std::string& stackTrace, std::string& consoleText, int errorNum,
                   std::string& file, int& line, LogMode mode, int instanceID)
{
    // Copies the values as they came in, before file and line are overwritten through the
    // references.
    gPreprocessCalls.push_back(PreprocessCall{message, errorNum, file, line, mode, instanceID});
    stackTrace = "trace";
    consoleText = "at Script.Update()";
    file = "Script.cs";
    line = 42;
}

std::vector<std::string> gCallbackTraces;
void TraceRecordingCallback(const char*, const char* stackTrace, LogType)
{
    gCallbackTraces.push_back(stackTrace);
}

TEST_F(LogTest, PreprocessHookRewritesEntryUnlessStackTraceIsFull)
{
    gPreprocessCalls.clear();
    gCallbackTraces.clear();
    // The setter returns the hook now installed, not the one before.
    EXPECT_EQ(&RewritingHook, SetLogPreprocessHook(&RewritingHook));
    SetLogCallbackHook(&TraceRecordingCallback, false);

    WriteLogEntry("boom", 3, "Engine.cpp", 7, 1, 1234, 0, 0);
    ASSERT_EQ(1u, gPreprocessCalls.size());
    EXPECT_EQ("boom", gPreprocessCalls[0].message);
    EXPECT_EQ(3, gPreprocessCalls[0].errorNum);
    EXPECT_EQ("Engine.cpp", gPreprocessCalls[0].file);
    EXPECT_EQ(7, gPreprocessCalls[0].line);
    EXPECT_EQ(1, gPreprocessCalls[0].mode);
    EXPECT_EQ(1234, gPreprocessCalls[0].instanceID);
    EXPECT_EQ(std::vector<std::string>{"trace"}, gCallbackTraces);
    EXPECT_EQ(std::vector<std::string>{"boom\nat Script.Update() \n(Error: 3 Filename: Script.cs Line: 42)\n\n"},
              console.TakeConsoleTexts());

    // Full stack traces skip the hook: file and line stay as given.
    SetStackTraceLogType(kStackTraceLogFull);
    WriteLogEntry("boom", 0, "Engine.cpp", 7, 1, 0, 0, 0);
    EXPECT_EQ(1u, gPreprocessCalls.size());
    EXPECT_EQ(std::vector<std::string>{"boom\n \n(Filename: Engine.cpp Line: 7)\n\n"}, console.TakeConsoleTexts());

    // The scripting bridge's own dispatch never runs the hook.
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    // The setting is back to script-only, so the unchanged count is due to the entry point and not
    // to the setting. The callback gets the trace passed in.
    DispatchLogEntry("exception", "managed trace", "at A()", 0, "", 0, kLogModeManagedException, 0, 0, 0);
    EXPECT_EQ(1u, gPreprocessCalls.size());
    EXPECT_EQ("managed trace", gCallbackTraces.back());
}

struct CallbackEntry
{
    std::string message;
    LogType type;
    bool mainThread;
};
std::mutex gCallbackMutex;
std::vector<CallbackEntry> gCallbackEntries;
std::thread::id gMainThread;

void RecordingCallback(const char* message, const char*, LogType type)
{
    // The callback may run on several threads at once, so the push is locked. Tests read the list
    // without the lock after joining the threads.
    std::lock_guard<std::mutex> lock(gCallbackMutex);
    gCallbackEntries.push_back(CallbackEntry{message, type, std::this_thread::get_id() == gMainThread});
}

TEST_F(LogTest, ManagedCallbackRunsOnMainThreadUnlessInstalledForAnyThread)
{
    gMainThread = std::this_thread::get_id();
    gCallbackEntries.clear();
    SetLogCallbackHook(&RecordingCallback, false);
    WriteLogEntry("from main", 0, "", 0, 0x20001, 0, 0, 0);
    // For the callback this entry is dropped, not queued: the count is still 1 after the join, and
    // 2 after the next worker's entry.
    std::thread([] { WriteLogEntry("from worker", 0, "", 0, 0x200, 0, 0, 0); }).join();
    ASSERT_EQ(1u, gCallbackEntries.size());
    EXPECT_EQ("from main", gCallbackEntries[0].message);
    EXPECT_EQ(kLogTypeException, gCallbackEntries[0].type);
    // The worker's entry still reached the console.
    EXPECT_EQ(2u, console.TakeConsole().size());

    SetLogCallbackHook(&RecordingCallback, true);
    std::thread([] { WriteLogEntry("from worker", 0, "", 0, 0x200, 0, 0, 0); }).join();
    ASSERT_EQ(2u, gCallbackEntries.size());
    EXPECT_EQ(kLogTypeWarning, gCallbackEntries[1].type);
    EXPECT_FALSE(gCallbackEntries[1].mainThread);

    SetLogCallbackHook(nullptr, true);
    WriteLogEntry("unheard", 0, "", 0, 1, 0, 0, 0);
    EXPECT_EQ(2u, gCallbackEntries.size());
}

void LoggingCallback(const char*, const char*, LogType)
{
    WriteLogEntry("inner from callback", 0, "", 0, 1, 0, 0, 0);
}
void LoggingPreprocessHook(const std::string&, std::string&, std::string&, int, std::string&, int&, LogMode, int)
{
    WriteLogEntry("inner from hook", 0, "", 0, 1, 0, 0, 0);
    LogMessageOnce("inner once from hook", 1, 0);
}
int gLoggingConsoleHookCalls = 0;
int LoggingConsoleHook(int, const char*, va_list)
{
    ++gLoggingConsoleHookCalls;
    // Without the guard against nested entries this call would reach the same hook again and
    // recurse.
    DispatchLogEntry("inner from console", nullptr, nullptr, 0, "", 0, 1, 0, 0, 0);
    return 0;
}

TEST_F(LogTest, EntriesRaisedInsideTheLogAreDropped)
{
    SetStackTraceLogType(kStackTraceLogNone);
    SetLogCallbackHook(&LoggingCallback, true);
    // LoggingCallback logs an entry of its own during this call; a single line on the console
    // shows that it was dropped.
    WriteLogEntry("outer", 0, "", 0, 1, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"outer\n"}, console.TakeConsoleTexts());

    SetLogCallbackHook(nullptr, false);
    SetLogPreprocessHook(&LoggingPreprocessHook);
    WriteLogEntry("outer", 0, "", 0, 1, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"outer\n"}, console.TakeConsoleTexts());

    SetLogPreprocessHook(nullptr);
    SetConsoleHook(&LoggingConsoleHook);
    WriteLogEntry("outer", 0, "", 0, 1, 0, 0, 0);
    // This hook replaced the fixture's capture, so a counter tells the result: one call for the
    // outer entry, none for the inner.
    EXPECT_EQ(1, gLoggingConsoleHookCalls);

    // The flag is cleared afterwards and belongs to its thread.
    SetConsoleHook(nullptr);
    ScopedLogCapture again{ScopedLogCapture::Source::kConsoleOnly};
    WriteLogEntry("next", 0, "", 0, 1, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"next\n"}, again.TakeConsoleTexts());
}

TEST_F(LogTest, LogMessageOnceDropsRepeatsOfTheSameKey)
{
    SetStackTraceLogType(kStackTraceLogNone);
    // The key is message, mode and instance ID together, so a change in any one logs again. The
    // message counts as a whole: "shader fail" and "shader failed!" differ from "shader failed",
    // and an empty message is a key too. The last row repeats a key first seen four rows earlier.
    const struct
    {
        const char* message;
        LogMode mode;
        int instanceID;
        bool logged;
    } calls[] = {
        {"shader failed", 1, 10, true},
        {"shader failed", 1, 10, false},
        {"shader failed", 1, 11, true},
        {"shader failed", 0x200, 10, true},
        {"shader fail", 1, 10, true},
        {"shader failed!", 1, 10, true},
        {"", 1, 10, true},
        {"", 1, 10, false},
        {"shader fail", 1, 10, false},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(testing::Message() << call.message << " " << call.mode << " " << call.instanceID);
        LogMessageOnce(call.message, call.mode, call.instanceID);
        EXPECT_EQ(call.logged ? 1u : 0u, console.TakeConsole().size());
    }

    ClearLogMessageOnceSet();
    LogMessageOnce(std::string("shader failed"), 1, 10);
    EXPECT_EQ(std::vector<std::string>{"shader failed\n"}, console.TakeConsoleTexts());

    // The key logged just above is logged again after the shutdown, so remembered keys end with
    // it, and LogMessageOnce still prints without a new startup.
    LogShutdown();
    LogMessageOnce("shader failed", 1, 10);
    EXPECT_EQ(1u, console.TakeConsole().size());
}

TEST_F(LogTest, LogMessageOnceFromManyThreadsLogsEachKeyOnce)
{
    SetStackTraceLogType(kStackTraceLogNone);
    constexpr int kThreads = 8;
    constexpr int kKeys = 64;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int round = 0; round < 3; ++round)
                {
                    for (int k = 0; k < kKeys; ++k)
                    {
                        // Each thread starts 7 keys further on than the one before and still
                        // visits all 64 per round: thread 1 runs from 7 to 63 and then from 0 to
                        // 6. So 8 threads with 3 rounds make 1536 calls for 64 lines. The instance
                        // ID is derived from the key, so one text keeps one ID; a varying ID would
                        // make extra keys.
                        const int key = (k + t * 7) % kKeys;
                        LogMessageOnce("key " + std::to_string(key), 1, key % 4);
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::map<std::string, int> counts;
    for (const std::string& text : console.TakeConsoleTexts())
        ++counts[text];
    ASSERT_EQ(static_cast<size_t>(kKeys), counts.size());
    for (const auto& [text, count] : counts)
        EXPECT_EQ(1, count) << text;
}

TEST_F(LogTest, LogOnceSetSurvivesClearsAndRestartsFromOtherThreads)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &stop]
            {
                int i = 0;
                while (!stop.load())
                    LogMessageOnce("busy " + std::to_string((i++ + t) % 16), 4, t);
            });
    }
    // Must be the last thread added: back() below picks it out to be joined while the loggers
    // still run.
    threads.emplace_back(
        []
        {
            for (int i = 0; i < 200; ++i)
                ClearLogMessageOnceSet();
        });
    // The main thread destroys and re-creates the set under the loggers.
    for (int i = 0; i < 50; ++i)
    {
        RunShutdownEntries();
        RunStartupEntries();
    }
    threads.back().join();
    threads.pop_back();
    // The loggers loop until this is set, so it has to come before their joins.
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    // How many lines the loggers produced depends on timing, so they are thrown away; the pair
    // that follows checks that the re-created set drops repeats.
    console.TakeConsole();
    LogMessageOnce("after", 4, 0);
    LogMessageOnce("after", 4, 0);
    EXPECT_EQ(1u, console.TakeConsole().size());
}

TEST_F(LogTest, HooksAndEntriesFromManyThreads)
{
    SetLogCallbackHook(&RecordingCallback, true);
    gCallbackEntries.clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t]
            {
                // Four threads with 100 entries each make the 400 expected below. Every tenth
                // entry also changes the setting, with i % 3 staying within the valid 0 to 2.
                for (int i = 0; i < 100; ++i)
                {
                    WriteLogEntry("entry", 0, "", i, t % 2 ? 1 : 0x200, 0, 0, 0);
                    if (i % 10 == 0)
                        SetStackTraceLogType(i % 3);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(400u, console.TakeConsole().size());
    EXPECT_EQ(400u, gCallbackEntries.size());
}

TEST_F(LogTest, StackTraceLogTypeIgnoresUnknownValues)
{
    // 1 comes last so that the final check can show that 3 and -1 left it unchanged.
    for (int type : {0, 2, 1})
    {
        SetStackTraceLogType(type);
        EXPECT_EQ(type, GetStackTraceLogType());
    }
    SetStackTraceLogType(3);
    SetStackTraceLogType(-1);
    EXPECT_EQ(1, GetStackTraceLogType());
}

TEST_F(LogTest, PrintLongMessageLinesSplitsAtBreaksAndLength)
{
    const std::string longLine(3000, 'x');
    struct Case
    {
        const char* name;
        std::string text;
        int maxLength;
        std::vector<size_t> expectedLengths;
        std::vector<std::string> expected; // when short enough to spell out
    };
    // Runs of line feeds and carriage returns separate lines and yield no empty ones; a longer
    // line is cut into pieces, so 3000 becomes 1023 + 1023 + 954. In the fifth row the cut after
    // "abcd" falls right before the break, which is skipped and adds no blank line.
    const Case cases[] = {
        {"3000 characters, default cut", longLine, -1, {1023, 1023, 954}, {}},
        {"below 1 means the default", longLine, 0, {1023, 1023, 954}, {}},
        {"breaks of both kinds are skipped", "\n\r\nfirst\r\n\nsecond\n", -1, {}, {"first\n", "second\n"}},
        {"cut continues at the cut", "abcdefghij", 4, {}, {"abcd\n", "efgh\n", "ij\n"}},
        {"cut right before a break", "abcd\nef", 4, {}, {"abcd\n", "ef\n"}},
        {"only breaks", "\n\r\n", -1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrintLongMessageLines(c.text.c_str(), c.maxLength);
        const std::vector<ConsoleLine> lines = console.TakeConsole();
        // Rows without lengths compare texts; where both lists are empty, no output at all is
        // expected.
        if (!c.expectedLengths.empty())
        {
            ASSERT_EQ(c.expectedLengths.size(), lines.size());
            for (size_t i = 0; i < lines.size(); ++i)
            {
                // The lengths leave out the line feed printed after each piece.
                EXPECT_EQ(c.expectedLengths[i] + 1, lines[i].text.size());
                EXPECT_EQ(5, lines[i].level);
            }
            continue;
        }
        std::vector<std::string> texts;
        for (const ConsoleLine& line : lines)
            texts.push_back(line.text);
        EXPECT_EQ(c.expected, texts);
    }
    PrintLongMessageLines(nullptr, -1);
    EXPECT_TRUE(console.TakeConsole().empty());
}
} // namespace

// What a console hook may keep off a quiet console: the entries of the plain
// log type and level-5 prints, and nothing else; a problem print is shown.
namespace
{
std::vector<std::pair<std::string, bool>> g_Printed;

int RecordInformation(int level, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    g_Printed.emplace_back(text, IsInformationConsoleLine(level));
    return 0;
}
} // namespace

TEST(ConsoleInformation, OnlyLogEntriesAndPlainPrintsAreInformation)
{
    RunStartupEntries();
    g_Printed.clear();
    SetConsoleHook(&RecordInformation);
    LogString("a message");
    WarningString("a warning");
    ErrorString("an error");
    WriteLogEntry("an assert", 0, "", 0, 2, 0, 0, 0);
    WriteLogEntry("an exception", 0, "", 0, kLogModeManagedException, 0, 0, 0);
    WriteLogEntry("a script error", 0, "", 0, kLogModeScriptError, 0, 0, 0);
    WriteLogEntry("a script log", 0, "", 0, 0x4400, 0, 0, 0);
    ConsolePrintf("a print\n");
    ConsoleProblemPrintf("a problem\n");
    // The explicit level 0 makes both lines problems, while the next call falls back to level 5
    // and counts as information.
    PrintLongMessageLines("long\nlines", -1, 0);
    PrintLongMessageLines("long", -1);
    SetConsoleHook(nullptr);

    const std::vector<std::pair<std::string, bool>> expected = {
        {"a message", true},     {"a warning", false},      {"an error", false},    {"an assert", false},
        {"an exception", false}, {"a script error", false}, {"a script log", true}, {"a print", true},
        {"a problem", false},    {"long", false},           {"lines", false},       {"long", true},
    };
    ASSERT_EQ(g_Printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // rfind with position 0 matches at the start alone. A prefix is compared because line
        // feeds or source details may follow the text.
        EXPECT_EQ(g_Printed[i].first.rfind(expected[i].first, 0), 0u) << g_Printed[i].first;
        EXPECT_EQ(g_Printed[i].second, expected[i].second) << expected[i].first;
    }
}
