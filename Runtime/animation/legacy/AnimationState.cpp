/*
 * Advances one clip's playback, turning elapsed global time into unwrapped clip time, a wrapped
 * sampling time, fired events and a fading weight. UpdateState runs these in a fixed order: move
 * and wrap the time, fire the events crossed, then fade, which may end in Stop. SetTime, Stop and
 * Init mark the event cursor for repositioning, and FireEvents both acts on that mark and uses it
 * to notice that a handler moved the time. Each state also links a node into its clip's list,
 * through which OnLegacyClipChanged reaches it when the clip changes or goes away.
 */
#include "Runtime/animation/legacy/AnimationState.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/IntrusiveListNode.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

// Floor rather than truncation keeps times before the start in range: with a clip from 0 to 1,
// -0.25 gives 0.75. The stop itself maps to the start.
float LoopWrap(float t, float start, float stop)
{
    const float d = t - start, length = stop - start;
    return start + (d - length * std::floor(d / length));
}

float PingPongWrap(float t, float start, float stop)
{
    const float d = t - start, length = stop - start;
    const float r = std::fabs(d - 2 * length * std::floor(d / (2 * length)) - length);
    return start + (length - r);
}

// Zero has a sign of its own, so FireEvents sees a handler that pauses playback as a change of
// direction too.
int Sign(float v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
} // namespace

AnimationState::AnimationState()
{
    // The back pointer lets OnLegacyClipChanged get from a list node to its state.
    m_ClipUserNode.state = this;
}

AnimationState::~AnimationState()
{
    // A managed handle outliving its state points nowhere.
    if (m_ScriptingHandle != 0)
    {
        if (ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(m_ScriptingHandle))
            SetNativePtrOfScriptingObject(wrapper, nullptr);
        ScriptingGCHandleFree(m_ScriptingHandle);
        m_ScriptingHandle = 0;
    }
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    ReleaseCurves();
    // The node is a member, so it must leave the clip's list before its memory goes.
    UnlinkClip();
}

void AnimationState::LinkClip(AnimationClip* clip)
{
    // The node can sit in one list at a time, so it leaves the previous clip's list first.
    UnlinkClip();
    velto::intrusive_list::InsertBefore(m_ClipUserNode, clip->GetStateList());
}

void AnimationState::UnlinkClip()
{
    velto::intrusive_list::Unlink(m_ClipUserNode);
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, uint32_t wrapMode, bool isClone,
                          double globalTime)
{
    m_Clip = clip;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        LinkClip(clip);
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_Flags |= kStateHasEvents;
    }
    m_BlendMode = 0;
    m_Weight = 0;
    m_FadeOutLength = 0;
    m_WrappedTime = 0;
    m_EventIndex = -1;
    m_Time = 0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1;
    m_SyncedSpeed = 1;
    // The ownership bit must survive a second Init: without it ReleaseCurves would drop the array
    // without deleting it. The events bit was set just above. All fade, enable and cursor bits are
    // cleared.
    m_Flags &= kStateOwnsCurves | kStateHasEvents | kStateIsClone;
    if (isClone)
        m_Flags |= kStateIsClone;
    else
        m_Flags &= ~kStateIsClone;
    m_Flags |= kStateCursorReposition;
    // Must follow the clip range and the speed, since the stop time is computed from both.
    SetWrapMode(wrapMode);
    m_Time = 0;
    m_WrappedTime = WrapTime(0);
    m_DirtyMask = kDirtyBindings | kDirtySort;
}

float AnimationState::WrapTime(float t) const
{
    const float start = m_ClipStart, stop = m_ClipStop;
    // Times already inside the range pass unchanged in all modes. The stop is excluded, so at
    // exactly that time a loop restarts while the clamping modes hold the stop.
    if (start <= t && t < stop)
        return t;
    switch (m_WrapMode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return t < start ? start : stop;
    case kWrapLoop:
        return LoopWrap(t, start, stop);
    case kWrapPingPong:
        return PingPongWrap(t, start, stop);
    default:
        return t;
    }
}

void AnimationState::SetWrapMode(uint32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time));
    // These two modes end at the edge of the clip that playback runs towards, chosen by the sign
    // of the speed at this call. The other modes get an infinite stop time and do not end by
    // themselves.
    if (mode == kWrapDefault || mode == kWrapOnce)
        m_StopTime = m_Speed >= 0 ? m_ClipStop : m_ClipStart;
    else
        m_StopTime = m_Speed >= 0 ? kInf : -kInf;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(static_cast<float>(t));
    // The cursor still points at the event due at the old time, so the next FireEvents has to
    // search again from the new one.
    m_Flags = (m_Flags & ~kStateCursorMask) | kStateCursorReposition;
}

void AnimationState::SetEnabled(bool on)
{
    // Only the change from off to on restarts the clock. Otherwise the next UpdateState would
    // count the whole disabled span as elapsed time, and enabling twice would lose time.
    if (on && !IsEnabled())
        m_LastGlobalTime = GetGameClock().curTime;
    SetFlag(kStateEnabled, on);
}

void AnimationState::FadeTo(bool stopWhenFaded, float target, float length)
{
    // Weight units per second: from 0 to 1 over 0.5 seconds gives 2. Lengths up to a millisecond
    // avoid the division and use a speed that finishes practically at once.
    const float speed = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // Repeating a request does not slow a running fade to the same target. At weight 0.5 and speed
    // 4, asking again for 1 over 0.5 seconds would give 1, so 4 stays.
    const bool keepOld = (m_Flags & kStateFading) != 0 && std::fabs(m_TargetWeight - target) < 0.0001f &&
                         std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepOld)
        m_FadeSpeed = speed;
    // With the weight already at its target the speed is about zero and the fade would never pass
    // it. A large speed makes the next step overshoot, and AdvanceFade then snaps to the target.
    if (std::fabs(m_FadeSpeed) <= 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_TargetWeight = target;
    m_Flags &= ~(kStateFading | kStateStopWhenFaded | kStateFadeOutStarted);
    m_Flags |= kStateFading;
    if (stopWhenFaded)
        m_Flags |= kStateStopWhenFaded;
}

void AnimationState::SetWeightNow(bool stopWhenFaded, float weight)
{
    m_Weight = weight;
    m_Flags &= ~(kStateFading | kStateStopWhenFaded | kStateFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStateStopWhenFaded;
}

void AnimationState::Stop()
{
    // Tested before the enabled bit is cleared below; a state that was already disabled is not
    // marked for removal.
    if ((m_Flags & (kStateEnabled | kStateAutoCleanup)) == (kStateEnabled | kStateAutoCleanup))
        m_Flags |= kStatePendingRemoval;
    m_Time = 0;
    // Zero may lie outside the clip's range, so the rewound time is wrapped as well.
    m_WrappedTime = WrapTime(0);
    m_Flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded | kStateCursorMask);
    m_Flags |= kStateCursorReposition;
}

int AnimationState::UpdateState(Object* eventTarget, double globalTime)
{
    // Subtracted as doubles and narrowed afterwards, which keeps small steps exact when the global
    // time is large.
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = m_SyncedSpeed * dt;
    // A paused state skips time and events but still reaches UpdateFading below, so fades run on
    // real elapsed time whatever the speed.
    if (delta != 0.0f)
    {
        const float start = m_ClipStart, stop = m_ClipStop;
        const float previousWrapped = m_WrappedTime;
        m_Time += delta;
        float w = m_WrappedTime + delta;
        switch (m_WrapMode)
        {
        case kWrapOnce:
        case kWrapClampForever:
            w = m_Time < start ? start : (m_Time > stop ? stop : static_cast<float>(m_Time));
            break;
        case kWrapLoop:
        {
            // Done in double, unlike LoopWrap, because the unwrapped time keeps growing over many
            // laps and a float would lose the position within the lap.
            const double d = m_Time - start, length = double(stop) - start;
            w = static_cast<float>(start + (d - length * std::floor(d / length)));
            break;
        }
        case kWrapPingPong:
            w = PingPongWrap(static_cast<float>(m_Time), start, stop);
            break;
        case kWrapDefault:
            break;
        default:
            ErrorString("Unknown wrapMode");
            break;
        }
        bool timeChanged = false;
        if ((m_Flags & kStateHasEvents) != 0 && m_Clip != nullptr)
        {
            const bool forward = m_SyncedSpeed >= 0;
            // Where this step would end without wrapping. For loops, comparing it with the clip's
            // edges shows whether the step crossed one.
            const float w0 = previousWrapped + delta;
            const double T = m_Time;
            const int n = static_cast<int>(m_Clip->GetEvents().size());
            const float length = stop - start;
            int done = 1;
            if (m_WrapMode == kWrapOnce || m_WrapMode == kWrapClampForever)
                done = FireEvents(eventTarget, forward, false, static_cast<float>(T), start, start);
            else if (m_WrapMode == kWrapLoop && w0 >= stop)
            {
                // The unwrapped time at which the finished lap began. With a clip from 0 to 1,
                // time 2.1 and wrapped time 0.1 give 1.0, so an event at 0.95 belongs to time
                // 1.95. The second call adds one length for the new lap.
                const float offset = static_cast<float>(T - (w - start) - length);
                done = FireEvents(eventTarget, forward, false, stop, start, offset);
                if (done && m_Clip != nullptr)
                {
                    // The new lap begins with the first event. Clearing the cursor bits stops
                    // FireEvents from searching again from the wrapped time, which still holds the
                    // old lap's value.
                    m_EventIndex = 0;
                    m_Flags &= ~kStateCursorMask;
                    done = FireEvents(eventTarget, forward, false, w, start, length + offset);
                }
            }
            else if (m_WrapMode == kWrapLoop && w0 < start)
            {
                const float offset = static_cast<float>(T + (stop - w));
                done = FireEvents(eventTarget, forward, true, start, start, offset);
                // The clip is checked again because a handler in the first call may have led to
                // its being forgotten.
                if (done && m_Clip != nullptr)
                {
                    m_EventIndex = n - 1;
                    m_Flags &= ~kStateCursorMask;
                    done = FireEvents(eventTarget, forward, true, w, start, offset - length);
                }
            }
            else if (m_WrapMode == kWrapLoop)
                done = FireEvents(eventTarget, forward, false, w0, start, static_cast<float>(T - (w0 - start)));
            else
                done = FireEvents(eventTarget, forward, false, w0, start, start);
            timeChanged = done == 0;
        }
        // When a handler moved the time, the wrapped time it left must stand rather than be
        // overwritten by this step's result.
        if (!timeChanged)
            m_WrappedTime = w;
    }
    return UpdateFading(dt);
}

int AnimationState::UpdateFading(float dt)
{
    int result = 0;
    if ((m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce) && (m_Flags & kStateFadeOutStarted) == 0)
    {
        // How far playback is past the point where the fade-out begins. With stop 2, fade-out
        // length 0.5 and time 1.6 this is 0.1.
        const float over = m_Speed >= 0 ? static_cast<float>(m_Time - (m_StopTime - m_FadeOutLength))
                                        : static_cast<float>((m_StopTime + m_FadeOutLength) - m_Time);
        if (over > 0)
        {
            FadeTo(true, 0, m_FadeOutLength);
            // Set after FadeTo, which clears this bit. It keeps later updates from starting the
            // same fade-out again.
            m_Flags |= kStateFadeOutStarted;
            // A zero fade-out length completes at once: the weight drops to 0 and the state stops
            // in this call.
            result = AdvanceFade(m_FadeOutLength == 0, over);
        }
    }
    if ((m_Flags & kStateFading) != 0)
        return AdvanceFade(false, dt);
    return result;
}

int AnimationState::AdvanceFade(bool complete, float dt)
{
    m_Weight += m_FadeSpeed * dt;
    const bool reached =
        complete || (m_FadeSpeed > 0 && m_Weight > m_TargetWeight) || (m_FadeSpeed <= 0 && m_Weight < m_TargetWeight);
    if (!reached)
        return 0;
    // The step that passes the target usually overshoots, so the weight is set to it exactly.
    m_Weight = m_TargetWeight;
    m_Flags &= ~(kStateFading | kStateFadeOutStarted);
    if ((m_Flags & kStateStopWhenFaded) != 0)
    {
        // Saved before Stop rewinds the wrapped time, so the position where the clip ended can
        // still be read.
        m_StoppedWrappedTime = m_WrappedTime;
        Stop();
        return 1;
    }
    return 0;
}

// An empty set means no restriction. Otherwise a transform counts if it is listed itself,
// recursive or not, or if an ancestor is listed as recursive.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    if (m_MixingTransforms.count(transform.GetInstanceID()) != 0)
        return true;
    for (Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        auto it = m_MixingTransforms.find(t->GetInstanceID());
        if (it != m_MixingTransforms.end() && it->second)
            return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Adding the same transform again replaces its recursive setting.
    m_MixingTransforms[transform.GetInstanceID()] = recursive;
    m_DirtyMask |= kDirtyBindings;
}

// Shares the other state's array without owning it. The pointer is valid only until that state
// releases or reallocates its curves.
void AnimationState::CopyCurvesFrom(const AnimationState& other)
{
    ReleaseCurves();
    m_Curves = other.m_Curves;
    m_Flags &= ~kStateOwnsCurves;
}

void AnimationState::AllocateCurves(size_t count)
{
    ReleaseCurves();
    // The trailing parentheses set all entries to null, meaning no curve. At least one entry is
    // allocated, so the pointer is non-null even for a count of zero.
    m_Curves = new const void*[count == 0 ? 1 : count]();
    m_Flags |= kStateOwnsCurves;
}

void AnimationState::ReleaseCurves()
{
    // A shared array belongs to another state and is merely forgotten here; deleting it would free
    // it twice.
    if ((m_Flags & kStateOwnsCurves) != 0)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_Flags &= ~kStateOwnsCurves;
}

void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        SetFlag(kStateHasEvents, !clip->GetEvents().empty());
    }
    else
    {
        m_Clip = nullptr;
        m_Flags &= ~kStateHasEvents;
    }
    // The curve links came from the clip as it was before, so the owner is told to bind again.
    m_DirtyMask |= kDirtyBindings;
}

void OnLegacyClipChanged(AnimationClip* clip, AnimationClipStateNode& states)
{
    for (AnimationClipStateNode* n = states.next; n != nullptr && n != &states;)
    {
        // Read before the callback and the unlink, since unlinking takes the node out of the chain
        // being walked.
        AnimationClipStateNode* next = n->next;
        n->state->OnClipChanged(clip);
        if (clip == nullptr)
            velto::intrusive_list::Unlink(*n);
        n = next;
    }
}

// Fires events from the cursor up to and including windowEnd, which is in clip time. Base and
// offset serve to convert an event's clip time back to unwrapped time if playback has to halt on
// that event.
int AnimationState::FireEvents(Object* eventTarget, bool forward, bool reversed, float windowEnd, float base,
                               float offset)
{
    if (m_Clip == nullptr)
        return 1;
    std::vector<AnimationEvent>& events = m_Clip->GetEvents();
    const int n = static_cast<int>(events.size());
    if ((m_Flags & kStateCursorMask) == kStateCursorReposition)
    {
        int found = -1;
        if (forward)
        {
            // Inclusive, so an event exactly at the new position still fires. Taking the first
            // match relies on the events being in ascending time order.
            for (int i = 0; i < n && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
            for (int i = n - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        m_Flags &= ~kStateCursorMask;
        if (found >= 0)
            m_EventIndex = found;
        else
            m_Flags |= kStateCursorNoneAhead;
    }
    if (m_EventIndex < 0)
        return 1;
    const float speedBefore = m_SyncedSpeed;
    const float wrappedBefore = m_WrappedTime;
    // A handler may destroy the clip (and with it this list) or change it:
    // the count and the clip are checked again after every call.
    while (m_Clip != nullptr && m_EventIndex < static_cast<int>(m_Clip->GetEvents().size()))
    {
        AnimationEvent& e = m_Clip->GetEvents()[m_EventIndex];
        if ((forward && e.time > windowEnd) || (!forward && e.time < windowEnd))
            return 1;
        // Copied now because the handler may change the event list, after which the reference may
        // dangle.
        const float eventTime = e.time;
        FireAnimationEvent(e, eventTarget, this);
        if ((m_Flags & kStateCursorMask) == kStateCursorReposition)
        {
            // The handler moved the time. If the direction is unchanged or the wrapped time
            // differs, it is a real jump: its time stays, and so does the reposition mark for the
            // next search. Otherwise playback was reversed or paused in place and halts on this
            // event.
            if (Sign(m_SyncedSpeed) == Sign(speedBefore) || m_WrappedTime != wrappedBefore)
                return 0;
            m_Time = (reversed ? -(eventTime - base) : (eventTime - base)) + offset;
            m_WrappedTime = eventTime;
            m_Flags &= ~kStateCursorMask;
            if (m_SyncedSpeed == 0)
                m_Flags |= kStateCursorHeld;
            else
                m_EventIndex += forward ? -1 : 1;
            return 0;
        }
        // Moves past the fired event, so one lying exactly on the window's end does not fire again
        // in the next step.
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            return 1;
    }
    return 1;
}

bool FireAnimationEvent(AnimationEvent& event, Object* target, AnimationState* state)
{
    Velto::Component* component = dynamic_instanceid_cast<Velto::Component>(target);
    Velto::GameObject* go = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    // Events are dropped when the target is no component or its object is inactive. FireEvents
    // ignores this result and moves its cursor on regardless.
    if (go == nullptr || !go->IsActive())
        return false;
    // Handlers must not destroy anything under the walk: destruction waits.
    // They may change the clip's events, so the call gets a copy.
    const int forbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(1);
    AnimationEvent fired = event;
    fired.stateSender = state;
    if (const AnimationEventFire* events = Service<const AnimationEventFire>::Get())
        events->fire(fired, target, nullptr, nullptr);
    // Restores the previous value instead of clearing it, so an event fired from within another
    // handler leaves the outer ban in place.
    SetImmediateDestroyForbidden(forbidden);
    return true;
}
