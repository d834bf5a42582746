// The sample module plugged in as any module is: its registration function
// runs once, after the engine's, before the classes are set up and the loop
// first runs; its bindings join the engine's internal calls. Each test checks
// one thing it registered.
#include "Platform/ambrel/Ambrel.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "core/base/Service.h"
#include "core/log/StartupShutdown.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/player/RegistrationLists.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/sample-module/SampleManaged.h"
#include "tests/sample-module/SampleModule.h"
#include "tests/support/RegistrationRows.h"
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
        RegisterSampleBindings();
        RunStartupEntries();
        InitializeObjectModel();
        RegisterAllClasses();
        InitializeAllClasses();
        CreateMessageHandlerRegistry();
        InitializeManagerContext();
        CallClassInitializers();
        FinalizeMessageHandlers();
        // What the scripting runtime's start does with the internal calls.
        RegisterAllInternalCalls();
        ambrel::SetInternalCallResolver(&LookupInternalCallTarget);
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
    EXPECT_EQ(step.order, static_cast<int>(kOrderSample)) << "at its key of the shared table";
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

// Its rows file joins every engine module's: with the sample registered, the
// class rows and the loop's whole sequence are the engine's and its own.
TEST(SampleModule, ItsRowsAndStepJoinTheEnginesAsItsRowsFileSays)
{
    const velto::test::ExpectedRegistration expected = velto::test::ReadExpectedRegistration({"sample-module"});
    EXPECT_TRUE(expected.errors.empty()) << expected.errors.front();
    velto::test::CheckClassRows(expected);
    EXPECT_EQ(velto::test::DescribeRegisteredSteps(expected), velto::test::DescribeExpectedSteps(expected));
}

namespace
{
// A stored counter as another writer lays it out: the saved fields by name,
// in another order than the class writes them, without the base's fields.
struct StoredCounter
{
    int32_t frames = 0;
    int32_t increment = 0;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(frames, "m_Frames");
        t.Transfer(increment, "m_Increment");
    }
};

SampleFrameCounter* ReadStored(int32_t frames, int32_t increment)
{
    StoredCounter stored{frames, increment};
    SampleFrameCounter* counter = NewObject<SampleFrameCounter>();
    EXPECT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassSampleFrameCounter, stored), *counter));
    return counter;
}
} // namespace

TEST(SampleModule, ItsSavedFieldsAreReadByNameAndSurviveARoundTrip)
{
    SampleFrameCounter* counter = ReadStored(7, 3);
    EXPECT_EQ(counter->GetFrames(), 7);
    EXPECT_EQ(counter->GetIncrement(), 3);
    for (bool bigEndian : {false, true})
    {
        SampleFrameCounter* copy = NewObject<SampleFrameCounter>();
        ASSERT_TRUE(player_test::RoundTrip(*counter, *copy, bigEndian)) << bigEndian;
        EXPECT_EQ(copy->GetFrames(), 7) << bigEndian;
        EXPECT_EQ(copy->GetIncrement(), 3) << bigEndian;
        DestroySingleObject(copy);
    }
    DestroySingleObject(counter);

    const struct
    {
        int32_t stored, checked;
    } increments[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}};
    for (const auto& c : increments)
    {
        SampleFrameCounter* read = ReadStored(0, c.stored);
        read->CheckConsistency();
        EXPECT_EQ(read->GetIncrement(), c.checked) << c.stored;
        DestroySingleObject(read);
    }
}

// The step adds a frame to the counters of the manager list: an enabled
// counter on an active game object, and no other.
TEST(SampleModule, ItsStepAdvancesTheEnabledCountersOfItsManagerListOnly)
{
    const PlayerLoopCallbackEntry step = SampleStep();
    ASSERT_NE(step.fn, nullptr);
    const SampleFrames* frames = Service<const SampleFrames>::Get();
    ASSERT_NE(frames, nullptr);
    const int listed = frames->counters();

    Velto::GameObject& go = CreateGameObjectWithHideFlags("Counter", true, 0, "Transform", "SampleFrameCounter", nullptr);
    ASSERT_EQ(go.GetComponentCount(), 2);
    auto& counter = static_cast<SampleFrameCounter&>(go.GetComponentAtIndex(1));
    counter.SetIncrement(2);
    EXPECT_EQ(frames->counters(), listed + 1);
    step.fn();
    EXPECT_EQ(counter.GetFrames(), 2);

    counter.SetEnabled(false);
    EXPECT_EQ(frames->counters(), listed);
    step.fn();
    EXPECT_EQ(counter.GetFrames(), 2) << "disabled";

    counter.SetEnabled(true);
    go.Deactivate(Velto::kNormalDeactivate);
    step.fn();
    EXPECT_EQ(counter.GetFrames(), 2) << "on an inactive game object";
    go.Activate();
    step.fn();
    EXPECT_EQ(counter.GetFrames(), 4);

    DestroyObjectImmediate(&go, true);
    EXPECT_EQ(frames->counters(), listed) << "a destroyed counter leaves the list";
    step.fn();
}

// Managed code reads the step count through the managed class's internal
// call, which the sample's bindings provide.
TEST(SampleModule, ManagedCodeReadsTheStepCountThroughItsInternalCall)
{
    ambrel::Image* image = ambrel::FindImage("Assembly - SampleModule.dll");
    ASSERT_NE(image, nullptr);
    EXPECT_NE(ambrel::FindClass(image, "SampleModule", "Frames"), nullptr);
    EXPECT_NE(LookupInternalCall("SampleModule.Frames::GetSteps()"), nullptr);

    const PlayerLoopCallbackEntry step = SampleStep();
    ASSERT_NE(step.fn, nullptr);
    step.fn();
    const SampleFrames* frames = Service<const SampleFrames>::Get();
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(sample_managed::Frames::GetSteps(), frames->steps());
    step.fn();
    EXPECT_EQ(sample_managed::Frames::GetSteps(), frames->steps());
}
