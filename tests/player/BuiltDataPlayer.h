#pragma once
// A player started on a Data folder the data builder makes for one test. The
// builder needs the managed runtime to write script fields, so the runtime
// starts first, on the metadata of a plain build; then the folder is built
// with the test's options and the player starts on it with its first scene.
// Call the steps from SetUp and TearDown (fatal failures end the step).
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/core/files/PathNameUtility.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>
#include <string>

namespace built_player
{
class BuiltDataPlayer
{
public:
    explicit BuiltDataPlayer(const velto::test::ScopedLogCapture& console) : m_Console(console) {}

    // The engine without graphics and the managed runtime.
    void StartRuntime()
    {
        ASSERT_TRUE(InitializeEngineNoGraphics());
        m_Plain = databuild::BuildTemporaryDataFolder();
        ASSERT_FALSE(m_Plain.empty());
        const std::string managed = m_Plain + "/Managed";
        const char* argv[] = {"velto"};
        ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv)) << m_Console.ConsoleText();
    }

    // Builds the folder and starts the player on it with its first scene.
    void StartPlayer(const databuild::DataBuildOptions& options, databuild::DataBuildReport* report = nullptr)
    {
        m_Data = databuild::BuildTemporaryDataFolder(options, report);
        ASSERT_FALSE(m_Data.empty());
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Data, std::string(GetParentDirectory(m_Data))))
            << m_Console.ConsoleText();
        ASSERT_TRUE(PlayerInitEngineGraphics()) << m_Console.ConsoleText();
        PlayerLoadFirstScene();
        m_Started = true;
    }

    // Shuts the player down (every object gone when expectNoObjects), or the
    // runtime when no player started, and removes both folders.
    void Stop(bool expectNoObjects)
    {
        if (m_Started)
        {
            EXPECT_TRUE(PlayerCleanup(true)) << m_Console.ConsoleText();
            if (expectNoObjects)
            {
                EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
            }
        }
        else if (IsScriptingRuntimeInitialized())
            ShutdownScriptingRuntime();
        ResetCurrentDirectory();
        databuild::RemoveTemporaryDataFolder(m_Data);
        databuild::RemoveTemporaryDataFolder(m_Plain);
    }

    bool Started() const { return m_Started; }
    const std::string& Data() const { return m_Data; }

private:
    const velto::test::ScopedLogCapture& m_Console;
    std::string m_Plain;
    std::string m_Data;
    bool m_Started = false;
};
} // namespace built_player
