// The screen flow over the scenes the data builder writes for it: the player
// starts on the built folder and the engine loads the scenes the scripts ask
// for from their level files.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/core/files/FileUtilities.h"
#include "Runtime/core/files/PathNameUtility.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "managed/game/screens/SceneNames.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
class BuiltFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InitializeEngineNoGraphics());
        // The builder needs the managed runtime for the scripts' fields.
        m_Plain = databuild::BuildTemporaryDataFolder();
        ASSERT_FALSE(m_Plain.empty());
        const std::string managed = m_Plain + "/Managed";
        const char* argv[] = {"velto"};
        ASSERT_TRUE(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv)) << m_Console.ConsoleText();
        databuild::DataBuildOptions options;
        options.gameFlowScenes = true;
        m_Data = databuild::BuildTemporaryDataFolder(options);
        ASSERT_FALSE(m_Data.empty());
        ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Data, std::string(GetParentDirectory(m_Data))))
            << m_Console.ConsoleText();
        ASSERT_TRUE(PlayerInitEngineGraphics()) << m_Console.ConsoleText();
        PlayerLoadFirstScene();
        m_Started = true;
    }

    void TearDown() override
    {
        if (m_Started)
            EXPECT_TRUE(PlayerCleanup(true)) << m_Console.ConsoleText();
        else if (IsScriptingRuntimeInitialized())
            ShutdownScriptingRuntime();
        ResetCurrentDirectory();
        databuild::RemoveTemporaryDataFolder(m_Data);
        databuild::RemoveTemporaryDataFolder(m_Plain);
    }

    bool RunUntilScene(int scene, int limit)
    {
        for (int i = 0; i < limit && GetLevelLoadingState().loadedLevel != scene; ++i)
            Frame();
        return GetLevelLoadingState().loadedLevel == scene;
    }

    // A load the scripts started finishes on the loading thread before the
    // next frame, so the frame it lands in does not depend on that thread's pace.
    void Frame()
    {
        m_Clock.Advance(1.0 / 30.0);
        PlayerLoop();
        WaitForAllToComplete();
    }

    static bool HasScript(const char* gameObject)
    {
        Transform* t = FindGameObjectByPath(gameObject);
        if (t == nullptr)
            return false;
        auto* behaviour = t->GetGameObject().QueryComponent<MonoBehaviour>();
        return behaviour != nullptr && behaviour->GetInstance() != nullptr;
    }

    loading_test::ConsoleCapture m_Console;
    player_test::ManualClock m_Clock;
    std::string m_Plain;
    std::string m_Data;
    bool m_Started = false;
};

TEST_F(BuiltFlow, TheSplashLoadsTheMenuFromItsLevelFileAndTheServicesStay)
{
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 0);
    for (const char* service : {"Languages", "Settings", "Audio", "Scene loader", "Intro"})
        EXPECT_TRUE(HasScript(service)) << service << "\n" << m_Console.ConsoleText();

    ASSERT_TRUE(RunUntilScene(1, 300)) << m_Console.ConsoleText();
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 1);
    EXPECT_TRUE(HasScript("Curtain lifter")) << m_Console.ConsoleText();
    EXPECT_EQ(FindGameObjectByPath("Intro"), nullptr) << "the splash went";
    for (const char* service : {"Languages", "Settings", "Audio", "Scene loader"})
        EXPECT_TRUE(HasScript(service)) << service << " stays across the load";
    EXPECT_FALSE(m_Console.ConsoleContains("couldn't be loaded")) << m_Console.ConsoleText();
}
} // namespace
