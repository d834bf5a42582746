/*
 * Drives a transform's position or scale, or a named Vector3 property, along a spline. Startup
 * copies the shared path in the tween's direction, builds the copy and records a start value;
 * Update eases the elapsed time into a fraction of that path, takes the point there and writes it
 * out. Startup must therefore run before Update, which follows the copy and not the shared path.
 * The named entry also needs ValidateTarget first, as that is where its setter comes from.
 */
#include "managed/game-support/tween/PathProperties.h"

#include "managed/game-support/tween/TransformProperties.h"
#include "managed/game-support/tween/Tweener.h"

namespace Tween
{
namespace VE = VeltoEngine;
using VE::Transform;

namespace
{
// Raises the managed null-reference error before a null object can be used, and otherwise hands
// the pointer back so that the check can sit inside an expression.
template <typename T> T* NotNull(T* object)
{
    if (object == nullptr)
        VE::RaiseNullReference();
    return object;
}

// Startup asks the owning tween for the animated object, because an entry's own target slot may
// hold something else: the named entry below keeps its setter there.
ambrel::Object* OwnerTarget(TweenProperty* entry)
{
    return entry->owner->target;
}

// The entry's own copy of the shared path, in the tween's direction, built.
SplinePath* StartPath(Ref<SplinePath> shared, bool reversed)
{
    SplinePath* copy = shared->DirectedCopy(reversed);
    copy->BuildPath();
    return copy;
}

// The point at the eased fraction of the path, offset by start when relative.
Vector3 PointAt(TweenProperty* entry, Ref<SplinePath> path, float elapsed, Vector3 start)
{
    // Easing over the range 0 to 1 yields a path fraction instead of a value: with a linear ease,
    // half the duration asks for the point at 0.5.
    Vector3 p = path->GetPointOnPath(entry->Ease(elapsed, 0.0f, 1.0f));
    // With start (10, 0, 0), the path point (1, 2, 0) becomes (11, 2, 0) in a relative tween; an
    // absolute one returns the point itself and ignores start.
    if (entry->isRelative)
        p = p + start;
    return p;
}

// Exact comparison without a tolerance, so even a tiny step counts as movement and keeps its
// direction.
bool SameComponents(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

// ---- position ----

void PathPositionProperty::Ctor(SplinePath* splinePath, bool relative, bool local, LookAtKind lookAt,
                                Transform* lookAtTarget)
{
    path = splinePath;
    isRelative = relative;
    useLocal = local;
    lookAtKind = lookAt;
    lookTarget = lookAtTarget;
}

void PathPositionProperty::Startup()
{
    // A target that is not a Transform gives null here, and NotNull raises the error before any
    // path is copied.
    targetTransform = VE::As<Transform>(OwnerTarget(this));
    Transform* t = NotNull(targetTransform);
    const bool from = IsFrom();
    // The copy has to exist before the start position is chosen, because a from-tween takes that
    // position from the copy's last node. The value matters to relative tweens, where PointAt adds
    // it to each point.
    directedPath = StartPath(path, from);
    if (from)
        startPosition = directedPath->GetLastNode();
    else
        startPosition = useLocal ? t->get_localPosition() : t->get_position();
    // With no transform to face, the entry falls back to plain movement here, so Update skips
    // LookAt and leaves the rotation alone.
    if (lookAtKind == LookAtKind::Target && !lookTarget)
        lookAtKind = LookAtKind::None;
    // Smoothing begins at the transform's present world rotation, so the first turn along the path
    // eases away from it instead of snapping.
    orientation.Ctor(t->get_rotation());
}

void PathPositionProperty::Update(float elapsed)
{
    Transform* t = NotNull(targetTransform);
    const Vector3 p = PointAt(this, directedPath, elapsed, startPosition);
    if (lookAtKind == LookAtKind::AlongPath)
    {
        // The transform has not been moved yet, so p - w is the step about to be taken. The
        // rotation must be worked out before the position is written below; with world positions,
        // moving first would reduce that step to nothing. Equal points have no direction to look
        // along, so identity stands in.
        const Vector3 w = t->get_position();
        const Quaternion direction =
            SameComponents(p, w) ? Quaternion::get_identity() : Quaternion::LookRotation(p - w, Vector3::get_up());
        // SetTarget restarts the smoothing clock, so a read at the same time value still gives the
        // rotation reached toward the previous direction; the new one takes effect from the next
        // update. With updates 0.02 apart and the default duration of 0.2, each covers about a
        // tenth of the remaining turn.
        orientation.SetTarget(direction);
        t->set_rotation(orientation.get_Value());
    }
    else if (lookAtKind == LookAtKind::Target)
        t->LookAt(lookTarget, Vector3::get_up());
    if (useLocal)
        t->set_localPosition(p);
    else
        t->set_position(p);
}

// Only the space is compared. Path, look-at settings and the relative flag are ignored, so two
// local entries on different paths are equal, while a local and a world entry are not.
bool PathPositionProperty::Equals(ambrel::Object* other)
{
    if (auto* same = VE::As<PathPositionProperty>(other))
        return same->useLocal == useLocal;
    if (auto* position = VE::As<PositionProperty>(other))
        return position->useLocal == useLocal;
    return false;
}

// ---- scale ----

void PathScaleProperty::Ctor(SplinePath* splinePath, bool relative)
{
    path = splinePath;
    isRelative = relative;
}

void PathScaleProperty::Startup()
{
    targetTransform = VE::As<Transform>(OwnerTarget(this));
    Transform* t = NotNull(targetTransform);
    const bool from = IsFrom();
    directedPath = StartPath(path, from);
    startScale = from ? directedPath->GetLastNode() : t->get_localScale();
}

void PathScaleProperty::Update(float elapsed)
{
    // A relative path is added to the starting scale, not multiplied by it: point (0.5, 0, 0) on
    // scale (1, 1, 1) gives (1.5, 1, 1).
    NotNull(targetTransform)->set_localScale(PointAt(this, directedPath, elapsed, startScale));
}

bool PathScaleProperty::Equals(ambrel::Object* other)
{
    // The null test must precede the read of other->klass. Comparing klass directly means that an
    // instance of a class derived from LocalScaleProperty does not match.
    return VE::As<PathScaleProperty>(other) != nullptr ||
           (other != nullptr && other->klass == VE::ManagedClassOf<LocalScaleProperty>());
}

// ---- a named Vector3 ----

void NamedVector3PathProperty::Ctor(ambrel::String* name, SplinePath* splinePath, bool relative)
{
    memberName = name;
    path = splinePath;
    isRelative = relative;
}

bool NamedVector3PathProperty::ValidateTarget(ambrel::Object* candidate)
{
    // Looked up once here and reused by each Update. From now on target is the setter, not the
    // animated object, which is why Startup goes back to the owner for its read.
    target = SetterFor<Vector3>(candidate, memberName);
    return target != nullptr;
}

void NamedVector3PathProperty::Startup()
{
    const bool from = IsFrom();
    directedPath = StartPath(path, from);
    // The getter is looked up only for a forward tween, so a from-tween can drive a property that
    // has a setter but no getter.
    startValue =
        from ? directedPath->GetLastNode() : GetMember<Vector3>(GetterFor<Vector3>(OwnerTarget(this), memberName));
}

void NamedVector3PathProperty::Update(float elapsed)
{
    // The cast is unchecked and relies on ValidateTarget having stored a setter in target.
    SetMember<Vector3>(static_cast<MemberSetter*>(target), PointAt(this, directedPath, elapsed, startValue));
}
} // namespace Tween

AMBREL_CLASSES(TweenPathProperties)
{
    using namespace ambrel;
    using namespace Tween;
    using VeltoEngine::Transform;
    const char* ns = kTweenNamespace;
    // The C++ methods are not declared virtual in these structs; this flag is what marks them so
    // for the runtime.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "LookAtKind");
    {
        using E = PathPositionProperty;
        // directedPath is kept out of serialization, here and in the two classes below, because
        // Startup makes it again from path.
        DefineClass<E>(kGameSupportAssembly, ns, "PathPositionProperty")
            .Parent(ns, "TweenProperty")
            .Field("useLocal", &E::useLocal, kFieldPrivate)
            .Field("targetTransform", &E::targetTransform, kFieldPrivate)
            .Field("startPosition", &E::startPosition, kFieldPrivate)
            .Field("path", &E::path, kFieldPrivate)
            .Field("lookAtKind", &E::lookAtKind, kFieldPrivate)
            .Field("lookTarget", &E::lookTarget, kFieldPrivate)
            .Field("orientation", &E::orientation, kFieldPrivate)
            .Field("directedPath", &E::directedPath, kFieldPrivate | kFieldNotSerialized)
            .Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
            .Method<static_cast<void (E::*)(SplinePath*, bool, bool, LookAtKind, Transform*)>(&E::Ctor)>(".ctor")
            .Method<&E::get_useLocal>("get_useLocal")
            .Method<&E::Startup>("Startup", kVirtual)
            .Method<&E::Update>("Update", kVirtual)
            .Method<&E::Equals>("Equals", kVirtual);
    }
    {
        using E = PathScaleProperty;
        DefineClass<E>(kGameSupportAssembly, ns, "PathScaleProperty")
            .Parent(ns, "TweenProperty")
            .Field("startScale", &E::startScale, kFieldPrivate)
            .Field("path", &E::path, kFieldPrivate)
            .Field("targetTransform", &E::targetTransform, kFieldPrivate)
            .Field("directedPath", &E::directedPath, kFieldPrivate | kFieldNotSerialized)
            .Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
            .Method<static_cast<void (E::*)(SplinePath*, bool)>(&E::Ctor)>(".ctor")
            .Method<&E::Startup>("Startup", kVirtual)
            .Method<&E::Update>("Update", kVirtual)
            .Method<&E::Equals>("Equals", kVirtual);
    }
    {
        using E = NamedVector3PathProperty;
        DefineClass<E>(kGameSupportAssembly, ns, "NamedVector3PathProperty")
            .Parent(ns, "TweenProperty")
            .Implements(ns, "INamedProperty")
            .Field("path", &E::path, kFieldPrivate)
            .Field("startValue", &E::startValue, kFieldPrivate)
            .Field("memberName", &E::memberName, kFieldPrivate)
            .Field("directedPath", &E::directedPath, kFieldPrivate | kFieldNotSerialized)
            .Method<static_cast<void (E::*)()>(&E::Ctor)>(".ctor")
            .Method<static_cast<void (E::*)(String*, SplinePath*, bool)>(&E::Ctor)>(".ctor")
            .Method<&E::GetMemberName>("GetMemberName", kVirtual)
            .Method<&E::SetMemberName>("SetMemberName")
            .Method<&E::ValidateTarget>("ValidateTarget", kVirtual)
            .Method<&E::Startup>("Startup", kVirtual)
            .Method<&E::Update>("Update", kVirtual);
    }
}
