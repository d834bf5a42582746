// The clip asset: its time range and length, the events crossed between two
// times, what its blob answers, and what its users and legacy states are
// told when it changes or goes.
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/kinetra/Clip.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "tests/animation/AnimationTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ClipAssetBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace animation_test;

namespace
{
// The value runs from 0 to 1 between the two keys, so the curve adds exactly t0 to t1 to a clip's
// range.
FloatCurve Curve(float t0, float t1, const char* attribute = "m_Alpha", ClassID classID = kClassSpriteRenderer)
{
    FloatCurve c;
    const Keyframe keys[] = {Keyframe(t0, 0.0f), Keyframe(t1, 1.0f)};
    c.curve.Assign(keys, keys + 2);
    c.attribute = attribute;
    c.classID = classID;
    return c;
}

// The event tests tell events apart by time alone, so they can all share one function name.
AnimationEvent Event(float time, const char* name = "Step")
{
    AnimationEvent e;
    e.time = time;
    e.functionName = name;
    return e;
}

// Destroys the clip at the end of the scope, also when a failed assertion leaves the test early.
// Tests that destroy the clip themselves to watch its end hold a plain pointer instead.
struct ClipHolder
{
    AnimationClip* clip = NewObject<AnimationClip>();
    ~ClipHolder() { DestroySingleObject(clip); }
    AnimationClip* operator->() { return clip; }
};

// The range is the union of everything the clip holds: the smallest start and the largest stop
// over all curves and events. A clip with nothing in it falls back to 0 to 1.
TEST(AnimationClipRange, CoversCurvesReferencesAndEvents)
{
    const struct
    {
        const char* what;
        void (*fill)(AnimationClip&);
        float start, stop;
    } cases[] = {
        {"nothing", [](AnimationClip&) {}, 0.0f, 1.0f},
        {"a float curve from 0.5 to 2", [](AnimationClip& c) { c.GetFloatCurves().push_back(Curve(0.5f, 2.0f)); },
         0.5f, 2.0f},
        {"a reference curve holds its last key one sample",
         [](AnimationClip& c) {
             // A reference is held and not blended, so its last key gets one sample of time: at 30
             // samples a second the stop is 1 + 1/30, about 1.033.
             c.SetSampleRate(30);
             PPtrCurve p;
             p.curve = {PPtrKeyframe{0.25f, {}}, PPtrKeyframe{1.0f, {}}};
             c.GetPPtrCurves().push_back(p);
         },
         0.25f, 1.0f + 1.0f / 30.0f},
        {"rotation, position and scale curves",
         [](AnimationClip& c) {
             // The start comes from the rotation keys and the stop from the scale keys, so a range
             // that looked at only one kind of curve would fail here.
             QuaternionCurve q;
             q.keys = {QuaternionKey{-0.5f, {}, {}, {}}, QuaternionKey{0.5f, {}, {}, {}}};
             c.GetRotationCurves().push_back(q);
             Vector3Curve v;
             v.keys = {KeyframeVec3{0.0f, {}, {}, {}}, KeyframeVec3{3.0f, {}, {}, {}}};
             c.GetScaleCurves().push_back(v);
         },
         -0.5f, 3.0f},
        {"events beyond the curves",
         [](AnimationClip& c) {
             c.GetFloatCurves().push_back(Curve(0.5f, 1.0f));
             c.GetEvents() = {Event(0.1f), Event(1.5f)};
         },
         0.1f, 1.5f},
    };
    for (const auto& c : cases)
    {
        ClipHolder clip;
        // Makes GetLength answer from the range and not from a blob. The length is the stop
        // itself: for a curve from 0.5 to 2 it is 2, not 1.5.
        clip->SetLegacy(true);
        c.fill(*clip.clip);
        // The lists were filled through the references that the getters return, so a range worked
        // out earlier has to be dropped before GetRange is asked.
        clip->ClearRange();
        const std::pair<float, float> range = clip->GetRange();
        EXPECT_FLOAT_EQ(range.first, c.start) << c.what;
        EXPECT_FLOAT_EQ(range.second, c.stop) << c.what;
        EXPECT_FLOAT_EQ(clip->GetLength(), c.stop) << c.what << ": a legacy clip's length is the range's stop";
    }
}

// The same clip is asked three times: with its blob, as a legacy clip that still has the blob, and
// with the blob taken away.
TEST(AnimationClipRange, ABlobGivesLengthAndMotionAnswers)
{
    databuild::ClipChannel channel;
    channel.path = "Arm";
    channel.kind = databuild::ClipChannel::kPosition;
    channel.components = {{{0, 0, 0, 0}, {2, 1, 0, 0}}, {}, {}};
    AnimationClip* clip = databuild::BuildAnimationClip({channel}, 0.5f, 2.0f, true);
    // Points at the clip's own blob, so the speeds written below are what the clip's answers are
    // worked out from.
    kinetra::ClipMuscleConstant* blob = clip->GetRuntimeAsset();
    ASSERT_NE(blob, nullptr);
    blob->m_AverageSpeed = kinetra::float4(3, 0, 4, 0);
    blob->m_AverageAngularSpeed = 1.0f;
    EXPECT_FLOAT_EQ(clip->GetLength(), 1.5f) << "stop minus start of the blob";
    EXPECT_FLOAT_EQ(clip->GetAverageDuration(), 1.5f);
    EXPECT_TRUE(clip->IsLooping());
    // The average speed (3, 0, 4) has length 5, and with the angular speed of 1 the expected
    // answer is 5 * 1.25 = 6.25.
    EXPECT_FLOAT_EQ(clip->GetApparentSpeed(), 5.0f * 1.25f);
    EXPECT_FALSE(clip->IsHumanMotion()) << "transform bindings only";
    // No authored curves were added, so the range is the 0 to 1 of an empty clip and the length
    // changes from 1.5 to 1.
    clip->SetLegacy(true);
    EXPECT_FLOAT_EQ(clip->GetLength(), 1.0f) << "a legacy clip ignores the blob";
    EXPECT_EQ(clip->GetAnimationClips(), std::vector<InstanceID>{clip->GetInstanceID()});

    // Without a blob the same questions must still be answered, with zero and false.
    clip->SetRuntimeAsset(nullptr, 0);
    EXPECT_EQ(clip->GetAverageDuration(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);
    DestroySingleObject(clip);
}

TEST(AnimationClipRange, HumanMotionComesFromMuscleCurvesOrAnimatorBindings)
{
    ClipHolder clip;
    clip->GetFloatCurves().push_back(
        Curve(0, 1, kinetra::MuscleClipCurveName(kinetra::kMuscleCurveRoot), kClassAnimator));
    EXPECT_FALSE(clip->IsHumanMotion()) << "root and motion curves are not human";
    clip->GetFloatCurves().push_back(
        Curve(0, 1, kinetra::MuscleClipCurveName(kinetra::kMuscleCurveGoals), kClassAnimator));
    EXPECT_TRUE(clip->IsHumanMotion()) << "a goal curve is";
    clip->GetFloatCurves().clear();
    // An animator binding on a clip that has no blob must leave the answer at false; the curves
    // were cleared first so that they cannot decide it.
    GenericBinding parameter;
    parameter.classID = kClassAnimator;
    clip->GetBindingConstant().genericBindings.push_back(parameter);
    EXPECT_FALSE(clip->IsHumanMotion()) << "bindings count only with a blob";
}

std::vector<float> gFired;
void RecordEvent(AnimationEvent& e, Object*, const void*, const void*)
{
    gFired.push_back(e.time);
}

TEST(AnimationClipEvents, FireTheEventsCrossedBetweenTwoTimes)
{
    ClipHolder clip;
    clip->GetEvents() = {Event(0.0f), Event(0.2f), Event(0.5f), Event(0.8f)};
    // Static because the service is given its address, which must outlive the calls made through
    // it.
    static const AnimationEventFire kRecordEvent{&RecordEvent};
    Service<const AnimationEventFire>::Set(&kRecordEvent);
    const struct
    {
        bool reverse;
        float from, to;
        std::vector<float> fired;
    } cases[] = {
        {false, 0.1f, 0.5f, {0.2f, 0.5f}},
        {false, 0.2f, 0.5f, {0.5f}},
        {false, 0.9f, 0.3f, {0.0f, 0.2f}},
        {false, 0.7f, 0.2f, {0.8f, 0.0f, 0.2f}}, // wrapped: the new time's event fires here, and not again next
        {false, 0.5f, 0.5f, {}},
        {true, 0.6f, 0.2f, {0.5f, 0.2f}},
        {true, 0.5f, 0.1f, {0.2f}},
        {true, 0.1f, 0.8f, {0.0f, 0.8f}}, // wrapped backwards: the new time's event included
        {true, 0.3f, 0.6f, {0.2f, 0.0f, 0.8f}},
    };
    for (const auto& c : cases)
    {
        gFired.clear();
        // The three null arguments are only passed on to the hook, and RecordEvent does not look
        // at them.
        clip->FireAnimationEvents(nullptr, nullptr, nullptr, c.reverse, c.from, c.to);
        EXPECT_EQ(gFired, c.fired) << (c.reverse ? "reverse " : "forward ") << c.from << " to " << c.to;
    }
    // Two updates over a wrap fire each event once.
    gFired.clear();
    clip->FireAnimationEvents(nullptr, nullptr, nullptr, false, 0.7f, 0.2f);
    // Starts where the call before ended. The event at 0.2 fired there as the new time, and as the
    // start time here it must not fire again.
    clip->FireAnimationEvents(nullptr, nullptr, nullptr, false, 0.2f, 0.6f);
    EXPECT_EQ(gFired, (std::vector<float>{0.8f, 0.0f, 0.2f, 0.5f}));
    Service<const AnimationEventFire>::Set(nullptr);
}

// The hook is not told which clip is firing, so the test leaves the clip here for it.
AnimationClip* gEditedClip = nullptr;
void ClearEventsWhileFiring(AnimationEvent& e, Object*, const void*, const void*)
{
    // The time is read before the list is emptied, because the event passed in may be an element
    // of that list.
    gFired.push_back(e.time);
    gEditedClip->GetEvents().clear();
}

TEST(AnimationClipEvents, AReceiverMayEmptyTheListWhileItFires)
{
    ClipHolder clip;
    gEditedClip = clip.clip;
    static const AnimationEventFire kClearEventsWhileFiring{&ClearEventsWhileFiring};
    Service<const AnimationEventFire>::Set(&kClearEventsWhileFiring);
    for (const bool reverse : {false, true})
        for (const bool wrapped : {false, true})
        {
            // The hook empties the list in every round, so it is filled again for the next.
            clip->GetEvents() = {Event(0.05f), Event(0.5f), Event(0.95f)};
            gFired.clear();
            // Unwrapped rounds, 0.1 to 0.9 forward and 0.9 to 0.1 in reverse, cross only the event
            // at 0.5. Wrapped rounds cross both 0.05 and 0.95, but the first one fired empties the
            // list, so the second must not be looked up. One event fires in all four rounds.
            const float from = reverse != wrapped ? 0.9f : 0.1f, to = reverse != wrapped ? 0.1f : 0.9f;
            clip->FireAnimationEvents(nullptr, nullptr, nullptr, reverse, from, to);
            EXPECT_EQ(gFired.size(), 1u) << reverse << wrapped;
        }
    Service<const AnimationEventFire>::Set(nullptr);
}

std::vector<std::string> gHeard;
void HearMotion(Object*, int messageID, MessageData*)
{
    gHeard.push_back(GetMessageName(messageID));
}

// A user of motions: a controller or an animator stands here.
class MotionUser : public Velto::Component
{
    // The class id 312 has to be the same here, in the message handlers below and in the
    // registrar, since the messages find their handler by it.
    VELTO_OBJECT_CLASS(MotionUser, Velto::Component, 312, "MotionUser", false)
public:
    MotionUser(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    // Each handler is registered with the parameter type its message declares. One function serves
    // both messages, because HearMotion records only the name.
    static void InitializeClass()
    {
        RegisterMessageHandler(312, kOnDidModifyMotion, &HearMotion, kOnDidModifyMotion.parameterType);
        RegisterMessageHandler(312, kOnDidDeleteMotion, &HearMotion, kOnDidDeleteMotion.parameterType);
    }
};
VELTO_IMPLEMENT_OBJECT_CLASS(MotionUser)
const objects_test::TestClassRegistrar gMotionUser(312, &MotionUser::RegisterClass, &MotionUser::InitializeClass);

TEST(AnimationClipUsers, AreToldOfChangesAndOfTheClipsEnd)
{
    // The object model has to be up before the first object is created.
    objects_test::EnsureObjectModel();
    Velto::GameObject& go = objects_test::NewGameObject("Listener");
    Velto::Component& user = objects_test::AddTestComponent<MotionUser>(go);
    AnimationClip* clip = NewObject<AnimationClip>();
    DependentLink link(&user);
    clip->AddUser(link);
    // Takes the names out of gHeard as it returns them, so each check below sees only the messages
    // sent since the one before.
    auto heard = [&] {
        std::vector<std::string> names;
        names.swap(gHeard);
        return names;
    };
    clip->SetName("Walk");
    clip->SetName("Walk");
    EXPECT_EQ(heard(), std::vector<std::string>{"OnDidModifyMotion"}) << "a rename to the same name tells nobody";
    clip->PostLoad(0);
    EXPECT_EQ(heard(), std::vector<std::string>{"OnDidModifyMotion"});
    // The end of the clip must do two things: send the deletion message and take the user's link
    // out of the clip's list, which is checked through IsLinked.
    DestroySingleObject(clip);
    EXPECT_EQ(heard(), std::vector<std::string>{"OnDidDeleteMotion"});
    EXPECT_FALSE(link.IsLinked());
    objects_test::DestroyNow(&go);
}

std::vector<std::pair<AnimationClip*, size_t>> gHookCalls;
// The list is a ring whose head is the node passed in. The walk starts behind the head and ends on
// reaching it again, so the head is not counted and an empty list gives 0.
void CountStates(AnimationClip* clip, AnimationClipStateNode& states)
{
    size_t n = 0;
    for (AnimationClipStateNode* s = states.next; s != &states; s = s->next)
        ++n;
    gHookCalls.emplace_back(clip, n);
}

TEST(AnimationClipUsers, LegacyStatesAreDetachedBeforeTheClipGoes)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    AnimationClipStateNode a, b;
    // Inserting before the head of a ring appends at its end.
    velto::intrusive_list::InsertBefore(a, clip->GetStateList());
    velto::intrusive_list::InsertBefore(b, clip->GetStateList());
    static const AnimationClipChanged kCountStates{&CountStates};
    // The service is shared with the whole test program, so the hook found here is put back after
    // the clip is gone. That happens before the first assertion, so a failure cannot leave the
    // test's hook installed.
    const AnimationClipChanged* saved = Service<const AnimationClipChanged>::Get();
    Service<const AnimationClipChanged>::Set(&kCountStates);
    gHookCalls.clear();
    clip->PostLoad(0);
    DestroySingleObject(clip);
    Service<const AnimationClipChanged>::Set(saved);
    ASSERT_EQ(gHookCalls.size(), 2u);
    EXPECT_EQ(gHookCalls[0], std::make_pair(clip, size_t(2))) << "a load refreshes the states";
    // At the end of the clip the hook gets null in its place but still counts two states. The
    // unlinking must therefore come after the call, and the null next pointers below show that it
    // does come.
    EXPECT_EQ(gHookCalls[1], std::make_pair(static_cast<AnimationClip*>(nullptr), size_t(2)))
        << "the hook sees the states while they are still linked";
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(b.next, nullptr) << "no state refers to the clip afterwards";
}
} // namespace
