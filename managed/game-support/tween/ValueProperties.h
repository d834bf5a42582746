#pragma once
// The value bases of the tween entries and the material-colour entry. Each
// base keeps the given value and, from Startup on, the start, end and
// change: the end is the given value; a from-tween starts at the given value
// and ends at the current one; the change is the end minus the start, or the
// given value itself for a relative to-tween. Update writes the start plus
// the change times the eased factor, not clamped.
//
// Vector3TweenProperty and QuaternionTweenProperty animate a Transform.
// ColorTweenProperty animates a material: a Material target directly, or the
// own material of the Renderer of a GameObject, Transform or Renderer target
// (the renderer gets its copy at Init; one without a Renderer raises
// NullReferenceException there).
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenProperty.h"

namespace Tween
{
using VeltoEngine::Color;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
using VeltoEngine::Vector4;

// The rule every entry with a given value follows at Startup: the end is the
// given value; a from-tween starts there and ends at the current value, any
// other starts at the current value.
template <typename T> void TakeStartAndEnd(TweenProperty* entry, T given, T current, T& start, T& end)
{
    end = given;
    if (entry->IsFrom())
    {
        start = given;
        end = current;
    }
    else
        start = current;
}

// The change: the given value itself for a relative to-tween, else end - start.
template <typename T> T ChangeOf(TweenProperty* entry, T start, T end)
{
    return entry->ChangeIsGiven() ? end : end - start;
}

struct Vector3TweenProperty : TweenProperty
{
    Vector3 givenValue;
    Vector3 startValue;
    Vector3 endValue;
    Vector3 changeValue;

    bool ValidateTarget(ambrel::Object* candidate); // a Transform
    // A new given value; the start, end and change are taken anew from the
    // current value while the tween's time runs on.
    void Retarget(Vector3 value);

    // Start, end and change from the current value.
    void TakeValues(Vector3 current);
    Vector3 ValueAt(float elapsed) { return UnclampedLerp(startValue, changeValue, Ease(elapsed, 0.0f, 1.0f)); }
};

struct ColorTweenProperty : TweenProperty
{
    Color givenValue;
    Color startValue;
    Color endValue;
    Color changeValue;

    // Resolves the material from the owner's target, then binds.
    void Init(Tweener* tweener);
    bool ValidateTarget(ambrel::Object* candidate); // Material, GameObject, Transform or Renderer

    void TakeValues(Color current);
    Color ValueAt(float elapsed) { return UnclampedLerp(startValue, changeValue, Ease(elapsed, 0.0f, 1.0f)); }
    // The resolved material; none raises NullReferenceException.
    VeltoEngine::Material* TargetMaterial();
};

struct QuaternionTweenProperty : TweenProperty
{
    Quaternion givenValue;
    Quaternion startValue;
    Quaternion endValue;

    bool ValidateTarget(ambrel::Object* candidate); // a Transform

    // Start and end from the current rotation; a relative to-tween ends at
    // start x given.
    void TakeValues(Quaternion current);
};

// A colour property of the target's material, by its shader property name.
struct MaterialColorProperty : ColorTweenProperty
{
    ambrel::String* propertyName;

    void Ctor() {}
    void Ctor(ambrel::String* name, Color value, bool relative);

    void Startup();
    void Update(float elapsed);
    // Equal entries of this class also name the same shader property.
    bool Equals(ambrel::Object* other);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::Vector3TweenProperty, "Tween", "Vector3TweenProperty")
AMBREL_MANAGED_NAME(Tween::ColorTweenProperty, "Tween", "ColorTweenProperty")
AMBREL_MANAGED_NAME(Tween::QuaternionTweenProperty, "Tween", "QuaternionTweenProperty")
AMBREL_MANAGED_NAME(Tween::MaterialColorProperty, "Tween", "MaterialColorProperty")
