#pragma once
// One-call tweens of one property: each makes new parameters (with the
// engine's defaults), adds the one entry and hands the tween to TweenEngine
// To or From, returning the tweener already running in the engine.
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TransformProperties.h"

namespace Tween
{
struct TweenShortcuts
{
    using Transform = VeltoEngine::Transform;

    // The rotation given as Euler angles, each axis the shortest way round.
    static Tweener* RotationTo(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* RotationFrom(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* LocalRotationTo(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* LocalRotationFrom(Transform* target, float duration, Vector3 angles, bool relative);
    // The Euler angles as they are.
    static Tweener* EulerAnglesTo(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* EulerAnglesFrom(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* LocalEulerAnglesTo(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* LocalEulerAnglesFrom(Transform* target, float duration, Vector3 angles, bool relative);
    static Tweener* PositionTo(Transform* target, float duration, Vector3 position, bool relative);
    static Tweener* PositionFrom(Transform* target, float duration, Vector3 position, bool relative);
    static Tweener* LocalPositionTo(Transform* target, float duration, Vector3 position, bool relative);
    static Tweener* LocalPositionFrom(Transform* target, float duration, Vector3 position, bool relative);
    static Tweener* ScaleTo(Transform* target, float duration, Vector3 scale, bool relative);
    static Tweener* ScaleTo(Transform* target, float duration, float scale, bool relative); // (s, s, s)
    static Tweener* ScaleFrom(Transform* target, float duration, Vector3 scale, bool relative);
    static Tweener* Shake(Transform* target, float duration, Vector3 magnitude, ShakeKinds kinds, int32_t frameInterval,
                          bool useLocal);
    // A material, or the material of a GameObject's, Transform's or Renderer's renderer.
    static Tweener* MaterialColorTo(ambrel::Object* target, float duration, Color color, ambrel::String* propertyName);
    static Tweener* MaterialColorFrom(ambrel::Object* target, float duration, Color color,
                                      ambrel::String* propertyName);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::TweenShortcuts, "Tween", "TweenShortcuts")
