/*
 * Turns a capsule's stored radius, height, direction and centre into a PhysX capsule shape. The
 * scaled radius and cylinder length are derived from the transform's lossy scale each time they
 * are asked for, and both shape creation and geometry updates read them, so the two paths agree.
 * The pose is derived separately from the transform, the centre and a direction rotation. Updates
 * do nothing while there is no shape.
 */
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// A stored direction outside 0..2 reads as x, as the direction rotation does.
int Axis(int direction)
{
    return direction == 1 || direction == 2 ? direction : 0;
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(CapsuleCollider)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(CapsuleCollider)

CapsuleCollider::CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

CapsuleCollider::~CapsuleCollider() = default;

// Repeats the constructor's values, so a changed default has to be changed in both places.
void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_Direction = 1;
    m_Center = Vector3f(0, 0, 0);
}

// Takes the larger absolute scale of the two axes across the capsule. With radius 0.5, scale (2,
// 3, 1) and direction 1, the z and x scales give max(1, 2) = 2 and a radius of 1. The lower bound
// keeps the radius above zero for a zero scale.
float CapsuleCollider::GetScaledRadius() const
{
    const Vector3f s = GetTransform().GetLossyScale();
    const int axis = Axis(m_Direction);
    const float across = std::max(std::fabs(s[(axis + 1) % 3]), std::fabs(s[(axis + 2) % 3]));
    return std::max(m_Radius * across, 1e-5f);
}

// The length between the cap centres, not the full height: height 2 at scale 3 along the axis is
// 6, less two radii of 1, leaves 4. A capsule wider than it is tall gets 1e-5 and is practically a
// sphere.
float CapsuleCollider::GetScaledCylinderLength() const
{
    const Vector3f s = GetTransform().GetLossyScale();
    const float along = std::max(std::fabs(m_Height * s[Axis(m_Direction)]), 1e-5f);
    return std::max(along - 2.0f * GetScaledRadius(), 1e-5f);
}

// A PhysX capsule lies along its local x axis, so y and z need a quarter turn. The sign of the
// turn does not matter, as both ends are alike.
Quaternionf CapsuleCollider::GetDirectionRotation() const
{
    if (m_Direction == 2)
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    if (m_Direction == 1)
        return Quaternionf(-0.0f, -0.0f, -0.70710677f, 0.70710677f);
    return Quaternionf(0, 0, 0, 1);
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

Quaternionf CapsuleCollider::GetWorldRotation() const
{
    return GetTransform().GetRotation() * GetDirectionRotation();
}

void CapsuleCollider::CreateShape(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Collider::ReleaseShape();
    // PhysX takes half the cylinder length, without the caps.
    CreateWithGeometry(PxCapsuleGeometry(GetScaledRadius(), GetScaledCylinderLength() * 0.5f), ignored);
}

void CapsuleCollider::UpdateShapeGeometry()
{
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    capsule.radius = GetScaledRadius();
    capsule.halfHeight = GetScaledCylinderLength() * 0.5f;
    m_Shape->setGeometry(capsule);
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    // Stored before the length is computed, since GetScaledCylinderLength reads it. The radius
    // does not depend on the height and stays as it is in the shape.
    m_Height = height;
    PxCapsuleGeometry capsule;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(capsule))
        return;
    capsule.halfHeight = GetScaledCylinderLength() * 0.5f;
    m_Shape->setGeometry(capsule);
    NotifyBodyShapesChanged();
}

Matrix4x4f CapsuleCollider::ComputePose() const
{
    Matrix4x4f m;
    m.MakeTranslationRotation(GetWorldCenter(), GetWorldRotation());
    return m;
}

void CapsuleCollider::SetShapePose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Vector3f p = GetWorldCenter();
    const Quaternionf q = GetWorldRotation();
    m_Shape->getActor()->setGlobalPose(PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)), true);
}

void CapsuleCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    FollowTransform(mask, false);
}
