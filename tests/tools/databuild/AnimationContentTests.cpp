// The animation sample the data builder makes, played in-process frame by
// frame through the director's phases and the legacy animation hook: the
// character's Animator walks Idle, Blink and Squash at the layout's times,
// driving its blend-shape weights and bone scales, and the prop's legacy
// clip turns and bobs it.
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedServiceTable.h"
#include "tools/databuild/AnimationContent.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using L = databuild::AnimationContentLayout;
// The length of one simulated frame in seconds. The tests depend on it and not on real time, so
// each run samples the clips at the same moments.
constexpr float kStep = 1.0f / 30.0f;

// The clock the tests advance by hand. It lives at namespace scope because the service table takes
// a plain function, which can't carry a fixture pointer.
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

// Gives the first root of that name, or null. The name is compared as a string, not by pointer.
Velto::GameObject* FindRoot(const databuild::SampleContent& content, const char* name)
{
    for (Velto::GameObject* go : content.roots)
        if (go->GetName() == std::string(name))
            return go;
    return nullptr;
}

// Searches depth first: a child is tested before its own descendants, and those before its next
// sibling. The starting transform itself is never tested. Null means that nothing below it has the
// name.
Transform* FindChild(Transform& t, const char* name)
{
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
    {
        Transform& c = t.GetChild(i);
        if (c.GetGameObject().GetName() == std::string(name))
            return &c;
        if (Transform* below = FindChild(c, name))
            return below;
    }
    return nullptr;
}

// Builds the sample content anew for each test and keeps raw pointers into it. m_Content owns what
// they point to, so they are valid only until TearDown resets it.
class AnimationSample : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        m_Player.Override().getGameClock = &TestClock;
        // The clock outlives a single test, so it is reset here. Otherwise RunTo would start from
        // the time the previous test reached and might run no frames at all.
        gClock = GameClock();
        int64_t pathID = 1;
        size_t count = 0;
        m_Content = std::make_unique<databuild::SampleContent>(
            databuild::AddAnimationContent(m_Writer, pathID, count, true));
        Velto::GameObject* blob = FindRoot(*m_Content, "Blob");
        Velto::GameObject* prop = FindRoot(*m_Content, "Prop");
        // Checked before the lookups below, which dereference both roots.
        ASSERT_NE(blob, nullptr);
        ASSERT_NE(prop, nullptr);
        m_Renderer = blob->QueryComponent<SkinnedMeshRenderer>();
        m_Animator = blob->QueryComponent<Animator>();
        m_Root = FindChild(blob->GetTransform(), "Root");
        m_Body = FindChild(blob->GetTransform(), "Body");
        m_Prop = &prop->GetTransform();
        m_Spinner = FindChild(*m_Prop, "Spinner");
        ASSERT_NE(m_Renderer, nullptr);
        ASSERT_NE(m_Animator, nullptr);
        ASSERT_TRUE(m_Root && m_Body && m_Spinner);
        // What waking the loaded scene does: the prop plays its clip.
        Animation* animation = prop->QueryComponent<Animation>();
        ASSERT_NE(animation, nullptr);
        ASSERT_TRUE(animation->PlayDefaultAnimation(kPlayStopSameLayer));
    }
    void TearDown() override
    {
        // The content goes while the clock override is still in place, and the real services come
        // back only afterwards.
        m_Content.reset();
        m_Player.Restore();
    }

    // One frame of the player loop's animation steps, kStep after the last.
    void Frame()
    {
        // The clock moves first, so the callbacks of this frame already see the new time and
        // delta.
        ++gClock.frameCount;
        gClock.deltaTime = kStep;
        gClock.curTime += kStep;
        gClock.insideFixedStep = false;
        // Listed in the order they run: the director's phases, then the legacy animation, then the
        // director's write. Only stage and order serve for the lookup, so the callback field stays
        // null. A step with nothing registered is skipped.
        const PlayerLoopCallbackEntry kSteps[] = {
            {kStagePreFixedUpdate, kOrderDirector, nullptr}, {kStageUpdate, kOrderDirector, nullptr},
            {kStageAnimation, kOrderDirector, nullptr},      {kStageAnimation, kOrderLegacyAnimation, nullptr},
            {kStageAnimation, kOrderDirectorWrite, nullptr},
        };
        for (const PlayerLoopCallbackEntry& step : kSteps)
            if (PlayerLoopCallback fn = FindPlayerLoopCallback(step.stage, step.order))
                fn();
    }
    // Frames until the clock reads t.
    void RunTo(float t)
    {
        // The half step absorbs rounding in the summed time. For t = 0.5, frame 15 still runs
        // because 0.467 + 0.017 is below 0.5, and then 0.5 + 0.017 ends the loop; without the
        // margin a sum just under 0.5 would add a frame. Time only moves forward, so the calls
        // within a test must use rising times.
        while (gClock.curTime + kStep * 0.5 < t)
            Frame();
    }
    // Blend-shape channel 0 is the blink and channel 1 the squash. The weights run from 0 to 100,
    // not to 1.
    float Blink() const { return m_Renderer->GetBlendShapeWeight(0); }
    float Squash() const { return m_Renderer->GetBlendShapeWeight(1); }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> m_Player;
    SerializedFileWriter m_Writer;
    std::unique_ptr<databuild::SampleContent> m_Content;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Animator* m_Animator = nullptr;
    Transform *m_Root = nullptr, *m_Body = nullptr, *m_Prop = nullptr, *m_Spinner = nullptr;
};
} // namespace

TEST_F(AnimationSample, TheCharacterBreathesBlinksAndSquashesThroughItsController)
{
    ASSERT_EQ(m_Renderer->GetMesh()->GetBlendShapeData().channels.size(), size_t(L::kBlendShapes));
    EXPECT_EQ(m_Renderer->GetBones().size(), size_t(L::kBones));
    RunTo(0.5f);
    EXPECT_FLOAT_EQ(Blink(), 0.0f) << "idle: eyes open";
    EXPECT_FLOAT_EQ(Squash(), 0.0f);
    EXPECT_GT(m_Body->GetLocalScale().y, 1.02f) << "breathing in half-way through the idle loop";
    // RunTo takes time since the start, so each state's moment is the lengths of the states before
    // it plus an offset into the state.
    RunTo(L::kIdleLength + 0.15f);
    EXPECT_NEAR(Blink(), 100.0f, 0.5f) << "the blink's closed hold";
    EXPECT_FLOAT_EQ(Squash(), 0.0f);
    RunTo(L::kIdleLength + L::kBlinkLength + 0.3f);
    EXPECT_NEAR(Blink(), 0.0f, 0.5f) << "eyes open again";
    EXPECT_NEAR(Squash(), 100.0f, 0.5f) << "the squash's flattest";
    EXPECT_GT(m_Root->GetLocalScale().x, 1.08f) << "the root bone widens the squash";
    RunTo(L::kIdleLength + L::kBlinkLength + L::kSquashLength + 0.5f);
    EXPECT_NEAR(Squash(), 0.0f, 0.5f) << "back to idle";
    EXPECT_NEAR(m_Root->GetLocalScale().x, 1.0f, 1e-3f);
}

TEST_F(AnimationSample, WithoutBouncyTheBlinkGoesBackToIdle)
{
    // Three frames run first, so the parameter changes on a controller that is already playing and
    // still in its idle state.
    RunTo(0.1f);
    EXPECT_EQ(m_Animator->SetBoolID(Animator::StringToHash("Bouncy"), false), uint32_t(kParameterDone));
    // The same moment at which the test above finds the squash at 100, so a weight of 0 here shows
    // that the state was not entered.
    RunTo(L::kIdleLength + L::kBlinkLength + 0.3f);
    EXPECT_FLOAT_EQ(Squash(), 0.0f);
    EXPECT_NEAR(m_Root->GetLocalScale().x, 1.0f, 1e-3f);
}

TEST_F(AnimationSample, TheLegacyClipSpinsAndBobsTheProp)
{
    RunTo(L::kPropPeriod * 0.25f);
    const Quaternionf quarter = m_Spinner->GetLocalRotation();
    // A turn by an angle stores the sine of half of it: 90 degrees about y gives sin(45 degrees),
    // about 0.707. The absolute value is taken because a quaternion and its negation are the same
    // rotation.
    EXPECT_NEAR(std::fabs(quarter.y), std::sin(3.14159265f / 4.0f), 1e-2f) << "a quarter turn about y";
    // A quarter of the way through, the prop is on its way up, so only a lower bound is checked;
    // the top comes at half the period.
    EXPECT_GT(m_Prop->GetLocalPosition().y, L::kPropY + 0.02f);
    RunTo(L::kPropPeriod * 0.5f);
    EXPECT_NEAR(m_Prop->GetLocalPosition().y, L::kPropY + L::kPropBob, 1e-2f) << "the top of its bob";
    RunTo(L::kPropPeriod);
    EXPECT_NEAR(m_Prop->GetLocalPosition().y, L::kPropY, 1e-2f) << "back at rest after one period";
}
