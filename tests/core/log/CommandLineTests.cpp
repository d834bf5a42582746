/*
 * Feeds argument lists to ParseCommandLine and checks the flags, the option values and the stack
 * trace setting that come out, then checks text settings kept in a preference store. The
 * CommandLine class parses on construction and resets to no arguments on destruction, so each
 * table row starts afresh. The settings tests plug an in-memory map into Service and take it out
 * again.
 */
#include "core/log/CommandLine.h"
#include "core/log/LogAssert.h"
#include "core/log/StartupShutdown.h"
#include "core/base/Service.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Keeps the argument strings alive for as long as the command line refers to them.
class CommandLine
{
public:
    explicit CommandLine(std::vector<std::string> arguments) : m_Arguments(std::move(arguments))
    {
        // Pointers are taken after the move into m_Arguments. That vector must not change
        // afterwards: short strings usually keep their characters inside the string object, so a
        // reallocation would leave the pointers dangling.
        for (const std::string& argument : m_Arguments)
            m_Pointers.push_back(argument.c_str());
        ParseCommandLine(static_cast<int>(m_Pointers.size()), m_Pointers.data());
    }
    // Runs while the strings still exist, as members are destroyed after the destructor body.
    ~CommandLine() { ParseCommandLine(0, nullptr); }

private:
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};

TEST(CommandLineTest, FlagsFollowDashedArgumentsIgnoringCase)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool batchMode;
        bool automated;
        bool unitTests;
    };
    // "--batchmode" and "-batchmodes" do not count: exactly one dash and the whole name are
    // needed.
    const Case cases[] = {
        {{"velto"}, false, false, false},
        {{"velto", "-BATCHMODE"}, true, false, false},
        {{"velto", "batchmode"}, false, false, false},
        {{"velto", "--batchmode"}, false, false, false},
        {{"velto", "-batchmodes"}, false, false, false},
        {{"-batchmode"}, true, false, false}, // the first argument counts too
        {{"velto", "-Automated", "-runUnitTests"}, false, true, true},
        {{"velto", "-rununittests", "x", "-batchmode"}, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        CommandLine commandLine(c.arguments);
        EXPECT_EQ(c.batchMode, IsBatchMode());
        EXPECT_EQ(c.automated, IsAutomated());
        EXPECT_EQ(c.unitTests, IsRunningUnitTests());
        EXPECT_EQ(!c.batchMode && !c.automated, IsInteractiveSession());
    }
    // The last row's CommandLine is gone here, so these checks see the reset.
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveSession());
}

TEST(CommandLineTest, StackTraceLogTypeTakesExactValuesOnly)
{
    velto::test::ScopedLogCapture console(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    struct Case
    {
        std::vector<std::string> arguments;
        int expected;
        bool warns;
    };
    // Value names are case-sensitive though the option is not, so "full" warns. In the sixth row
    // "-batchmode" starts a new option, which leaves no value for the first. Refused rows expect
    // 1, the value set before parsing.
    const Case cases[] = {
        {{"velto", "-stackTraceLogType", "None"}, 0, false},
        {{"velto", "-stacktracelogtype", "Full"}, 2, false},
        {{"velto", "-stackTraceLogType", "ScriptOnly", "None"}, 1, false},
        {{"velto", "-stackTraceLogType", "full"}, 1, true},
        {{"velto", "-stackTraceLogType"}, 1, true},
        {{"velto", "-stackTraceLogType", "-batchmode", "Full"}, 1, true},
        {{"velto", "None"}, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        CommandLine commandLine(c.arguments);
        EXPECT_EQ(c.expected, GetStackTraceLogType());
        // TakeConsole empties the capture, so each row counts its own warnings.
        EXPECT_EQ(c.warns ? 1u : 0u, console.TakeConsole().size());
    }
    SetStackTraceLogType(kStackTraceLogScriptOnly);
}

TEST(CommandLineTest, ValuesRunToTheNextDashedArgument)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* option;
        std::vector<std::string> values;
    };
    // An empty argument is a value like any other; what ends the list is a dashed argument.
    const Case cases[] = {
        {{"velto", "-opt", "a", "b", "-x", "c"}, "opt", {"a", "b"}},
        {{"velto", "-OPT", "a"}, "opt", {"a"}},
        {{"velto", "-opt", "a", "-opt", "b"}, "opt", {"a"}}, // the first match only
        {{"velto", "-x", "c", "-opt"}, "opt", {}},
        {{"velto", "-x", "c"}, "opt", {}},
        {{"velto", "opt", "c"}, "opt", {}},
        {{"velto", "-fmoddebuglevel", "3"}, "fmoddebuglevel", {"3"}},
        {{"velto", "-opt", "", "b"}, "opt", {"", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        CommandLine commandLine(c.arguments);
        EXPECT_EQ(c.values, GetCommandLineValues(c.option));
        // The single-value form returns "" both for a missing option and for an empty first value.
        EXPECT_EQ(c.values.empty() ? std::string() : c.values.front(), GetCommandLineValue(c.option));
    }
    EXPECT_TRUE(GetCommandLineValues("opt").empty());
    EXPECT_FALSE(HasCommandLineArgument("opt"));
}

std::map<std::string, std::string> gPreferences;
std::string GetPreference(const std::string& key, const std::string& defaultValue)
{
    auto it = gPreferences.find(key);
    return it == gPreferences.end() ? defaultValue : it->second;
}
void SetPreference(const std::string& key, const std::string& value)
{
    gPreferences[key] = value;
}

TEST(SettingsTest, YesNoSettingsOverThePreferenceStore)
{
    gPreferences.clear();
    static const PreferenceStore kPreferences{&GetPreference, &SetPreference};
    Service<const PreferenceStore>::Set(&kPreferences);

    SetSettingBool("StatsDone", true);
    EXPECT_EQ("yes", gPreferences["StatsDone"]);
    EXPECT_TRUE(GetSettingBool("StatsDone", false));
    SetSettingBool("StatsDone", false);
    EXPECT_EQ("no", GetSettingString("StatsDone"));
    EXPECT_FALSE(GetSettingBool("StatsDone", true));

    struct Case
    {
        const char* stored; // null: absent
        bool defaultValue;
        bool expected;
    };
    // No row holds the exact text "yes" or "no", so each expects its own default: "YES" and "yes "
    // are not taken as true.
    const Case cases[] = {
        {"YES", false, false}, {"YES", true, true},     {"No", true, true},     {"", true, true},
        {nullptr, true, true}, {nullptr, false, false}, {"yes ", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // Erasing first makes the null row see an absent key and not the text of the row before.
        gPreferences.erase("key");
        if (c.stored)
            SetSettingString("key", c.stored);
        EXPECT_EQ(c.expected, GetSettingBool("key", c.defaultValue));
    }
    gPreferences.erase("key");
    EXPECT_EQ("", GetSettingString("key"));
    // Takes the store out so that later tests do not write into this map.
    Service<const PreferenceStore>::Set(nullptr);
}

TEST(SettingsTest, WithoutAStoreReadsDefaultsAndWarnsOnWrite)
{
    RunStartupEntries();
    // The warning is logged once, so a key left from an earlier test would swallow it. The two
    // writes below must yield a single line.
    ClearLogMessageOnceSet();
    velto::test::ScopedLogCapture console(velto::test::ScopedLogCapture::Source::kConsoleOnly);
    Service<const PreferenceStore>::Set(nullptr);
    EXPECT_EQ("", GetSettingString("StatsDone"));
    EXPECT_TRUE(GetSettingBool("StatsDone", true));
    SetSettingBool("StatsDone", true);
    SetSettingBool("StatsDone", true);
    const std::vector<std::string> texts = console.TakeConsoleTexts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_NE(std::string::npos, texts[0].find("setting 'StatsDone' is not saved"));
}
} // namespace
