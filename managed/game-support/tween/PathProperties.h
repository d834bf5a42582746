#pragma once
// The entries that drive a value along a SplinePath instead of between two
// values: a Transform's position (optionally turning it along the path or
// toward another Transform), its local scale, and a Vector3 property of any
// object found by name. The eased factor picks the point at that fraction of
// the path's length; a relative tween adds its start value to every point.
//
// A from-tween runs the path from its last node to its first. Each entry
// takes a copy of the path in its own direction at Startup
// (SplinePath::DirectedCopy), builds and follows that, so two tweens on one
// shared path, one of them reversed, never turn its nodes round under each
// other; the shared path is left as it was.
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/MemberAccess.h"
#include "managed/game-support/tween/SmoothedValues.h"
#include "managed/game-support/tween/SplinePath.h"
#include "managed/game-support/tween/TweenProperty.h"

namespace Tween
{
enum class LookAtKind : int32_t
{
    None = 0,
    AlongPath = 1, // turns along the direction of travel, smoothed
    Target = 2,    // faces lookTarget
};

struct PathPositionProperty : TweenProperty
{
    bool useLocal;
    VeltoEngine::Transform* targetTransform;
    Vector3 startPosition;
    SplinePath* path;
    LookAtKind lookAtKind;
    Ref<VeltoEngine::Transform> lookTarget;
    SmoothedQuaternion orientation;
    SplinePath* directedPath; // this entry's copy, from Startup on

    void Ctor() {}
    void Ctor(SplinePath* splinePath, bool relative, bool local, LookAtKind lookAt,
              VeltoEngine::Transform* lookAtTarget);
    bool get_useLocal() { return useLocal; }

    void Startup();
    void Update(float elapsed);
    // Equal to a path position or a position entry of the same space.
    bool Equals(ambrel::Object* other);
};

struct PathScaleProperty : TweenProperty
{
    Vector3 startScale;
    SplinePath* path;
    VeltoEngine::Transform* targetTransform;
    SplinePath* directedPath;

    void Ctor() {}
    void Ctor(SplinePath* splinePath, bool relative);

    void Startup();
    void Update(float elapsed);
    // Equal to any path scale and to an entry of exactly the local-scale class.
    bool Equals(ambrel::Object* other);
};

struct NamedVector3PathProperty : TweenProperty
{
    // The target slot holds the property's setter.
    SplinePath* path;
    Vector3 startValue;
    ambrel::String* memberName;
    SplinePath* directedPath;

    void Ctor() {}
    void Ctor(ambrel::String* name, SplinePath* splinePath, bool relative);
    ambrel::String* GetMemberName() { return memberName; }
    void SetMemberName(ambrel::String* name) { memberName = name; }

    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};
} // namespace Tween

AMBREL_MANAGED_NAME(Tween::LookAtKind, "Tween", "LookAtKind")
AMBREL_MANAGED_NAME(Tween::PathPositionProperty, "Tween", "PathPositionProperty")
AMBREL_MANAGED_NAME(Tween::PathScaleProperty, "Tween", "PathScaleProperty")
AMBREL_MANAGED_NAME(Tween::NamedVector3PathProperty, "Tween", "NamedVector3PathProperty")
