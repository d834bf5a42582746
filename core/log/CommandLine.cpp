/*
 * Answers option lookups by scanning the process arguments on demand, with three common flags
 * cached at parse time. ParseCommandLine must run first: until then the argument count is zero, so
 * options read as absent and the flags as false. The settings functions are independent of the
 * arguments and go through the PreferenceStore service, with booleans stored as text.
 */
#include "core/log/CommandLine.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/base/Service.h"

#include <cstring>
#include <strings.h>

namespace
{
// Written once by ParseCommandLine on the main thread before other threads
// start; read from any thread afterwards.
int gArgc = 0;
// Borrowed, not copied: the array and its strings must outlive every lookup.
const char* const* gArgv = nullptr;
bool gBatchMode = false;
bool gAutomated = false;
bool gRunUnitTests = false;

// argument == "-" + name, ASCII letters folded.
bool IsOption(const char* argument, const char* name)
{
    // `name` is passed without its dash. Only one dash is skipped, so "--batchmode" does not match
    // "batchmode".
    if (argument == nullptr || name == nullptr || argument[0] != '-')
        return false;
    return strcasecmp(argument + 1, name) == 0;
}

void ApplyStackTraceLogType()
{
    // An absent option also yields no values, so this test keeps the warning below for an option
    // given without one.
    if (!HasCommandLineArgument("stackTraceLogType"))
        return;
    const std::vector<std::string> values = GetCommandLineValues("stackTraceLogType");
    VELTO_FAIL_IF_MODE(values.empty(), "-stackTraceLogType needs a value: None, ScriptOnly or Full", kLogModeWarning,
                       0);
    const std::string& value = values.front();
    // Unlike option names, these values are compared case-sensitively.
    if (value == "None")
        SetStackTraceLogType(kStackTraceLogNone);
    else if (value == "ScriptOnly")
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    else if (value == "Full")
        SetStackTraceLogType(kStackTraceLogFull);
    else
        WarningString("Unknown -stackTraceLogType value '" + value + "' (expected None, ScriptOnly or Full)");
}
} // namespace

void ParseCommandLine(int argc, const char* const* argv)
{
    // A null array forces the count to 0, which keeps the scans from dereferencing it. Both
    // globals must be set before the lookups that follow.
    gArgc = argv != nullptr && argc > 0 ? argc : 0;
    gArgv = argv;
    gBatchMode = HasCommandLineArgument("batchmode");
    gAutomated = HasCommandLineArgument("automated");
    gRunUnitTests = HasCommandLineArgument("runUnitTests");
    ApplyStackTraceLogType();
}

bool HasCommandLineArgument(const char* name)
{
    for (int i = 0; i < gArgc; ++i)
    {
        if (IsOption(gArgv[i], name))
            return true;
    }
    return false;
}

// Uses only the first occurrence of the option: "-x a b -y c" gives "a" and "b" for "x". A value
// starting with "-", such as "-1", ends the list.
std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    int i = 0;
    while (i < gArgc && !IsOption(gArgv[i], name))
        ++i;
    // If the option was not found, `i` already equals gArgc, and the increment moves it past the
    // end so nothing is collected.
    for (++i; i < gArgc; ++i)
    {
        const char* argument = gArgv[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

// An empty result can mean absent or without a value; HasCommandLineArgument tells them apart.
std::string GetCommandLineValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineValues(name);
    return values.empty() ? std::string() : std::move(values.front());
}

bool IsBatchMode()
{
    return gBatchMode;
}

bool IsAutomated()
{
    return gAutomated;
}

bool IsInteractiveSession()
{
    return !gBatchMode && !gAutomated;
}

bool IsRunningUnitTests()
{
    return gRunUnitTests;
}

std::string GetSettingString(const std::string& key)
{
    const PreferenceStore* store = Service<const PreferenceStore>::Get();
    // The service and its function pointer may each be missing; both cases read as an empty
    // string, which makes GetSettingBool return its default.
    if (store == nullptr || store->getString == nullptr)
        return std::string();
    return store->getString(key, std::string());
}

void SetSettingString(const std::string& key, const std::string& value)
{
    const PreferenceStore* store = Service<const PreferenceStore>::Get();
    if (store == nullptr || store->setString == nullptr)
    {
        LogMessageOnce("No preference store: setting '" + key + "' is not saved", kLogModeWarning, 0);
        return;
    }
    store->setString(key, value);
}

// Only the exact words SetSettingBool writes are recognised; other text, such as "true" or "Yes",
// gives the default.
bool GetSettingBool(const std::string& key, bool defaultValue)
{
    const std::string value = GetSettingString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetSettingBool(const std::string& key, bool value)
{
    SetSettingString(key, value ? "yes" : "no");
}
