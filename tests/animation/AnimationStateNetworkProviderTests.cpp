// The legacy network layer's view of an Animation component's states: the
// count builds the states, records are written from and read back into the
// first states, and a read state behaves as if it had been played here.
#include "Runtime/animation/legacy/AnimationStateNetworkProvider.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedServiceTable.h"

#include <gtest/gtest.h>

namespace
{
// The time the overridden player service reports. Tests move it by assignment, and SetUp resets it
// so that no time carries over between tests.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

// Makes a one-second looping clip whose x equals the time: the keys (0, 0) and (1, 1) with slope 1
// give a straight line. The length matters to the wrapping test, where 2.5 becomes 0.5.
AnimationClip* LoopClip(const char* name)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve c;
    c.path = "Arm";
    const Vector3f slope(1, 0, 0);
    c.keys.push_back(KeyframeVec3{0, Vector3f(0, 0, 0), slope, slope});
    c.keys.push_back(KeyframeVec3{1, Vector3f(1, 0, 0), slope, slope});
    clip->GetPositionCurves().push_back(c);
    clip->ClearRange();
    return clip;
}

class AnimationStateNetwork : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // The clock is replaced before the component exists, so its states see test time from the
        // start.
        m_Player.Override().getGameClock = &TestClock;
        gClock = GameClock();
        m_Provider = Service<IAnimationStateNetworkProvider>::Get();
        ASSERT_NE(m_Provider, nullptr) << "made with the Animation class";
        m_Root = &CreateGameObject("Figure", "Transform", "Animation", nullptr);
        m_Animation = m_Root->QueryComponent<Animation>();
        m_Clips = {LoopClip("walk"), LoopClip("run")};
        m_Animation->SetClips(m_Clips);
    }
    void TearDown() override
    {
        // The component refers to the clips, so its object goes first.
        objects_test::DestroyNow(m_Root);
        for (AnimationClip* c : m_Clips)
            DestroySingleObject(c);
        m_Player.Restore();
    }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> m_Player;
    IAnimationStateNetworkProvider* m_Provider = nullptr;
    Velto::GameObject* m_Root = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};
} // namespace

TEST_F(AnimationStateNetwork, TheCountBuildsTheStatesAndRecordsFollowTheirOrder)
{
    ASSERT_EQ(m_Provider->GetStateCount(*m_Animation), 2);
    AnimationState* run = m_Animation->GetState("run");
    ASSERT_NE(run, nullptr);
    run->SetEnabled(true);
    run->SetWeight(0.75f);
    // 1.25 is exact in float as well as in double, so the record can be compared with equality.
    run->SetTime(1.25);
    AnimationStateNetworkRecord records[2];
    // Set beforehand to show that a disabled state clears the flag rather than leaving the record
    // alone.
    records[0].enabled = true; // overwritten
    m_Provider->WriteStates(*m_Animation, records, 2);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_EQ(records[0].weight, 0.0f);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_EQ(records[1].weight, 0.75f);
    EXPECT_EQ(records[1].time, 1.25f);
}

TEST_F(AnimationStateNetwork, AReadRecordEnablesWithoutAJumpAndWrapsItsTime)
{
    ASSERT_EQ(m_Provider->GetStateCount(*m_Animation), 2);
    AnimationState* walk = m_Animation->GetStateAt(0);
    ASSERT_FALSE(walk->IsEnabled());
    // Starts a fade on the disabled state, so the test can show that the read changes the weight
    // without cancelling it.
    walk->FadeTo(false, 1.0f, 1.0f);
    gClock.curTime = 10.0;
    const AnimationStateNetworkRecord records[2] = {{true, 0.5f, 2.5f}, {false, 0.25f, 0.0f}};
    m_Provider->ReadStates(*m_Animation, records, 2);
    EXPECT_TRUE(walk->IsEnabled());
    EXPECT_EQ(walk->GetWeight(), 0.5f);
    EXPECT_TRUE(walk->HasFlag(kStateFading)) << "the fade goes on";
    EXPECT_DOUBLE_EQ(walk->GetTime(), 2.5);
    // Two full loops of one second are taken off: 2.5 - 2 = 0.5, while the unwrapped time stays
    // 2.5.
    EXPECT_FLOAT_EQ(walk->GetWrappedTime(), 0.5f);
    EXPECT_FALSE(m_Animation->GetStateAt(1)->IsEnabled());
    EXPECT_EQ(m_Animation->GetStateAt(1)->GetWeight(), 0.25f);

    // The state's clock starts at the read, not at its last update.
    walk->UpdateState(m_Animation, 10.25);
    // The read took place at 10, so 0.25 seconds have passed: 2.5 + 0.25 = 2.75. Counting from an
    // earlier update would add more.
    EXPECT_NEAR(walk->GetTime(), 2.75, 1e-6);
}

TEST_F(AnimationStateNetwork, ACountPastTheStatesTouchesOnlyTheStates)
{
    // There are two states for three records. The third holds 9 so that a write past the last
    // state would show.
    AnimationStateNetworkRecord records[3] = {{true, 1, 0}, {true, 1, 0}, {true, 9, 9}};
    m_Provider->ReadStates(*m_Animation, records, 3);
    m_Provider->WriteStates(*m_Animation, records, 3);
    EXPECT_EQ(records[2].weight, 9.0f) << "no third state to write from";
    EXPECT_TRUE(m_Animation->GetStateAt(1)->IsEnabled());
}
