/*
 * Keeps a tween's clock: it moves the position along the whole timeline, derives the loop, the
 * time within it and the yoyo direction, and raises the callbacks. StepTime does the arithmetic
 * and returns true when that step completes the tween. The playback controls do not touch the
 * clock themselves but go through GoTo, which derived classes supply, and through the virtual
 * Reverse, Play and Pause, so overrides take part. Two flags carry state from one step to the
 * next: isOnLoopBoundary makes the following step begin a loop, and loopStartPending marks a loop
 * start still to be reported.
 */
#include "managed/game-support/tween/TweenBase.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenProperty.h"

#include <cmath>

namespace Tween
{
using VeltoEngine::ManagedClassOf;
using VeltoEngine::Mathf;

// Text for any object, null included. A string is returned as the same object, and a ToString that
// gives null becomes an empty string, so callers can use the result without a check.
ambrel::String* TextOf(ambrel::Object* object)
{
    if (object == nullptr)
        return ambrel::NewString("Null");
    static ambrel::Class* const stringClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
    if (object->klass == stringClass)
        return static_cast<ambrel::String*>(object);
    ambrel::String* text = VeltoEngine::ObjectToString::Call(object);
    return text != nullptr ? text : ambrel::NewString("");
}

// True for an engine object whose managed part is still referenced while its native part is gone.
// Null and plain managed objects give false.
bool IsDestroyedEngineObject(ambrel::Object* object)
{
    if (object == nullptr)
        return false;
    // Asked for every tweener every frame, mostly of one target class.
    static const ambrel::Class* lastClass = nullptr;
    // Holds the answer for lastClass; the two must change together. The answer is stored first,
    // and lastClass starts as null, so the first object takes the slow path.
    static bool lastIsEngineObject = false;
    if (object->klass != lastClass)
    {
        lastIsEngineObject = ambrel::IsSubclassOf(object->klass, ManagedClassOf<VeltoEngine::EngineObject>());
        lastClass = object->klass;
    }
    return lastIsEngineObject &&
           !VeltoEngine::EngineObject::HasLiveNativeObject(static_cast<VeltoEngine::EngineObject*>(object));
}

// ---- callbacks ------------------------------------------------------------------------------

void TweenBase::RaiseCallback(TweenCallback* callback)
{
    if (callback == nullptr)
        return;
    // The callback's one argument is the tween itself.
    void* args[] = {this};
    ambrel::Object* exception = nullptr;
    ambrel::InvokeDelegate(callback, args, &exception);
    // What the callback raised is passed on to the caller, so the code after RaiseCallback does
    // not run in that case.
    if (exception != nullptr)
        ambrel::Raise(exception);
}

void TweenBase::OnStart()
{
    if (!callbacksEnabled)
        return;
    RaiseCallback(onStart);
    // Set after the callback, so it is still false while the callback runs, and stays false when
    // callbacks are disabled or the callback raises.
    started = true;
}

// Needs the position to be at the start of play for the current direction. Reverse clears the flag
// again when it turns the tween round at such a point.
void TweenBase::OnBeginFromStart()
{
    if (!callbacksEnabled || !IsAtStartOfPlay())
        return;
    RaiseCallback(onBeginFromStart);
    beginFromStartFired = true;
}

void TweenBase::OnLoopStart()
{
    if (callbacksEnabled)
        RaiseCallback(onLoopStart);
}

void TweenBase::OnUpdate()
{
    if (callbacksEnabled)
        RaiseCallback(onUpdate);
}

void TweenBase::OnLoopComplete()
{
    if (callbacksEnabled)
        RaiseCallback(onLoopComplete);
}

void TweenBase::OnComplete()
{
    if (callbacksEnabled)
        RaiseCallback(onComplete);
}

// ---- control --------------------------------------------------------------------------------

void TweenBase::RewindToStart(bool skipDelay)
{
    // The start depends on the direction: with 3 loops of 2 seconds it is 0 forwards and 6
    // backwards.
    TweenBase::GoTo::Call(this, isBackwards ? fullDuration : 0.0f, skipDelay);
    // Set after the jump, so that the loop start is pending whatever GoTo left in the flag.
    loopStartPending = true;
}

void TweenBase::Reverse()
{
    isBackwards = !isBackwards;
    // The count rounds differently per direction and must be taken again after the flip. At 5 with
    // loops of 2 it goes from 2 to 3; with the old 2, the next backward step would see a changed
    // count and report a crossing that did not happen.
    completedLoops = LoopsAt(fullElapsed);
    if (IsAtStartOfPlay())
    {
        beginFromStartFired = false;
        loopStartPending = true;
    }
}

void TweenBase::Complete()
{
    // An endless tween has no end to jump to, so the call does nothing, in either direction.
    if (loops < 0)
        return;
    TweenBase::GoTo::Call(this, isBackwards ? 0.0f : fullDuration, true);
}

void TweenBase::PlayForward()
{
    // Turned round before Play, so that play resumes in the new direction. A tween already running
    // forwards is not reversed.
    if (isBackwards)
        ambrel::CallVirtual<&TweenBase::Reverse>(this);
    ambrel::CallVirtual<&TweenBase::Play>(this);
}

void TweenBase::PlayBackwards()
{
    if (!isBackwards)
        ambrel::CallVirtual<&TweenBase::Reverse>(this);
    ambrel::CallVirtual<&TweenBase::Play>(this);
}

// Same jump as Restart, but ends paused where Restart plays.
void TweenBase::Rewind(bool skipDelay)
{
    ambrel::CallVirtual<&TweenBase::RewindToStart>(this, skipDelay);
    ambrel::CallVirtual<&TweenBase::Pause>(this);
}

void TweenBase::Restart(bool skipDelay)
{
    ambrel::CallVirtual<&TweenBase::RewindToStart>(this, skipDelay);
    ambrel::CallVirtual<&TweenBase::Play>(this);
}

void TweenBase::GoToAndPlay(float time, bool skipDelay)
{
    TweenBase::GoTo::Call(this, time, skipDelay);
    ambrel::CallVirtual<&TweenBase::Play>(this);
}

// Yields once per resumption until the state is Complete or Killed; a tween already there ends it
// without a yield. A paused tween keeps it waiting.
ambrel::Iterator TweenBase::WaitForCompletion()
{
    while (state != TweenState::Complete && state != TweenState::Killed)
        co_yield nullptr;
}

// ---- the time step --------------------------------------------------------------------------

int32_t TweenBase::LoopsAt(float time)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative
    // durations.
    if (!(duration > 0.0f))
        return 0;
    const float loopsBehind = time / duration;
    // Forwards this counts finished loops, backwards the loops not yet fully undone. At 5 with
    // loops of 2 the quotient is 2.5, giving 2 forwards and 3 backwards; exactly on a boundary, at
    // 4, both give 2.
    return isBackwards ? Mathf::CeilToInt(loopsBehind) : Mathf::FloorToInt(loopsBehind);
}

void TweenBase::UpdateFullDuration()
{
    // Endless is tested first, as multiplying by a negative count would give a negative length.
    // Infinity also lets the clamp in StepTime run without an upper limit.
    fullDuration = loops < 0 ? INFINITY : static_cast<float>(loops) * duration;
}

bool TweenBase::StepTime(float delta)
{
    // A loop without length has nothing to play (and dividing by it would
    // give NaN positions and loop counts): a step completes it, unless it
    // loops endlessly forwards.
    if (!(duration > 0.0f))
        return StepWithoutLength(delta);

    fullElapsed = Mathf::Clamp(isBackwards ? fullElapsed - delta : fullElapsed + delta, 0.0f, fullDuration);
    // The step after a boundary reports the new loop's start, unless it also
    // plays to the end of the timeline: then the tween ends at its end (the
    // last loop's end value), not at the start of a loop it finished.
    const bool reachesEnd = isBackwards ? fullElapsed <= 0.0f : loops >= 0 && fullElapsed >= fullDuration;
    isAtStart = (isOnLoopBoundary && !reachesEnd) || IsAtStartOfPlay();
    const int32_t n = LoopsAt(fullElapsed);
    // Loops passed in this step, negative backwards. A long step can pass several: from 0.5 to 4.5
    // with loops of 2 gives 2, yet reports a single completion.
    loopsDelta = n - completedLoops;
    bool crossed = false;
    if (isAtStart)
    {
        isOnLoopBoundary = false;
        completedLoops = n;
        // Shows the exact first value of the loop, even though fullElapsed may already be a little
        // way into it.
        elapsed = isBackwards ? duration : 0.0f;
    }
    else
    {
        const float remainder = std::fmod(fullElapsed, duration);
        // The remainder test covers landing exactly on a boundary, where elapsed must read as the
        // end of the loop and not as 0.
        crossed = loopsDelta != 0 || remainder == 0.0f;
        isOnLoopBoundary = crossed;
        completedLoops = n;
        elapsed = crossed ? (isBackwards ? 0.0f : duration) : remainder;
    }

    isYoyoBackHalf = false;
    if (loopType == TweenLoopType::Yoyo)
    {
        // On a loop's last value the count already includes that loop, so the parity is turned
        // round. Forwards, after one loop with elapsed equal to duration, the count is 1 but the
        // tween is still in the forward half; one step later elapsed is 0 and the back half
        // begins. Backwards the count includes the loop being played, so the two cases swap.
        const bool odd = completedLoops % 2 != 0;
        if (isBackwards)
            isYoyoBackHalf = elapsed == 0.0f ? odd : !odd;
        else
            isYoyoBackHalf = elapsed == duration ? !odd : odd;
    }

    if (crossed)
    {
        loopStartPending = true;
        loopCompletedThisStep = true;
    }
    else
    {
        // Without a crossing elapsed is the loop's first value or lies strictly inside the loop,
        // so this clears a request left from an earlier step.
        loopStartPending = isBackwards ? elapsed == 0.0f : elapsed == duration;
        loopCompletedThisStep = false;
    }

    // Completion is this step's: a tween left complete by an earlier step and
    // moved back by GoTo (a rewind, a restart) does not complete again here.
    if (!(isBackwards ? fullElapsed <= 0.0f : loops >= 0 && completedLoops >= loops))
        return false;
    state = TweenState::Complete;
    // No loop follows the last one, so the requests for a new start are withdrawn;
    // loopCompletedThisStep stays as it is, so the final loop can still be reported.
    loopStartPending = false;
    isOnLoopBoundary = false;
    return true;
}

// Sets each field that StepTime would set, so no value from an earlier step survives. Elapsed
// stays 0, which avoids any division by the duration.
bool TweenBase::StepWithoutLength(float delta)
{
    elapsed = 0.0f;
    isAtStart = false;
    isOnLoopBoundary = false;
    isYoyoBackHalf = false;
    loopsDelta = 0;
    loopStartPending = false;
    // Forwards, only a tween with a loop count completes: an endless one
    // moves along its infinite timeline and stays at its start.
    if (!isBackwards && loops < 0)
    {
        fullElapsed = Mathf::Clamp(fullElapsed + delta, 0.0f, fullDuration);
        completedLoops = 0;
        loopCompletedThisStep = false;
        return false;
    }
    // Jumps to the end for the direction whatever the size of delta. Backwards this holds for an
    // endless tween too, since its timeline does end at 0.
    fullElapsed = isBackwards ? 0.0f : fullDuration;
    completedLoops = isBackwards ? 0 : loops;
    // With a loop count of 0 the tween completes without reporting a finished loop.
    loopCompletedThisStep = loops != 0;
    state = TweenState::Complete;
    return true;
}

} // namespace Tween

AMBREL_CLASSES(VeltoTweenBase)
{
    using namespace ambrel;
    using Tween::TweenBase;
    using T = TweenBase;
    const char* ns = Tween::kTweenNamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "TweenState");
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "TweenUpdateKind");
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "TweenLoopType");
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "OverwriteMode");
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "TweenLogLevel");
    // Invoke is registered with a ready-made invoker instead of a C++ method, since a delegate's
    // call goes to whatever targets it holds.
    DefineClass<Tween::TweenCallback>(kGameSupportAssembly, ns, "TweenCallback")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<void>(), {TypeRefOf<TweenBase*>()}, &InvokeDelegateInvoker, kVirtual);

    // Entries marked Abstract have no body here and must come from a derived class; GoTo is one
    // that the controls above depend on. PlayForward, Rewind, Restart and the like are not
    // virtual: a derived class changes them by overriding the methods they call.
    DefineClass<TweenBase>(kGameSupportAssembly, ns, "TweenBase")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("id", &T::id, kFieldFamily)
        .Field("started", &T::started, kFieldFamily)
        .Field("beginFromStartFired", &T::beginFromStartFired, kFieldFamily)
        .Field("loopStartPending", &T::loopStartPending, kFieldFamily)
        .Field("loopCompletedThisStep", &T::loopCompletedThisStep, kFieldFamily)
        .Field("elapsed", &T::elapsed, kFieldFamily)
        .Field("fullElapsed", &T::fullElapsed, kFieldFamily)
        .Field("isYoyoBackHalf", &T::isYoyoBackHalf, kFieldFamily)
        .Field("isAtStart", &T::isAtStart, kFieldFamily)
        .Field("isOnLoopBoundary", &T::isOnLoopBoundary, kFieldFamily)
        .Field("loopsDelta", &T::loopsDelta, kFieldFamily)
        .Field("completedLoops", &T::completedLoops, kFieldFamily)
        .Field("onStart", &T::onStart, kFieldFamily)
        .Field("onBeginFromStart", &T::onBeginFromStart, kFieldFamily)
        .Field("onLoopStart", &T::onLoopStart, kFieldFamily)
        .Field("onUpdate", &T::onUpdate, kFieldFamily)
        .Field("onLoopComplete", &T::onLoopComplete, kFieldFamily)
        .Field("onComplete", &T::onComplete, kFieldFamily)
        .Field("state", &T::state, kFieldFamily)
        .Field("duration", &T::duration, kFieldFamily)
        .Field("fullDuration", &T::fullDuration, kFieldFamily)
        .Field("timeScale", &T::timeScale, kFieldFamily)
        .Field("updateKind", &T::updateKind, kFieldFamily)
        .Field("loopType", &T::loopType, kFieldFamily)
        .Field("loops", &T::loops, kFieldFamily)
        .Field("autoKill", &T::autoKill, kFieldFamily)
        .Field("isBackwards", &T::isBackwards, kFieldFamily)
        .Field("callbacksEnabled", &T::callbacksEnabled, kFieldFamily)
        .Field("engineSlot", &T::engineSlot, kFieldPrivate | kFieldNotSerialized)
        .Method<&T::get_state>("get_state")
        .Method<&T::set_state>("set_state")
        .Method<&T::get_duration>("get_duration")
        .Method<&T::set_duration>("set_duration")
        .Method<&T::get_fullDuration>("get_fullDuration")
        .Method<&T::set_fullDuration>("set_fullDuration")
        .Method<&T::get_timeScale>("get_timeScale")
        .Method<&T::set_timeScale>("set_timeScale")
        .Method<&T::get_updateKind>("get_updateKind")
        .Method<&T::set_updateKind>("set_updateKind")
        .Method<&T::get_loopType>("get_loopType")
        .Method<&T::set_loopType>("set_loopType")
        .Method<&T::get_loops>("get_loops")
        .Method<&T::set_loops>("set_loops")
        .Method<&T::get_autoKill>("get_autoKill")
        .Method<&T::set_autoKill>("set_autoKill")
        .Method<&T::get_isBackwards>("get_isBackwards")
        .Method<&T::set_isBackwards>("set_isBackwards")
        .Method<&T::get_callbacksEnabled>("get_callbacksEnabled")
        .Method<&T::set_callbacksEnabled>("set_callbacksEnabled")
        .Method<&T::get_fullElapsed>("get_fullElapsed")
        .Method<&T::get_isYoyoBackHalf>("get_isYoyoBackHalf")
        .Method<&T::get_completedLoops>("get_completedLoops")
        .Method<&T::set_onStart>("set_onStart")
        .Method<&T::set_onBeginFromStart>("set_onBeginFromStart")
        .Method<&T::set_onLoopStart>("set_onLoopStart")
        .Method<&T::set_onUpdate>("set_onUpdate")
        .Method<&T::set_onLoopComplete>("set_onLoopComplete")
        .Method<&T::set_onComplete>("set_onComplete")
        .Method<&T::OnStart>("OnStart", kVirtual)
        .Method<&T::OnBeginFromStart>("OnBeginFromStart", kVirtual)
        .Method<&T::OnLoopStart>("OnLoopStart", kVirtual)
        .Method<&T::OnUpdate>("OnUpdate", kVirtual)
        .Method<&T::OnLoopComplete>("OnLoopComplete", kVirtual)
        .Method<&T::OnComplete>("OnComplete", kVirtual)
        .Abstract<T::Update>()
        .Abstract<T::IsValid>()
        .Abstract<T::RemoveProperty>()
        .Abstract<T::HasProperty>()
        .Abstract<T::GetProperties>()
        .Method<&T::Kill>("Kill", kVirtual)
        .Method<&T::Pause>("Pause", kVirtual)
        .Method<&T::Play>("Play", kVirtual)
        .Method<&T::RewindToStart>("RewindToStart", kVirtual)
        .Method<&T::Reverse>("Reverse", kVirtual)
        .Abstract<T::GoTo>()
        .Method<&T::Complete>("Complete", kVirtual)
        .Method<&T::PlayForward>("PlayForward")
        .Method<&T::PlayBackwards>("PlayBackwards")
        .Method<&T::Rewind>("Rewind")
        .Method<&T::Restart>("Restart")
        .Method<&T::GoToAndPlay>("GoToAndPlay")
        .Method<&T::WaitForCompletion>("WaitForCompletion")
        .Method<&T::StepTime>("StepTime", kMethodFamily);
}
