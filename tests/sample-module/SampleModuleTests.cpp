// The sample module plugged in as any module is: its registration function
// runs once, after the engine's, before the classes are set up and the loop
// first runs. Each test checks one thing it registered.
#include "Runtime/core/base/Service.h"
#include "Runtime/core/log/StartupShutdown.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/sample-module/SampleModule.h"
#include "tests/support/ScopedServiceTable.h"

#include <gtest/gtest.h>

namespace
{
class SampleModuleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The test entry registered the engine's modules; the sample's own
        // line follows, as it would in the engine's list.
        RegisterSampleModule();
        RunStartupEntries();
        InitializeObjectModel();
        RegisterAllClasses();
        InitializeAllClasses();
        CreateMessageHandlerRegistry();
        InitializeManagerContext();
        CallClassInitializers();
        FinalizeMessageHandlers();
    }
};
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new SampleModuleEnvironment);

// The sample's step: the update stage's callback with the highest order key.
PlayerLoopCallbackEntry SampleStep()
{
    PlayerLoopCallbackEntry last{kStageUpdate, -1, nullptr};
    for (const PlayerLoopCallbackEntry& entry : ListPlayerLoopCallbacks())
        if (entry.stage == kStageUpdate && entry.order > last.order)
            last = entry;
    return last;
}

GameClock ClockAtFrame41()
{
    GameClock clock;
    clock.frameCount = 41;
    return clock;
}
} // namespace

TEST(SampleModule, ItsClassIsRegisteredAsABehaviourAndCanBeMade)
{
    EXPECT_EQ(NameToClassID("SampleFrameCounter"), kClassSampleFrameCounter);
    EXPECT_TRUE(IsDerivedFrom(kClassSampleFrameCounter, kClassBehaviour));
    Object* counter = Object::Produce(kClassSampleFrameCounter, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetClassID(), kClassSampleFrameCounter);
    DestroySingleObject(counter);
}

TEST(SampleModule, ItsLoopStepRunsLastInTheUpdateStageAndFeedsTheServiceItOffers)
{
    const PlayerLoopCallbackEntry step = SampleStep();
    ASSERT_NE(step.fn, nullptr);
    EXPECT_GT(step.order, static_cast<int>(kOrderOnline)) << "after every engine module";
    const SampleFrames* frames = Service<const SampleFrames>::Get();
    ASSERT_NE(frames, nullptr);
    const int before = frames->steps();
    step.fn();
    step.fn();
    EXPECT_EQ(frames->steps(), before + 2);
}

TEST(SampleModule, ItsStepReadsThePlayersClockThroughTheServiceItConsumes)
{
    const PlayerLoopCallbackEntry step = SampleStep();
    ASSERT_NE(step.fn, nullptr);
    const SampleFrames* frames = Service<const SampleFrames>::Get();
    ASSERT_NE(frames, nullptr);
    {
        velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
        player.Override().getGameClock = &ClockAtFrame41;
        step.fn();
        EXPECT_EQ(frames->lastClockFrame(), 41);
    }
    const PlayerServiceFunctions* provided = Service<const PlayerServiceFunctions>::Get();
    ASSERT_NE(provided, nullptr) << "the player provides its clock";
    Service<const PlayerServiceFunctions>::Set(nullptr);
    step.fn();
    Service<const PlayerServiceFunctions>::Set(provided);
    EXPECT_EQ(frames->lastClockFrame(), -1) << "no clock, no frame";
}
