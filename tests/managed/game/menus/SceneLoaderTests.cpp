// The curtain of scene changes: a load fades it in, blocking input at once,
// and asks the engine for the scene once the fade ends, once per fade; the
// new scene lifts it again. Without a loader a load happens at once. The
// splash screen's timed steps. The test build has no scenes, so every load
// the engine is asked for shows as its "not added to the build" report.
#include "managed/engine-api/Canvas.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/menus/MenuTestWorld.h"

#include <gtest/gtest.h>

namespace
{
using namespace menutest;
using Game::SceneLoader;
using Tween::TweenEngine;

// Gives each test its own world with one loader and a canvas group on a child object as its
// curtain. The child needs the loader's object as parent, so it can only be made after the loader
// has been added.
class SceneLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loader = world.AddScript<SceneLoader>("Loader", nullptr, [&](SceneLoader*) {});
        VE::GameObject* cover = world.NewGameObject("Curtain", loader->get_gameObject());
        curtain = world.Add<VE::CanvasGroup>(cover);
        // The curtain is found on waking: wake the loader again with it in place.
        loader->Awake();
    }
    // Counts the tweens of the whole engine, not just the curtain's: 1 means no second fade runs
    // beside the first, 0 that nothing is left over.
    int Running() { return TweenEngine::runningTweens->size; }

    MenuWorld world;
    SceneLoader* loader = nullptr;
    VE::CanvasGroup* curtain = nullptr;
};

TEST_F(SceneLoaderTest, ALoadBlocksInputAtOnceFadesInAndLoadsWhenTheFadeEnds)
{
    ASSERT_EQ(SceneLoader::Instance, loader);
    // Starting from a visible curtain makes the check below count: the 0 can then only come from
    // Awake.
    curtain->set_alpha(0.4f);
    loader->Awake();
    EXPECT_EQ(curtain->get_alpha(), 0.0f) << "the curtain starts hidden";
    EXPECT_EQ(loader->fadeTime, 0.5f);

    LogRecorder log;
    SceneLoader::Load(Str(Game::SceneNames::kGame));
    EXPECT_TRUE(curtain->get_blocksRaycasts()) << "the old scene's input stops on the first frame";
    EXPECT_EQ(curtain->get_alpha(), 0.0f);
    // 10 frames of 0.02 s are 0.2 s of the 0.5 s fade, so the alpha must lie strictly between its
    // ends.
    world.Frames(10, 0.02);
    EXPECT_GT(curtain->get_alpha(), 0.0f);
    EXPECT_LT(curtain->get_alpha(), 1.0f);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 0u) << "nothing loads while the curtain falls";
    // 30 frames in all make 0.6 s, just past the end of the fade.
    world.Frames(20, 0.02);
    EXPECT_EQ(curtain->get_alpha(), 1.0f);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
    EXPECT_EQ(Running(), 0) << "the fade's tween is removed";
}

TEST_F(SceneLoaderTest, ALoadAskedWhileTheCurtainFallsIsDropped)
{
    LogRecorder log;
    SceneLoader::Load(Str(Game::SceneNames::kGame));
    world.Frames(5, 0.02);
    SceneLoader::Load(Str(Game::SceneNames::kMenu));
    // The overload that takes a build index has to obey the same rule as the one that takes a
    // name.
    SceneLoader::Load(3);
    EXPECT_EQ(Running(), 1) << "one tween on the curtain";
    // With the 0.1 s before, this reaches 0.9 s, well past the fade's end, so a load that was
    // merely postponed to that moment would show in the log.
    world.Frames(40, 0.02);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 0u);
    EXPECT_EQ(log.Count("(3)"), 0u);

    // Once that load is under way the loader takes the next request again.
    SceneLoader::Load(Str(Game::SceneNames::kMenu));
    world.Frames(40, 0.02);
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 1u);
    // Still 1 from the first fade: the second fade asks for its own scene and does not repeat the
    // earlier one.
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
}

TEST_F(SceneLoaderTest, TheNewSceneLiftsTheCurtainAndLetsInputThrough)
{
    // These two lines set by hand the state a finished load leaves behind: curtain opaque, input
    // blocked.
    curtain->set_alpha(1.0f);
    curtain->set_blocksRaycasts(true);
    // The test makes no FadeIn call of its own, so the lift seen below comes from adding this
    // script.
    world.AddScript<Game::CurtainLifter>("Lifter", nullptr, [](Game::CurtainLifter*) {});
    world.Frames(10, 0.02);
    EXPECT_LT(curtain->get_alpha(), 1.0f);
    EXPECT_TRUE(curtain->get_blocksRaycasts()) << "still blocked while it fades out";
    world.Frames(30, 0.02);
    EXPECT_EQ(curtain->get_alpha(), 0.0f);
    EXPECT_FALSE(curtain->get_blocksRaycasts());
    EXPECT_EQ(Running(), 0);
}

TEST_F(SceneLoaderTest, ALoadDuringTheLiftFallsFromWhereTheCurtainIs)
{
    LogRecorder log;
    curtain->set_alpha(1.0f);
    // FadeIn brings the scene into view, so it takes the curtain's alpha down towards 0, while
    // Load takes it up towards 1.
    SceneLoader::FadeIn();
    world.Frames(10, 0.02);
    SceneLoader::Load(Str(Game::SceneNames::kMenu));
    EXPECT_EQ(Running(), 1) << "the lift stops";
    // 0.8 s is longer than either fade, so if the interrupted lift still ran to its end, it would
    // have unblocked input by now.
    world.Frames(40, 0.02);
    EXPECT_EQ(curtain->get_alpha(), 1.0f);
    EXPECT_TRUE(curtain->get_blocksRaycasts()) << "the lift's end does not clear the new fade";
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 1u);
}

TEST(SceneLoaderWithout, WithoutALoaderAScenesLoadsAtOnceAndFadeInDoesNothing)
{
    // The world is built here instead of using the fixture, because the fixture would add a
    // loader.
    MenuWorld world;
    LogRecorder log;
    SceneLoader::FadeIn();
    Game::SceneShortcuts::LoadMenu();
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 1u);
    SceneLoader::Load(7);
    // A load by index is recognised by the number in brackets in the log entry, as it has no scene
    // name to search for.
    EXPECT_EQ(log.Count("(7)"), 1u);
    EXPECT_EQ(TweenEngine::runningTweens->size, 0);

    // A destroyed loader counts as none.
    auto* loader = world.AddScript<SceneLoader>("Loader", nullptr, [](SceneLoader*) {});
    VE::EngineObject::DestroyImmediate(loader->get_gameObject());
    // No frame runs between this call and the check, so a count of 1 means the engine was asked
    // directly and not after a fade.
    SceneLoader::Load(Str(Game::SceneNames::kGame));
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kGame), 1u);
}

TEST(IntroScreen, TheSplashActivatesAfterASecondAndStartsLoadingThreeSecondsLater)
{
    MenuWorld world;
    VE::GameObject* panel = world.NewGameObject("Loading");
    panel->SetActive(false);
    VE::GameObject* later = world.NewGameObject("Later");
    auto* laterBehaviour = world.Add<VE::CanvasGroup>(later);
    laterBehaviour->set_enabled(false);
    LogRecorder log;
    auto* intro = world.AddScript<Game::IntroScreen>("Intro", nullptr,
                                                     [&](Game::IntroScreen* s)
                                                     {
                                                         s->activateLater = laterBehaviour;
                                                         s->loadingPanel = panel->get_transform();
                                                     });
    // The two delays run one after the other: activation is due at 1 s and the load at 1 + 3 = 4
    // s. The checks sit 0.1 s either side of each, after 45, 55, 195 and 205 frames, which leaves
    // room for rounding and for the frame the timing starts on.
    EXPECT_EQ(intro->activateDelay, 1.0f);
    EXPECT_EQ(intro->loadDelay, 3.0f);
    world.Frames(45, 0.02); // 0.9 s
    EXPECT_FALSE(laterBehaviour->get_enabled());
    world.Frames(10, 0.02); // 1.1 s
    EXPECT_TRUE(laterBehaviour->get_enabled());
    world.Frames(140, 0.02); // 3.9 s
    EXPECT_FALSE(panel->get_activeSelf());
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 0u);
    world.Frames(10, 0.02); // 4.1 s
    EXPECT_TRUE(panel->get_activeSelf());
    EXPECT_EQ(SceneLoadsAsked(log, Game::SceneNames::kMenu), 1u);
}
} // namespace
