// The legacy Animation component over frames on a small hierarchy: wrap
// arithmetic, plays, cross-fades, queued plays, layer and additive blending
// (weights per set of states, frames that allocate nothing), curve hashes
// kept by the clip, the fixed-step list and events whose handlers disable or
// destroy.
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedServiceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Holds the time that the component sees. Tests set it by hand, directly or through Frame, and
// TestClock hands out a copy through the player service table, so animation time moves only when a
// test moves it. SetUp resets it, which keeps one test's time out of the next.
GameClock gClock;
// This is a free function without captures because its address is stored in the service table.
GameClock TestClock()
{
    return gClock;
}

// A legacy clip moving "Arm" along x from a to b over one second.
AnimationClip* MoveClip(const char* name, float a, float b, int wrap = 0, float length = 1.0f)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(wrap);
    Vector3Curve c;
    c.path = "Arm";
    // Both keys carry the slope of the straight line between them, so the curve is linear and
    // expected positions can be worked out by hand. From 0 to 10 over one second the slope is 10,
    // and at 0.3 the arm is at 3. With a equal to b the slope is 0 and the clip holds still.
    const Vector3f slope((b - a) / length, 0, 0);
    c.keys.push_back(KeyframeVec3{0, Vector3f(a, 0, 0), slope, slope});
    c.keys.push_back(KeyframeVec3{length, Vector3f(b, 0, 0), slope, slope});
    clip->GetPositionCurves().push_back(c);
    // The curves were changed through the clip's own list, so what the clip derives from them has
    // to be dropped afterwards.
    clip->ClearRange();
    return clip;
}

class LegacyAnimation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is replaced before any object is made, so the component never sees another
        // time source.
        m_Player.Override().getGameClock = &TestClock;
        gClock = GameClock();
        m_Root = &CreateGameObject("Figure", "Transform", "Animation", nullptr);
        Velto::GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
        // Parenting under the root is what makes the curve path "Arm" lead to this transform.
        arm.GetTransform().SetParent(&m_Root->GetTransform(), 0);
        m_Arm = &arm.GetTransform();
        m_Animation = m_Root->QueryComponent<Animation>();
        ASSERT_NE(m_Animation, nullptr);
    }
    void TearDown() override
    {
        // The root is null when a test has already torn the fixture down itself. It is destroyed
        // before the clips, so the component is gone before the clips it plays.
        if (m_Root)
            objects_test::DestroyNow(m_Root);
        for (AnimationClip* c : m_Clips)
            DestroySingleObject(c);
        m_Player.Restore();
    }
    // Makes the clips the component's list and records them for TearDown. The previous record is
    // overwritten without destroying anything, so a test that calls this twice must carry the old
    // clips over or destroy them itself.
    void Use(std::vector<AnimationClip*> clips)
    {
        m_Clips = clips;
        m_Animation->SetClips(clips);
    }
    // One frame at time t through the player loop's frame step.
    void Frame(double t)
    {
        // The argument is an absolute time, not a step: Frame(0.1) followed by Frame(0.35)
        // advances the states by 0.25.
        gClock.curTime = t;
        gClock.insideFixedStep = false;
        // Only the legacy animation callback of the loop runs, found by its stage and order, so no
        // other system can move the arm.
        FindPlayerLoopCallback(kStageAnimation, kOrderLegacyAnimation)();
    }
    float X() const { return m_Arm->GetLocalPosition().x; }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> m_Player;
    Velto::GameObject* m_Root = nullptr;
    Transform* m_Arm = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

TEST(AnimationStateWrap, WrapModesMapTimesIntoTheRange)
{
    // The clip is two seconds long, so that a wrap by the clip's length cannot be confused with a
    // wrap by one.
    AnimationClip* clip = MoveClip("c", 0, 1, 0, 2.0f);
    // At exactly 2 the loop returns to 0 while ping-pong and once stay at 2. A loop at 5.25 drops
    // two whole lengths and gives 1.25. Below zero the loop counts back from the end (-0.5 gives
    // 1.5), ping-pong mirrors (0.5) and once clamps to 0. The default mode passes 7 through
    // unchanged.
    struct Case
    {
        uint32_t mode;
        float t, expected;
    } cases[] = {
        {kWrapLoop, 2.0f, 0.0f},      {kWrapPingPong, 2.0f, 2.0f},   {kWrapOnce, 2.0f, 2.0f},
        {kWrapLoop, -0.5f, 1.5f},     {kWrapPingPong, -0.5f, 0.5f},  {kWrapOnce, -0.5f, 0.0f},
        {kWrapClampForever, 7, 2.0f}, {kWrapDefault, 7, 7},          {kWrapLoop, 5.25f, 1.25f},
    };
    for (const Case& c : cases)
    {
        AnimationState s;
        // The mode is given to the state. The clip's own wrap mode is 0 in each case and has no
        // part in the expected values.
        s.Init("c", clip, c.mode, false, 0);
        EXPECT_FLOAT_EQ(s.WrapTime(c.t), c.expected) << "mode " << c.mode << " t " << c.t;
    }
    DestroySingleObject(clip);
}

TEST(AnimationStateFade, FadesKeepTheFasterSpeedAndShortFadesCut)
{
    AnimationClip* clip = MoveClip("c", 0, 1);
    AnimationState s;
    s.Init("c", clip, kWrapLoop, false, 0);
    // Dividing 1 by 0.0005 would give a speed of 2000. The expected 100000 shows that so short a
    // fade is treated as a cut with a fixed speed.
    s.FadeTo(false, 1, 0.0005f);
    EXPECT_FLOAT_EQ(s.GetFadeSpeed(), 100000.0f);
    // This also ends the fade in progress. If the speed of 100000 survived, it would win over both
    // fades below.
    s.SetWeightNow(false, 0);
    // A half-second fade has speed 1 / 0.5 = 2 and the following two-second one 1 / 2 = 0.5, so
    // the second call must leave the speed at 2.
    s.FadeTo(false, 1, 0.5f);
    s.FadeTo(false, 1, 2.0f);
    EXPECT_FLOAT_EQ(s.GetFadeSpeed(), 2.0f) << "the faster of two fades toward the same target stays";
    s.SetWeight(0.7f);
    s.Stop();
    EXPECT_FLOAT_EQ(s.GetWeight(), 0.7f) << "stopping keeps the weight";
    DestroySingleObject(clip);
}

TEST_F(LegacyAnimation, PlayCutsAndAOnceClipEndsOnItsLastFrame)
{
    Use({MoveClip("walk", 0, 10, kWrapOnce), MoveClip("run", 0, -10, kWrapLoop)});
    Frame(0);
    // Run is started first so that there is something to cut. Both clips are in the same layer,
    // and starting walk has to disable run and zero its weight at once, before any frame passes.
    m_Animation->Play("run", kPlayStopSameLayer);
    m_Animation->Play("walk", kPlayStopSameLayer);
    EXPECT_FALSE(m_Animation->GetState("run")->IsEnabled());
    EXPECT_FLOAT_EQ(m_Animation->GetState("run")->GetWeight(), 0.0f);
    for (int f = 1; f <= 10; ++f)
    {
        // The clip covers 10 units in one second, so each step of 0.1 moves the arm by 1. The
        // tenth step lands on the clip's end.
        Frame(f * 0.1);
        EXPECT_NEAR(X(), f * 1.0f, 1e-3f) << "frame " << f;
    }
    // This frame jumps past the end at 1.0. The state still has to write its last pose before it
    // stops, otherwise a long frame would leave the arm short of 10.
    Frame(1.25);
    EXPECT_NEAR(X(), 10.0f, 1e-3f) << "written once at its end";
    EXPECT_FALSE(m_Animation->GetState("walk")->IsEnabled());
    // The arm is moved by hand to a place the clip would not put it now, so any further write
    // would show.
    m_Arm->SetLocalPosition(Vector3f(3, 0, 0));
    Frame(1.5);
    EXPECT_FLOAT_EQ(X(), 3.0f) << "a stopped state is not written afterwards";
}

TEST_F(LegacyAnimation, CrossFadeBlendsBothStatesOverFrames)
{
    // Both clips hold the arm still, at 4 and at 8, so its position gives the blend weights
    // directly, whatever the clip times are.
    Use({MoveClip("a", 4, 4, kWrapLoop), MoveClip("b", 8, 8, kWrapLoop)});
    Frame(0);
    m_Animation->Play("a", kPlayStopSameLayer);
    Frame(0.1);
    EXPECT_NEAR(X(), 4, 1e-4f);
    // The fade lasts one second and starts at 0.1. At 0.35 the weights are 0.75 and 0.25, giving
    // 5; at 0.6 they are equal, giving 6; by 1.2 the fade is over and only 8 is left.
    m_Animation->CrossFade(*m_Animation->GetState("b"), kPlayStopSameLayer, true, 1.0f);
    Frame(0.35);
    EXPECT_NEAR(X(), 4 + 4 * 0.25f, 1e-3f);
    Frame(0.6);
    EXPECT_NEAR(X(), 6, 1e-3f);
    Frame(1.2);
    EXPECT_NEAR(X(), 8, 1e-3f);
    EXPECT_FALSE(m_Animation->GetState("a")->IsEnabled()) << "the faded-out state stopped";
}

TEST_F(LegacyAnimation, QueuedPlayStartsWhenThePlayingStateEnds)
{
    Use({MoveClip("a", 0, 1, kWrapOnce), MoveClip("b", 5, 5, kWrapOnce)});
    Frame(0);
    m_Animation->Play("a", kPlayStopSameLayer);
    // A queued play does not touch the state named "b". It makes a separate clone that waits in
    // the queue, disabled, until the playing state is done.
    m_Animation->Play("b", kPlayQueued);
    // The size is asserted because the next line takes entry 0.
    ASSERT_EQ(m_Animation->GetQueue().size(), 1u);
    AnimationState* clone = m_Animation->GetQueue()[0].state;
    EXPECT_EQ(clone->GetName(), "b - Queued Clone");
    EXPECT_FALSE(clone->IsEnabled());
    Frame(0.5);
    EXPECT_NEAR(X(), 0.5f, 1e-3f);
    EXPECT_EQ(m_Animation->GetQueue().size(), 1u);
    // State a ends at 1.0, so the update at 1.1 takes the clone off the queue and starts it. Its
    // position is checked a frame later.
    Frame(1.1);
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    Frame(1.2);
    EXPECT_NEAR(X(), 5, 1e-3f);
    // The count is taken while the clone still exists, so the final comparison shows that exactly
    // one state went away.
    const int withClone = m_Animation->GetStateCount();
    Frame(2.5); // the clone ends: it is removed at the next update
    Frame(2.6);
    EXPECT_EQ(m_Animation->GetStateCount(), withClone - 1);
}

TEST_F(LegacyAnimation, LayersTakeTheirShareFirstAndAdditiveAddsOnTop)
{
    Use({MoveClip("low", 2, 2, kWrapLoop), MoveClip("high", 10, 10, kWrapLoop), MoveClip("add", 0, 1, kWrapLoop)});
    AnimationState* low = m_Animation->GetState("low");
    AnimationState* high = m_Animation->GetState("high");
    // With high in a layer above low, its weight is served first and low gets what remains.
    high->SetLayer(1);
    Frame(0);
    struct Case
    {
        float lowWeight, highWeight, expected;
    } cases[] = {{1, 1, 10}, {1, 0.25f, 0.25f * 10 + 0.75f * 2}, {0.5f, 0, 2}};
    for (const Case& c : cases)
    {
        low->SetEnabled(true);
        low->SetWeightNow(false, c.lowWeight);
        high->SetEnabled(c.highWeight > 0);
        high->SetWeightNow(false, c.highWeight);
        // Sampling directly leaves the clock and the fades out of it, so the weights set above are
        // the ones used.
        m_Animation->SampleAndWrite();
        EXPECT_NEAR(X(), c.expected, 1e-4f) << c.lowWeight << " " << c.highWeight;
    }
    AnimationState* add = m_Animation->GetState("add");
    add->SetBlendMode(1);
    add->SetEnabled(true);
    add->SetWeightNow(false, 2.0f); // acts as 1
    // Half way through, the additive clip has moved 0.5 from its start. Low still holds the arm at
    // 2, so the sum is 2.5; an unclamped weight of 2 would give 3.
    add->SetTime(0.5);
    m_Animation->SampleAndWrite();
    EXPECT_NEAR(X(), 2.5f, 1e-4f);
}

// A clip holding each named child still at x (position), turned about y by
// angle (rotation) and scaled by scale.
AnimationClip* PoseClip(const char* name, std::vector<std::string> paths, float x, float angle, float scale)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    const Vector3f none(0, 0, 0);
    const Quaternionf still(0, 0, 0, 0);
    // A turn about y uses the sine and cosine of half the angle. An angle of 0 gives (0, 0, 0, 1),
    // which is no rotation.
    const Quaternionf q(0, std::sin(angle / 2), 0, std::cos(angle / 2));
    for (const std::string& path : paths)
    {
        Vector3Curve position;
        position.path = path;
        position.keys = {KeyframeVec3{0, Vector3f(x, 0, 0), none, none},
                         KeyframeVec3{1, Vector3f(x, 0, 0), none, none}};
        clip->GetPositionCurves().push_back(position);
        // The copy takes over the path, key times and zero slopes; only the two values are
        // replaced.
        Vector3Curve scaling = position;
        scaling.keys[0].value = scaling.keys[1].value = Vector3f(scale, scale, scale);
        clip->GetScaleCurves().push_back(scaling);
        QuaternionCurve rotation;
        rotation.path = path;
        rotation.keys = {QuaternionKey{0, q, still, still}, QuaternionKey{1, q, still, still}};
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->ClearRange();
    return clip;
}

// Curves animated by different sets of states get weights of their own
// set, however the curves follow each other.
TEST_F(LegacyAnimation, EachCurveIsWeightedOverTheStatesThatAnimateIt)
{
    Transform& leg = CreateGameObject("Leg", "Transform", nullptr).GetTransform();
    leg.SetParent(&m_Root->GetTransform(), 0);
    // Arm is animated by both clips and Leg by one, so the two positions need different sets of
    // weights within the same pass.
    Use({PoseClip("both", {"Arm", "Leg"}, 4, 0, 1), PoseClip("arm", {"Arm"}, 0, 0, 1)});
    AnimationState* both = m_Animation->GetState("both");
    AnimationState* arm = m_Animation->GetState("arm");
    for (AnimationState* s : {both, arm})
        s->SetEnabled(true);
    both->SetWeightNow(false, 0.75f);
    arm->SetWeightNow(false, 0.25f);
    Frame(0);
    // The second pass repeats the first with nothing changed, so weights kept from one pass must
    // serve the next equally well.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Animation->SampleAndWrite();
        EXPECT_NEAR(X(), 3.0f, 1e-4f) << "0.75 of 4 and 0.25 of 0";
        EXPECT_NEAR(leg.GetLocalPosition().x, 4.0f, 1e-4f) << "its only state at full strength";
    }
}

// A clip keeps its curves' binding hashes between binds; changing a curve
// and clearing the clip's range (as every change must) gives the new path
// its own hash, so a second clip's curve of that path binds to the same entry.
TEST_F(LegacyAnimation, ACurveMovedToAnotherPathBindsThereAfterTheClipIsCleared)
{
    Transform& leg = CreateGameObject("Leg", "Transform", nullptr).GetTransform();
    leg.SetParent(&m_Root->GetTransform(), 0);
    AnimationClip* moved = MoveClip("moved", 2, 2, kWrapLoop);
    Use({moved});
    m_Animation->GetState("moved")->SetEnabled(true);
    m_Animation->GetState("moved")->SetWeightNow(false, 1);
    m_Animation->SampleAndWrite();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    EXPECT_NEAR(X(), 2.0f, 1e-4f);

    // The path is edited in place, behind the clip's back. The ClearRange call that follows is
    // what makes the clip give up the hash of "Arm".
    moved->GetPositionCurves()[0].path = "Leg";
    moved->ClearRange();
    AnimationClip* other = MoveClip("other", 6, 6, kWrapLoop);
    other->GetPositionCurves()[0].path = "Leg";
    Use({moved, other});
    for (const char* name : {"moved", "other"})
    {
        m_Animation->GetState(name)->SetEnabled(true);
        m_Animation->GetState(name)->SetWeightNow(false, 0.5f);
    }
    m_Animation->SampleAndWrite();
    // Both clips now animate the same path and attribute. If moved kept its old hash, the two
    // curves would not meet and there would be two entries.
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u) << "one entry for the leg's position";
    // Equal weights of 0.5 on 2 and 6 give 4, which needs both curves to reach the same entry.
    EXPECT_NEAR(leg.GetLocalPosition().x, 4.0f, 1e-4f);
}

// Once bound and sorted, a frame of sampling, blending and writing takes no
// memory: on the few-state path (two layers of two states) and on the
// general one (more states than the active cache holds).
TEST_F(LegacyAnimation, SteadyStateSamplingAllocatesNothing)
{
    std::vector<std::string> paths;
    Transform* parent = &m_Root->GetTransform();
    for (int i = 0; i < 20; ++i)
    {
        paths.push_back("Bone" + std::to_string(i));
        Velto::GameObject& bone = CreateGameObject(paths.back().c_str(), "Transform", nullptr);
        bone.GetTransform().SetParent(parent, 0);
    }
    // With i % 2 as the layer, 4 states make two in each layer and 40 make twenty in each.
    for (int states : {4, 40})
    {
        SCOPED_TRACE(states);
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < states; ++i)
            clips.push_back(PoseClip(("s" + std::to_string(i)).c_str(), paths, float(i), 0.1f * i, 1 + 0.1f * i));
        // Use overwrites m_Clips, so the old list is copied first. Its clips are destroyed only
        // after the component has taken the new ones; in the first round the list is empty.
        const std::vector<AnimationClip*> previous = m_Clips;
        Use(clips);
        for (AnimationClip* c : previous)
            DestroySingleObject(c);
        for (int i = 0; i < states; ++i)
        {
            AnimationState* s = m_Animation->GetStateAt(i);
            s->SetLayer(i % 2);
            s->SetEnabled(true);
            s->SetWeightNow(false, 0.3f);
        }
        // This frame and the sample after it do the one-time work of binding and sorting, so that
        // it falls before the count begins.
        Frame(0);
        m_Animation->SampleAndWrite();
        // Counting starts here, so nothing that allocates may be added between this line and the
        // check, not even a trace message.
        velto::test::AllocationCount count;
        for (int frame = 1; frame <= 3; ++frame)
        {
            // Each pass samples at a new time, so the curves are evaluated again and not just
            // repeated at the old position.
            for (int i = 0; i < states; ++i)
                m_Animation->GetStateAt(i)->SetTime(0.1 * frame);
            m_Animation->SampleAndWrite();
        }
        EXPECT_EQ(count.Count(), 0);
    }
}

TEST_F(LegacyAnimation, AnimatePhysicsAdvancesOnlyInFixedSteps)
{
    Use({MoveClip("a", 0, 10, kWrapLoop)});
    m_Animation->SetAnimatePhysics(true);
    // The first frame sets the starting time before the clip plays.
    Frame(0);
    m_Animation->Play("a", kPlayStopSameLayer);
    Frame(0.5);
    EXPECT_FLOAT_EQ(m_Animation->GetState("a")->GetTime(), 0.0) << "not in the frame update";
    // The fixed step reads its own time, so fixedTime is set along with the flag that says a step
    // is running.
    gClock.fixedTime = 0.2;
    gClock.insideFixedStep = true;
    // The fixed stage has a callback of its own under the same order. Frame would run the ordinary
    // stage and clear the flag.
    FindPlayerLoopCallback(kStageFixedAnimation, kOrderLegacyAnimation)();
    EXPECT_GT(m_Animation->GetState("a")->GetTime(), 0.0);
}

// Playing what the component lacks is refused, and nothing plays: an unknown
// name is an error naming the component, a default clip outside the list a
// plain message.
TEST_F(LegacyAnimation, PlayingWhatTheComponentLacksIsRefused)
{
    Use({MoveClip("walk", 0, 10)});
    AnimationClip* loose = MoveClip("loose", 0, 1);
    // The loose clip is recorded for TearDown only. It must not go through Use, which would add it
    // to the component's list and make it playable.
    m_Clips.push_back(loose);
    m_Animation->SetDefaultClip(loose);
    const struct
    {
        bool byName;
        const char* text;
        LogMode mode;
        // An ID of 0 means that the entry names no object.
        int instanceID;
    } cases[] = {
        {true, "The animation state jump could not be played because it couldn't be found!", kLogModeError,
         m_Animation->GetInstanceID()},
        {false, "Default clip could not be found in attached animations list.", kLogModeMessage, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        EXPECT_FALSE(c.byName ? m_Animation->Play("jump", kPlayStopAll)
                              : m_Animation->PlayDefaultAnimation(kPlayStopAll));
        EXPECT_FALSE(m_Animation->GetState("walk")->IsEnabled());
        const std::vector<velto::test::LogEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        // rfind with position 0 matches only at the start of the message, so more text may follow
        // the expected part.
        EXPECT_EQ(entries[0].message.rfind(c.text, 0), 0u) << entries[0].message;
        EXPECT_EQ(entries[0].mode, c.mode);
        EXPECT_EQ(entries[0].instanceID, c.instanceID);
    }
}

TEST_F(LegacyAnimation, NonLegacyClipsMakeNoStates)
{
    AnimationClip* clip = MoveClip("generic", 0, 1);
    clip->SetLegacy(false);
    AnimationClip* other = MoveClip("other", 0, 1);
    other->SetLegacy(false);
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    Use({clip, other});
    // The state count, the lookup by name and a frame each give the component a reason to build
    // its states again. Three rounds of them must not repeat the warning.
    for (int access = 0; access < 3; ++access)
    {
        EXPECT_EQ(m_Animation->GetStateCount(), 0);
        EXPECT_EQ(m_Animation->GetState("generic"), nullptr);
        Frame(0.1 * access);
    }
    EXPECT_FALSE(m_Animation->IsInManagerList());
    // One warning per clip, not one per access and frame.
    const std::vector<velto::test::LogEntry> entries = log.Entries();
    // Two clips give two entries, in the order of the list.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "The AnimationClip 'generic' used by the Animation component 'Figure' must be marked "
                                  "as Legacy.");
    EXPECT_EQ(entries[0].instanceID, clip->GetInstanceID());
    EXPECT_EQ(entries[1].instanceID, other->GetInstanceID());
}

TEST_F(LegacyAnimation, CulledByItsRenderersItAnimatesOnlyWhileOneIsVisible)
{
    Velto::GameObject& skin = CreateGameObject("Skin", "Transform", "MeshRenderer", nullptr);
    // The renderer sits two levels below the root, so the search has to go through the whole
    // hierarchy. Plain has no renderer and must add nothing to the list.
    skin.GetTransform().SetParent(m_Arm, 0);
    Velto::GameObject& plain = CreateGameObject("Plain", "Transform", nullptr);
    plain.GetTransform().SetParent(m_Arm, 0);
    auto* renderer = static_cast<Renderer*>(skin.FindComponentDerivedFrom(kClassRenderer));
    Use({MoveClip("a", 0, 10, kWrapLoop)});
    m_Animation->SetCullingType(kCullBasedOnRenderers);
    Frame(0);
    m_Animation->Play("a", kPlayStopSameLayer);
    ASSERT_EQ(m_Animation->GetCullingRenderers(), std::vector<Renderer*>{renderer});
    EXPECT_FALSE(m_Animation->IsInManagerList()) << "no renderer is visible";
    Frame(0.5);
    EXPECT_EQ(X(), 0.0f);

    // The clock is moved without running a frame, so the motion checked below can only come from
    // the call that reports visibility.
    gClock.curTime = 0.6;
    renderer->BecameVisible();
    EXPECT_TRUE(m_Animation->IsInManagerList());
    EXPECT_GT(X(), 0.0f) << "updated at once when it became visible";
    Frame(0.7);
    // The position is kept to show that the later frame at 0.9 leaves the arm where it was once
    // the renderer is out of sight.
    const float visibleX = X();
    renderer->BecameInvisible();
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->IsInManagerList());
    Frame(0.9);
    EXPECT_EQ(X(), visibleX);

    // Destroying the renderer's object must also remove it from the component's list, which would
    // otherwise hold a dangling pointer.
    objects_test::DestroyNow(&skin);
    EXPECT_TRUE(m_Animation->GetCullingRenderers().empty()) << "a destroyed renderer leaves the list";
    m_Animation->SetCullingType(kCullAlwaysAnimate);
    Frame(1.0);
    EXPECT_NE(X(), visibleX);
}

// Event handlers that disable the component or destroy its object.
Animation* gEventAnimation = nullptr;
// The mode selects what the handler does: 0 only counts, 1 deactivates the component and 2 tries
// to destroy its object.
int gEventMode = 0, gEventCalls = 0;
void HandleEvent(AnimationEvent& event, Object*, const void*, const void*)
{
    ++gEventCalls;
    EXPECT_NE(event.stateSender, nullptr);
    if (gEventMode == 1)
        gEventAnimation->Deactivate(0);
    else if (gEventMode == 2)
        DestroyObjectImmediate(gEventAnimation->GetGameObjectPtr(), false);
}

TEST_F(LegacyAnimation, EventsFireOnceAndHandlersMayDisableOrDestroy)
{
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        // The first round uses the fixture that the test framework set up. Later rounds find a
        // null root, because the end of the loop cleared it, and build a new one.
        if (m_Root == nullptr)
            SetUp();
        AnimationClip* clip = MoveClip("a", 0, 1, kWrapLoop);
        // The events lie on either side of the frame at 0.3, so each of the frames at 0.3 and 0.6
        // passes exactly one of them.
        for (float t : {0.25f, 0.5f})
        {
            AnimationEvent e;
            e.time = t;
            e.functionName = "Step";
            clip->GetEvents().push_back(e);
        }
        // The events were added straight to the clip's list, so the clip's load step is run by
        // hand before use.
        clip->PostLoad(0);
        Use({clip});
        gEventAnimation = m_Animation;
        gEventMode = mode;
        gEventCalls = 0;
        // The service keeps a pointer, so the object is static and stays valid for as long as it
        // is installed.
        static const AnimationEventFire kHandleEvent{&HandleEvent};
        Service<const AnimationEventFire>::Set(&kHandleEvent);
        Frame(0);
        m_Animation->Play("a", kPlayStopSameLayer);
        Frame(0.3);
        Frame(0.6);
        // The handler is taken out before the objects go, so teardown cannot call into it.
        Service<const AnimationEventFire>::Set(nullptr);
        // Destruction is refused inside a handler: the walk goes on safely.
        EXPECT_EQ(gEventCalls, mode == 1 ? 1 : 2);
        EXPECT_NE(InstanceIDToObject(m_Root->GetInstanceID()), nullptr);
        TearDown();
        // The framework calls TearDown once more after the test. The null root and the empty clip
        // list keep it from destroying the same objects twice.
        m_Root = nullptr;
        m_Clips.clear();
    }
}
} // namespace
