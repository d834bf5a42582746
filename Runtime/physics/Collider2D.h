#pragma once
// 2D colliders: the shared base that turns a collider into Box2D fixtures on
// the right body and keeps them in step with the scene, and the box, circle,
// edge and polygon shapes. Main thread only.
#include "core/math/Matrix4x4.h"
#include "core/math/Polygon2D.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/physics/Physics2DSettings.h"

#include <cmath>
#include <vector>

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;
class Effector2D;

class Collider2D : public Behaviour
{
    VELTO_OBJECT_CLASS(Collider2D, Behaviour, kClassCollider2D, "Collider2D", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int deactivationMode) override;
    void OnBeforeDestroy() override;
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    static void InitializeClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
    }

    // Builds the subclass's shapes and hands them to CreateFixtures.
    virtual void CreateShapes(Rigidbody2D* excludedBody) = 0;

    void RecreateShapes(bool keepContacts, Rigidbody2D* excludedBody);
    void DestroyShapes(bool keepContacts);
    void GetBodyAndRelativeMatrix(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* excludedBody) const;
    // One fixture from the definition's shape, or one per shape of the list.
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes,
                        int shapeCount);
    PhysicsMaterial2D* GetFrictionAndBounciness(float& friction, float& bounciness) const;
    void SetMaterial(InstanceID material);
    void UpdateMaterialOnFixtures();
    void SetIsTrigger(bool trigger);
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool OverlapPoint(const Vector2f& point) const;
    Rigidbody2D* GetAttachedRigidbody() const;
    b2Body* GetBody() const;
    void RefilterFixtures();
    void TransformChanged(int mask);

    bool GetIsTrigger() const { return m_IsTrigger; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    Effector2D* GetEffector() const { return m_Effector; }
    void SetEffector(Effector2D* effector) { m_Effector = effector; }
    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    int GetFixtureCount() const { return static_cast<int>(m_Fixtures.size()); }
    const Matrix4x4f& GetFixtureMatrix() const { return m_FixtureMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }
    bool IsRunning() const { return GetEnabled() && IsActive(); }

    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    bool m_IsTrigger;
    bool m_UsedByEffector;

protected:
    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_FixtureMatrix;
    Vector3f m_BodyScale;
    Effector2D* m_Effector = nullptr;
};

// Gives every collider whose fixtures take their values from material (its
// own, or the settings' default for a collider without one) the material's
// current friction and bounciness, on its fixtures and their contacts.
void UpdateFixturesOfMaterial(const PhysicsMaterial2D& material);

// Maps a collider point into the body frame through the collider-to-body matrix.
inline Vector2f MapToBody(const Matrix4x4f& m, const Vector2f& p)
{
    return Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
}

// Whether Box2D would take the polygon in b2PolygonShape::Set without
// tripping its assertions.
bool IsValidPolygonForBox2D(const Vector2f* points, int count);

// Reads a version-1 "m_Center" into the offset.
template <class TransferFunction> void TransferOldCenter(TransferFunction& transfer, Vector2f& offset)
{
    if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            Vector2f center(0.0f, 0.0f);
            if (transfer.Transfer(center, "m_Center"))
                offset = std::isfinite(center.x) && std::isfinite(center.y) ? center : Vector2f(0.0f, 0.0f);
        }
    }
}

class BoxCollider2D : public Collider2D
{
    VELTO_OBJECT_CLASS(BoxCollider2D, Collider2D, kClassBoxCollider2D, "BoxCollider2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    BoxCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~BoxCollider2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void ContextReset() override;
    void CreateShapes(Rigidbody2D* excludedBody) override;

    // Version 2; version 1 stored the offset as "m_Center".
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Size, "m_Size");
        TransferOldCenter(transfer, m_Offset);
    }
    void SetSize(const Vector2f& size);

    Vector2f m_Size;
};

class CircleCollider2D : public Collider2D
{
    VELTO_OBJECT_CLASS(CircleCollider2D, Collider2D, kClassCircleCollider2D, "CircleCollider2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    CircleCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~CircleCollider2D() override;
    void CheckConsistency() override;
    void Reset() override;
    void ContextReset() override;
    void CreateShapes(Rigidbody2D* excludedBody) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Radius, "m_Radius");
        TransferOldCenter(transfer, m_Offset);
    }
    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }

    float m_Radius;
};

class EdgeCollider2D : public Collider2D
{
    VELTO_OBJECT_CLASS(EdgeCollider2D, Collider2D, kClassEdgeCollider2D, "EdgeCollider2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    EdgeCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;
    void Reset() override;
    void ContextReset() override;
    void CreateShapes(Rigidbody2D* excludedBody) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Points, "m_Points");
    }
    // False (and nothing changes) for fewer than 2 points.
    bool SetPoints(const Vector2f* points, int count);

    dynamic_array<Vector2f> m_Points;
};

// The stored form of a path set: "m_Paths", a vector of vectors of Vector2f.
struct Polygon2DPaths
{
    std::vector<std::vector<Vector2f>> m_Paths;
    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }
};

class PolygonCollider2D : public Collider2D
{
    VELTO_OBJECT_CLASS(PolygonCollider2D, Collider2D, kClassPolygonCollider2D, "PolygonCollider2D", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    PolygonCollider2D(MemoryLabel label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;
    void Reset() override;
    void ContextReset() override;
    void CreateShapes(Rigidbody2D* excludedBody) override;
    virtual Polygon2D* GetPolygon() { return &m_Points; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        Polygon2DPaths stored;
        if (!transfer.IsReading())
            CopyPathsOut(stored);
        if (transfer.Transfer(stored, "m_Points") && transfer.IsReading())
            CopyPathsIn(stored);
    }

    void CreateRegularPolygon(int count, bool refresh, float radiusX, float radiusY, float centreX, float centreY);
    void RefreshShapes();
    // Writes the path's points mapped into the body frame (near duplicates
    // dropped); 0 when any point is not finite or too far out.
    int TransformPath(const Polygon2D::Path& path, const Matrix4x4f& matrix, Vector2f* out) const;
    // Convex pieces of all paths (odd winding); empty when none is valid.
    int DecomposeToConvexShapes(const Matrix4x4f& matrix, std::vector<std::vector<Vector2f>>& pieces) const;

    Polygon2D m_Points;

private:
    void CopyPathsOut(Polygon2DPaths& stored) const;
    void CopyPathsIn(const Polygon2DPaths& stored);
};

// Class IDs of every concrete collider class.
inline bool IsCollider2DClassID(ClassID id)
{
    return id == kClassBoxCollider2D || id == kClassCircleCollider2D || id == kClassEdgeCollider2D ||
           id == kClassPolygonCollider2D;
}
