// Colliders keeping their shapes in step after creation: a new layer, a
// rebuild request, the manager's contact offset, a scale change of each
// collider kind and a sphere sized from its renderer.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <algorithm>

using namespace physics3d_test;
using namespace physx;
using velto::test::ScopedLogCapture;

namespace
{
class ColliderUpkeepTest : public Physics3DTest
{
protected:
    // The height a ray straight down from y = 10 at (x, z) first meets, or -1.
    static float HeightBelow(float x, float z = 0)
    {
        PhysicsQueryHit hit{};
        if (!GetPhysXRaycast()->Raycast(Ray(Vector3f(x, 10, z), Vector3f(0, -1, 0)), -1, 0, hit, 20))
            return -1;
        return hit.point.y;
    }
};

// A new layer goes into the low byte of both filter words; the report
// request bits stay, and the query word takes the simulation word's.
TEST_F(ColliderUpkeepTest, ANewLayerReachesBothFilterWordsAndKeepsTheReportRequest)
{
    ContactProbe3D::interest = kAsksCollisionStay;
    Velto::GameObject& go = Make("Layered", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    ASSERT_EQ(s.GetShape()->getSimulationFilterData().word0, 0x21C00u);
    go.SetLayer(12);
    const PxFilterData sim = s.GetShape()->getSimulationFilterData();
    const PxFilterData query = s.GetShape()->getQueryFilterData();
    EXPECT_EQ(sim.word0, 0x21C0Cu);
    EXPECT_EQ(query.word0, 0x21C0Cu);
    EXPECT_EQ(sim.word2, 1u) << "the actor kind stays";
    EXPECT_EQ(query.word2, 0u);
    EXPECT_EQ(ColliderFromFilterData(sim), &s);
    EXPECT_EQ(ColliderFromFilterData(query), &s);
    // Queries filter by the new layer at once.
    PhysicsQueryHit hit{};
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 1 << 0, 0, hit, 10));
    EXPECT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), 1 << 12, 0, hit, 10));
}

// "ForceRecreateCollider" builds a new shape for an enabled collider on an
// active object, and none for a disabled one.
TEST_F(ColliderUpkeepTest, ARebuildRequestMakesANewShapeOnlyForAnEnabledCollider)
{
    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    ASSERT_NE(s.GetShape(), nullptr);
    s.GetShape()->setContactOffset(0.5f); // a mark the new shape does not carry
    go.SendMessage(kForceRecreateCollider);
    ASSERT_NE(s.GetShape(), nullptr);
    EXPECT_NE(s.GetShape()->getContactOffset(), 0.5f) << "a new shape";
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 1u) << "the old actor went";
    s.SetEnabled(false);
    go.SendMessage(kForceRecreateCollider);
    EXPECT_EQ(s.GetShape(), nullptr);
}

// A collider made while a manager exists takes the manager's default
// contact offset for its shapes.
TEST_F(ColliderUpkeepTest, ANewColliderTakesTheManagersContactOffset)
{
    manager().SetDefaultContactOffset(0.04f);
    Velto::GameObject& go = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    ASSERT_NE(s.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(s.GetShape()->getContactOffset(), 0.04f);
    EXPECT_FLOAT_EQ(s.GetShape()->getRestOffset(), 0.0f);
}

// Scaling the transform after the shape exists reshapes it: a sphere by its
// largest axis, a capsule across and along its direction, a mesh by its
// mesh scale (or a baked copy when the scale flips it).
TEST_F(ColliderUpkeepTest, AScaleChangeReshapesEachKindOfCollider)
{
    Velto::GameObject& ball = Make("Ball", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(ball);
    s.PostLoad(0);
    ball.GetTransform().SetLocalScale(Vector3f(1, 3, 2));
    PxSphereGeometry sphere;
    ASSERT_TRUE(s.GetShape()->getSphereGeometry(sphere));
    EXPECT_FLOAT_EQ(sphere.radius, 1.5f);
    EXPECT_NEAR(HeightBelow(0), 1.5f, 1e-3f);
    objects_test::DestroyNow(&ball);

    Velto::GameObject& pill = Make("Capsule", Vector3f(0, 0, 0), {});
    AddComponent(pill, kClassCapsuleCollider, nullptr, nullptr);
    CapsuleCollider& c = Get<CapsuleCollider>(pill); // 2 high, radius 0.5, along y
    pill.GetTransform().SetLocalScale(Vector3f(2, 3, 1));
    PxCapsuleGeometry capsule;
    ASSERT_TRUE(c.GetShape()->getCapsuleGeometry(capsule));
    EXPECT_FLOAT_EQ(capsule.radius, 1.0f) << "0.5 x the larger of x and z";
    EXPECT_FLOAT_EQ(capsule.halfHeight, 2.0f) << "(2 x 3 - 2 x 1) / 2";
    EXPECT_NEAR(HeightBelow(0), 3.0f, 1e-3f);
    objects_test::DestroyNow(&pill);

    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& plate = Make("Plate", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(plate);
    m.SetSharedMesh(floor.GetInstanceID());
    EXPECT_EQ(HeightBelow(2), -1);
    plate.GetTransform().SetLocalScale(Vector3f(3, 1, 3));
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_TRUE(m.UsesSharedMesh());
    EXPECT_FLOAT_EQ(m.GetMeshScale().scale.x, 3);
    PxTriangleMeshGeometry g;
    ASSERT_TRUE(m.GetShape()->getTriangleMeshGeometry(g));
    EXPECT_FLOAT_EQ(g.scale.scale.z, 3);
    EXPECT_NEAR(HeightBelow(2, 2), 0, 1e-3f);
    plate.GetTransform().SetLocalScale(Vector3f(-3, 1, 3));
    EXPECT_FALSE(m.UsesSharedMesh()) << "a flipping scale is baked";
    ASSERT_TRUE(m.GetShape()->getTriangleMeshGeometry(g));
    EXPECT_FLOAT_EQ(g.scale.scale.x, 1);
    EXPECT_NEAR(HeightBelow(2, 2), 0, 1e-3f) << "the baked copy carries the scale";
    plate.GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(m.UsesSharedMesh());
    EXPECT_EQ(HeightBelow(2, 2), -1);
    // A hull stays a hull at its new scale.
    m.SetConvex(true);
    ASSERT_NE(m.GetShape(), nullptr);
    plate.GetTransform().SetLocalScale(Vector3f(2, 1, 2));
    PxConvexMeshGeometry hull;
    ASSERT_TRUE(m.GetShape()->getConvexMeshGeometry(hull));
    EXPECT_FLOAT_EQ(hull.scale.scale.x, 2);
    EXPECT_NE(hull.convexMesh, nullptr);
}

// A scale change after which no platform mesh can be had warns and keeps
// the old geometry.
TEST_F(ColliderUpkeepTest, AScaleChangeWithoutAMeshWarnsAndKeepsTheShape)
{
    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& plate = Make("Plate", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(plate);
    m.SetSharedMesh(floor.GetInstanceID());
    ASSERT_NE(m.GetShape(), nullptr);
    floor.SetIndices(nullptr, 0, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    ScopedLogCapture log;
    plate.GetTransform().SetLocalScale(Vector3f(3, 1, 3));
    EXPECT_EQ(log.Count("Setting scale failed, ignoring request. Please check all scaling axes are non-zero."), 1u);
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(m.GetMeshScale().scale.x, 1) << "the old geometry";
    EXPECT_NEAR(HeightBelow(0.5f, 0.5f), 0, 1e-3f);
}

// A mesh collider that found no mesh when it was made tries again when its
// transform moves.
TEST_F(ColliderUpkeepTest, AMeshColliderWithoutAShapeTriesAgainWhenItsTransformMoves)
{
    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& plate = Make("Plate", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(plate);
    m.CreateShape(nullptr);
    ASSERT_EQ(m.GetShape(), nullptr);
    m.m_Mesh = PPtr<Mesh>(&floor); // as loaded
    plate.GetTransform().SetPosition(Vector3f(5, 1, 0));
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_NEAR(HeightBelow(5), 1, 1e-3f);
    m.SetEnabled(false);
    plate.GetTransform().SetPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(m.GetShape(), nullptr) << "a disabled collider stays without";
}

// The retry only makes the shape: a convex collider below a sleeping body
// joins it where it is and the body sleeps on.
TEST_F(ColliderUpkeepTest, AShapeMadeByTheRetryLeavesItsSleepingBodyAsleep)
{
    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& body = Make("Body", Vector3f(0, 3, 0), {kClassRigidbody, kClassSphereCollider});
    Velto::GameObject& plate = Make("Plate", Vector3f(0, 3, 0), {kClassMeshCollider});
    plate.GetTransform().SetParent(&body.GetTransform(), kWorldPositionStays);
    MeshCollider& m = Get<MeshCollider>(plate);
    m.SetConvex(true);
    ASSERT_EQ(m.GetShape(), nullptr);
    Rigidbody& rb = Get<Rigidbody>(body);
    ASSERT_NE(rb.GetActor(), nullptr);
    rb.GetActor()->putToSleep();
    m.m_Mesh = PPtr<Mesh>(&floor);
    plate.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_EQ(m.GetShape()->getActor(), rb.GetActor());
    EXPECT_NEAR(m.GetShape()->getLocalPose().p.x, 1, 1e-5f);
    EXPECT_TRUE(rb.GetActor()->isSleeping());
}

// A sphere added beside a renderer encloses the renderer's local bounds:
// the largest half-extent as radius, the bounds' centre as centre.
TEST_F(ColliderUpkeepTest, ASphereAddedBesideARendererIsSizedFromItsBounds)
{
    // The corners reach (2x, 2y, 2z): the largest extent along each axis in
    // turn, and meshes flat along one axis or two (only all three extents
    // zero give the default).
    const Vector3f reach[] = {{8, 6, 4}, {2, 6, 4}, {2, 6, 10}, {4, 6, 0}, {0, 0, 10}};
    for (const Vector3f& r : reach)
    {
        SCOPED_TRACE(r.x + r.y + r.z);
        Mesh* mesh = NewObject<Mesh>();
        m_Objects.push_back(mesh);
        const Vector3f points[] = {{0, 0, 0}, {r.x, 0, 0}, {0, r.y, 0}, {0, 0, r.z}};
        const uint16_t triangles[] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(points, 4);
        mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
        Velto::GameObject& go = Make("Shown", Vector3f(0, 0, 0), {kClassMeshFilter, kClassMeshRenderer});
        static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(mesh->GetInstanceID());
        AddComponent(go, kClassSphereCollider, nullptr, nullptr);
        const SphereCollider& s = Get<SphereCollider>(go);
        EXPECT_FLOAT_EQ(s.GetRadius(), std::max(r.x, std::max(r.y, r.z)) / 2);
        EXPECT_EQ(s.GetCenter(), Vector3f(r.x / 2, r.y / 2, r.z / 2));
    }

    Velto::GameObject& bare = Make("Bare", Vector3f(0, 0, 0), {kClassMeshFilter, kClassMeshRenderer});
    AddComponent(bare, kClassSphereCollider, nullptr, nullptr);
    EXPECT_FLOAT_EQ(Get<SphereCollider>(bare).GetRadius(), 0.5f) << "no mesh: zero bounds give the default";
    EXPECT_EQ(Get<SphereCollider>(bare).GetCenter(), Vector3f(0, 0, 0));
}
// A mesh collider without a mesh takes its mesh filter's on reset; one
// that has a mesh keeps it.
TEST_F(ColliderUpkeepTest, AMeshColliderWithoutAMeshTakesItsFiltersOnReset)
{
    Mesh& shown = MakeFloorMesh(1);
    Mesh& own = MakeFloorMesh(2);
    Velto::GameObject& go = Make("Shown", Vector3f(0, 0, 0), {kClassMeshFilter});
    static_cast<MeshFilter*>(go.FindComponentExact(kClassMeshFilter))->SetSharedMesh(shown.GetInstanceID());
    AddComponent(go, kClassMeshCollider, nullptr, nullptr);
    MeshCollider& m = Get<MeshCollider>(go);
    m.SetSharedMesh(0);
    m.Reset();
    EXPECT_EQ(m.GetSharedMesh(), shown.GetInstanceID());
    EXPECT_NE(m.GetShape(), nullptr);
    m.SetSharedMesh(own.GetInstanceID());
    m.Reset();
    EXPECT_EQ(m.GetSharedMesh(), own.GetInstanceID()) << "a collider with a mesh keeps it";
}

// A static collider's actor takes the transform's rotation: a square floor
// turned 45 degrees about y reaches further along x, one stood up about x
// faces along z.
TEST_F(ColliderUpkeepTest, AStaticColliderTurnsWithItsTransform)
{
    Mesh& floor = MakeFloorMesh(1);
    Velto::GameObject& plate = Make("Plate", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& m = Get<MeshCollider>(plate);
    m.SetSharedMesh(floor.GetInstanceID());
    ASSERT_EQ(HeightBelow(1.2f), -1);
    plate.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(0, 3.14159265f / 4, 0)));
    EXPECT_NEAR(HeightBelow(1.2f), 0, 1e-3f) << "the corner reaches x = 1.41";
    EXPECT_EQ(HeightBelow(0.9f, 0.9f), -1) << "and the side no longer reaches (0.9, 0.9)";
    plate.GetTransform().SetRotation(QuaternionFromEuler(Vector3f(3.14159265f / 2, 0, 0)));
    EXPECT_EQ(HeightBelow(0.5f, 0.5f), -1) << "standing up: nothing to land on";
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0.5f, 0.5f, 5), Vector3f(0, 0, -1)), -1, 0, hit, 10));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
}
// A collider below a body asks for the reports that the body's object
// listens for, as well as its own object's.
TEST_F(ColliderUpkeepTest, AColliderBelowABodyAsksForTheBodysReports)
{
    ContactProbe3D::interest = kAsksCollisionStay;
    Velto::GameObject& car = Make("Car", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassRigidbody});
    ContactProbe3D::interest = 0;
    Velto::GameObject& part = Make("Part", Vector3f(0, 0, 0), {kClassSphereCollider});
    part.GetTransform().SetParent(&car.GetTransform(), 0);
    SphereCollider& s = Get<SphereCollider>(part);
    ASSERT_NE(s.GetShape(), nullptr);
    ASSERT_EQ(s.GetAttachedRigidbody(), &Get<Rigidbody>(car));
    EXPECT_EQ(s.GetShape()->getSimulationFilterData().word0 & ~0xFFu, 0x21C00u);
}
} // namespace
