#include "Runtime/physics/physics3d/Colliders.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
const char kCouldNotCreateActor[] =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

PxTransform ToPxPose(const Vector3f& p, const Quaternionf& q)
{
    return PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
}

bool IsMeshGeometry(PxGeometryType::Enum type)
{
    return type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD;
}

// The shape-flag rule; other bits keep their value.
PxShapeFlags TriggerRuleFlags(PxShapeFlags flags, bool trigger, bool dynamicActor, PxGeometryType::Enum type,
                              bool kinematic)
{
    flags = static_cast<PxShapeFlags>(flags | PxShapeFlag::eSCENE_QUERY_SHAPE);
    if (trigger)
        return static_cast<PxShapeFlags>((flags & ~PxShapeFlag::eSIMULATION_SHAPE) | PxShapeFlag::eTRIGGER_SHAPE);
    flags = static_cast<PxShapeFlags>(flags & ~PxShapeFlag::eTRIGGER_SHAPE);
    if (dynamicActor && IsMeshGeometry(type) && !kinematic)
        return static_cast<PxShapeFlags>(flags & ~PxShapeFlag::eSIMULATION_SHAPE);
    return static_cast<PxShapeFlags>(flags | PxShapeFlag::eSIMULATION_SHAPE);
}

void ColliderTransformChanged(Object* receiver, int, MessageData* data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data->GetInt());
}

void ColliderLayersChanged(Object* receiver, int, MessageData*)
{
    static_cast<Collider*>(receiver)->RefreshLayer();
}

void ColliderForceRecreate(Object* receiver, int, MessageData*)
{
    Collider* collider = static_cast<Collider*>(receiver);
    if (collider->IsActive() && collider->GetEnabled())
        collider->CreateShape(nullptr);
}
} // namespace

// ---- Collider ---------------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(Collider)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Collider)

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode)
{
    m_IsTrigger = false;
    m_Enabled = true;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    RegisterMessageHandler(kClassCollider, kOnLayersChanged, &ColliderLayersChanged, kMessageParamNone);
    RegisterMessageHandler(kClassCollider, kForceRecreateCollider, &ColliderForceRecreate, kMessageParamNone);
    RegisterMessageHandler(kClassCollider, kOnTransformChanged, &ColliderTransformChanged, kMessageParamInt);
}

uint32_t Collider::ReportRequest(int messageMask)
{
    if ((messageMask & kInterestCollisionStay) != 0)
        return 0x21C00;
    if ((messageMask & kInterestCollisionEnterExit) != 0)
        return 0x21400;
    return 0;
}

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignored) const
{
    for (Transform* t = GetTransformPtr(); t != nullptr; t = t->GetParent())
    {
        Velto::GameObject* go = t->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            if (go->GetComponentClassIDAtIndex(i) != kClassRigidbody)
                continue;
            Rigidbody* body = static_cast<Rigidbody*>(&go->GetComponentAtIndex(i));
            if (body != ignored && go->IsActive())
                return body;
        }
    }
    return nullptr;
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

void Collider::SetupShape(const PxGeometry& geometry, PxRigidActor& actor, int detectionMode, bool noCollision,
                          Rigidbody* body)
{
    PxPhysics* sdk = GetPhysicsSDK();
    PxMaterial* material = nullptr;
    sdk->getMaterials(&material, 1, 0);
    sdk->getFoundation().setErrorLevel(PxErrorCode::eMASK_ALL);
    m_Shape = actor.createShape(geometry, *material, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                         PxShapeFlag::eVISUALIZATION);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    const bool dynamicActor = actor.getType() == PxActorType::eRIGID_DYNAMIC;
    const PxShapeFlags flags = TriggerRuleFlags(m_Shape->getFlags(), m_IsTrigger, dynamicActor, geometry.getType(),
                                                body != nullptr && body->IsKinematic());
    int mask = GetGameObject().GetMessageInterest();
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        mask |= body->GetGameObject().GetMessageInterest();
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    PxFilterData data;
    data.word0 = (GetGameObject().GetLayer() & 0xFF) | ReportRequest(mask);
    data.word1 = static_cast<uint32_t>(address);
    data.word3 = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    const uint32_t ccdBits = detectionMode == 1 ? 4u : (detectionMode == 2 ? 12u : 0u);
    data.word2 = (dynamicActor ? 2u : 1u) | ccdBits | (noCollision ? 0x10u : 0u);
    PxFilterData query = data;
    query.word2 = 0;
    m_Shape->setSimulationFilterData(data);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0);
    m_Shape->setContactOffset(m_ContactOffset);
    PxFilterData again = m_Shape->getSimulationFilterData();
    again.word2 = noCollision ? (again.word2 | 0x10u) : (again.word2 & ~0x10u);
    m_Shape->setSimulationFilterData(again);
}

void Collider::CreateWithGeometry(const PxGeometry& geometry, Rigidbody* ignored)
{
    PxPhysics* sdk = GetPhysicsSDK();
    PxScene* scene = GetPhysicsScene();
    if (sdk == nullptr || scene == nullptr)
        return;
    if (Rigidbody* body = FindAttachedRigidbody(ignored))
    {
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        VELTO_FAIL_IF_MODE(actor == nullptr, kCouldNotCreateActor, kLogModeError, GetInstanceID());
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        SetupShape(geometry, *actor, mode, !body->GetDetectCollisions(), body);
        if (m_Shape == nullptr)
            return;
        PxTransform local;
        if (ComputeLocalPose(body->GetTransform(), local))
            m_Shape->setLocalPose(local);
        if (body->HasAutomaticMass() && (m_Shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) != 0 &&
            !body->IsKinematic())
            PxRigidBodyExt::setMassAndUpdateInertia(*actor, body->GetMass());
        // A new shape on a vehicle takes the vehicle's query tag at the next step.
        body->MarkDirty();
        return;
    }
    PxRigidStatic* actor = sdk->createRigidStatic(PxTransform());
    VELTO_FAIL_IF_MODE(actor == nullptr, kCouldNotCreateActor, kLogModeError, GetInstanceID());
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false, nullptr);
    if (m_Shape == nullptr)
    {
        // The platform refused the geometry (reported through its error
        // callback); the collider stays without a shape.
        actor->release();
        return;
    }
    SetShapePose();
    scene->addActor(*actor);
    SetMessageInterest(GetGameObject().GetMessageInterest());
}

bool Collider::ComputeLocalPose(const Transform& bodyTransform, PxTransform& out) const
{
    Matrix4x4f inverse;
    inverse.MakeInverseTranslationRotation(bodyTransform.GetPosition(), bodyTransform.GetRotation());
    Matrix4x4f m = inverse;
    m.PostMultiply(ComputePose());
    bool finite = true;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            finite = finite && std::isfinite(m.Get(row, col));
    finite = finite && std::isfinite(m.Get(3, 3));
    VELTO_FAIL_IF_MODE_V(!finite,
                         std::string("Infinity or NaN floating point numbers appear when calculating the transform "
                                     "matrix for a Collider. ") +
                             FormatSceneHierarchyPath(GetGameObjectPtr()).c_str(),
                         kLogModeError, GetInstanceID(), false);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    out = ToPxPose(m.GetPosition(), q);
    return true;
}

Matrix4x4f Collider::ComputePose() const
{
    const Transform& t = GetTransform();
    Matrix4x4f m;
    m.MakeTranslationRotation(t.GetPosition(), t.GetRotation());
    return m;
}

void Collider::SetShapePose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    const Transform& t = GetTransform();
    m_Shape->getActor()->setGlobalPose(ToPxPose(t.GetPosition(), t.GetRotation()), true);
}

void Collider::SetLocalPoseAndWake(const PxTransform& pose)
{
    m_Shape->setLocalPose(pose);
    if (Rigidbody* body = GetAttachedRigidbody())
        body->WakeUpActor();
}

void Collider::SetIsTrigger(bool value)
{
    m_IsTrigger = value;
    if (m_Shape == nullptr)
        return;
    PxRigidActor* actor = m_Shape->getActor();
    const Rigidbody* body = GetAttachedRigidbody();
    m_Shape->setFlags(TriggerRuleFlags(m_Shape->getFlags(), value, actor->getType() == PxActorType::eRIGID_DYNAMIC,
                                       m_Shape->getGeometryType(), body != nullptr && body->IsKinematic()));
    NotifyBodyShapesChanged();
}

// No PhysicMaterial class exists in this build: the id is kept and the
// shape keeps the SDK's default material.
void Collider::SetMaterial(InstanceID id)
{
    if (!SupportsMaterial())
        ErrorStringObject(FormatString("Setting the Material property is not supported for Colliders of type %s.",
                                       GetClassStringStatic()),
                          GetInstanceID());
    m_Material = PPtr<PhysicMaterial>::FromInstanceID(id);
    if (m_Shape == nullptr)
        return;
    PxMaterial* material = nullptr;
    GetPhysicsSDK()->getMaterials(&material, 1, 0);
    m_Shape->setMaterials(&material, 1);
}

void Collider::SetMessageInterest(int mask)
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    if ((mask & kInterestTriggerStay) != 0)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->ReportTriggerPairsForStay(*this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    data.word0 = (data.word0 & 0xFF) | ReportRequest(mask);
    m_Shape->setSimulationFilterData(data);
}

void Collider::RefreshLayer()
{
    if (m_Shape == nullptr)
        return;
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    PxFilterData sim = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    sim.word0 = (sim.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFF);
    query.word0 = sim.word0;
    sim.word1 = query.word1 = static_cast<uint32_t>(address);
    sim.word3 = query.word3 = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    m_Shape->setSimulationFilterData(sim);
    m_Shape->setQueryFilterData(query);
}

void Collider::TransformChanged(int mask)
{
    if ((mask & kParentChanged) == 0 || m_Shape == nullptr)
        return;
    if (FindAttachedRigidbody(nullptr) != GetAttachedRigidbody())
        RecreateShape();
}

void Collider::FollowTransform(int mask, bool notifyBody)
{
    const bool scaled = (mask & kScaleChanged) != 0;
    if (scaled)
        UpdateShapeGeometry();
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        SetShapePose();
        return;
    }
    PxTransform local;
    if (ComputeLocalPose(body->GetTransform(), local))
        SetLocalPoseAndWake(local);
    if (scaled || notifyBody || body->GetGameObjectPtr() != GetGameObjectPtr())
        NotifyBodyShapesChanged();
}

AABB Collider::GetBounds() const
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return AABB(GetTransform().GetPosition(), Vector3f(0, 0, 0));
    const PxBounds3 b = PxShapeExt::getWorldBounds(*m_Shape, *m_Shape->getActor(), 1.0f);
    const Vector3f lo(b.minimum.x, b.minimum.y, b.minimum.z), hi(b.maximum.x, b.maximum.y, b.maximum.z);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    ClearWheelContactsWithCollider(*this);
    PxRigidActor* actor = m_Shape->getActor();
    PxShape* shape = m_Shape;
    m_Shape = nullptr;
    if (actor != nullptr && actor->userData != nullptr)
    {
        shape->release();
        if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
            body->WakeUpActor();
    }
    else if (actor != nullptr)
        actor->release();
    else
        shape->release();
}

void Collider::RecreateShape()
{
    if (m_Shape == nullptr)
        return;
    ReleaseShape();
    CreateShape(nullptr);
}

void Collider::CreateShapeIfActive()
{
    if (m_Shape == nullptr && GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        CreateShape(nullptr);
}

void Collider::RecreateIfActive(Rigidbody* ignored)
{
    if (IsActive() && m_Enabled)
        CreateShape(ignored);
}

void Collider::SetEnabled(bool value)
{
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    ReleaseShape();
    CreateShapeIfActive();
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), other,
                              [](const Collider* a, const Collider* b) { return a < b; });
}

void Collider::NotifyBodyShapesChanged()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::ForgetPhysics()
{
    ReleaseShape();
    for (Collider* other : m_IgnoreList)
    {
        auto& list = other->m_IgnoreList;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_IgnoreList.clear();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveQuietTriggerPairs(this);
}

void Collider::Deactivate(int deactivationMode)
{
    ForgetPhysics();
    Super::Deactivate(deactivationMode);
}

void Collider::PostLoad(int mode)
{
    Super::PostLoad(mode);
    if (GetGameObjectPtr() == nullptr || !IsActive() || !m_Enabled)
    {
        ReleaseShape();
        return;
    }
    if (m_Shape != nullptr)
    {
        SetMaterial(m_Material.GetInstanceID());
        SetIsTrigger(m_IsTrigger);
    }
    CreateShapeIfActive();
    NotifyBodyShapesChanged();
}

// ---- SphereCollider ---------------------------------------------------------------------------------

VELTO_IMPLEMENT_OBJECT_CLASS(SphereCollider)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(SphereCollider)

SphereCollider::SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

SphereCollider::~SphereCollider() = default;

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0, 0, 0);
}

void SphereCollider::ContextReset()
{
    Super::ContextReset();
    float radius = 0.5f;
    Vector3f center(0, 0, 0);
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (Renderer* renderer = static_cast<Renderer*>(go->FindComponentDerivedFrom(kClassRenderer)))
        {
            // A renderer computes its bounds when first asked; a new one may
            // not have yet.
            AABB world;
            renderer->GetWorldAABB(world);
            const AABB& bounds = renderer->GetLocalAABBCached();
            const Vector3f e = bounds.m_Extent;
            if (!(e.x == 0 && e.y == 0 && e.z == 0))
            {
                radius = std::max(e.x, std::max(e.y, e.z));
                center = bounds.m_Center;
            }
        }
    SetRadius(radius);
    SetCenter(center);
}

float SphereCollider::GetScaledRadius() const
{
    const Vector3f s = GetTransform().GetLossyScale();
    const float m = std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    return std::max(std::fabs(m_Radius * m), 1e-5f);
}

Vector3f SphereCollider::GetWorldCenter() const
{
    return GetTransform().TransformPoint(m_Center);
}

void SphereCollider::CreateShape(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        Collider::ReleaseShape();
    CreateWithGeometry(PxSphereGeometry(GetScaledRadius()), ignored);
}

void SphereCollider::UpdateShapeGeometry()
{
    PxSphereGeometry sphere;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(sphere))
        return;
    sphere.radius = GetScaledRadius();
    m_Shape->setGeometry(sphere);
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape != nullptr)
    {
        UpdateShapeGeometry();
        NotifyBodyShapesChanged();
    }
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(static_cast<int>(0x80000003u));
}

Matrix4x4f SphereCollider::ComputePose() const
{
    Matrix4x4f m;
    m.MakeTranslationRotation(GetWorldCenter(), GetTransform().GetRotation());
    return m;
}

void SphereCollider::SetShapePose()
{
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr)
        return;
    m_Shape->getActor()->setGlobalPose(ToPxPose(GetWorldCenter(), GetTransform().GetRotation()), true);
}

void SphereCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
        return;
    FollowTransform(mask, (static_cast<unsigned>(mask) & 0x80000000u) != 0);
}

AABB SphereCollider::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

void SphereCollider::PostLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        // The transfer already stored the loaded values, so the setters
        // would see nothing new: push them into the shape as they would.
        UpdateShapeGeometry();
        NotifyBodyShapesChanged();
        TransformChanged(static_cast<int>(0x80000003u));
    }
    Collider::PostLoad(mode);
}
