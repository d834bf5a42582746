// The character-controller manager made again with the scene, and the two
// controller callbacks: the collision filter and the buffered hit report.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/physics/physics3d/CharacterControllersInternal.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"

using namespace physics3d_test;
using namespace physx;

namespace
{
// A controller as the platform would hand it over: a kinematic actor with
// one shape, and the engine component as user data.
class FakeController : public PxController
{
public:
    // The shape's filter data name `collider` as a collider's shape does.
    FakeController(Velto::Component& owner, PxU32 shapeLayer, const Collider* collider = nullptr, bool shaped = true)
        : m_Owner(owner)
    {
        m_Actor = GetPhysicsSDK()->createRigidDynamic(PxTransform());
        if (!shaped)
            return;
        PxMaterial* material = nullptr;
        GetPhysicsSDK()->getMaterials(&material, 1, 0);
        PxShape* shape = m_Actor->createShape(PxCapsuleGeometry(0.5f, 1), *material, 11);
        const uint64_t address = reinterpret_cast<uintptr_t>(collider);
        shape->setQueryFilterData(
            PxFilterData(shapeLayer, static_cast<PxU32>(address), 0, static_cast<PxU32>(address >> 32)));
    }
    ~FakeController() override { m_Actor->release(); }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    void* getUserData() const override { return &m_Owner; }

private:
    Velto::Component& m_Owner;
    PxRigidDynamic* m_Actor;
};

class ControllerTest : public Physics3DTest
{
protected:
    Velto::Component& Owner(const char* name, int layer, bool receiver)
    {
        Velto::GameObject& go = Make(name, Vector3f(0, 0, 0), {});
        go.SetLayer(layer);
        if (receiver)
            AddComponent(go, kClassContactProbe3D, nullptr, nullptr);
        return go.GetTransform();
    }
};

TEST_F(ControllerTest, LayersTheMatrixKeepsApartNeverCollideWhateverTheShapesSay)
{
    FakeController a(Owner("A", 3, false), 0);
    FakeController b(Owner("B", 5, false), 0);
    EXPECT_TRUE(GetControllerFilterCallback().filter(a, b));
    manager().SetLayerCollisionWord(3, ~(1u << 5));
    EXPECT_FALSE(GetControllerFilterCallback().filter(a, b)) << "the game objects' layers";
    manager().SetLayerCollisionWord(3, ~0u);

    // The shapes' filter-data layers are tested as the simulation shader does.
    FakeController c(Owner("C", 0, false), 7);
    FakeController d(Owner("D", 0, false), 8);
    EXPECT_TRUE(GetControllerFilterCallback().filter(c, d));
    manager().SetLayerCollisionWord(7, ~(1u << 8));
    EXPECT_FALSE(GetControllerFilterCallback().filter(c, d));

    // With no manager there is no matrix to keep them apart.
    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    const bool withoutManager = GetControllerFilterCallback().filter(c, d);
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    EXPECT_TRUE(withoutManager) << "no manager: every pair collides";
}

// A controller whose actor has no shape yet is tested by its layer alone:
// no filter words are made up for it.
TEST_F(ControllerTest, AControllerWithoutAShapeIsTestedByItsLayerAlone)
{
    FakeController a(Owner("A", 3, false), 0, nullptr, false);
    FakeController b(Owner("B", 5, false), 0);
    manager().SetLayerCollisionWord(0, ~1u); // layer 0 keeps off itself
    EXPECT_TRUE(GetControllerFilterCallback().filter(a, b));
    EXPECT_TRUE(GetControllerFilterCallback().filter(b, a));
    manager().SetLayerCollisionWord(3, ~(1u << 5));
    EXPECT_FALSE(GetControllerFilterCallback().filter(a, b));
    manager().SetLayerCollisionWord(3, ~0u);
    manager().SetLayerCollisionWord(0, ~0u);
}

// The first controller's collider ignoring the second's keeps them apart;
// the second's own list, empty, does not.
TEST_F(ControllerTest, AColliderIgnoringTheOthersKeepsTheControllersApart)
{
    SphereCollider& x = Get<SphereCollider>(Make("X", Vector3f(0, 0, 0), {kClassSphereCollider}));
    SphereCollider& y = Get<SphereCollider>(Make("Y", Vector3f(3, 0, 0), {kClassSphereCollider}));
    FakeController a(Owner("A", 0, false), 0, &x);
    FakeController b(Owner("B", 0, false), 0, &y);
    EXPECT_TRUE(GetControllerFilterCallback().filter(a, b));
    IgnoreListAccess::Of(x) = {&y};
    EXPECT_FALSE(GetControllerFilterCallback().filter(a, b));
    EXPECT_TRUE(GetControllerFilterCallback().filter(b, a));
    IgnoreListAccess::Of(x).clear();
}

TEST_F(ControllerTest, HitsAreKeptOnlyForAGameObjectThatReceivesTheMessage)
{
    Velto::GameObject& wall = Make("Wall", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& collider = Get<SphereCollider>(wall);
    collider.PostLoad(0);
    FakeController deaf(Owner("Deaf", 0, false), 0);
    FakeController listening(Owner("Listening", 0, true), 0);
    ControllerHitReport& report = GetControllerHitReport();
    const size_t before = report.GetHits().size();

    PxControllerShapeHit hit;
    hit.controller = &deaf;
    hit.shape = collider.GetShape();
    hit.worldPos = PxExtendedVec3{1.5, 2.0, -3.25};
    hit.worldNormal = PxVec3(0.6f, 0, 0.8f);
    hit.dir = PxVec3(0, -1, 0);
    hit.length = 0.25f;
    report.onShapeHit(hit);
    EXPECT_EQ(report.GetHits().size(), before) << "no receiver: the hit is dropped";

    hit.controller = &listening;
    report.onShapeHit(hit);
    ASSERT_EQ(report.GetHits().size(), before + 1);
    const ControllerHitRecord& r = report.GetHits().back();
    EXPECT_EQ(r.other, &collider);
    EXPECT_EQ(r.point, Vector3f(1.5f, 2.0f, -3.25f));
    EXPECT_EQ(r.normal, Vector3f(0.6f, 0, 0.8f));
    EXPECT_EQ(r.direction, Vector3f(0, -1, 0));
    EXPECT_FLOAT_EQ(r.length, 0.25f);

    PxControllersHit other;
    other.controller = &listening;
    other.other = &deaf;
    report.onControllerHit(other);
    ASSERT_EQ(report.GetHits().size(), before + 2);
    EXPECT_EQ(report.GetHits().back().other, deaf.getUserData());
    report.onObstacleHit(PxControllerObstacleHit());
    EXPECT_EQ(report.GetHits().size(), before + 2);
}

TEST_F(ControllerTest, TheManagerIsMadeAgainForARebuiltScene)
{
    ASSERT_NE(GetControllerManager(), nullptr) << "made at start-up";
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene());
    manager().RecreateSceneIfEmpty();
    ASSERT_NE(GetControllerManager(), nullptr);
    EXPECT_EQ(&GetControllerManager()->getScene(), GetPhysicsScene()) << "bound to the new scene";
    ReleaseControllerManager();
    ReleaseControllerManager(); // a shut-down with none releases nothing
    RecreateControllerManager();
    EXPECT_EQ(GetControllerManager(), nullptr) << "without a manager nothing is made";
    CreateControllerManager();
}
} // namespace
