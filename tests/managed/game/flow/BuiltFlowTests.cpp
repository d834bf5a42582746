// The screen flow over the scenes the data builder writes for it: the player
// starts on the built folder and the engine loads the scenes the scripts ask
// for from their level files.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "Runtime/ui/CanvasGroup.h"
#include "managed/game/screens/SceneNames.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/DataBuilder.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class BuiltFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
        databuild::DataBuildOptions options;
        options.gameFlowScenes = true;
        ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options));
    }

    void TearDown() override { m_Player.Stop(false); }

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

    // The script instance on the object at that path; null when there is none.
    static ScriptingObjectPtr ScriptOf(const char* gameObject)
    {
        Transform* t = FindGameObjectByPath(gameObject);
        if (t == nullptr)
            return nullptr;
        auto* behaviour = t->GetGameObject().QueryComponent<MonoBehaviour>();
        return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    }

    static UI::CanvasGroup* Curtain()
    {
        Transform* t = FindGameObjectByPath("Scene loader");
        return t != nullptr ? t->GetGameObject().QueryComponent<UI::CanvasGroup>() : nullptr;
    }

    loading_test::ConsoleCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
    player_test::ManualClock m_Clock;
};

TEST_F(BuiltFlow, TheSplashLoadsTheMenuFromItsLevelFileAndTheServicesStay)
{
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 0);
    const char* const services[] = {"Languages", "Settings", "Audio", "Scene loader"};
    std::vector<ScriptingObjectPtr> before;
    for (const char* service : services)
    {
        before.push_back(ScriptOf(service));
        EXPECT_NE(before.back(), nullptr) << service << "\n" << m_Console.ConsoleText();
    }
    ASSERT_NE(ScriptOf("Splash/Intro"), nullptr);
    ASSERT_NE(Curtain(), nullptr);
    EXPECT_FLOAT_EQ(Curtain()->GetAlpha(), 0.0f) << "the loader starts with a clear curtain";

    // The load waits for the splash's delays (0.1 s, then 0.2 s: 9 frames).
    int frames = 0;
    for (; frames < 300 && GetLevelLoadingState().loadedLevel == 0; ++frames)
        Frame();
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 15);
    ASSERT_EQ(GetLevelLoadingState().loadedLevel, 1) << m_Console.ConsoleText();
    EXPECT_NE(ScriptOf("Curtain lifter"), nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(FindGameObjectByPath("Splash/Intro"), nullptr) << "the splash went";
    for (size_t i = 0; i < std::size(services); ++i)
        EXPECT_EQ(ScriptOf(services[i]), before[i]) << services[i] << " stays across the load";

    // The menu's lifter fades the curtain out and lets touches through.
    UI::CanvasGroup* curtain = Curtain();
    ASSERT_NE(curtain, nullptr);
    curtain->SetAlpha(1.0f);
    curtain->SetBlocksRaycasts(true);
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(curtain->GetAlpha(), 0.0f);
    EXPECT_FALSE(curtain->GetBlocksRaycasts());
    EXPECT_EQ(GetLevelLoadingState().loadedLevel, 1) << "the menu is loaded once";
    EXPECT_FALSE(m_Console.ConsoleContains("couldn't be loaded")) << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.ConsoleContains("is not supported")) << "the language tables are resources";
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}
} // namespace
