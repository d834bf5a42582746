#pragma once
// The program's arguments, kept once at start-up, and the option queries of
// the whole engine. An option is an argument "-name" (ASCII case ignored); its
// values are the arguments after it up to the next one beginning with "-".
#include <string>
#include <vector>

// Keeps argc/argv (not copied: they must outlive every query, as main's do)
// and reads the options the engine itself acts on.
void ParseCommandLine(int argc, const char* const* argv);

bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetCommandLineValue(const char* name);

bool IsBatchMode();
bool IsAutomated();
// Neither batch mode nor automated.
bool IsInteractiveSession();
bool IsRunningUnitTests();

// Yes/no settings: booleans kept as "yes" and "no" in the user preferences.
// The preference store is the platform layer's (Service<const PreferenceStore>).
struct PreferenceStore
{
    std::string (*getString)(const std::string& key, const std::string& defaultValue);
    void (*setString)(const std::string& key, const std::string& value);
};

// The stored string, empty when absent.
std::string GetSettingString(const std::string& key);
void SetSettingString(const std::string& key, const std::string& value);
// "yes" is true, "no" false (exactly), anything else the default.
bool GetSettingBool(const std::string& key, bool defaultValue);
void SetSettingBool(const std::string& key, bool value);
