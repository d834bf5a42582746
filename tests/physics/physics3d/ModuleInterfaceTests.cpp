// The module interface: bodies, colliders, cooking and releases reached
// from outside physics, and the message bridge's collision conversion.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/FeatureServices.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <cmath>

using namespace physics3d_test;
using namespace physx;
using velto::test::ScopedLogCapture;

namespace
{
// Runs each test against the module as a program would start it: the registered initialize
// callbacks publish the interface, the tests use the pointer taken from the service, and the
// cleanup callbacks must clear it again.
class ModuleInterfaceTest : public Physics3DTest
{
protected:
    // The base fixture goes first because it checks that the SDK and the scene exist and puts a
    // manager in its slot. The service is read only after the initialize callbacks have run, since
    // they register it.
    void SetUp() override
    {
        Physics3DTest::SetUp();
        RegisterModules(lists);
        lists.initialize.Invoke();
        physics = Service<IPhysics>::Get();
        ASSERT_NE(physics, nullptr) << "the module registers its interface at start-up";
    }
    // The cleanup runs while the base fixture's managers still exist, the reverse of the set-up
    // order. After it the physics pointer must not be used.
    void TearDown() override
    {
        lists.cleanup.Invoke();
        EXPECT_EQ(Service<IPhysics>::Get(), nullptr) << "shutdown clears the registration";
        Physics3DTest::TearDown();
    }
    // Gives a dynamic body with a sphere collider at the given position. The fixture lists the
    // game object and destroys it at tear-down, so callers only borrow the reference.
    Rigidbody& Body(const Vector3f& at)
    {
        Velto::GameObject& go = Make("Body", at, {kClassRigidbody, kClassSphereCollider});
        Get<SphereCollider>(go).PostLoad(0);
        return Get<Rigidbody>(go);
    }
    // Filled in SetUp and used again in TearDown, so start-up and shutdown run from the same
    // registration.
    ModuleCallbackLists lists;
    // Borrowed from the service, not owned. It keeps pointing to the real module while a test has
    // another implementation registered.
    IPhysics* physics = nullptr;
};

// The tolerance is absolute, 1e-4 on each component, which suits the small values used here. A
// mismatch is reported with the given name and the test goes on.
void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Releasing a platform object through the module releases it; nothing
// happens for none.
TEST_F(ModuleInterfaceTest, ReleasingAnObjectThroughTheModuleReleasesIt)
{
    PxPhysics& sdk = *GetPhysicsSDK();
    // Other materials may already exist in the SDK, so the test compares with this starting count
    // instead of with zero.
    const PxU32 count = sdk.getNbMaterials();
    PxMaterial* material = sdk.createMaterial(0.1f, 0.2f, 0.3f);
    ASSERT_EQ(sdk.getNbMaterials(), count + 1);
    physics->ReleaseObject(material);
    EXPECT_EQ(sdk.getNbMaterials(), count);
    physics->ReleaseObject(nullptr);
    EXPECT_EQ(sdk.getNbMaterials(), count);
}

TEST_F(ModuleInterfaceTest, BodyStateRoundTripsAndABadRotationIsRefusedAlone)
{
    Rigidbody& body = Body(Vector3f(0, 5, 0));
    ASSERT_NE(body.GetActor(), nullptr);
    // About 0.7071, the sine and cosine of 45 degrees, so {0, h, 0, h} is a quarter turn about y
    // with length h² + h² = 1.
    const float h = std::sqrt(0.5f);
    const RigidbodyState set{{1, 2, 3}, {0, h, 0, h}, {4, 0, -1}, {0, 0.5f, 0}};
    physics->SetRigidbodyState(body, set);
    RigidbodyState got{};
    physics->GetRigidbodyState(body, got);
    ExpectNear(got.position, set.position, "position");
    // A quaternion and its negation are the same rotation, so only the magnitudes are compared.
    EXPECT_NEAR(std::fabs(got.rotation.y), h, 1e-4f);
    EXPECT_NEAR(std::fabs(got.rotation.w), h, 1e-4f);
    ExpectNear(got.velocity, set.velocity, "velocity");
    ExpectNear(got.angularVelocity, set.angularVelocity, "angular velocity");
    ExpectNear(physics->GetRigidbodyVelocity(body), set.velocity, "velocity alone");

    // A rotation that is not unit length is refused; the other three still apply.
    ScopedLogCapture log;
    // The rotation {0, 0, 0, 2} has length 2, while the position and both velocities differ from
    // the first state, so a skipped field would show.
    const RigidbodyState bad{{-1, 0, 0}, {0, 0, 0, 2}, {0, 1, 0}, {0, 0, 0}};
    physics->SetRigidbodyState(body, bad);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Rotation quaternions must be unit length."), std::string::npos);
    physics->GetRigidbodyState(body, got);
    ExpectNear(got.position, bad.position, "position after the refusal");
    EXPECT_NEAR(std::fabs(got.rotation.y), h, 1e-4f) << "the rotation stays";
    ExpectNear(got.velocity, bad.velocity, "velocity after the refusal");
    ExpectNear(got.angularVelocity, bad.angularVelocity, "angular velocity after the refusal");

    // Unit length within 0.01 is enough.
    const struct
    {
        // The bound is on the length itself, not on its square: 1.008 is off by 0.008 and taken,
        // although its square, about 1.016, is off by more than 0.01. In the same way 0.993
        // passes, and 1.012 and 0.988 are off by 0.012.
        float length;
        bool taken;
    } lengths[] = {{1.008f, true}, {0.993f, true}, {1.012f, false}, {0.988f, false}};
    // Each round starts again from the quarter turn, so the rotation read back tells the outcome:
    // y is near 0 when the new rotation was taken and near 0.7071 when it was refused. The log is
    // cleared after that reset, so only the tried length can add a message.
    for (const auto& c : lengths)
    {
        physics->SetRigidbodyState(body, set);
        log.Clear();
        RigidbodyState near = set;
        near.rotation = Quaternionf(0, 0, 0, c.length);
        physics->SetRigidbodyState(body, near);
        EXPECT_EQ(log.Messages().empty(), c.taken) << c.length;
        physics->GetRigidbodyState(body, got);
        EXPECT_EQ(std::fabs(got.rotation.y) < 1e-3f, c.taken) << c.length;
    }
}

TEST_F(ModuleInterfaceTest, GravityAndColliderIDsComeFromTheManagerAndColliders)
{
    // Makes sure there is a real downward gravity first; two zero vectors would agree without
    // proving anything.
    ASSERT_LT(manager().GetGravity().y, -1.0f);
    ExpectNear(physics->GetGravity(), manager().GetGravity(), "gravity");

    Mesh& mesh = MakeFloorMesh(1);
    Velto::GameObject& go = Make("Floor", Vector3f(0, 0, 0), {kClassMeshCollider});
    MeshCollider& collider = Get<MeshCollider>(go);
    collider.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(collider), mesh.GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialInstanceID(collider), 0) << "no material set";
    // The test only asks whether the interface and the collider agree on the ID, so the mesh's ID
    // serves as the material ID. It is set back to 0 below, before tear-down.
    collider.SetMaterial(mesh.GetInstanceID());
    EXPECT_EQ(physics->GetColliderMaterialInstanceID(collider), collider.GetMaterial());
    collider.SetMaterial(0);
}

TEST_F(ModuleInterfaceTest, CookedBytesMakeMeshesAndDamagedBytesNone)
{
    Mesh& mesh = MakeFloorMesh(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    physics->CookMesh(mesh, false, 0, bytes);
    // More than 20 bytes must be there, so that the 12 bytes passed further down are a truncated
    // copy and not the whole.
    ASSERT_GT(bytes.size(), 20u);
    // The result is an untyped pointer. The first argument decides what it is, false for a
    // triangle mesh and true for a convex one, so the cast must match it.
    auto* triangles = static_cast<PxTriangleMesh*>(
        physics->CreateMeshFromStream(false, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 2u);
    physics->ReleaseTriangleMesh(triangles);

    {
        ScopedLogCapture log;
        EXPECT_EQ(physics->CreateMeshFromStream(false, bytes.data(), 12), nullptr);
        // Here the bytes are complete and only the requested kind is wrong.
        EXPECT_EQ(physics->CreateMeshFromStream(true, bytes.data(), static_cast<int32_t>(bytes.size())), nullptr)
            << "triangle-mesh bytes are no convex mesh";
        EXPECT_EQ(log.Messages().size(), 2u) << "each refusal is reported through the error callback";
    }

    Matrix4x4f identity;
    identity.MakeIdentity();
    // The floor is a flat square, so each of its four corners belongs to the hull; a hull with
    // fewer than 4 vertices would have lost one.
    auto* convex = static_cast<PxConvexMesh*>(physics->CreateMeshFromMesh(mesh, true, identity, 0));
    ASSERT_NE(convex, nullptr);
    EXPECT_GE(convex->getNbVertices(), 4u);
    physics->ReleaseConvexMesh(convex);
    auto* direct = static_cast<PxTriangleMesh*>(physics->CreateMeshFromMesh(mesh, false, identity, 0));
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->getNbTriangles(), 2u);
    // Released through the general call this time, where the mesh made from the stream went
    // through the triangle mesh release.
    physics->ReleaseObject(direct);
}

// With physics shut down there is nothing to cook with: no bytes and no
// meshes, and the caller's old bytes are not left as if they were cooked.
TEST_F(ModuleInterfaceTest, WithoutPhysicsNothingIsCooked)
{
    Mesh& mesh = MakeFloorMesh(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Cooked while physics still runs, so the array holds old bytes that the first refused cook
    // has to remove.
    physics->CookMesh(mesh, false, 0, bytes);
    ASSERT_GT(bytes.size(), 20u);
    // A copy, because the loop empties the original. With valid bytes at hand, a refused stream
    // can only be due to physics being shut down.
    const dynamic_array<uint8_t> cooked = bytes;
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The test has made a mesh but no game objects, so no actor belongs to the scene that goes
    // away here.
    PhysicsManager::CleanupPhysics();
    for (bool convex : {false, true})
    {
        physics->CookMesh(mesh, convex, 0, bytes);
        EXPECT_EQ(bytes.size(), 0u) << convex;
        EXPECT_EQ(physics->CreateMeshFromMesh(mesh, convex, identity, 0), nullptr) << convex;
        EXPECT_EQ(physics->CreateMeshFromStream(convex, cooked.data(), static_cast<int32_t>(cooked.size())), nullptr)
            << convex;
        MemoryStream stream(nullptr, 0);
        EXPECT_FALSE(CookCollisionMesh(mesh, convex, identity, 0, stream)) << convex;
        EXPECT_EQ(stream.GetLength(), 0u) << convex;
    }
    // Physics must run again before the test ends: tear-down counts the actors in the scene, and
    // the next test's SetUp asserts that the SDK and the scene exist.
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    // The scene is a new one, so the fixture's manager is set as the receiver of its simulation
    // events.
    GetPhysicsScene()->setSimulationEventCallback(&manager());
}

TEST_F(ModuleInterfaceTest, NullReleasesDoNothingAndHeightFieldsAreRefused)
{
    physics->ReleaseObject(nullptr);
    physics->ReleaseTriangleMesh(nullptr);
    physics->ReleaseConvexMesh(nullptr);
    physics->DeleteObject(nullptr);
    physics->DeleteObject(::operator new(32)); // the sanitizer builds catch a leak or a bad free

    // Eight zero bytes are no cooked height field, so the platform refuses them with a single
    // message.
    unsigned char raw[8] = {};
    MemoryStream stream(raw, sizeof raw);
    ScopedLogCapture log;
    EXPECT_EQ(physics->CreateHeightFieldFromStream(stream), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u) << "the platform says why";
}

// Answers every conversion with a marker, to show which path the bridge took.
class RecordingPhysics final : public IPhysics
{
public:
    // Apart from the collision conversion, the overrides do nothing or return an empty value; they
    // are here because the interface requires them.
    void SetRigidbodyState(Object&, const RigidbodyState&) override {}
    void GetRigidbodyState(const Object&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(const Rigidbody&) override { return {}; }
    Vector3f GetGravity() override { return {}; }
    void SetCapsuleHeight(Object&, float) override {}
    // Keeps the record's address and returns the address of its own marker as the handle. Nothing
    // else has that address, so a caller that gets it back must have come through here. The handle
    // is only for comparing, as no scripting object lies behind it.
    ScriptingObjectPtr ConvertCollisionToScripting(const CollisionRecord* record) override
    {
        converted = record;
        return reinterpret_cast<ScriptingObjectPtr>(&marker);
    }
    int32_t GetColliderMaterialInstanceID(const Collider&) override { return 0; }
    int32_t GetMeshColliderMeshInstanceID(const MeshCollider&) override { return 0; }
    void* CreateMeshFromMesh(const Mesh&, bool, const Matrix4x4f&, int) override { return nullptr; }
    void CookMesh(const Mesh&, bool, int, dynamic_array<uint8_t>&) override {}
    void UpdateClothSkinning(Object&, const Vector3f*, const Vector3f*, size_t, bool) override {}
    void ReleaseObject(PxBase*) override {}
    PxHeightField* CreateHeightFieldFromStream(PxInputStream&) override { return nullptr; }
    void ReleaseTriangleMesh(PxTriangleMesh*) override {}
    void ReleaseConvexMesh(PxConvexMesh*) override {}
    void* CreateMeshFromStream(bool, const uint8_t*, int32_t) override { return nullptr; }
    void DeleteObject(void*) override {}

    // Stays null until a conversion arrives, so it also shows that the call was made.
    const CollisionRecord* converted = nullptr;
    int marker = 0;
};

TEST_F(ModuleInterfaceTest, TheMessageBridgeConvertsCollisionsThroughTheInterface)
{
    RecordingPhysics recording;
    // The service now points to a local object. The real module is put back right after the one
    // call, before any check and before the local goes away, so that tear-down finds its own
    // registration.
    Service<IPhysics>::Set(&recording);
    CollisionRecord record{};
    const ScriptingObjectPtr answer = ConvertCollisionToManaged(&record);
    Service<IPhysics>::Set(physics);
    EXPECT_EQ(answer, reinterpret_cast<ScriptingObjectPtr>(&recording.marker));
    EXPECT_EQ(recording.converted, &record);
    // Asks the real module, not the recording one: no record converts to no object.
    EXPECT_EQ(physics->ConvertCollisionToScripting(nullptr), nullptr);
}
} // namespace

namespace
{
class CapsuleTest : public ModuleInterfaceTest
{
protected:
    // The scale is set before the collider is added, so the collider never sees the unscaled
    // object. The direction is written straight to the field, which does not touch the shape,
    // hence the explicit RecreateShape. Directions 0, 1 and 2 are the x, y and z axes.
    CapsuleCollider& Capsule(const Vector3f& at, int direction, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Velto::GameObject& go = Make("Capsule", at, {});
        go.GetTransform().SetLocalScale(scale);
        AddComponent(go, kClassCapsuleCollider, nullptr, nullptr);
        CapsuleCollider& c = Get<CapsuleCollider>(go);
        c.m_Direction = direction;
        c.RecreateShape();
        return c;
    }
    // Half the length of the straight part, without the round caps. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value; if there is no capsule shape, the failure
    // is recorded and the geometry's default is returned.
    static float HalfHeight(const CapsuleCollider& c)
    {
        PxCapsuleGeometry g;
        EXPECT_TRUE(c.GetShape() != nullptr && c.GetShape()->getCapsuleGeometry(g));
        return g.halfHeight;
    }
};

TEST_F(CapsuleTest, HeightThroughTheModuleReshapesTheCapsuleAndOtherCollidersAreLeft)
{
    // The axis is y, so x and z scale the radius and the larger wins: 0.5 x 2 = 1. The height
    // keeps the y scale of 1 and stays 2, so (2 - 2 x 1) / 2 is 0 and the tiny minimum takes its
    // place.
    CapsuleCollider& capsule = Capsule(Vector3f(0, 0, 0), 1, Vector3f(2, 1, 1));
    EXPECT_FLOAT_EQ(capsule.GetScaledRadius(), 1.0f) << "the larger scale across the axis";
    EXPECT_FLOAT_EQ(HalfHeight(capsule), 1e-5f * 0.5f) << "height 2 at radius 1 leaves no straight part";
    physics->SetCapsuleHeight(capsule, 6.0f);
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 6.0f);
    EXPECT_FLOAT_EQ(HalfHeight(capsule), 2.0f) << "(6 - 2 x 1) / 2";

    Velto::GameObject& ball = Make("Ball", Vector3f(5, 0, 0), {kClassSphereCollider});
    physics->SetCapsuleHeight(Get<SphereCollider>(ball), 6.0f); // not a capsule: nothing happens
    EXPECT_FLOAT_EQ(Get<SphereCollider>(ball).GetRadius(), 0.5f);
}

// A new capsule is 2 high and 0.5 in radius, upright: a ray from above
// meets its top at 1, one 0.6 to the side passes it.
TEST_F(CapsuleTest, ANewCapsuleIsTwoHighWithAHalfRadiusAlongY)
{
    // Built without the Capsule helper, which writes the direction; this test is about the values
    // a new collider brings along.
    Velto::GameObject& go = Make("Capsule", Vector3f(0, 0, 0), {});
    AddComponent(go, kClassCapsuleCollider, nullptr, nullptr);
    const CapsuleCollider& capsule = Get<CapsuleCollider>(go);
    EXPECT_FLOAT_EQ(capsule.GetHeight(), 2.0f);
    EXPECT_FLOAT_EQ(capsule.GetRadius(), 0.5f);
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), -1, 0, hit, 10));
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0.6f, 5, 0), Vector3f(0, -1, 0)), -1, 0, hit, 10));
}

TEST_F(CapsuleTest, TheCapsuleLiesAlongItsDirection)
{
    // Height 4, radius 0.5: the capsule reaches 2 along its axis and 0.5 across.
    const struct
    {
        // The y axis is left to the check after the loop, as rays from above cannot tell its two
        // sides apart this way.
        int direction;
        Vector3f hitFrom; // a downward ray 1.5 along the axis hits; across, it misses
        Vector3f missFrom;
    } cases[] = {
        {0, {1.5f, 5, 0}, {0, 5, 1.5f}},
        {2, {0, 5, 1.5f}, {1.5f, 5, 0}},
    };
    for (const auto& c : cases)
    {
        CapsuleCollider& capsule = Capsule(Vector3f(0, 0, 0), c.direction);
        physics->SetCapsuleHeight(capsule, 4.0f);
        PhysicsQueryHit hit{};
        EXPECT_TRUE(GetPhysXRaycast()->Raycast(Ray(c.hitFrom, Vector3f(0, -1, 0)), -1, 0, hit, 10))
            << "direction " << c.direction;
        EXPECT_FALSE(GetPhysXRaycast()->Raycast(Ray(c.missFrom, Vector3f(0, -1, 0)), -1, 0, hit, 10))
            << "direction " << c.direction;
        // Both cases sit at the origin, and the second one's miss ray is the first one's hit ray.
        // A capsule left from the first round would be hit there, so it goes at once; tear-down
        // skips objects already gone.
        objects_test::DestroyNow(&capsule.GetGameObject());
    }
    // Along y, a ray from above meets the upper cap at 2.
    CapsuleCollider& upright = Capsule(Vector3f(0, 0, 0), 1);
    physics->SetCapsuleHeight(upright, 4.0f);
    PhysicsQueryHit hit{};
    ASSERT_TRUE(GetPhysXRaycast()->Raycast(Ray(Vector3f(0, 5, 0), Vector3f(0, -1, 0)), -1, 0, hit, 10));
    // The straight part is (4 - 2 x 0.5) / 2 = 1.5 to each side, and the cap adds 0.5.
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
}
} // namespace
