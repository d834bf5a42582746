#pragma once
// The entries that animate a public property of any object, found by its
// name (MemberAccess.h): a float, an int, a Vector2, Vector3 or Vector4, one
// axis of a Vector3, or a colour. ValidateTarget asks for the property's
// setter and keeps it (no setter: the entry is refused); Startup reads the
// current value through its getter; Update writes through the setter. Named
// entries are equal when their member names are, whatever their classes.
#include "managed/game-support/tween/MemberAccess.h"
#include "managed/game-support/tween/ValueProperties.h"

namespace Tween
{
struct NamedFloatProperty : TweenProperty
{
    ambrel::String* memberName;
    float givenValue;
    float startValue;
    float endValue;
    float changeValue;

    void Ctor() {}
    void Ctor(ambrel::String* name, float value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};

// Written as the nearest integer, ties to the even one (2.5 gives 2).
struct NamedIntProperty : TweenProperty
{
    ambrel::String* memberName;
    int32_t givenValue;
    int32_t startValue;
    int32_t endValue;
    int32_t changeValue;

    void Ctor() {}
    void Ctor(ambrel::String* name, int32_t value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);

    // The nearest int, ties to even; beyond the int range the nearest end
    // of it, not-a-number 0.
    static int32_t RoundToInt(float value);
};

struct NamedVector2Property : TweenProperty
{
    ambrel::String* memberName;
    Vector2 givenValue;
    Vector2 startValue;
    Vector2 endValue;
    Vector2 changeValue;

    void Ctor() {}
    void Ctor(ambrel::String* name, Vector2 value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};

struct NamedVector3Property : Vector3TweenProperty
{
    ambrel::String* memberName;
    MemberSetter* setter;

    void Ctor() {}
    void Ctor(ambrel::String* name, Vector3 value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};

// One component of a Vector3 property (x here; y and z in the subclasses).
// Update reads the whole vector and writes it back with its component
// replaced, so the other two keep what they hold at that moment.
struct NamedVector3XProperty : Vector3TweenProperty
{
    ambrel::String* memberName;
    MemberSetter* setter;
    MemberGetter* getter;
    float givenAxisValue;
    float startAxisValue;
    float endAxisValue;
    float changeAxisValue;
    int32_t axis; // 0 x, 1 y, 2 z: set by each class's constructor

    void Ctor() { axis = 0; }
    void Ctor(ambrel::String* name, float value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);

    float AxisOf(Vector3 v) const;
};

struct NamedVector3YProperty : NamedVector3XProperty
{
    void Ctor() { axis = 1; }
    void Ctor(ambrel::String* name, float value, bool relative);
};

struct NamedVector3ZProperty : NamedVector3XProperty
{
    void Ctor() { axis = 2; }
    void Ctor(ambrel::String* name, float value, bool relative);
};

struct NamedVector4Property : TweenProperty
{
    ambrel::String* memberName;
    Vector4 givenValue;
    Vector4 startValue;
    Vector4 endValue;
    Vector4 changeValue;

    void Ctor() {}
    void Ctor(ambrel::String* name, Vector4 value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};

// The colour base's Init resolves a material when the target bears one; the
// entry itself writes the named property.
struct NamedColorProperty : ColorTweenProperty
{
    ambrel::String* memberName;
    MemberSetter* setter;

    void Ctor() {}
    void Ctor(ambrel::String* name, Color value, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::NamedFloatProperty, "Tween", "NamedFloatProperty")
AMBREL_MANAGED_NAME(Tween::NamedIntProperty, "Tween", "NamedIntProperty")
AMBREL_MANAGED_NAME(Tween::NamedVector2Property, "Tween", "NamedVector2Property")
AMBREL_MANAGED_NAME(Tween::NamedVector3Property, "Tween", "NamedVector3Property")
AMBREL_MANAGED_NAME(Tween::NamedVector3XProperty, "Tween", "NamedVector3XProperty")
AMBREL_MANAGED_NAME(Tween::NamedVector3YProperty, "Tween", "NamedVector3YProperty")
AMBREL_MANAGED_NAME(Tween::NamedVector3ZProperty, "Tween", "NamedVector3ZProperty")
AMBREL_MANAGED_NAME(Tween::NamedVector4Property, "Tween", "NamedVector4Property")
AMBREL_MANAGED_NAME(Tween::NamedColorProperty, "Tween", "NamedColorProperty")
