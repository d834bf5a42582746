// The tutorial of a level not yet completed: its steps show one after
// another, each waits for the player's next and hides before the pause and
// the next step; the scene's TutorialSuspended component is disabled while
// it runs. CanvasGroupStep fades its canvas group through the tween engine
// and switches its interactivity and raycast blocking.
#include "managed/engine-api/Canvas.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/screens/Tutorial.h"
#include "managed/game/services/GameSettings.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
namespace VE = VeltoEngine;
using Game::CanvasGroupStep;
using Game::TutorialSequence;

// Two checks of the tutorial's rhythm and one of a step that never finishes, driven frame by
// frame. SetUp selects level 1-1 in fresh settings, and the sequence depends on that selection: a
// completed level shows no steps. NewStep builds a hidden canvas group, NewSequence wires the
// steps up and wakes the object, and Seconds turns time into frames. The tests then read progress
// from the group's alpha and flags and from whether the suspended component is enabled.
class TutorialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings must exist with a group and level selected before a sequence starts,
        // because the selected level's state decides whether steps are shown.
        settings = world.Add<Game::GameSettings>(world.NewGameObject("Settings"));
        settings->language = 42;
        settings->selectedGroup = settings->GetGroup(1);
        settings->selectedLevel = settings->GetLevel(1, 1);
        suspended = world.Add<Game::TutorialSuspended>(world.NewGameObject("Suspended"));
    }

    CanvasGroupStep* NewStep(const char* name)
    {
        VE::GameObject* go = world.NewGameObject(name);
        auto* group = world.Add<VE::CanvasGroup>(go);
        // The group starts hidden and without input, so a later non-zero alpha or set flag can
        // only come from the step.
        group->set_alpha(0.0f);
        group->set_interactable(false);
        group->set_blocksRaycasts(false);
        auto* step = world.Add<CanvasGroupStep>(go);
        step->group = group;
        step->fadeInDuration = 0.25f;
        step->fadeOutDuration = 0.25f;
        return step;
    }
    // A sequence over the steps, added on an inactive object and then
    // woken, as a scene load does; it starts with the next frame.
    TutorialSequence* NewSequence(std::initializer_list<Game::TutorialStep*> steps)
    {
        VE::GameObject* go = world.NewGameObject("Tutorial");
        // While the object is inactive the component does not wake, which leaves time to fill in
        // the pause and the list first.
        go->SetActive(false);
        auto* sequence = world.Add<TutorialSequence>(go);
        sequence->stepPause = 0.5f;
        for (Game::TutorialStep* step : steps)
            ambrel::ListAdd(sequence->steps, step);
        go->SetActive(true);
        return sequence;
    }
    // Counts 60 frames to the second and rounds to the nearest: 0.25 s is 15 frames, 0.5 s is 30.
    void Seconds(float seconds) { world.Frames(int(seconds * 60.0f + 0.5f)); }

    leveltest::LevelWorld world;
    Game::GameSettings* settings = nullptr;
    Game::TutorialSuspended* suspended = nullptr;
};

TEST_F(TutorialTest, StepsShowWaitForNextAndHideWhileTheSuspendedComponentIsOff)
{
    CanvasGroupStep* first = NewStep("First");
    CanvasGroupStep* second = NewStep("Second");
    TutorialSequence* sequence = NewSequence({first, second});
    world.Frame(); // starts
    EXPECT_FALSE(suspended->get_enabled());
    EXPECT_TRUE(first->group->get_interactable());
    EXPECT_TRUE(first->group->get_blocksRaycasts());
    // Six frames are 0.1 s of the 0.25 s fade, so the alpha must lie strictly between its ends.
    world.Frames(6);
    const float midway = first->group->get_alpha();
    EXPECT_GT(midway, 0.0f) << "the tween engine fades the group in";
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(Tween::TweenEngine::RunningCount(), 0);

    Seconds(1.0f);
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 1.0f);
    EXPECT_EQ(Tween::TweenEngine::RunningCount(), 0) << "a finished fade leaves the engine";
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 0.0f) << "waiting for next";

    // Next sets a flag instead of counting calls, so the second call before a frame adds nothing.
    sequence->Next();
    sequence->Next(); // twice counts once
    world.Frame();
    EXPECT_FALSE(first->group->get_interactable());
    EXPECT_TRUE(first->group->get_blocksRaycasts()) << "until the fade out is done";
    // The fade out takes 0.25 s and the pause another 0.5 s, so after about 0.5 s the first step
    // is gone and the second has not begun.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(first->group->get_alpha(), 0.0f);
    EXPECT_FALSE(first->group->get_blocksRaycasts());
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 0.0f) << "the pause between steps";
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 1.0f);
    EXPECT_FALSE(suspended->get_enabled());

    // A leftover request would have faded the second step out during this extra second.
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 1.0f) << "one request was consumed by the first step";
    sequence->Next();
    Seconds(1.5f);
    EXPECT_FLOAT_EQ(second->group->get_alpha(), 0.0f);
    EXPECT_TRUE(suspended->get_enabled()) << "enabled again at the end";
}

TEST_F(TutorialTest, ACompletedLevelShowsNoStepsAndAnEmptyListJustPassesThrough)
{
    settings->RaiseLevelState(1, 1, 3);
    CanvasGroupStep* step = NewStep("Step");
    NewSequence({step});
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(step->group->get_alpha(), 0.0f);
    EXPECT_TRUE(suspended->get_enabled());

    settings->selectedLevel = settings->GetLevel(1, 2); // open, not completed
    // Disabled by hand, so that finding it enabled afterwards proves the empty sequence ran to its
    // end.
    suspended->set_enabled(false);
    NewSequence({});
    world.Frame();
    EXPECT_TRUE(suspended->get_enabled()) << "disabled and enabled again in one run";
}

TEST_F(TutorialTest, ABaseStepNeverReportsSoTheSequenceWaitsThere)
{
    VE::GameObject* go = world.NewGameObject("Plain");
    auto* plain = world.Add<Game::TutorialStep>(go);
    TutorialSequence* sequence = NewSequence({plain});
    Seconds(1.0f);
    // The request stays set because a sequence takes it only after the current step has reported
    // that it is shown.
    sequence->Next();
    Seconds(3.0f);
    EXPECT_FALSE(suspended->get_enabled());
    EXPECT_TRUE(sequence->advanceRequested) << "the step never finished showing";
}
} // namespace
