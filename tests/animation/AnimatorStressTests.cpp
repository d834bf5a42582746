// Many animators evaluated and written by the job workers while their
// callbacks on the main thread set parameters, disable and enable animators,
// take controllers away and try to destroy objects: the thread build checks
// that no animator's records are touched by a job and the main thread at
// once.
#include "tests/animation/AnimatorTestSupport.h"

#include "Runtime/animation/director/Director.h"
#include "core/base/CurrentThread.h"
#include "core/threads/JobQueue.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedServiceTable.h"
#include "tools/databuild/ControllerAssetBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace animation_test;

namespace
{
// The time that the director sees. Frame advances it by hand, so the run does not depend on real
// time.
GameClock gClock;
GameClock Clock()
{
    return gClock;
}

// The state shared by the fixture and the event callback. Entry i of figures and entry i of
// animators belong to the same figure, so both have to be erased together.
struct Crowd
{
    std::vector<Velto::GameObject*> figures;
    std::vector<Animator*> animators;
    std::vector<Velto::GameObject*> doomed;
    int events = 0;
    int offMainThread = 0;
    int allowedDestroys = 0;
    int moves = 0;
};
// The event callback is a plain function without access to the fixture, so it finds the crowd
// here. SetUp points it at the fixture's member and TearDown clears it.
Crowd* gCrowd = nullptr;

// Steps along the list and wraps at its end: of 150 animators, index 148 with step 5 gives 153 %
// 150 = 3. A target that is no longer in the list gives null, which callers have to check.
Animator* Neighbour(Object* target, int step)
{
    Crowd& c = *gCrowd;
    const auto it = std::find(c.animators.begin(), c.animators.end(), target);
    if (it == c.animators.end())
        return nullptr;
    const size_t i = size_t(it - c.animators.begin());
    return c.animators[(i + size_t(step)) % c.animators.size()];
}

// What a script would do in an animation event.
void OnEvent(AnimationEvent&, Object* target, const void*, const void*)
{
    Crowd& c = *gCrowd;
    ++c.events;
    if (!IsMainThread())
        ++c.offMainThread;
    // The step runs from 1 to 7 with the event count, so the changes land on different animators,
    // whose own jobs may be in any state.
    if (Animator* other = Neighbour(target, 1 + c.events % 7))
    {
        other->SetFloatID(Animator::StringToHash("Speed"), float(c.events % 5));
        other->SetTriggerID(Animator::StringToHash("Go"));
        // Toggling instead of disabling keeps part of the crowd running, so events go on coming in
        // later frames.
        other->SetEnabled(!other->GetEnabled());
    }
    if (c.events % 11 == 0)
        if (Animator* other = Neighbour(target, 3))
            other->SetController(nullptr);
    if (c.events % 13 == 0)
        if (Animator* other = Neighbour(target, 5))
        {
            // Refused while events run; destroyed after the frame.
            if (IsImmediateDestroyForbidden() == 0)
                ++c.allowedDestroys;
            // The figure is only queued here and destroyed at the end of Frame. The same one can
            // be queued twice in a frame.
            c.doomed.push_back(other->GetGameObjectPtr());
        }
}

class AnimatorStress : public testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        // The queue is created only if none exists, and the flag makes TearDown destroy only a
        // queue made here.
        m_OwnQueue = GetWorkerJobQueue() == nullptr;
        if (m_OwnQueue)
            CreateWorkerJobQueue();
        m_Player.Override().getGameClock = &Clock;
        gClock = GameClock();
        m_PreviousFire = Service<const AnimationEventFire>::Get();
        // The service keeps a pointer to this table after SetUp returns, so it has to be static.
        static const AnimationEventFire kOnEvent{&OnEvent};
        Service<const AnimationEventFire>::Set(&kOnEvent);
        StartDirector();
        gCrowd = &m_Crowd;
    }
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Crowd.figures)
            if (go)
                objects_test::DestroyNow(go);
        if (m_Controller)
            DestroySingleObject(m_Controller);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        StopDirector();
        Service<const AnimationEventFire>::Set(m_PreviousFire);
        m_Player.Restore();
        if (m_OwnQueue)
            DestroyWorkerJobQueue();
        gCrowd = nullptr;
    }

    void MakeCrowd(int count)
    {
        AnimationClip* clip = MakeClip({Animated(TransformBinding("Arm", 1)),
                                        Animated(FloatBinding("", "weight", kClassAnimatorProbe))});
        // Looping makes the clip pass its event at 0.3 again and again, which feeds the callbacks
        // over the whole run.
        clip->GetRuntimeAsset()->m_LoopTime = true;
        AnimationEvent hit;
        hit.time = 0.3f;
        hit.functionName = "Hit";
        clip->GetEvents().push_back(hit);
        m_Clips = {clip};
        databuild::ControllerDescription c;
        databuild::StateMachineDescription sm;
        sm.name = "Base";
        databuild::StateDescription a, b;
        a.name = "A";
        a.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
        databuild::TransitionDescription go;
        go.destination = "B";
        go.conditions = {{kinetra::kConditionIf, "Go", 0}};
        go.duration = 0.2f;
        a.transitions = {go};
        b.name = "B";
        b.motions.push_back(databuild::BlendTreeDescription::Leaf(0));
        // The way back has the same trigger and duration, and only the destination differs. Each
        // "Go" set by a callback can thus send an animator from A to B or from B to A, so
        // transitions keep being started.
        databuild::TransitionDescription back = go;
        back.destination = "A";
        b.transitions = {back};
        sm.states = {a, b};
        c.stateMachines = {sm};
        c.layers = {{"Base"}};
        c.parameters = {{"Speed", kinetra::kFloatType, 1}, {"Go", kinetra::kTriggerType, 0}};
        m_Controller = databuild::BuildAnimatorController(c, m_Clips);
        m_Controller->PostLoad(0);
        for (int i = 0; i < count; ++i)
        {
            Velto::GameObject& root = CreateGameObject("Figure", "Transform", nullptr);
            Velto::GameObject& arm = CreateGameObject("Arm", "Transform", nullptr);
            arm.GetTransform().SetParent(&root.GetTransform(), 0);
            AnimatorProbe& probe = objects_test::AddTestComponent<AnimatorProbe>(root);
            if (i % 4 == 0)
            {
                // Root motion step with a script: it disables a neighbour.
                probe.interested = true;
                // The captured i is the creation index and is not updated when figures are erased,
                // so it may later name another figure's neighbour. The modulo by the current size
                // keeps it in range.
                probe.onMove = [this, i] {
                    ++m_Crowd.moves;
                    Animator* other = m_Crowd.animators[(size_t(i) + 2) % m_Crowd.animators.size()];
                    other->SetEnabled(!other->GetEnabled());
                    other->SetBoolID(Animator::StringToHash("Speed"), true);
                };
                root.UpdateMessageInterest();
            }
            AddComponent(root, kClassAnimator, nullptr, nullptr);
            Animator* animator = root.QueryComponent<Animator>();
            animator->SetController(m_Controller);
            m_Crowd.figures.push_back(&root);
            m_Crowd.animators.push_back(animator);
        }
    }

    void Frame(float dt)
    {
        gClock.deltaTime = dt;
        gClock.frameCount++;
        gClock.curTime += dt;
        // The callbacks are looked up in the player loop and run in its order: first the
        // pre-fixed-update step, then the animation step, then the write.
        FindPlayerLoopCallback(kStagePreFixedUpdate, kOrderDirector)();
        FindPlayerLoopCallback(kStageAnimation, kOrderDirector)();
        FindPlayerLoopCallback(kStageAnimation, kOrderDirectorWrite)();
        // What a delayed Destroy does after the frame's callbacks.
        for (Velto::GameObject* go : m_Crowd.doomed)
        {
            auto it = std::find(m_Crowd.figures.begin(), m_Crowd.figures.end(), go);
            // A figure queued twice is already gone from the list the second time, and this check
            // keeps it from being destroyed again.
            if (it == m_Crowd.figures.end())
                continue;
            const size_t i = size_t(it - m_Crowd.figures.begin());
            m_Crowd.figures.erase(m_Crowd.figures.begin() + long(i));
            m_Crowd.animators.erase(m_Crowd.animators.begin() + long(i));
            objects_test::DestroyNow(go);
        }
        m_Crowd.doomed.clear();
    }

    Crowd m_Crowd;
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimationClip*> m_Clips;
    bool m_OwnQueue = false;
    velto::test::ScopedServiceTable<PlayerServiceFunctions> m_Player;
    const AnimationEventFire* m_PreviousFire = nullptr;
};

TEST_F(AnimatorStress, CallbacksChangeTheCrowdWhileItsJobsRunOnTheWorkers)
{
    // Without workers nothing would run beside the main thread, and the test would pass without
    // testing anything.
    ASSERT_GT(GetJobWorkerCount(), 0u);
    // More than the job records on the stack.
    MakeCrowd(150);
    for (int frame = 0; frame < 40; ++frame)
        Frame(0.1f);
    EXPECT_GT(m_Crowd.events, 100);
    EXPECT_EQ(m_Crowd.offMainThread, 0) << "events are fired on the main thread";
    EXPECT_EQ(m_Crowd.allowedDestroys, 0) << "immediate destruction stays refused during the events";
    EXPECT_GT(m_Crowd.moves, 0);
    EXPECT_LT(m_Crowd.figures.size(), 150u) << "figures destroyed between frames left the director's lists";
}
} // namespace
