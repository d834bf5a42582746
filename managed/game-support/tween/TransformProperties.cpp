/*
 * Moves a Transform along a tween, one entry class per animated property. Startup casts the
 * owner's target, stores it in the entry and reads the present value in local or world space;
 * Update works out the value for the elapsed time and writes it back in the same space. Startup
 * has to come first, because Update relies on the stored target and start values. Equals tells
 * whether two entries drive the same property, so it looks at class and space or kinds, not at the
 * given values. The tail registers the classes and their overrides with the managed runtime.
 */
#include "managed/game-support/tween/TransformProperties.h"

#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/tween/PathProperties.h"
#include "managed/game-support/tween/Tweener.h"

namespace Tween
{
namespace VE = VeltoEngine;
using VE::Transform;

namespace
{
// The owner's target as the entry's Transform (the target slot); one that
// is not a Transform raises NullReferenceException.
Transform* TakeTransform(TweenProperty* entry)
{
    // The slot is written before the check, so a failed cast leaves it null and a later
    // HeldTransform raises as well.
    entry->target = VE::As<Transform>(entry->owner->target);
    if (entry->target == nullptr)
        VE::RaiseNullReference();
    return static_cast<Transform*>(entry->target);
}

// Uses the target that TakeTransform stored, without repeating the cast: the slot holds a
// Transform or null once Startup has run.
Transform* HeldTransform(TweenProperty* entry)
{
    if (entry->target == nullptr)
        VE::RaiseNullReference();
    return static_cast<Transform*>(entry->target);
}

// Brings a rotation into the form of the given value, so that start and end can be compared axis
// by axis.
Vector3 EulerOf(Quaternion q)
{
    return q.get_eulerAngles();
}

template <typename T> T* AsEntry(ambrel::Object* object)
{
    return VE::As<T>(object);
}

// Both Euler kinds keep useLocal at the same place in their own class.
bool EulerEquals(ambrel::Object* other, bool useLocal)
{
    // Both Equals methods of the Euler kinds end here, which keeps the relation symmetric: angles
    // against rotation gives the same answer as rotation against angles.
    if (auto* angles = AsEntry<EulerAnglesProperty>(other))
        return angles->useLocal == useLocal;
    if (auto* rotation = AsEntry<EulerRotationProperty>(other))
        return rotation->useLocal == useLocal;
    return false;
}
} // namespace

// ---- position ----

void PositionProperty::Ctor(Vector3 value, bool relative, bool local)
{
    givenValue = value;
    isRelative = relative;
    useLocal = local;
}

// Works out its own start and end. For a from-tween the present position becomes the end: at
// (1,0,0) with a relative value of (0,2,0) it runs from (1,2,0) to (1,0,0); if not relative, it
// runs from (0,2,0) to (1,0,0).
void PositionProperty::Startup()
{
    Transform* t = TakeTransform(this);
    const Vector3 current = useLocal ? t->get_localPosition() : t->get_position();
    endValue = givenValue;
    if (IsFrom())
    {
        startValue = isRelative ? current + givenValue : givenValue;
        endValue = current;
    }
    else
        startValue = current;
    changeValue = ChangeOf(this, startValue, endValue);
}

void PositionProperty::Update(float elapsed)
{
    Transform* t = HeldTransform(this);
    const Vector3 value = ValueAt(elapsed);
    if (useLocal)
        t->set_localPosition(value);
    else
        t->set_position(value);
}

bool PositionProperty::Equals(ambrel::Object* other)
{
    // A path entry writes the same position, so it counts as equal too, but a local and a world
    // entry differ.
    if (auto* position = AsEntry<PositionProperty>(other))
        return position->useLocal == useLocal;
    if (auto* path = AsEntry<PathPositionProperty>(other))
        return path->useLocal == useLocal;
    return false;
}

// ---- Euler angles ----

void EulerAnglesProperty::Ctor(Vector3 value, bool relative, bool local)
{
    givenValue = value;
    isRelative = relative;
    useLocal = local;
}

void EulerAnglesProperty::Startup()
{
    Transform* t = TakeTransform(this);
    // The angles are read in the space that Update writes; mixing the two would make a child of a
    // rotated parent jump on the first update.
    TakeValues(useLocal ? t->get_localEulerAngles() : t->get_eulerAngles());
}

void EulerAnglesProperty::Update(float elapsed)
{
    Transform* t = HeldTransform(this);
    const Vector3 angles = ValueAt(elapsed);
    if (useLocal)
        t->set_localEulerAngles(angles);
    else
        t->set_eulerAngles(angles);
}

bool EulerAnglesProperty::Equals(ambrel::Object* other)
{
    return EulerEquals(other, useLocal);
}

// ---- rotation given as Euler angles ----

void EulerRotationProperty::Ctor(Vector3 value, bool relative, bool local)
{
    givenValue = value;
    isRelative = relative;
    useLocal = local;
}

// Differs from EulerAnglesProperty in the change: from 350 to 10 it is +20 here, not -340.
void EulerRotationProperty::Startup()
{
    Transform* t = TakeTransform(this);
    TakeStartAndEnd(this, givenValue, EulerOf(useLocal ? t->get_localRotation() : t->get_rotation()), startValue,
                    endValue);
    // A given change is taken unwrapped, so a turn of 720 stays two full turns; DeltaAngle would
    // reduce it to 0.
    if (ChangeIsGiven())
        changeValue = endValue;
    else
        changeValue =
            Vector3{VE::Mathf::DeltaAngle(startValue.x, endValue.x), VE::Mathf::DeltaAngle(startValue.y, endValue.y),
                    VE::Mathf::DeltaAngle(startValue.z, endValue.z)};
}

void EulerRotationProperty::Update(float elapsed)
{
    Transform* t = HeldTransform(this);
    // The angles may run past 360 on the way (350 + 20 = 370); as a quaternion that is the same
    // rotation as 10.
    const Quaternion rotation = Quaternion::Euler(ValueAt(elapsed));
    if (useLocal)
        t->set_localRotation(rotation);
    else
        t->set_rotation(rotation);
}

bool EulerRotationProperty::Equals(ambrel::Object* other)
{
    return EulerEquals(other, useLocal);
}

// ---- rotation given as a quaternion ----

void QuaternionRotationProperty::Ctor(Quaternion value, bool relative, bool local)
{
    givenValue = value;
    isRelative = relative;
    useLocal = local;
}

void QuaternionRotationProperty::Startup()
{
    Transform* t = TakeTransform(this);
    TakeValues(useLocal ? t->get_localRotation() : t->get_rotation());
}

// Eases a factor from 0 to 1 instead of a value, since the blend follows the arc between two
// rotations and cannot be made by adding a change.
void QuaternionRotationProperty::Update(float elapsed)
{
    Transform* t = HeldTransform(this);
    // The engine's slerp clamps the factor: no overshoot.
    const Quaternion rotation = Quaternion::Slerp(startValue, endValue, Ease(elapsed, 0.0f, 1.0f));
    if (useLocal)
        t->set_localRotation(rotation);
    else
        t->set_rotation(rotation);
}

bool QuaternionRotationProperty::Equals(ambrel::Object* other)
{
    auto* same = AsEntry<QuaternionRotationProperty>(other);
    return same != nullptr && same->useLocal == useLocal;
}

// ---- local scale ----

void LocalScaleProperty::Ctor(Vector3 value, bool relative)
{
    givenValue = value;
    isRelative = relative;
}

void LocalScaleProperty::Startup()
{
    // The target slot is filled while the argument is evaluated, so it is set before TakeValues
    // runs.
    TakeValues(TakeTransform(this)->get_localScale());
}

void LocalScaleProperty::Update(float elapsed)
{
    HeldTransform(this)->set_localScale(ValueAt(elapsed));
}

bool LocalScaleProperty::Equals(ambrel::Object* other)
{
    // The path-scale entry is matched by its exact class, so a class derived from it would not be
    // equal. The null test must precede the read of klass.
    return AsEntry<LocalScaleProperty>(other) != nullptr ||
           (other != nullptr && other->klass == VE::ManagedClassOf<PathScaleProperty>());
}

// ---- shake ----

void ShakeProperty::Ctor(ShakeKinds shakeKinds, int32_t interval, bool local, Vector3 magnitude)
{
    kinds = shakeKinds;
    frameInterval = interval;
    useLocal = local;
    givenValue = magnitude;
    isRelative = true;
}

bool ShakeProperty::ValidateTarget(ambrel::Object* candidate)
{
    return VE::As<Transform>(candidate) != nullptr;
}

// Stores the rest values that each update offsets afresh, so jitter does not add up from one
// update to the next. Values of kinds that are not shaken are left unset, and Update does not read
// them.
void ShakeProperty::Startup()
{
    Transform* t = TakeTransform(this);
    frameCounter = 0;
    if (Shakes(ShakeKinds::Position))
        startPosition = useLocal ? t->get_localPosition() : t->get_position();
    if (Shakes(ShakeKinds::EulerAngles))
        startEulerAngles = useLocal ? t->get_localEulerAngles() : t->get_eulerAngles();
    if (Shakes(ShakeKinds::Scale))
        startScale = t->get_localScale();
}

// The same magnitude serves position, degrees and scale. With a magnitude of 2 on an axis and k at
// 0.25 the offset lies within 0.5 either way; a zero axis stays still.
Vector3 ShakeProperty::RandomOffset(float k)
{
    const float x = VE::Random::Range(-givenValue.x, givenValue.x) * k;
    const float y = VE::Random::Range(-givenValue.y, givenValue.y) * k;
    const float z = VE::Random::Range(-givenValue.z, givenValue.z) * k;
    return Vector3{x, y, z};
}

void ShakeProperty::Update(float elapsed)
{
    // Counting comes before the test: with an interval of 3, updates 1 and 2 return and update 3
    // writes. An interval of 0 or 1 skips this block, which also keeps zero out of the modulo.
    if (frameInterval >= 2)
    {
        ++frameCounter;
        if (frameCounter % frameInterval != 0)
            return;
    }
    Transform* t = HeldTransform(this);
    // Strength left: 1 at the start of the ease, 0 where it reaches 1.
    const float k = 1.0f - Ease(elapsed, 0.0f, 1.0f);
    if (Shakes(ShakeKinds::Position))
    {
        const Vector3 position = startPosition + RandomOffset(k);
        if (useLocal)
            t->set_localPosition(position);
        else
            t->set_position(position);
    }
    // Each kind draws its own offset, so position and angles do not jitter in step.
    if (Shakes(ShakeKinds::EulerAngles))
    {
        const Vector3 angles = startEulerAngles + RandomOffset(k);
        if (useLocal)
            t->set_localEulerAngles(angles);
        else
            t->set_eulerAngles(angles);
    }
    if (Shakes(ShakeKinds::Scale))
        t->set_localScale(startScale + RandomOffset(k));
}

bool ShakeProperty::Equals(ambrel::Object* other)
{
    // The whole bit set must match: Position with Scale (3) is not equal to Position alone (1).
    // Unlike in the position and rotation entries, the space plays no part.
    auto* same = AsEntry<ShakeProperty>(other);
    return same != nullptr && same->kinds == kinds;
}
} // namespace Tween

namespace
{
using namespace ambrel;
constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;

// Registers the three methods on the class itself, since managed objects have no C++ virtual
// functions and a virtual call finds them through this registration.
template <typename E> ClassBuilder& Overrides(ClassBuilder& b)
{
    return b.Method<&E::Startup>("Startup", kVirtual)
        .template Method<&E::Update>("Update", kVirtual)
        .template Method<&E::Equals>("Equals", kVirtual);
}

// The entries of one space: value, relative flag and useLocal.
template <typename E, typename V> void DefineSpaceEntry(const char* name, const char* base)
{
    // V is the type of the given value. The casts choose between the two Ctor overloads, whose
    // bare address would be ambiguous.
    const char* ns = Tween::kTweenNamespace;
    ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, name);
    b.Parent(ns, base)
        .Field("useLocal", &E::useLocal, kFieldPrivate)
        .template Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
        .template Method<static_cast<void (E::*)(V, bool, bool)>(&E::Ctor)>(".ctor")
        .template Method<&E::get_useLocal>("get_useLocal");
    Overrides<E>(b);
}
} // namespace

AMBREL_CLASSES(TweenTransformProperties)
{
    using namespace Tween;
    const char* ns = kTweenNamespace;
    DefineSpaceEntry<PositionProperty, Vector3>("PositionProperty", "Vector3TweenProperty");
    DefineSpaceEntry<EulerAnglesProperty, Vector3>("EulerAnglesProperty", "Vector3TweenProperty");
    DefineSpaceEntry<EulerRotationProperty, Vector3>("EulerRotationProperty", "Vector3TweenProperty");
    DefineSpaceEntry<QuaternionRotationProperty, Quaternion>("QuaternionRotationProperty", "QuaternionTweenProperty");
    {
        using E = LocalScaleProperty;
        // Registered by hand because it has no useLocal field and its constructor takes two
        // arguments.
        ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, "LocalScaleProperty");
        b.Parent(ns, "Vector3TweenProperty")
            .Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
            .Method<static_cast<void (E::*)(Vector3, bool)>(&E::Ctor)>(".ctor");
        Overrides<E>(b);
    }
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "ShakeKinds");
    {
        using E = ShakeProperty;
        ClassBuilder b = DefineClass<E>(kGameSupportAssembly, ns, "ShakeProperty");
        b.Parent(ns, "Vector3TweenProperty")
            .Field("kinds", &E::kinds, kFieldPrivate)
            .Field("frameCounter", &E::frameCounter, kFieldPrivate)
            .Field("frameInterval", &E::frameInterval, kFieldPrivate)
            .Field("useLocal", &E::useLocal, kFieldPrivate)
            .Field("startPosition", &E::startPosition, kFieldPrivate)
            .Field("startScale", &E::startScale, kFieldPrivate)
            .Field("startEulerAngles", &E::startEulerAngles, kFieldPrivate)
            .Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
            .Method<static_cast<void (E::*)(ShakeKinds, int32_t, bool, Vector3)>(&E::Ctor)>(".ctor")
            .Method<&E::get_useLocal>("get_useLocal")
            .Method<&E::ValidateTarget>("ValidateTarget", kVirtual);
        Overrides<E>(b);
    }
}
