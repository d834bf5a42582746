#pragma once
// 3D colliders: the shared base that gives an enabled collider on an active
// game object one platform shape on its own static actor (or on a body's
// actor), with the filter words the filter shader and queries read, and the
// sphere and mesh colliders that supply its geometry. Main thread only.
#include "Platform/physx/PhysX.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/DependentList.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/physics/physics3d/PhysicMaterial.h"

#include <vector>

class Rigidbody;
class Mesh;

class Collider : public Velto::Component
{
    VELTO_OBJECT_CLASS(Collider, Velto::Component, kClassCollider, "Collider", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;
    void PostLoad(int mode) override;
    void Deactivate(int deactivationMode) override;
    void SetMessageInterest(int mask) override;

    static void InitializeClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material", 0x800);
        if (SupportsIsTrigger())
            transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

    virtual void SetEnabled(bool value);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool value);
    virtual bool GetIsTrigger() const { return m_IsTrigger; }
    virtual Rigidbody* GetAttachedRigidbody() const;
    virtual AABB GetBounds() const;
    virtual void CreateShape(Rigidbody* ignored) = 0;
    virtual void UpdateShapeGeometry() = 0;
    virtual void ReleaseShape();
    virtual void RecreateShape();
    virtual void CreateShapeIfActive();
    virtual Matrix4x4f ComputePose() const;
    virtual void TransformChanged(int mask);
    virtual void SetShapePose();

    bool GetEnabled() const { return m_Enabled; }
    void SetMaterial(InstanceID id);
    InstanceID GetMaterial() const { return m_Material.GetInstanceID(); }
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignored) const;
    void CreateWithGeometry(const physx::PxGeometry& geometry, Rigidbody* ignored);
    bool IsIgnoring(const Collider* other) const;
    void NotifyBodyShapesChanged();
    void RecreateIfActive(Rigidbody* ignored);
    void RefreshLayer();
    // The collider's world pose relative to the body transform; false (with
    // the error logged) when it is not finite.
    bool ComputeLocalPose(const Transform& bodyTransform, physx::PxTransform& out) const;
    void SetLocalPoseAndWake(const physx::PxTransform& pose);
    // Follows a moved shape's transform: new geometry when scaled, then the
    // static actor's pose or the pose on the body, whose shapes are told
    // when they may have changed (always when notifyBody).
    void FollowTransform(int mask, bool notifyBody);

    physx::PxShape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    // The first simulation filter word of the contact-report request of mask.
    static uint32_t ReportRequest(int messageMask);

    PPtr<PhysicMaterial> m_Material; // none resolves: no material class is registered
    bool m_IsTrigger;
    bool m_Enabled;

protected:
    // The shape, the ignore pairs on both sides and the quiet trigger pairs.
    void ForgetPhysics();
    void SetupShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int detectionMode,
                    bool noCollision, Rigidbody* body);
    physx::PxShape* m_Shape = nullptr;
    std::vector<Collider*> m_IgnoreList; // sorted by address
    float m_ContactOffset;
};

class SphereCollider : public Collider
{
    VELTO_OBJECT_CLASS(SphereCollider, Collider, kClassSphereCollider, "SphereCollider", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    SphereCollider(MemoryLabel label, ObjectCreationMode mode);
    ~SphereCollider() override;
    void PostLoad(int mode) override;
    void Reset() override;
    void ContextReset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Align();
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    AABB GetBounds() const override;
    void CreateShape(Rigidbody* ignored) override;
    void UpdateShapeGeometry() override;
    Matrix4x4f ComputePose() const override;
    void TransformChanged(int mask) override;
    void SetShapePose() override;

    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetScaledRadius() const;
    Vector3f GetWorldCenter() const;

    float m_Radius;
    Vector3f m_Center;
};

// A capsule of radius and height along one local axis (0 x, 1 y, 2 z). The
// player registers no capsule class; the module's capsule-height operation
// and cloths reach it when a program registers it.
class CapsuleCollider : public Collider
{
    VELTO_OBJECT_CLASS(CapsuleCollider, Collider, kClassCapsuleCollider, "CapsuleCollider", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode);
    ~CapsuleCollider() override;
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Radius, "m_Radius", 0x800);
        transfer.Transfer(m_Height, "m_Height", 0x800);
        transfer.Transfer(m_Direction, "m_Direction", 0x800);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
    }

    void CreateShape(Rigidbody* ignored) override;
    void UpdateShapeGeometry() override;
    Matrix4x4f ComputePose() const override;
    void SetShapePose() override;
    void TransformChanged(int mask) override;

    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    float GetRadius() const { return m_Radius; }
    int GetDirection() const { return m_Direction; }
    // The radius by the larger scale across the axis, and the straight part's
    // length by the scale along it less both caps; each at least 1e-5.
    float GetScaledRadius() const;
    float GetScaledCylinderLength() const;
    // Platform capsules lie along x; this turns x onto the collider's axis.
    Quaternionf GetDirectionRotation() const;
    Vector3f GetWorldCenter() const;
    Quaternionf GetWorldRotation() const;

    float m_Radius;
    float m_Height;
    int m_Direction;
    Vector3f m_Center;
};

class MeshCollider : public Collider
{
    VELTO_OBJECT_CLASS(MeshCollider, Collider, kClassMeshCollider, "MeshCollider", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Reset() override;

    static void InitializeClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

    void SetIsTrigger(bool value) override;
    void CreateShape(Rigidbody* ignored) override;
    void UpdateShapeGeometry() override;
    void ReleaseShape() override;
    void TransformChanged(int mask) override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetSharedMesh(InstanceID id);
    InstanceID GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
    bool UsesSharedMesh() const { return m_SharedMesh; }
    const physx::PxMeshScale& GetMeshScale() const { return m_MeshScale; }
    // Whether the transform's scale must be cooked into a private copy.
    bool NeedsBakedScale(const Matrix4x4f& scaleMatrix, int scaleKind) const;

    bool m_Convex;
    PPtr<Mesh> m_Mesh;

private:
    // The platform mesh (convex or triangle, by m_Convex) and its scale; null
    // when the mesh gives no collision data.
    void* GetPhysXMesh(physx::PxMeshScale& scale);
    void CreateShapeWithMesh(void* mesh, Rigidbody* ignored, const physx::PxMeshScale& scale);

    InstanceID m_ShapeMeshID = 0;
    DependentLink m_MeshUser;
    bool m_SharedMesh = false;
    physx::PxMeshScale m_MeshScale;
};
