/*
 * Tween entries that animate one property of an object, picked by name. Each goes through the same
 * steps: Ctor stores the name, value and relative flag, ValidateTarget binds a setter or refuses
 * the candidate, Startup reads the current value and works out the range, and Update writes an
 * eased value through the setter. Update therefore depends on both steps before it. The
 * whole-Vector3 and colour entries leave the value arithmetic to inherited methods, while the
 * others keep their own start, end and change. The registration at the end describes the classes
 * to the runtime.
 */
#include "managed/game-support/tween/NamedProperties.h"

#include "managed/game-support/tween/Tweener.h"

#include <cmath>
#include <cstdint>

namespace Tween
{
namespace VE = VeltoEngine;

namespace
{
ambrel::Object* OwnerTarget(TweenProperty* entry)
{
    // Read through the owner, so the entry must have one before Startup runs; ValidateTarget works
    // on the candidate it is handed instead.
    return entry->owner->target;
}

// The current value of the named property of the owner's target; a
// property without a getter raises NullReferenceException.
template <typename T> T CurrentValue(TweenProperty* entry, ambrel::String* name)
{
    // ValidateTarget asks only for a setter, so a write-only property passes there and is stopped
    // here: GetterFor logs it and returns null, and GetMember raises on the null.
    return GetMember<T>(GetterFor<T>(OwnerTarget(entry), name));
}

MemberSetter* SlotSetter(TweenProperty* entry)
{
    // In entries that use this helper the inherited target slot holds the setter delegate, not the
    // animated object. The cast is unchecked and relies on ValidateTarget having filled the slot.
    return static_cast<MemberSetter*>(entry->target);
}
} // namespace

// ---- float ----

void NamedFloatProperty::Ctor(ambrel::String* name, float value, bool relative)
{
    // Nothing is looked up yet: the name is resolved only once ValidateTarget has an object to
    // search.
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedFloatProperty::ValidateTarget(ambrel::Object* candidate)
{
    // SetterFor has already logged the reason when it gives null, so the result is simply passed
    // on as false.
    target = SetterFor<float>(candidate, memberName);
    return target != nullptr;
}

void NamedFloatProperty::Startup()
{
    // Start and end have to be settled first, as the change on the next line is derived from them.
    TakeStartAndEnd(this, givenValue, CurrentValue<float>(this, memberName), startValue, endValue);
    changeValue = ChangeOf(this, startValue, endValue);
}

void NamedFloatProperty::Update(float elapsed)
{
    // Computed from the stored start, not from the property's present value, so updates do not add
    // up and a value written by other code in between is replaced.
    SetMember<float>(SlotSetter(this), Ease(elapsed, startValue, changeValue));
}

// ---- int ----

void NamedIntProperty::Ctor(ambrel::String* name, int32_t value, bool relative)
{
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedIntProperty::ValidateTarget(ambrel::Object* candidate)
{
    target = SetterFor<int32_t>(candidate, memberName);
    return target != nullptr;
}

void NamedIntProperty::Startup()
{
    TakeStartAndEnd(this, givenValue, CurrentValue<int32_t>(this, memberName), startValue, endValue);
    // Wrapping, as managed int arithmetic does, never overflowing.
    const auto difference = static_cast<int32_t>(static_cast<uint32_t>(endValue) - static_cast<uint32_t>(startValue));
    // When the change is given, the end value itself serves as the change. Otherwise a start of 10
    // and an end of 25 give 15, and a start of 2147483647 with an end of -2147483648 wraps to 1.
    changeValue = ChangeIsGiven() ? endValue : difference;
}

void NamedIntProperty::Update(float elapsed)
{
    // The curve works in float, so whole numbers beyond 16777216 may be rounded on the way;
    // 16777217 becomes 16777216.
    const float value = Ease(elapsed, static_cast<float>(startValue), static_cast<float>(changeValue));
    SetMember<int32_t>(SlotSetter(this), RoundToInt(value));
}

int32_t NamedIntProperty::RoundToInt(float value)
{
    // NaN fails both range comparisons below and would reach the cast, whose result is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(static_cast<double>(value)); // ties to even
    // The limits are tested before the cast because converting an out-of-range value is undefined.
    // Double holds both int limits exactly, which float does not: 2147483647 would become
    // 2147483648.
    if (rounded <= -2147483648.0)
        return INT32_MIN;
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(rounded);
}

// ---- Vector2 ----

void NamedVector2Property::Ctor(ambrel::String* name, Vector2 value, bool relative)
{
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedVector2Property::ValidateTarget(ambrel::Object* candidate)
{
    target = SetterFor<Vector2>(candidate, memberName);
    return target != nullptr;
}

void NamedVector2Property::Startup()
{
    TakeStartAndEnd(this, givenValue, CurrentValue<Vector2>(this, memberName), startValue, endValue);
    changeValue = ChangeOf(this, startValue, endValue);
}

void NamedVector2Property::Update(float elapsed)
{
    // The curve is evaluated once, as a fraction from 0 to 1, and shared by both components. The
    // lerp is unclamped so that a curve which overshoots past 1 carries the value past its end.
    SetMember<Vector2>(SlotSetter(this), UnclampedLerp(startValue, changeValue, Ease(elapsed, 0.0f, 1.0f)));
}

// ---- Vector3 ----

void NamedVector3Property::Ctor(ambrel::String* name, Vector3 value, bool relative)
{
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedVector3Property::ValidateTarget(ambrel::Object* candidate)
{
    // The delegate goes into the entry's own typed field here, so Update needs no cast from the
    // target slot.
    setter = SetterFor<Vector3>(candidate, memberName);
    return setter != nullptr;
}

void NamedVector3Property::Startup()
{
    // The inherited TakeValues receives the current value, and Update later asks ValueAt for the
    // eased one.
    TakeValues(CurrentValue<Vector3>(this, memberName));
}

void NamedVector3Property::Update(float elapsed)
{
    SetMember<Vector3>(setter, ValueAt(elapsed));
}

// ---- one axis of a Vector3 ----

void NamedVector3XProperty::Ctor(ambrel::String* name, float value, bool relative)
{
    memberName = name;
    givenAxisValue = value;
    isRelative = relative;
    axis = 0;
}

void NamedVector3YProperty::Ctor(ambrel::String* name, float value, bool relative)
{
    // The base constructor sets axis to 0, so the assignment must follow it; the other way round
    // this entry would animate x.
    NamedVector3XProperty::Ctor(name, value, relative);
    axis = 1;
}

void NamedVector3ZProperty::Ctor(ambrel::String* name, float value, bool relative)
{
    NamedVector3XProperty::Ctor(name, value, relative);
    axis = 2;
}

float NamedVector3XProperty::AxisOf(Vector3 v) const
{
    // Any axis other than 1 or 2 reads as x, the same choice that Update makes when it writes.
    return axis == 1 ? v.y : axis == 2 ? v.z : v.x;
}

bool NamedVector3XProperty::ValidateTarget(ambrel::Object* candidate)
{
    setter = SetterFor<Vector3>(candidate, memberName);
    return setter != nullptr;
}

void NamedVector3XProperty::Startup()
{
    // Kept in a field, unlike in the other entries, because Update reads the property again each
    // time. If there is no getter, GetMember raises on the next line.
    getter = GetterFor<Vector3>(OwnerTarget(this), memberName);
    TakeStartAndEnd(this, givenAxisValue, AxisOf(GetMember<Vector3>(getter)), startAxisValue, endAxisValue);
    changeAxisValue = ChangeOf(this, startAxisValue, endAxisValue);
}

void NamedVector3XProperty::Update(float elapsed)
{
    // The setter takes a whole vector, so the present one is read first and a single component
    // replaced. With (1, 2, 3), axis 1 and an eased value of 5, (1, 5, 3) is written. Reading
    // afresh keeps what other code, or an entry for another axis, has put in the other two
    // components.
    Vector3 v = GetMember<Vector3>(getter);
    const float value = Ease(elapsed, startAxisValue, changeAxisValue);
    (axis == 1 ? v.y : axis == 2 ? v.z : v.x) = value;
    SetMember<Vector3>(setter, v);
}

// ---- Vector4 ----

void NamedVector4Property::Ctor(ambrel::String* name, Vector4 value, bool relative)
{
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedVector4Property::ValidateTarget(ambrel::Object* candidate)
{
    target = SetterFor<Vector4>(candidate, memberName);
    return target != nullptr;
}

void NamedVector4Property::Startup()
{
    TakeStartAndEnd(this, givenValue, CurrentValue<Vector4>(this, memberName), startValue, endValue);
    changeValue = ChangeOf(this, startValue, endValue);
}

void NamedVector4Property::Update(float elapsed)
{
    // One eased fraction drives all four components, so they keep in step.
    SetMember<Vector4>(SlotSetter(this), UnclampedLerp(startValue, changeValue, Ease(elapsed, 0.0f, 1.0f)));
}

// ---- colour ----

void NamedColorProperty::Ctor(ambrel::String* name, Color value, bool relative)
{
    memberName = name;
    givenValue = value;
    isRelative = relative;
}

bool NamedColorProperty::ValidateTarget(ambrel::Object* candidate)
{
    setter = SetterFor<Color>(candidate, memberName);
    return setter != nullptr;
}

void NamedColorProperty::Startup()
{
    // The getter is needed only for this one read, so it is not kept; later updates only write.
    TakeValues(CurrentValue<Color>(this, memberName));
}

void NamedColorProperty::Update(float elapsed)
{
    SetMember<Color>(setter, ValueAt(elapsed));
}
} // namespace Tween

namespace
{
using namespace ambrel;
constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

// The name accessors and the three overrides every named entry registers.
template <typename E> ClassBuilder& NamedMembers(ClassBuilder& b)
{
    // The members are taken by name from E, so each entry type must offer all five. The overrides
    // are registered as virtual so that a call through the base class reaches them; SetMemberName
    // is not virtual.
    return b.Implements(Tween::kTweenNamespace, "INamedProperty")
        .template Method<&E::GetMemberName>("GetMemberName", kVirtual)
        .template Method<&E::SetMemberName>("SetMemberName")
        .template Method<&E::ValidateTarget>("ValidateTarget", kVirtual)
        .template Method<&E::Startup>("Startup", kVirtual)
        .template Method<&E::Update>("Update", kVirtual);
}

// The value fields of the entries based directly on TweenProperty.
template <typename E> ClassBuilder& ValueFields(ClassBuilder& b)
{
    return b.Field("memberName", &E::memberName, kFieldPrivate)
        .Field("givenValue", &E::givenValue, kFieldPrivate)
        .Field("startValue", &E::startValue, kFieldPrivate)
        .Field("endValue", &E::endValue, kFieldPrivate)
        .Field("changeValue", &E::changeValue, kFieldPrivate);
}

template <typename E, typename V> ClassBuilder& Constructors(ClassBuilder& b)
{
    // Ctor is overloaded, and the casts pick the form without arguments and the one with three. V
    // must be exactly the type of the value parameter, or the cast does not compile.
    return b.Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
        .template Method<static_cast<void (E::*)(String*, V, bool)>(&E::Ctor)>(".ctor");
}
} // namespace

AMBREL_CLASSES(TweenNamedProperties)
{
    using namespace Tween;
    using VeltoEngine::Color;
    using VeltoEngine::Vector2;
    using VeltoEngine::Vector3;
    using VeltoEngine::Vector4;
    const char* ns = kTweenNamespace;
    const TypeRef vector3{"VeltoEngine", "Vector3"};
    const TypeRef setterDefinition{ns, "MemberSetter`1"};
    const TypeRef getterDefinition{ns, "MemberGetter`1"};

    {
        ClassBuilder b = DefineClass<NamedFloatProperty>(kGameSupportAssembly, ns, "NamedFloatProperty");
        b.Parent(ns, "TweenProperty");
        // The calls nest, so they run from the inside out: fields, then members, then
        // constructors, all on the same builder, which each helper returns by reference.
        Constructors<NamedFloatProperty, float>(NamedMembers<NamedFloatProperty>(ValueFields<NamedFloatProperty>(b)));
    }
    {
        ClassBuilder b = DefineClass<NamedIntProperty>(kGameSupportAssembly, ns, "NamedIntProperty");
        b.Parent(ns, "TweenProperty");
        Constructors<NamedIntProperty, int32_t>(NamedMembers<NamedIntProperty>(ValueFields<NamedIntProperty>(b)));
    }
    {
        ClassBuilder b = DefineClass<NamedVector2Property>(kGameSupportAssembly, ns, "NamedVector2Property");
        b.Parent(ns, "TweenProperty");
        Constructors<NamedVector2Property, Vector2>(
            NamedMembers<NamedVector2Property>(ValueFields<NamedVector2Property>(b)));
    }
    {
        ClassBuilder b = DefineClass<NamedVector4Property>(kGameSupportAssembly, ns, "NamedVector4Property");
        b.Parent(ns, "TweenProperty");
        Constructors<NamedVector4Property, Vector4>(
            NamedMembers<NamedVector4Property>(ValueFields<NamedVector4Property>(b)));
    }
    {
        using E = NamedVector3Property;
        ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, "NamedVector3Property");
        // Only the name and the setter are added to the parent's fields. The setter's C++ type
        // does not tell its type argument, so the field is described as a MemberSetter`1 over
        // Vector3, with its offset passed separately.
        b.Parent(ns, "Vector3TweenProperty")
            .Field("memberName", &E::memberName, kFieldPrivate)
            .FieldOfGenericType("setter", setterDefinition, {vector3}, detail::MemberOffset(&E::setter), kFieldPrivate);
        Constructors<E, Vector3>(NamedMembers<E>(b));
    }
    {
        using E = NamedVector3XProperty;
        ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, "NamedVector3XProperty");
        // Although the parent is the Vector3 entry type, the range here is kept in separate float
        // fields for the one axis. The axis field has family access, as the derived Y and Z
        // entries set it in their constructors.
        b.Parent(ns, "Vector3TweenProperty")
            .Field("memberName", &E::memberName, kFieldPrivate)
            .FieldOfGenericType("setter", setterDefinition, {vector3}, detail::MemberOffset(&E::setter), kFieldPrivate)
            .FieldOfGenericType("getter", getterDefinition, {vector3}, detail::MemberOffset(&E::getter), kFieldPrivate)
            .Field("givenAxisValue", &E::givenAxisValue, kFieldPrivate)
            .Field("startAxisValue", &E::startAxisValue, kFieldPrivate)
            .Field("endAxisValue", &E::endAxisValue, kFieldPrivate)
            .Field("changeAxisValue", &E::changeAxisValue, kFieldPrivate)
            .Field("axis", &E::axis, kFieldFamily);
        Constructors<E, float>(NamedMembers<E>(b));
    }
    // Y and Z differ from X only in the axis their constructors set, so they register just those
    // and inherit the rest, including the ValidateTarget, Startup and Update of X.
    Constructors<NamedVector3YProperty, float>(
        DefineClass<NamedVector3YProperty>(kGameSupportAssembly, ns, "NamedVector3YProperty")
            .Parent(ns, "NamedVector3XProperty"));
    Constructors<NamedVector3ZProperty, float>(
        DefineClass<NamedVector3ZProperty>(kGameSupportAssembly, ns, "NamedVector3ZProperty")
            .Parent(ns, "NamedVector3XProperty"));
    {
        using E = NamedColorProperty;
        // Built like the Vector3 entry, with Color as the setter's type argument.
        ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, "NamedColorProperty");
        b.Parent(ns, "ColorTweenProperty")
            .Field("memberName", &E::memberName, kFieldPrivate)
            .FieldOfGenericType("setter", setterDefinition, {TypeRef{"VeltoEngine", "Color"}},
                                detail::MemberOffset(&E::setter), kFieldPrivate);
        Constructors<E, Color>(NamedMembers<E>(b));
    }
}
