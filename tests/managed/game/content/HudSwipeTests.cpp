// The swipe of the built level scene's hud, by touches as the player gets
// them: a downward swipe on the menu's tab brings the menu down once a step
// of it moves more than 10 pixels, and only once however many steps do (it
// stays down, its blocker with it); slower or sideways swipes leave it up.
// Each swipe ends off the tab, so the tab's own click plays no part.
#include "Platform/uikit/InputScript.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/LevelLoading.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/screens/GameHud.h"
#include "managed/ui/Button.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/content/BuiltGameTest.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{
namespace VE = VeltoEngine;
namespace ui = VeltoEngine::UI;
using builtgame::ScriptAt;

constexpr int kMenuScene = 1, kGameScene = 2;

std::string Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", x, y);
    return text;
}

class BuiltHudSwipe : public BuiltGameTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BuiltGameTest::SetUp());
        ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
        Frames(5);
        auto* play = ScriptAt<ui::Button>("Menu canvas/Title/Play");
        ASSERT_NE(play, nullptr);
        play->get_onClick()->Invoke();
        ASSERT_TRUE(RunUntilScene(kGameScene, 300)) << m_Console.ConsoleText();
        // Touches as the player gets them, on the scene's screen.
        m_Touch.emplace();
        Frames(30);
        hud = ScriptAt<Game::GameHud>("Hud");
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        m_Touch.reset();
        BuiltGameTest::TearDown();
    }
    void Frame() override
    {
        // As the player: the script's events land before the loop.
        EngineBeforeFrame();
        BuiltGameTest::Frame();
    }

    // A press at (x, y) in the view's points, steps moves of (dx, dy)
    // points, one a frame, and the release where the last one ended.
    void Swipe(float x, float y, float dx, float dy, int steps)
    {
        std::string script = "0 down 1 " + Point(x, y) + "\n";
        for (int i = 1; i <= steps; ++i)
            script += std::to_string(i) + " move 1 " + Point(x + dx * float(i), y + dy * float(i)) + "\n";
        script += std::to_string(steps + 1) + " up 1 " + Point(x + dx * float(steps), y + dy * float(steps)) + "\n";
        std::string errors;
        ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
        Frames(steps + 4);
        EXPECT_TRUE(IsInputReplayFinished());
        // The menu's slide is over.
        Frames(60);
    }

    std::optional<gameworld::TouchScreen> m_Touch;
    Game::GameHud* hud = nullptr;
};

TEST_F(BuiltHudSwipe, ADownwardSwipeOnTheTabOpensTheMenuOnlyWhenAStepPassesTenPixels)
{
    // The tab's centre in the view's points (2 pixels each, from the top).
    auto* tab = ScriptAt<ui::Button>("Hud/Menu tab");
    ASSERT_NE(tab, nullptr);
    auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector3>(), 4));
    static_cast<VE::RectTransform*>(tab->get_transform())->GetWorldCorners(corners);
    const float x = ((*corners)[0].x + (*corners)[2].x) * 0.25f;
    const float y = 480.0f - ((*corners)[0].y + (*corners)[2].y) * 0.25f;
    ASSERT_FALSE(hud->MenuShown()) << "up out of sight before any swipe";

    // Five steps take each swipe off the tab (30 points tall, 50 wide).
    const struct
    {
        const char* what;
        float dx, dy; // points a step: 4 points are 8 pixels, 6 points 12
        bool opens;
    } swipes[] = {
        {"8 pixels a step down", 0.0f, 4.0f, false},
        {"12 pixels a step sideways", -6.0f, 0.0f, false},
        {"12 pixels a step down", 0.0f, 6.0f, true},
    };
    for (const auto& s : swipes)
    {
        SCOPED_TRACE(s.what);
        Swipe(x, y, s.dx, s.dy, 5);
        EXPECT_EQ(hud->MenuShown(), s.opens);
        EXPECT_EQ(hud->menuBlocker->get_activeSelf(), s.opens) << "the blocker comes with the menu";
    }
    EXPECT_FALSE(m_Console.ConsoleContains("Exception")) << m_Console.ConsoleText();
}
} // namespace
