#pragma once
// TweenParameters: the builder with which a script describes one Tweener
// before it exists: its options and its list of property entries. Every
// setter returns the parameters, so calls chain. The loop type, ease and
// update kind start as the tween engine's defaults at the moment the
// parameters are made. One parameters object may serve several tweeners:
// an entry already bound to one is cloned for the next.
//
// The property adders each append one new entry with the given values
// (vectors as separate floats) and, where it takes one, the relative flag
// last: a relative value is a change added to the start value.
#include "managed/game-support/tween/Easing.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace VeltoEngine
{
struct Transform;
}

namespace Tween
{
struct SplinePath;
enum class ShakeKinds : int32_t;
enum class LookAtKind : int32_t;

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

    // ---- property adders ----
    TweenParameters* AddPosition(float x, float y, float z, bool relative);
    TweenParameters* AddLocalPosition(float x, float y, float z, bool relative);
    TweenParameters* AddScale(float x, float y, float z, bool relative);
    TweenParameters* AddScale(float s, bool relative); // (s, s, s)
    TweenParameters* AddEulerAngles(float x, float y, float z, bool relative);
    TweenParameters* AddLocalEulerAngles(float x, float y, float z, bool relative);
    // Degrees, each axis the shortest way round.
    TweenParameters* AddRotation(float x, float y, float z, bool relative);
    TweenParameters* AddLocalRotation(float x, float y, float z, bool relative);
    TweenParameters* AddQuaternionRotation(float x, float y, float z, float w, bool relative);
    TweenParameters* AddLocalQuaternionRotation(float x, float y, float z, float w, bool relative);
    TweenParameters* AddMaterialColor(ambrel::String* propertyName, float r, float g, float b, float a, bool relative);
    // Always relative to where the target is.
    TweenParameters* AddShake(ShakeKinds kinds, int32_t frameInterval, bool useLocal, float x, float y, float z);
    TweenParameters* AddPathPosition(SplinePath* path, LookAtKind lookAt, VeltoEngine::Transform* lookTarget,
                                     bool relative);
    TweenParameters* AddPathScale(SplinePath* path, bool relative);
    TweenParameters* AddNamedPath(ambrel::String* member, SplinePath* path, bool relative);
    TweenParameters* AddNamedVector2(ambrel::String* member, float x, float y, bool relative);
    TweenParameters* AddNamedVector3(ambrel::String* member, float x, float y, float z, bool relative);
    TweenParameters* AddNamedVector4(ambrel::String* member, float x, float y, float z, float w, bool relative);
    TweenParameters* AddNamedVector3X(ambrel::String* member, float x, bool relative);
    TweenParameters* AddNamedVector3Y(ambrel::String* member, float y, bool relative);
    TweenParameters* AddNamedVector3Z(ambrel::String* member, float z, bool relative);
    TweenParameters* AddNamedColor(ambrel::String* member, float r, float g, float b, float a, bool relative);
    TweenParameters* AddNamedInt(ambrel::String* member, int32_t value, bool relative);
    TweenParameters* AddNamedFloat(ambrel::String* member, float value, bool relative);
};
} // namespace Tween
