/*
 * Builds the physics shape for a mesh, either as a convex hull or as a triangle mesh. CreateShape
 * gets a platform mesh from GetPhysXMesh, which is either shared between colliders, with the scale
 * kept in the geometry, or cooked for this collider with the scale baked in; CreateShapeWithMesh
 * then makes the shape or queues a message that says why it can't. m_SharedMesh records which kind
 * is in use and m_ShapeMeshID the mesh it came from, and the update and release paths need both to
 * give back the right references. The setters, loading and transform changes lead back to
 * CreateShape.
 */
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/TransformScaleKind.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

#include <cmath>

using namespace physx;

namespace
{
const char kConcaveTrigger[] = "Triggers on concave MeshColliders are not supported";
// Queued when a shape is built; the shorter text above is for setters that refuse a value at once.
const char kConcaveTriggerDeferred[] =
    "Non-convex MeshCollider cannot be used as a trigger in Velto 5.\nIf you want to use this mesh as a trigger you "
    "have to make the MeshCollider convex.";
const char kConcaveBody[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Velto "
                            "5.\nIf you want to use a non-convex mesh either make the Rigidbody kinematic or remove "
                            "the Rigidbody component.";

void MeshDeleted(Object* receiver, int, MessageData*)
{
    MeshCollider* collider = static_cast<MeshCollider*>(receiver);
    // Gives back the table's references; the shape's own goes with ReleaseShape below. With
    // several colliders on one mesh, the later ones find no entry left and only release their
    // shapes.
    if (const Mesh* mesh = collider->m_Mesh.Get())
        DropSharedCollisionMeshes(*mesh);
    collider->ReleaseShape();
}

// The shared platform meshes follow the mesh's geometry.
void MeshModified(Object* receiver, int, MessageData*)
{
    MeshCollider* collider = static_cast<MeshCollider*>(receiver);
    // The current shape is not rebuilt and keeps the old geometry; the next GetPhysXMesh call that
    // wants the shared mesh cooks the new one.
    if (const Mesh* mesh = collider->m_Mesh.Get())
        DropSharedCollisionMeshes(*mesh);
}

// One usable submesh is enough here, while ExtractCollisionData rejects the mesh if a single
// submesh fails. So a mesh of lines alone gets no shape and no error, but lines mixed with
// triangles get as far as the error there.
bool HasTriangles(const Mesh& mesh)
{
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        if ((sub.topology == kMeshTopologyTriangles && sub.indexCount >= 3) ||
            (sub.topology == kMeshTopologyTriangleStrip && sub.indexCount >= 3))
            return true;
    }
    return false;
}

void ReleasePlatformMesh(void* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    if (convex)
        static_cast<PxConvexMesh*>(mesh)->release();
    else
        static_cast<PxTriangleMesh*>(mesh)->release();
}
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(MeshCollider)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(MeshCollider)

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_MeshUser(this)
{
    m_Convex = false;
}

MeshCollider::~MeshCollider() = default;

void MeshCollider::InitializeClass()
{
    RegisterMessageHandler(kClassMeshCollider, kOnDidModifyMeshDelete, &MeshDeleted, kMessageParamNone);
    RegisterMessageHandler(kClassMeshCollider, kOnDidModifyMesh, &MeshModified, kMessageParamNone);
}

void MeshCollider::OnBeforeDestroy()
{
    m_MeshUser.Clear();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveDeferredColliderMessage(*this);
    Super::OnBeforeDestroy();
}

// Tells whether the scale matrix is more than its diagonal can express. Scale (2, 1, 1) without
// skew stays in the geometry, while an off-diagonal 0.05 or a negative diagonal entry has to be
// baked into the vertices.
bool MeshCollider::NeedsBakedScale(const Matrix4x4f& m, int scaleKind) const
{
    if ((scaleKind & kNonUniformScaleTransform) == 0)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && std::fabs(m.Get(r, c)) > 0.01f)
                return true;
    return m.Get(0, 0) < 0 || m.Get(1, 1) < 0 || m.Get(2, 2) < 0;
}

// Returns null for a missing, empty or triangle-free mesh, before m_SharedMesh is touched.
// Otherwise m_SharedMesh is set even if cooking then fails, so a caller that keeps its old shape
// must restore it.
void* MeshCollider::GetPhysXMesh(PxMeshScale& scale)
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || !HasTriangles(*mesh))
        return nullptr;
    Matrix4x4f matrix;
    const int kind = GetTransform().GetWorldScaleMatrix(matrix);
    if (NeedsBakedScale(matrix, kind) || mesh->NeedsPhysicsRebake())
    {
        m_SharedMesh = false;
        // The vertices already carry the matrix, so the geometry gets the identity scale;
        // otherwise the scale would count twice.
        scale = PxMeshScale();
        return CreateMeshFromMesh(*mesh, m_Convex, matrix, kind);
    }
    m_SharedMesh = true;
    scale = PxMeshScale(PxVec3(matrix.Get(0, 0), matrix.Get(1, 1), matrix.Get(2, 2)), PxQuat(0, 0, 0, 1));
    return GetSharedCollisionMesh(*mesh, m_Convex);
}

void MeshCollider::CreateShape(Rigidbody* ignored)
{
    // Release comes before m_ShapeMeshID changes, because ReleaseShape uses that ID to find the
    // old shared mesh.
    if (m_Shape != nullptr)
        ReleaseShape();
    m_ShapeMeshID = m_Mesh.GetInstanceID();
    PxMeshScale scale;
    void* mesh = GetPhysXMesh(scale);
    if (mesh == nullptr)
        return;
    if (!m_MeshUser.IsLinked())
        m_Mesh.Get()->GetUserList().AddLink(m_MeshUser);
    CreateShapeWithMesh(mesh, ignored, scale);
}

// Takes over the caller's reference to a private mesh, and only borrows a shared one. Convex
// meshes are accepted with every kind of body; a triangle mesh needs a kinematic body or none, and
// must not be a trigger. The body is tested first, so a concave trigger on a non-kinematic body
// reports the body.
void MeshCollider::CreateShapeWithMesh(void* mesh, Rigidbody* ignored, const PxMeshScale& scale)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Withdraws the message of an earlier attempt, so that a problem solved since then is not
    // reported.
    if (manager != nullptr)
        manager->RemoveDeferredColliderMessage(*this);
    m_MeshScale = scale;
    const char* problem = nullptr;
    if (m_Convex)
        CreateWithGeometry(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(mesh), scale), ignored);
    else
    {
        Rigidbody* body = FindAttachedRigidbody(ignored);
        if (body == nullptr || body->IsKinematic())
        {
            if (!m_IsTrigger)
                CreateWithGeometry(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(mesh), scale), ignored);
            else
                problem = kConcaveTriggerDeferred;
        }
        else
            problem = kConcaveBody;
    }
    // The shape holds its own reference to a private mesh; a shared mesh
    // that no shape took is not kept either.
    if (!m_SharedMesh)
        ReleasePlatformMesh(mesh, m_Convex);
    else if (m_Shape == nullptr)
        DropUnusedSharedCollisionMeshes(m_ShapeMeshID);
    if (problem != nullptr && manager != nullptr)
        manager->AddDeferredColliderMessage(*this, problem);
}

void MeshCollider::UpdateShapeGeometry()
{
    if (m_Shape == nullptr)
        return;
    // The old kind is needed twice: to restore the flag on failure, and to see below that a shared
    // mesh was left behind.
    const bool wasShared = m_SharedMesh;
    PxMeshScale scale;
    void* mesh = GetPhysXMesh(scale);
    // The shape still holds its old mesh, so the flag must describe that one again, or
    // ReleaseShape would treat it as the wrong kind.
    if (mesh == nullptr)
        m_SharedMesh = wasShared;
    VELTO_FAIL_IF_MODE(mesh == nullptr,
                       "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.",
                       kLogModeWarning, GetInstanceID());
    m_MeshScale = scale;
    // PhysX lets setGeometry change the geometry but not its type, so m_Convex must match the
    // existing shape; changing it needs a new shape, as in SetConvex.
    if (m_Convex)
        m_Shape->setGeometry(PxConvexMeshGeometry(static_cast<PxConvexMesh*>(mesh), scale));
    else
        m_Shape->setGeometry(PxTriangleMeshGeometry(static_cast<PxTriangleMesh*>(mesh), scale));
    if (!m_SharedMesh)
        ReleasePlatformMesh(mesh, m_Convex);
    // A scale that left the shared mesh for a private one: the shared one
    // is not kept for nobody.
    if (wasShared && !m_SharedMesh)
        DropUnusedSharedCollisionMeshes(m_ShapeMeshID);
}

void MeshCollider::ReleaseShape()
{
    m_MeshUser.Clear();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveDeferredColliderMessage(*this);
    // A private mesh goes with the shape's last reference; a shared one when
    // no collider uses it any more (the next user cooks it again).
    const bool shared = m_Shape != nullptr && m_SharedMesh;
    // The shape must let go first: only then can the count fall to the table's single reference,
    // which is what the next call tests.
    Collider::ReleaseShape();
    if (shared)
        DropUnusedSharedCollisionMeshes(m_ShapeMeshID);
}

void MeshCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    if (m_Shape == nullptr)
    {
        // An earlier attempt may have failed, for example on its mesh or its body, so a transform
        // change tries again. A new shape already starts from the current transform, so there is
        // nothing to follow.
        if (IsActive() && GetEnabled())
            CreateShape(nullptr);
        return;
    }
    FollowTransform(mask, false);
}

void MeshCollider::SetIsTrigger(bool value)
{
    // Mirrors the test in SetConvex: a concave collider must become convex before it can be a
    // trigger, and must stop being a trigger before it can be concave again.
    VELTO_FAIL_IF_MODE(value && !m_Convex, kConcaveTrigger, kLogModeError, GetInstanceID());
    Collider::SetIsTrigger(value);
}

void MeshCollider::SetConvex(bool convex)
{
    VELTO_FAIL_IF_MODE(!convex && m_IsTrigger, kConcaveTrigger, kLogModeError, GetInstanceID());
    m_Convex = convex;
    if (IsActive())
        CreateShape(nullptr);
}

void MeshCollider::SetSharedMesh(InstanceID id)
{
    // Compares with the mesh last used for a shape, not with m_Mesh. PostLoad depends on this: if
    // the shape came from ID 10 and loading has put 20 in m_Mesh, the call with 20 still rebuilds.
    if (id == m_ShapeMeshID)
        return;
    m_Mesh = PPtr<Mesh>::FromInstanceID(id);
    if (IsActive())
        CreateShape(nullptr);
}

void MeshCollider::PostLoad(int mode)
{
    if (m_Shape != nullptr)
    {
        // Loading writes the fields directly, so the shape itself is asked for its type. If
        // SetConvex rebuilds it, m_ShapeMeshID is up to date and SetSharedMesh returns at once; if
        // no shape results, the second test skips it.
        const bool shapeConvex = m_Shape->getGeometryType() == PxGeometryType::eCONVEXMESH;
        if (shapeConvex != m_Convex)
            SetConvex(m_Convex);
        if (m_Shape != nullptr)
            SetSharedMesh(m_Mesh.GetInstanceID());
    }
    Collider::PostLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    if (Velto::GameObject* go = GetGameObjectPtr())
        if (MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentDerivedFrom(kClassMeshFilter)))
        {
            const InstanceID id = filter->GetSharedMesh();
            // A mesh that is already assigned is kept, and a filter without a mesh (ID 0) changes
            // nothing.
            if (m_Mesh.GetInstanceID() == 0 && id != m_Mesh.GetInstanceID())
            {
                m_Mesh = PPtr<Mesh>::FromInstanceID(id);
                if (IsActive())
                    CreateShape(nullptr);
            }
        }
    m_Convex = false;
}
