#pragma once
// TweenParameters: the builder with which a script describes one Tweener
// before it exists: its options and its list of property entries. Every
// setter returns the parameters, so calls chain. The loop type, ease and
// update kind start as the tween engine's defaults at the moment the
// parameters are made. One parameters object may serve several tweeners:
// an entry already bound to one is cloned for the next.
#include "managed/game-support/tween/Easing.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
struct TweenParameters : ambrel::Object
{
    ambrel::List* entries; // List`1 of TweenProperty, in order of addition
    int32_t id;
    float delay;
    int32_t loops;
    int32_t timeScale; // whole factors only
    TweenLoopType loopType;
    EaseKind ease;
    bool paused;
    TweenUpdateKind updateKind;
    bool isFrom;
    TweenCallback* onStart;
    TweenCallback* onBeginFromStart;
    TweenCallback* onLoopStart;
    TweenCallback* onUpdate;
    TweenCallback* onLoopComplete;
    TweenCallback* onComplete;

    void Ctor();

    TweenParameters* SetId(int32_t value);
    TweenParameters* SetDelay(float seconds);
    TweenParameters* SetLoops(int32_t count);
    TweenParameters* SetLoops(int32_t count, TweenLoopType type);
    TweenParameters* SetTimeScale(int32_t value);
    TweenParameters* SetEase(EaseKind kind);
    TweenParameters* SetPaused();
    TweenParameters* SetUpdateKind(TweenUpdateKind kind);
    TweenParameters* SetIsFrom();
    TweenParameters* ClearIsFrom();
    TweenParameters* SetOnStart(TweenCallback* callback);
    TweenParameters* SetOnBeginFromStart(TweenCallback* callback);
    TweenParameters* SetOnLoopStart(TweenCallback* callback);
    TweenParameters* SetOnUpdate(TweenCallback* callback);
    TweenParameters* SetOnLoopComplete(TweenCallback* callback);
    TweenParameters* SetOnComplete(TweenCallback* callback);
    TweenParameters* ClearCallbacks();
    ambrel::List* GetEntries() { return entries; }
    // An entry built by the caller; whether it fits the target is checked
    // when a tweener is built from the parameters.
    TweenParameters* AddEntry(TweenProperty* entry);
    TweenParameters* ClearEntries();
};
} // namespace Tween
