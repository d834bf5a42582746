#pragma once
// A player started in this process on a Data folder the data builder makes
// for it. The builder needs the managed runtime to write script fields, so
// the runtime starts first, on the metadata of a plain build; then the
// folder is built with the caller's options and the player starts on it
// with its first scene. A step that fails returns false and Failure() says
// which, with what the console printed.
#include "tools/databuild/DataBuilder.h"
#include "tools/playworld/LogCapture.h"

#include <string>

namespace playworld
{
class BuiltPlayer
{
public:
    explicit BuiltPlayer(const LogCapture& console) : m_Console(console) {}

    // The engine without graphics and the managed runtime.
    bool StartRuntime();
    // Builds the folder and starts the player on it with its first scene.
    bool StartPlayer(const databuild::DataBuildOptions& options, databuild::DataBuildReport* report = nullptr);
    // Shuts the player down, or the runtime when no player started, and
    // removes both folders; false when the player's clean-up failed.
    bool Stop();

    bool Started() const { return m_Started; }
    const std::string& Data() const { return m_Data; }
    const std::string& Failure() const { return m_Failure; }

private:
    bool Fail(const char* step);

    const LogCapture& m_Console;
    std::string m_Plain;
    std::string m_Data;
    std::string m_Failure;
    bool m_Started = false;
};
} // namespace playworld
