// A view observing an Animation applies the states a peer sends (enabled,
// weight and time of each state in order); a state whose weight or time is
// not finite keeps its own values with one log line, as it would otherwise
// spread through the blend.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/legacy/LegacyAnimation.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/online/network/NetworkManager.h"
#include "Runtime/online/network/NetworkView.h"
#include "tests/online/network/NetworkTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
// The curve is a straight line, x equal to the time, from 0 to 4 with slope 1 at both keys. The
// times the test sends, 1.5 and 2, lie inside those four seconds, so looping does not wrap them.
AnimationClip* LoopClip(const char* name)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    Vector3Curve c;
    const Vector3f slope(1, 0, 0);
    c.keys.push_back(KeyframeVec3{0, Vector3f(0, 0, 0), slope, slope});
    c.keys.push_back(KeyframeVec3{4, Vector3f(4, 0, 0), slope, slope});
    clip->GetPositionCurves().push_back(c);
    clip->ClearRange();
    return clip;
}
} // namespace

TEST(NetworkAnimationState, AStateThatIsNotFiniteKeepsItsOwnValues)
{
    objects_test::EnsureObjectModel();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each bad case pairs one value that is not finite with a good one, and neither may be
    // applied: with a NaN weight, the good time of 1.5 is dropped too.
    const struct
    {
        const char* what;
        float weight, time;
        bool applied;
    } cases[] = {
        {"finite", 0.25f, 1.5f, true},
        {"a NaN weight", nan, 1.5f, false},
        {"an infinite time", 0.25f, inf, false},
        {"a NaN time", 0.25f, nan, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Velto::GameObject& go = CreateGameObject("figure", "Transform", "Animation", nullptr);
        Animation* animation = go.QueryComponent<Animation>();
        ASSERT_NE(animation, nullptr);
        std::vector<AnimationClip*> clips = {LoopClip("walk"), LoopClip("run")};
        animation->SetClips(clips);
        ASSERT_EQ(animation->GetStateCount(), 2);
        // Starts from values that no case sends, so a kept state can be told from an applied one.
        for (int i = 0; i < 2; ++i)
        {
            animation->GetStateAt(i)->SetWeight(1.0f);
            animation->GetStateAt(i)->SetTime(0.0);
        }
        NetworkManager* manager = NewObject<NetworkManager>();
        manager->Reset();
        NetworkView& view = network_test::AddView(go, *manager);
        view.SetObserved(animation);
        view.SetStateSynchronization(2);
        // The first state as the case gives it, the second always finite.
        raknet::BitStream stream;
        // Each state is one bit for enabled, then weight, then time, with no name or index; only
        // the order says which state is meant.
        stream.WriteBit(true);
        stream.WriteFloat(c.weight);
        stream.WriteFloat(c.time);
        stream.WriteBit(true);
        stream.WriteFloat(0.5f);
        stream.WriteFloat(2.0f);
        NetworkMessageInfo info;
        velto::test::ScopedLogCapture capture;
        // The refused state's floats must still be read from the stream, or the second state would
        // start at the wrong place and its checks below would fail.
        view.Unpack(stream, info, kNetInitialState);
        const AnimationState& first = *animation->GetStateAt(0);
        // Exact comparison works because 0.25, 0.5, 1.5 and 2 have exact binary forms.
        EXPECT_EQ(first.GetWeight(), c.applied ? 0.25f : 1.0f);
        EXPECT_EQ(first.GetTime(), c.applied ? 1.5 : 0.0);
        EXPECT_EQ(animation->GetStateAt(1)->GetWeight(), 0.5f) << "a finite state applies";
        EXPECT_EQ(animation->GetStateAt(1)->GetTime(), 2.0);
        EXPECT_EQ(capture.Contains("not finite"), !c.applied);
        // The object goes first, as its view and animation refer to the manager and the clips
        // destroyed after it.
        objects_test::DestroyNow(&go);
        DestroySingleObject(manager);
        for (AnimationClip* clip : clips)
            DestroySingleObject(clip);
    }
}
