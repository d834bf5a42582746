#pragma once
// TweenBase: the abstract base of everything the tween engine runs. It owns
// one timeline, a loop of `duration` seconds repeated `loops` times (or
// endlessly), played forwards or backwards, restarting or ping-ponging at
// each loop, with a run state and six callbacks. StepTime turns a delta into
// the position inside the current loop and the flags that tell a subclass
// which callbacks are due; Tweener and TweenSequence apply the position.
//
// The overridable operations are managed virtual methods: C++ callers reach
// an override with ambrel::CallVirtual<&TweenBase::Play>(tween), an abstract
// one with TweenBase::Update::Call(tween, delta).
#include "Platform/ambrel/Virtual.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
struct TweenBase : ambrel::Object
{
    // The base initialises nothing: every field starts at zero, false or
    // null, and the subclass constructors set what they need.
    int32_t id;
    bool started;
    bool beginFromStartFired;
    bool loopStartPending;
    bool loopCompletedThisStep;
    float elapsed;     // position inside the current loop, 0 to duration
    float fullElapsed; // position on the whole timeline, 0 to fullDuration
    bool isYoyoBackHalf;
    bool isAtStart;
    bool isOnLoopBoundary;
    int32_t loopsDelta;
    int32_t completedLoops;
    TweenCallback* onStart;
    TweenCallback* onBeginFromStart;
    TweenCallback* onLoopStart;
    TweenCallback* onUpdate;
    TweenCallback* onLoopComplete;
    TweenCallback* onComplete;
    TweenState state;
    float duration;
    float fullDuration; // loops x duration, infinite when loops is negative
    float timeScale;
    TweenUpdateKind updateKind;
    TweenLoopType loopType;
    int32_t loops; // negative: endless
    bool autoKill;
    bool isBackwards;
    bool callbacksEnabled;
    // The engine's bookkeeping: 1 + the index in its running list, 0 when
    // the tween is not in it.
    int32_t engineSlot;

    // ---- accessors: they store the value and nothing else ----
    TweenState get_state() { return state; }
    void set_state(TweenState value) { state = value; }
    float get_duration() { return duration; }
    void set_duration(float value) { duration = value; }
    float get_fullDuration() { return fullDuration; }
    void set_fullDuration(float value) { fullDuration = value; }
    float get_timeScale() { return timeScale; }
    void set_timeScale(float value) { timeScale = value; }
    TweenUpdateKind get_updateKind() { return updateKind; }
    void set_updateKind(TweenUpdateKind value) { updateKind = value; }
    TweenLoopType get_loopType() { return loopType; }
    void set_loopType(TweenLoopType value) { loopType = value; }
    int32_t get_loops() { return loops; }
    void set_loops(int32_t value) { loops = value; }
    bool get_autoKill() { return autoKill; }
    void set_autoKill(bool value) { autoKill = value; }
    bool get_isBackwards() { return isBackwards; }
    void set_isBackwards(bool value) { isBackwards = value; }
    bool get_callbacksEnabled() { return callbacksEnabled; }
    void set_callbacksEnabled(bool value) { callbacksEnabled = value; }
    float get_fullElapsed() { return fullElapsed; }
    bool get_isYoyoBackHalf() { return isYoyoBackHalf; }
    int32_t get_completedLoops() { return completedLoops; }
    void set_onStart(TweenCallback* value) { onStart = value; }
    void set_onBeginFromStart(TweenCallback* value) { onBeginFromStart = value; }
    void set_onLoopStart(TweenCallback* value) { onLoopStart = value; }
    void set_onUpdate(TweenCallback* value) { onUpdate = value; }
    void set_onLoopComplete(TweenCallback* value) { onLoopComplete = value; }
    void set_onComplete(TweenCallback* value) { onComplete = value; }

    // ---- virtual: the callback invokers ----
    void OnStart();
    void OnBeginFromStart();
    void OnLoopStart();
    void OnUpdate();
    void OnLoopComplete();
    void OnComplete();
    // ---- virtual: control ----
    void Kill() { state = TweenState::Killed; }
    void Pause() { state = TweenState::Paused; }
    void Play() { state = TweenState::Running; }
    void RewindToStart(bool skipDelay);
    void Reverse();
    void Complete();
    // ---- abstract: the subclasses supply them ----
    using Update = ambrel::InterfaceMethod<TweenBase, "Update", bool(float)>;
    using IsValid = ambrel::InterfaceMethod<TweenBase, "IsValid", bool()>;
    using RemoveProperty = ambrel::InterfaceMethod<TweenBase, "RemoveProperty", bool(TweenProperty*)>;
    using HasProperty = ambrel::InterfaceMethod<TweenBase, "HasProperty", bool(TweenProperty*)>;
    using GetProperties = ambrel::InterfaceMethod<TweenBase, "GetProperties", ambrel::List*()>;
    using GoTo = ambrel::InterfaceMethod<TweenBase, "GoTo", void(float, bool)>;

    // ---- control built on the virtual operations ----
    void PlayForward();
    void PlayBackwards();
    void Rewind(bool skipDelay);
    void Restart(bool skipDelay);
    void GoToAndPlay(float time, bool skipDelay);
    // A coroutine for a script component that ends once the tween is
    // complete or killed.
    ambrel::Iterator WaitForCompletion();

    // The shared time step; true when this step completed the tween.
    bool StepTime(float delta);
    // The position the subclass applies: elapsed, mirrored in a yoyo's back half.
    float PlayPosition() { return isYoyoBackHalf ? duration - elapsed : elapsed; }
    // Whole loops behind a time on the timeline, counted as the current
    // direction counts them (0 for a loop without length).
    int32_t LoopsAt(float time);
    // The start of play: the end of the timeline when playing backwards.
    bool IsAtStartOfPlay() { return fullElapsed == (isBackwards ? fullDuration : 0.0f); }
    // loops x duration, or infinite for endless loops.
    void UpdateFullDuration();

protected:
    void RaiseCallback(TweenCallback* callback);

private:
    bool StepWithoutLength(float delta);
};

// The log's text of any managed object: its string form ("Null" for null).
ambrel::String* TextOf(ambrel::Object* object);
// An engine object whose native object is gone (equal to null).
bool IsDestroyedEngineObject(ambrel::Object* object);
} // namespace Tween
