#pragma once
// TweenProperty: the base of every property entry a Tweener animates. An
// entry knows one kind of value; the tweener checks it against its target
// (ValidateTarget), binds it (Init), lets it take its start values when the
// tween starts (Startup) and hands it the play position at every update
// (Update). Two entries are equal when they animate the same property.
//
// An entry class overrides the virtual methods by registering methods of
// the same names (flags kMethodPublic | kMethodVirtual); the tweener calls
// an override directly when its C++ signature is the base's (void
// Update(float), void Startup(), void Init(Tweener*), bool
// ValidateTarget(ambrel::Object*), bool Equals(ambrel::Object*)).
#include "Platform/ambrel/Virtual.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/game-support/tween/Easing.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Tween
{
// An entry that animates a member found by its name: entries of this kind
// are equal when their member names are.
struct INamedProperty : ambrel::Object
{
    using GetMemberName = ambrel::InterfaceMethod<INamedProperty, "GetMemberName", ambrel::String*()>;
};

struct TweenProperty : ambrel::Object
{
    bool isInitialized;
    bool isRelative; // the given value is a change added to the start value
    Ref<Tweener> owner;
    EaseFunction* easeFunction;
    ambrel::Object* target; // the resolved target, or a named entry's setter

    void Ctor() {}

    // ---- virtual ----
    // Binds the entry to its tweener and takes the tweener's curve when the
    // entry has none.
    void Init(Tweener* tweener);
    bool ValidateTarget(ambrel::Object*) { return true; }
    // Abstract: the entry classes supply them.
    using Update = ambrel::InterfaceMethod<TweenProperty, "Update", void(float)>;
    using Startup = ambrel::InterfaceMethod<TweenProperty, "Startup", void()>;
    bool Equals(ambrel::Object* other);
    int32_t GetHashCode(); // the identity hash: equal entries may differ

    // A member-wise copy, unbound: no owner, no curve, not initialised.
    TweenProperty* Clone();
    void SetEase(EaseKind kind);
    bool IsInitialized() { return isInitialized; }
    // The curve at elapsed over the owner's loop; a loop without length
    // gives the end value (b + c) rather than a division by zero.
    float Ease(float elapsed, float b, float c);
    // The owner runs from the given values to the current ones.
    bool IsFrom();
    // The given value is the change: a relative to-tween (a relative
    // from-tween behaves as an absolute one).
    bool ChangeIsGiven() { return isRelative && !IsFrom(); }

    // start + change x factor per component; the factor is not clamped, so
    // overshooting curves overshoot the value.
    static VeltoEngine::Vector2 UnclampedLerp(VeltoEngine::Vector2 start, VeltoEngine::Vector2 change, float factor);
    static VeltoEngine::Vector3 UnclampedLerp(VeltoEngine::Vector3 start, VeltoEngine::Vector3 change, float factor);
    static VeltoEngine::Vector4 UnclampedLerp(VeltoEngine::Vector4 start, VeltoEngine::Vector4 change, float factor);
    static VeltoEngine::Color UnclampedLerp(VeltoEngine::Color start, VeltoEngine::Color change, float factor);
};

// Equal strings (two nulls too), as the entries compare member and property names.
bool SameText(const ambrel::String* a, const ambrel::String* b);
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::INamedProperty, "Tween", "INamedProperty")
