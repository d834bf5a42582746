#pragma once
// A figure for the Animator tests: a root with an Animator and a probe
// component (an animatable float, an optional "OnAnimatorMove" handler), a
// child "Arm", a controller whose one state plays a clip moving the arm and
// the probe's float from 0 to 1 over a second, and frames run through the
// director's player-loop hooks with a test clock.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/objects/Transform.h"
#include "tests/animation/AnimationSetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace animation_test
{
constexpr ClassID kClassAnimatorProbe = 314;

// Takes "OnAnimatorMove" while interested; onMove runs inside it.
class AnimatorProbe : public Velto::Component
{
    VELTO_OBJECT_CLASS(AnimatorProbe, Velto::Component, kClassAnimatorProbe, "AnimatorProbe", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    AnimatorProbe(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
    int GetMessageInterest() const override { return (interested ? 0x40 : 0) | (ikInterested ? 0x80 : 0); }
    template <class TF> void Transfer(TF& t)
    {
        Super::Transfer(t);
        t.Transfer(weight, "weight");
    }
    float weight = 0;
    bool interested = false;
    int moves = 0;
    // "OnAnimatorIK": the layer of each call.
    bool ikInterested = false;
    std::vector<int> ikLayers;
    std::function<void()> onMove;
};

class AnimatorFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The root's animator with the controller of the clips (the first one
    // played by state "Move"); parameters Speed (float), Flag (bool), Go
    // (trigger), Count (int).
    void UseController(std::vector<AnimationClip*> clips, bool ikPass = false, bool ikOnFeet = true);
    // The clip moving "Arm" and the probe's weight from 0 to 1 in a second.
    AnimationClip* ArmClip();
    // One frame of dt through the director's hooks: time, evaluate, write.
    void Frame(float dt);
    // The values the last evaluation wrote (the animator's workspace).
    float EvaluatedWeight();

    float ArmX() const { return m_Arm->GetLocalPosition().x; }

    Velto::GameObject* m_Root = nullptr;
    Transform* m_Arm = nullptr;
    Animator* m_Animator = nullptr;
    AnimatorProbe* m_Probe = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimationClip*> m_Clips;
    int m_FrameCount = 0;
};
} // namespace animation_test
