/*
 * Keeps a PhysX dynamic actor in step with the component's settings. Create builds the actor from
 * the stored fields and links the body to the manager; ReleaseActor takes both apart again and
 * lets the colliders find a new home. Setters such as SetMass store their value even without an
 * actor, and Create applies it later. Changes of mass, constraints and kinematic state meet in
 * UpdateMassDistribution, which for a dynamic body also renews the sprung masses of an attached
 * vehicle. The interpolation record belongs to the body, while the manager only links it.
 */
#include "Runtime/physics/physics3d/Rigidbody.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace physx;

namespace
{
PxVec3 ToPx(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
Vector3f ToEngine(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(Rigidbody)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Rigidbody)

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}

Rigidbody::~Rigidbody()
{
    // Frees the record without unlinking it. ReleaseActor has already unlinked it and set the
    // pointer to null if OnBeforeDestroy or Deactivate ran first.
    delete m_InterpolationRecord;
}

void Rigidbody::OnBeforeDestroy()
{
    ReleaseActor(true);
    Super::OnBeforeDestroy();
}

void Rigidbody::Deactivate(int deactivationMode)
{
    ReleaseActor(true);
    Super::Deactivate(deactivationMode);
}

// An existing actor is left as it is, so a rebuild has to go through ReleaseActor first. The new
// actor has no shapes yet; colliders add theirs later.
void Rigidbody::Create(bool addToScene)
{
    if (m_Actor != nullptr && m_InScene == addToScene)
        return;
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (sdk == nullptr || scene == nullptr || m_Actor != nullptr)
        return;
    m_Actor = sdk->createRigidDynamic(PxTransform());
    if (m_Actor == nullptr)
        return;
    const Transform& t = GetTransform();
    const Vector3f p = t.GetPosition();
    const Quaternionf q = t.GetRotation();
    // The false keeps PhysX from waking the actor, which is not in a scene at this point.
    m_Actor->setGlobalPose(PxTransform(ToPx(p), PxQuat(q.x, q.y, q.z, q.w)), false);
    m_Actor->setSolverIterationCounts(manager != nullptr ? manager->GetSolverIterationCount() : 6, 1);
    m_Actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    m_Actor->userData = this;
    // A unit tensor stands in until UpdateMassDistribution can derive one from the shapes.
    m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
    m_Actor->setMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    if (addToScene)
    {
        scene->addActor(*m_Actor);
        m_InScene = true;
    }
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->LinkBody(*this);
    // Has to follow the change of m_InScene, because a body outside the scene gets no
    // interpolation record.
    UpdateInterpolation();
}

// Order matters: shapes are released while their actor still exists, then the actor goes, and only
// with m_Actor null are the colliders asked to build again. With reattach false they stay without
// a shape. The interpolation record and the manager's link are dropped even when there was no
// actor.
void Rigidbody::ReleaseActor(bool reattach)
{
    std::vector<Collider*> colliders;
    if (m_Actor != nullptr)
    {
        // The colliders are gathered before any is released, since releasing a shape changes the
        // actor's list.
        std::vector<PxShape*> shapes(m_Actor->getNbShapes());
        m_Actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
        for (PxShape* shape : shapes)
            if (Collider* c = static_cast<Collider*>(shape->userData))
                colliders.push_back(c);
        // The wheels' shapes go with the body, whether or not on its actor.
        for (const RigidbodyWheel& w : m_Wheels)
            if (w.collider != nullptr && std::find(colliders.begin(), colliders.end(), w.collider) == colliders.end())
                colliders.push_back(w.collider);
        for (Collider* c : colliders)
            c->ReleaseShape();
        // The true wakes bodies that were touching this one, so that a sleeping stack falls when
        // its support disappears.
        if (m_InScene && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
        m_InScene = false;
    }
    if (reattach)
        for (Collider* c : colliders)
            c->RecreateIfActive(this);
    if (m_InterpolationRecord != nullptr)
    {
        if (PhysicsManager* m = GetPhysicsManagerPtr())
            m->UnlinkInterpolation(*m_InterpolationRecord);
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
    // Shapes built from now on start from the wanted settings, so the applied copies are brought
    // level and the setters do not rebuild needlessly.
    m_AppliedCollisionDetectionMode = m_CollisionDetectionMode;
    m_AppliedDetectCollisions = m_DetectCollisions;
    if (PhysicsManager* m = GetPhysicsManagerPtr())
        m->UnlinkBody(*this);
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor counts as asleep.
    return m_Actor == nullptr || m_Actor->isSleeping();
}

// Reads the simulated pose, which can differ from the Transform's; the Transform answers only
// while there is no actor.
Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? ToEngine(m_Actor->getGlobalPose().p) : GetTransform().GetPosition();
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor == nullptr)
        return GetTransform().GetRotation();
    const PxQuat q = m_Actor->getGlobalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? ToEngine(m_Actor->getLinearVelocity()) : Vector3f(0, 0, 0);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? ToEngine(m_Actor->getAngularVelocity()) : Vector3f(0, 0, 0);
}

void Rigidbody::MarkDirty()
{
    if (m_VehicleIndex != kNoVehicle)
        MarkVehicleDirty(m_VehicleIndex);
}

void Rigidbody::WakeUpActor()
{
    // PhysX accepts wakeUp only for a dynamic actor inside a scene, hence the three tests.
    if (m_Actor != nullptr && m_InScene && !m_IsKinematic)
        m_Actor->wakeUp();
}

void Rigidbody::SetMass(float mass)
{
    // Keeps the mass above zero, which PhysX would read as infinite: a mass of 0 is stored as
    // 1e-7.
    m_Mass = std::clamp(mass, 1e-7f, 1e9f);
    // With automatic mass the inertia must scale along with the mass. A tensor or centre of mass
    // set by hand stays and only the mass changes.
    if (m_AutomaticMass)
        UpdateMassDistribution();
    else if (m_Actor != nullptr)
        m_Actor->setMass(m_Mass);
    if (m_Vehicle != nullptr)
        RecomputeSprungMasses();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // A kinematic body is not moved by forces, so its inertia is left alone.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (m_AutomaticMass)
    {
        bool solid = false;
        std::vector<PxShape*> shapes(m_Actor->getNbShapes());
        m_Actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
        // Triggers carry no mass, so at least one other shape is needed to derive inertia from.
        for (PxShape* s : shapes)
            solid = solid || (s->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
        if (!solid || !PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass))
        {
            // Nothing to derive from: the body behaves as if its centre of mass were at its
            // origin, with a unit tensor.
            m_Actor->setMass(m_Mass);
            PxTransform com = m_Actor->getCMassLocalPose();
            com.p = PxVec3(0, 0, 0);
            m_Actor->setCMassLocalPose(com);
            m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        }
        // The inertia has just been computed afresh, which wiped out the zeros that lock frozen
        // axes; they must be put back.
        if (m_Constraints != 0)
            ApplyConstraints();
    }
    if (m_Vehicle != nullptr)
        RecomputeSprungMasses();
}

// Frozen position axes snap back to the Transform's coordinate and lose their velocity. Frozen
// rotation axes get an inertia of 0, which PhysX treats as infinite, so no torque turns them. This
// only ever adds locks; lifting one takes a fresh tensor from UpdateMassDistribution.
void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    const Vector3f t = GetTransform().GetPosition();
    PxVec3 v = m_Actor->getLinearVelocity();
    if (m_Constraints & kFreezePositionX)
        pose.p.x = t.x, v.x = 0;
    if (m_Constraints & kFreezePositionY)
        pose.p.y = t.y, v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        pose.p.z = t.z, v.z = 0;
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(v, false);
    if (m_Constraints & kFreezeRotation)
    {
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        PxVec3 w = m_Actor->getAngularVelocity();
        if ((m_Constraints & kFreezeRotationX) && inertia.x > 0)
            inertia.x = 0;
        if ((m_Constraints & kFreezeRotationY) && inertia.y > 0)
            inertia.y = 0;
        if ((m_Constraints & kFreezeRotationZ) && inertia.z > 0)
            inertia.z = 0;
        m_Actor->setMassSpaceInertiaTensor(inertia);
        if (!m_IsKinematic)
        {
            if (m_Constraints & kFreezeRotationX)
                w.x = 0;
            if (m_Constraints & kFreezeRotationY)
                w.y = 0;
            if (m_Constraints & kFreezeRotationZ)
                w.z = 0;
            m_Actor->setAngularVelocity(w, false);
        }
    }
    m_Actor->setGlobalPose(pose, false);
}

void Rigidbody::SetConstraints(int bits)
{
    if (bits == m_Constraints)
        return;
    // True when a bit is being cleared: going from X and Y frozen to X alone leaves the Y bit. A
    // sleeping body would otherwise hang where the lock held it.
    if ((m_Constraints & ~bits) != 0)
        WakeUpActor();
    m_Constraints = bits;
    UpdateMassDistribution();
}

// Frozen axes are dropped before the actor sees them: with X frozen, (3,4,5) becomes (0,4,5). The
// true wakes the actor.
void Rigidbody::SetVelocity(const Vector3f& v)
{
    Vector3f f = v;
    if (m_Constraints & kFreezePositionX)
        f.x = 0;
    if (m_Constraints & kFreezePositionY)
        f.y = 0;
    if (m_Constraints & kFreezePositionZ)
        f.z = 0;
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToPx(f), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& w)
{
    Vector3f f = w;
    if (m_Constraints & kFreezeRotationX)
        f.x = 0;
    if (m_Constraints & kFreezeRotationY)
        f.y = 0;
    if (m_Constraints & kFreezeRotationZ)
        f.z = 0;
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToPx(f), true);
}

void Rigidbody::SetRotation(const Quaternionf& q)
{
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Accepts a length within 0.01 of 1, so 1.005 passes and 1.02 does not.
    VELTO_FAIL_IF_MODE(!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w) ||
                           !(std::fabs(len - 1.0f) < 0.01f),
                       "Rotation quaternions must be unit length.", kLogModeError, GetInstanceID());
    if (m_Actor == nullptr)
        return;
    // A kinematic body gets a target as well as the new pose: the target is where the next step
    // takes it, and the pose lets GetRotation answer with the new value at once.
    if (m_IsKinematic)
    {
        MoveRotation(q);
        m_PendingMoves &= ~1;
    }
    else if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->skip = 1;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = PxQuat(q.x, q.y, q.z, q.w);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetPosition(const Vector3f& p)
{
    if (m_Actor == nullptr)
        return;
    // The same pairing as in SetRotation; the target keeps whatever rotation was already asked
    // for.
    if (m_IsKinematic)
    {
        MovePosition(p);
        m_PendingMoves &= ~1;
    }
    else if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->skip = 1;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(p);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& p)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    // Starts from a target already set for this step, so MovePosition and MoveRotation add up:
    // after a move to (1,0,0), a rotation replaces only the turn and the (1,0,0) stays. Without
    // one the current pose fills in the other half.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = ToPx(p);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::MoveRotation(const Quaternionf& q)
{
    if (m_Actor == nullptr || !m_InScene)
        return;
    PxTransform target;
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = PxQuat(q.x, q.y, q.z, q.w);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    Velto::GameObject& go = GetGameObject();
    // The colliders rebuild while the actor's flag says kinematic in both directions: after it is
    // set, and before it is cleared. PhysX does not take some simulation shapes, such as triangle
    // meshes, on a dynamic actor, so they must be replaced before the flag goes. m_IsKinematic
    // already holds the new value by then.
    if (kinematic)
    {
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        if (m_InScene)
            go.SendMessage(kForceRecreateCollider);
    }
    else
    {
        if (m_InScene)
            go.SendMessage(kForceRecreateCollider);
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    }
    UpdateInterpolation();
    // Dynamic and kinematic bodies take different paths there, so inertia and sprung masses are
    // due again after the switch.
    UpdateMassDistribution();
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (!m_IsKinematic)
        m_Actor->wakeUp();
}

void Rigidbody::SetUseGravity(bool gravity)
{
    // Changing the gravity flag does not wake an actor, and a sleeping body would go on floating.
    if (gravity)
        WakeUpActor();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !gravity);
    m_UseGravity = gravity;
}

void Rigidbody::RecreateColliderShapes()
{
    if (m_Actor == nullptr)
        return;
    std::vector<PxShape*> shapes(m_Actor->getNbShapes());
    m_Actor->getShapes(shapes.data(), static_cast<PxU32>(shapes.size()));
    // Collected first, because RecreateShape replaces shapes on the actor whose list is being
    // read.
    std::vector<Collider*> colliders;
    for (PxShape* s : shapes)
        if (Collider* c = static_cast<Collider*>(s->userData))
            colliders.push_back(c);
    for (Collider* c : colliders)
        c->RecreateShape();
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetectionMode)
        return;
    // Both copies are written before the rebuild so that the new shapes find the new mode.
    m_CollisionDetectionMode = m_AppliedCollisionDetectionMode = mode;
    RecreateColliderShapes();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateColliderShapes();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticMass = false;
    // Each component must be above the threshold, because PhysX reads 0 as infinite inertia. For
    // (0.5,0,0.5) the error is logged and the actor keeps its tensor.
    if (tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f)
    {
        if (m_Actor != nullptr)
            m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
        return;
    }
    ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolation = mode;
    UpdateInterpolation();
}

// Brings the record in line with the mode and the scene: it exists only for a non-zero mode on a
// body in the scene. Calling it again is harmless, and going from one non-zero mode to another
// keeps the same record.
void Rigidbody::UpdateInterpolation()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolation == 0 || !m_InScene)
    {
        if (m_InterpolationRecord != nullptr)
        {
            // Unlink before the delete, or the manager's list would hold a dangling pointer.
            if (manager != nullptr)
                manager->UnlinkInterpolation(*m_InterpolationRecord);
            delete m_InterpolationRecord;
            m_InterpolationRecord = nullptr;
        }
        return;
    }
    if (m_InterpolationRecord != nullptr || manager == nullptr)
        return;
    m_InterpolationRecord = new InterpolationRecord();
    m_InterpolationRecord->body = this;
    manager->LinkInterpolation(*m_InterpolationRecord);
}

void Rigidbody::SetCenterOfMass(const Vector3f& position)
{
    m_AutomaticMass = false;
    if (m_Actor != nullptr)
    {
        // Only the position is replaced, so a tensor rotation set earlier survives.
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = ToPx(position);
        m_Actor->setCMassLocalPose(pose);
    }
    // Wheel offsets are measured from the centre of mass, so moving it shifts the load on each
    // wheel.
    if (m_Vehicle != nullptr)
        RecomputeSprungMasses();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_AutomaticMass = false;
    if (m_Actor != nullptr)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.q = PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
        m_Actor->setCMassLocalPose(pose);
    }
    if (m_Vehicle != nullptr)
        RecomputeSprungMasses();
}

// wheels[i] must describe the vehicle's wheel i, since later code uses one index for both. A null
// vehicle empties the list, so ReleaseActor no longer takes the wheels' colliders along.
void Rigidbody::SetVehicle(PxVehicleWheels* vehicle, std::vector<RigidbodyWheel> wheels)
{
    VELTO_ASSERT(vehicle == nullptr || vehicle->getWheelsSimData().getNbWheels() == wheels.size());
    m_Vehicle = vehicle;
    m_Wheels = vehicle != nullptr ? std::move(wheels) : std::vector<RigidbodyWheel>();
    if (m_Vehicle != nullptr)
        RecomputeSprungMasses();
}

void Rigidbody::UpdateWheelSuspensionGeometry(uint32_t wheel)
{
    if (m_Vehicle == nullptr || m_Actor == nullptr || wheel >= m_Wheels.size())
        return;
    const RigidbodyWheel& w = m_Wheels[wheel];
    PxVehicleWheelsSimData& data = m_Vehicle->getWheelsSimData();
    // The absolute value keeps a mirrored transform from giving a negative radius or suspension;
    // the floors below keep both above zero even at scale 0.
    const float scale = w.transform != nullptr ? std::fabs(w.transform->GetLossyScale().y) : 1.0f;
    const float radius = std::max(w.radius * scale, 1e-5f);
    const float suspension = std::max(w.suspensionDistance * scale, 1e-5f);
    const float forceDistance = w.forceAppPointDistance * scale;
    // From the centre of mass to the wheel's centre, in the body's frame.
    const PxTransform pose = m_Actor->getGlobalPose();
    const PxTransform com = m_Actor->getCMassLocalPose();
    const Quaternionf q(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
    const Vector3f comWorld = ToEngine(pose.p) + RotateVectorByQuat(q, ToEngine(com.p));
    const Vector3f centre = w.transform != nullptr ? w.transform->TransformPoint(w.center) : w.center;
    // Undoing the body's rotation gives the offset in its own frame, the form PhysX vehicles
    // expect relative to the centre of mass.
    const Vector3f local = RotateVectorByQuat(Conjugate(q), centre - comWorld);
    const Vector3f travel = ToEngine(data.wheel(wheel).travelDirection);
    // The rest position lies part of the way along the travel: with a suspension of 0.3 and a
    // target of 0.5 the wheel centre moves 0.15, and with a target of 1 not at all.
    const Vector3f offset = local + travel * (suspension * (1.0f - w.targetPosition));
    // Measured from the wheel centre: radius 0.4 and force distance 0.1 put the point 0.3 along
    // the travel, and distance 0 puts it at the wheel's rim.
    const Vector3f forcePoint = offset + travel * (radius - forceDistance);
    PxVehicleWheelData wheelData = data.getWheelData(wheel);
    wheelData.mRadius = radius;
    data.setWheelData(wheel, wheelData);
    data.setWheelCentreOffset(wheel, ToPx(offset));
    data.setSuspForceAppPointOffset(wheel, ToPx(forcePoint));
    data.setTireForceAppPointOffset(wheel, ToPx(forcePoint));
}

// Shares the body's mass among the enabled wheels according to where they sit. Offsets are
// refreshed first and then read back, so the split rests on the current centre of mass and scale.
void Rigidbody::RecomputeSprungMasses()
{
    if (m_Vehicle == nullptr || m_Actor == nullptr)
        return;
    PxVehicleWheelsSimData& data = m_Vehicle->getWheelsSimData();
    std::vector<PxU32> enabled;
    std::vector<PxVec3> offsets;
    for (PxU32 i = 0; i < data.getNbWheels() && i < m_Wheels.size(); ++i)
    {
        if (data.getIsWheelDisabled(i))
            continue;
        UpdateWheelSuspensionGeometry(i);
        enabled.push_back(i);
        offsets.push_back(data.wheel(i).centreOffset);
    }
    if (enabled.empty())
        return;
    std::vector<PxReal> masses(enabled.size(), 0.0f);
    // The centre of mass is the zero vector because the offsets are already relative to it.
    PxVehicleComputeSprungMasses(PxU32(enabled.size()), offsets.data(), PxVec3(0, 0, 0), m_Mass, 1, masses.data());
    // A centre of mass outside the wheels cannot be balanced: an even share.
    if (std::any_of(masses.begin(), masses.end(), [](PxReal m) { return !(m >= 0.0f); }))
        std::fill(masses.begin(), masses.end(), m_Mass / float(enabled.size()));
    // k counts enabled wheels only: with wheel 2 of four disabled, enabled is {0,1,3} and
    // masses[2] belongs to wheel 3. The floor keeps the sprung mass above zero for a wheel that
    // carries nothing.
    for (size_t k = 0; k < enabled.size(); ++k)
    {
        PxVehicleSuspensionData suspension = data.getSuspensionData(enabled[k]);
        suspension.mSprungMass = std::max(masses[k], 1e-5f);
        data.setSuspensionData(enabled[k], suspension);
    }
}
