// The built game going from the menu to the play scene and back, again and
// again, as a player does between levels: after the first few rounds each
// load leaves nothing behind, neither objects, managed handles nor bytes on
// the managed heap.
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/player/PlayerTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
constexpr int kMenuScene = 1, kGameScene = 2;

class BuiltSceneReload : public BuiltGameTest
{
protected:
    // The scene by name, as the game's screens load it, and a few frames in it.
    bool Go(const char* name, int scene)
    {
        Game::SceneLoader::Load(ambrel::NewString(name));
        if (!RunUntilScene(scene, 300))
            return false;
        Frames(10);
        return true;
    }
};

TEST_F(BuiltSceneReload, MenuToPlaySceneAndBackKeepsNothingPerLoad)
{
    ASSERT_TRUE(RunUntilScene(kMenuScene, 300)) << m_Console.ConsoleText();
    const bool trace = std::getenv("VELTO_RELOAD_TRACE") != nullptr;
    // The first rounds fill the caches that stay (fonts' glyphs, shader
    // variants, pooled lists); what follows is measured.
    constexpr int kRounds = 20, kSettled = 5;
    player_test::MemoryReading settled, last;
    for (int round = 0; round < kRounds; ++round)
    {
        ASSERT_TRUE(Go(Game::SceneNames::kGame, kGameScene)) << "round " << round << "\n" << m_Console.ConsoleText();
        ASSERT_TRUE(Go(Game::SceneNames::kMenu, kMenuScene)) << "round " << round << "\n" << m_Console.ConsoleText();
        last = player_test::ReadMemoryAfterCollection();
        if (round == kSettled - 1)
            settled = last;
        if (trace)
            std::printf("round %2d: %zu objects, %zu handles, managed %.3f MB, engine %.3f MB, resident %.1f MB\n",
                        round, last.objects, last.handles, double(last.managed) / 1e6, double(last.engine) / 1e6,
                        double(last.resident) / 1e6);
    }
    EXPECT_EQ(last.objects, settled.objects) << "objects left behind by the loads";
    EXPECT_EQ(last.handles, settled.handles) << "managed objects kept alive by the loads";
#if !defined(VELTO_TSAN)
    // A play scene's worth of managed objects is megabytes; the collector's
    // block rounding is a few kilobytes. Under the thread sanitizer the
    // collector runs only while no other thread is attached, and the loading
    // thread stays attached, so there the bytes only ever grow.
    const double loads = double(kRounds - kSettled);
    EXPECT_LE(double(last.managed - settled.managed) / loads, 50e3) << "managed bytes kept per play-scene load";
#endif
}
} // namespace
