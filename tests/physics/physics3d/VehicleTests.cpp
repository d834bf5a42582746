// Vehicles: the manager tags a vehicle's shapes so its wheel rays pass
// through its own body, the rays go through the wheels' pre-filter, and the
// wheel results follow the ground, including a ground collider that goes.
#include "tests/physics/physics3d/Physics3DTestSupport.h"

#include "Runtime/meshes/Mesh.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <tuple>

using namespace physx;
using namespace physics3d_test;

namespace
{
class VehicleTest : public Physics3DTest
{
protected:
    void TearDown() override
    {
        // Vehicles live until the scene goes; start the next test without any.
        ReleaseVehicleSupport(false);
        CreateVehicleSupport();
        Physics3DTest::TearDown();
    }

    // A floor 20 m wide at y = 0 and a body hovering with its sphere
    // (radius 0.5) at y = 0.8. Wheels 0-2 sit under the body, inside its
    // sphere where their rays start; wheel 3 sticks out past the floor.
    PxU32 MakeCar()
    {
        Velto::GameObject& ground = Make("Ground", Vector3f(0, 0, 0), {kClassMeshCollider});
        Get<MeshCollider>(ground).SetSharedMesh(MakeFloorMesh(10).GetInstanceID());
        m_Ground = &Get<MeshCollider>(ground);
        Velto::GameObject& car = Make("Car", Vector3f(0, 0.8f, 0), {kClassRigidbody, kClassSphereCollider});
        m_Body = &Get<Rigidbody>(car);
        m_Body->SetUseGravity(false);
        m_Chassis = &Get<SphereCollider>(car);
        EXPECT_NE(m_Body->GetActor(), nullptr);

        const PxVec3 offsets[] = {{0.3f, -0.4f, 0.3f}, {-0.3f, -0.4f, 0.3f}, {0.3f, -0.4f, -0.3f}, {15, -0.4f, 0}};
        PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(4);
        for (PxU32 i = 0; i < 4; ++i)
        {
            PxVehicleWheelData wheel;
            wheel.mRadius = 0.3f;
            wheels->setWheelData(i, wheel);
            PxVehicleSuspensionData suspension;
            suspension.mMaxCompression = 0.2f;
            suspension.mMaxDroop = 0.2f;
            suspension.mSpringStrength = 1000;
            wheels->setSuspensionData(i, suspension);
            wheels->setSuspTravelDirection(i, PxVec3(0, -1, 0));
            wheels->setWheelCentreOffset(i, offsets[i]);
            // A wheel's rays name a collider of the vehicle (here its body's).
            wheels->setSceneQueryFilterData(i, m_Chassis->GetShape()->getQueryFilterData());
        }
        PxVehicleWheels* vehicle = PxVehicleWheels::create(*GetPhysicsSDK(), *m_Body->GetActor(), *wheels);
        wheels->free();
        EXPECT_NE(vehicle, nullptr);
        return AddVehicle(*vehicle);
    }

    const PxWheelQueryResult& Wheel(PxU32 vehicle, PxU32 wheel)
    {
        return GetVehicleWheelResults(vehicle)->wheelQueryResults[wheel];
    }

    MeshCollider* m_Ground = nullptr;
    Rigidbody* m_Body = nullptr;
    SphereCollider* m_Chassis = nullptr;
};

TEST_F(VehicleTest, WheelRaysPassTheirOwnBodyAndTriggersAndReportTheGround)
{
    const PxU32 index = MakeCar();
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(m_Body->GetVehicleIndex(), 0u);
    // A trigger in wheel 0's way is not ground.
    Velto::GameObject& trigger = Make("Trigger", Vector3f(0.3f, 0.2f, 0.3f), {kClassSphereCollider});
    Get<SphereCollider>(trigger).SetRadius(0.05f);
    Get<SphereCollider>(trigger).SetIsTrigger(true);

    Step();
    EXPECT_EQ(m_Chassis->GetShape()->getQueryFilterData().word2 >> 16, 1u) << "the body's shapes carry its tag";
    EXPECT_GE(GetWheelRaycastRoom(), 4u) << "the ray buffer grew for the wheels";
    for (PxU32 w = 0; w < 3; ++w)
    {
        const PxWheelQueryResult& r = Wheel(index, w);
        EXPECT_FALSE(r.isInAir) << "wheel " << w;
        EXPECT_EQ(r.tireContactShape, m_Ground->GetShape()) << "wheel " << w;
        EXPECT_EQ(r.tireContactActor, m_Ground->GetShape()->getActor()) << "wheel " << w;
        // Its rest centre is at y = 0.4, its bottom 0.1 above the floor.
        EXPECT_NEAR(r.suspJounce, -0.1f, 1e-3f) << "wheel " << w;
        EXPECT_NEAR(r.tireContactPoint.y, 0.0f, 1e-4f);
        EXPECT_NEAR(r.tireContactNormal.y, 1.0f, 1e-4f);
    }
    EXPECT_TRUE(Wheel(index, 3).isInAir) << "past the floor's edge";
    EXPECT_EQ(Wheel(index, 3).tireContactShape, nullptr);

    // A collider the body gains later is tagged at the next step, so the
    // wheel under it still sees the floor.
    Velto::GameObject& fender = Make("Fender", Vector3f(-0.3f, 0.45f, 0.3f), {kClassSphereCollider});
    Get<SphereCollider>(fender).SetRadius(0.1f);
    fender.GetTransform().SetParent(&m_Body->GetGameObject().GetTransform(), 0);
    ASSERT_NE(Get<SphereCollider>(fender).GetShape(), nullptr);
    ASSERT_EQ(Get<SphereCollider>(fender).GetShape()->getActor(), m_Body->GetActor());
    Step();
    EXPECT_EQ(Get<SphereCollider>(fender).GetShape()->getQueryFilterData().word2 >> 16, 1u);
    EXPECT_EQ(Wheel(index, 1).tireContactShape, m_Ground->GetShape());
}

TEST_F(VehicleTest, AGroundColliderThatGoesLeavesItsWheelsInTheAir)
{
    const PxU32 index = MakeCar();
    Step();
    ASSERT_FALSE(Wheel(index, 0).isInAir);
    objects_test::DestroyNow(m_Ground);
    for (PxU32 w = 0; w < 4; ++w)
    {
        EXPECT_TRUE(Wheel(index, w).isInAir) << "wheel " << w << ", before any step";
        EXPECT_EQ(Wheel(index, w).tireContactShape, nullptr);
        EXPECT_EQ(Wheel(index, w).tireContactActor, nullptr);
    }
    Step();
    EXPECT_TRUE(Wheel(index, 0).isInAir);
}

TEST_F(VehicleTest, ADirtyVehicleIsTaggedOnceAndEachVehicleByItsOwnIndex)
{
    const PxU32 first = MakeCar();
    // A second vehicle on the same body's actor is enough to see its tag.
    PxVehicleWheelsSimData* wheels = PxVehicleWheelsSimData::allocate(1);
    PxVehicleWheels* second = PxVehicleWheels::create(*GetPhysicsSDK(), *m_Body->GetActor(), *wheels);
    wheels->free();
    ASSERT_NE(second, nullptr);
    const PxU32 index = AddVehicle(*second);
    EXPECT_EQ(index, first + 1);
    EXPECT_EQ(GetVehicleCount(), 2u);
    MarkVehicleDirty(index);
    MarkVehicleDirty(index);
    Step();
    // Tagged in list order, the second tag is the one the shared shape keeps.
    EXPECT_EQ(m_Chassis->GetShape()->getQueryFilterData().word2 >> 16, index + 1);
    EXPECT_EQ(second->getWheelsSimData().getSceneQueryFilterData(0).word2 >> 16, index + 1);
    EXPECT_EQ(GetWheelRaycastRoom(), 5u + 32u) << "room for every wheel and 32 more";
    EXPECT_NE(GetVehicleWheelResults(index), nullptr);
    EXPECT_EQ(GetVehicleWheelResults(index + 1), nullptr) << "past the last vehicle";
    // A wheel past the vehicle's last has no filter data.
    const PxFilterData none = second->getWheelsSimData().getSceneQueryFilterData(1);
    EXPECT_EQ(none.word0 | none.word1 | none.word2 | none.word3, 0u);
}
// Every shape of a vehicle's body is tagged, however many it has (they are
// read in batches), and the low half of query word 2 is kept.
TEST_F(VehicleTest, EveryShapeOfAVehiclesBodyIsTagged)
{
    const PxU32 index = MakeCar();
    std::vector<SphereCollider*> parts{m_Chassis};
    for (int i = 0; i < 19; ++i)
    {
        Velto::GameObject& part = Make("Part", Vector3f(0.05f * i, 0.8f, 0), {});
        part.GetTransform().SetParent(&m_Body->GetTransform(), 0);
        AddComponent(part, kClassSphereCollider, nullptr, nullptr);
        parts.push_back(&Get<SphereCollider>(part));
        parts.back()->PostLoad(0);
        ASSERT_EQ(parts.back()->GetAttachedRigidbody(), m_Body);
    }
    ASSERT_EQ(m_Body->GetActor()->getNbShapes(), 20u);
    for (SphereCollider* p : parts)
    {
        PxFilterData data = p->GetShape()->getQueryFilterData();
        data.word2 = (data.word2 & 0xFFFF0000u) | 0x1234u;
        p->GetShape()->setQueryFilterData(data);
    }
    MarkVehicleDirty(index);
    Step();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        EXPECT_EQ(parts[i]->GetShape()->getQueryFilterData().word2 >> 16, index + 1) << "shape " << i;
        EXPECT_EQ(parts[i]->GetShape()->getQueryFilterData().word2 & 0xFFFF, 0x1234u) << "shape " << i;
    }
}

// A body of a centred sphere at (0, 1, 0) and a vehicle of one wheel per
// place, each wheel a Transform of its own there (world positions).
class WheelUpkeepTest : public Physics3DTest
{
protected:
    void TearDown() override
    {
        if (m_Body != nullptr)
            m_Body->SetVehicle(nullptr, {});
        if (m_Vehicle != nullptr)
            m_Vehicle->release();
        Physics3DTest::TearDown();
    }
    Rigidbody& Car(const std::vector<Vector3f>& places, float suspension = 0.0f, float target = 0.5f)
    {
        Velto::GameObject& car = Make("Car", Vector3f(0, 1, 0), {kClassRigidbody, kClassSphereCollider});
        m_Body = &Get<Rigidbody>(car);
        m_Body->SetUseGravity(false);
        PxVehicleWheelsSimData* data = PxVehicleWheelsSimData::allocate(PxU32(places.size()));
        std::vector<RigidbodyWheel> wheels;
        for (size_t i = 0; i < places.size(); ++i)
        {
            data->setSuspTravelDirection(PxU32(i), PxVec3(0, -1, 0));
            RigidbodyWheel w;
            w.transform = &Make("Wheel", places[i], {}).GetTransform();
            w.suspensionDistance = suspension;
            w.targetPosition = target;
            wheels.push_back(w);
        }
        m_Vehicle = PxVehicleWheels::create(*GetPhysicsSDK(), *m_Body->GetActor(), *data);
        data->free();
        m_Body->SetVehicle(m_Vehicle, std::move(wheels));
        return *m_Body;
    }
    std::vector<float> SprungMasses() const
    {
        std::vector<float> out;
        const PxVehicleWheelsSimData& data = m_Vehicle->getWheelsSimData();
        for (PxU32 i = 0; i < data.getNbWheels(); ++i)
            out.push_back(data.getSuspensionData(i).mSprungMass);
        return out;
    }
    static void ExpectMasses(const std::vector<float>& got, const std::vector<float>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f * std::max(want[i], 1e-5f)) << "wheel " << i;
    }

    Rigidbody* m_Body = nullptr;
    PxVehicleWheels* m_Vehicle = nullptr;
};
} // namespace

TEST_F(WheelUpkeepTest, TheWheelsCarryTheMassSoThatTheBodyBalancesOnThem)
{
    // Masses that sum to the body's and balance about its centre of mass;
    // a centre outside the wheels cannot balance and is shared alike.
    const struct
    {
        const char* what;
        std::vector<Vector3f> places;
        std::vector<float> masses; // of 1000
    } cases[] = {
        {"square", {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}}, {250, 250, 250, 250}},
        {"lever", {{0, 0, 1}, {0, 0, -3}}, {750, 250}},
        {"triangle", {{-1, 0, -1}, {1, 0, -1}, {0, 0, 2}}, {1000.0f / 3, 1000.0f / 3, 1000.0f / 3}},
        {"centre outside", {{0, 0, 1}, {0, 0, 2}}, {500, 500}},
        // A share of nothing is no imbalance: the wheel keeps the least mass.
        {"centre over a wheel", {{0, 0, 0}, {0, 0, -2}}, {1000, 1e-5f}},
        {"one wheel", {{3, 0, 0}}, {1000}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rigidbody& body = Car(c.places);
        body.SetMass(1000);
        ExpectMasses(SprungMasses(), c.masses);
        body.SetVehicle(nullptr, {});
        m_Vehicle->release();
        m_Vehicle = nullptr;
    }
}

TEST_F(WheelUpkeepTest, MovingTheCentreOfMassOrItsRotationSharesTheMassAgainAndStopsTheAutomaticMass)
{
    Rigidbody& body = Car({{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}});
    body.SetMass(800);
    ExpectMasses(SprungMasses(), {200, 200, 200, 200});
    EXPECT_TRUE(body.HasAutomaticMass());
    // Half a metre forward: the front wheels (z = 1) take 3/8 each, the back
    // ones 1/8, and 3/8 x 0.5 x 2 = 1/8 x 1.5 x 2 about the new centre.
    body.SetCenterOfMass(Vector3f(0, 0, 0.5f));
    EXPECT_FALSE(body.HasAutomaticMass());
    ExpectMasses(SprungMasses(), {300, 300, 100, 100});
    const Quaternionf turned = QuaternionFromEuler(Vector3f(0, 0.5f, 0));
    body.SetInertiaTensorRotation(turned);
    const PxTransform com = body.GetActor()->getCMassLocalPose();
    EXPECT_NEAR(com.p.z, 0.5f, 1e-6f) << "the rotation leaves the centre where it is";
    EXPECT_NEAR(com.q.y, turned.y, 1e-6f);
    EXPECT_NEAR(com.q.w, turned.w, 1e-6f);
    // A new mass is shared the same way.
    body.SetMass(1600);
    ExpectMasses(SprungMasses(), {600, 600, 200, 200});
}

// Either centre-of-mass setter shares the mass again from where the wheels
// are now: front wheels moved to z = 3 carry 1/8 each against the back
// ones' 3/8, the centre staying at the origin.
TEST_F(WheelUpkeepTest, EachCentreOfMassSetterSharesTheMassFromTheWheelsWhereTheyAre)
{
    const std::function<void(Rigidbody&)> setters[] = {
        [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(0, 0, 0)); },
        [](Rigidbody& b) { b.SetInertiaTensorRotation(QuaternionFromEuler(Vector3f(0, 0.5f, 0))); },
    };
    for (size_t s = 0; s < std::size(setters); ++s)
    {
        SCOPED_TRACE(s);
        std::vector<Transform*> wheels;
        Rigidbody& body = Car({{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}});
        body.SetMass(800);
        ExpectMasses(SprungMasses(), {200, 200, 200, 200});
        for (const Made& m : m_Objects)
            if (Object::IDToPointer(m.id) == m.object)
                if (auto* go = dynamic_cast<Velto::GameObject*>(m.object); go != nullptr && go->GetName() == std::string("Wheel"))
                    wheels.push_back(&go->GetTransform());
        ASSERT_GE(wheels.size(), 4u);
        wheels.erase(wheels.begin(), wheels.end() - 4); // this car's
        wheels[0]->SetPosition(Vector3f(1, 1, 3));
        wheels[1]->SetPosition(Vector3f(-1, 1, 3));
        setters[s](body);
        ExpectMasses(SprungMasses(), {100, 100, 300, 300});
        body.SetVehicle(nullptr, {});
        m_Vehicle->release();
        m_Vehicle = nullptr;
        m_Body = nullptr;
    }
}

TEST_F(WheelUpkeepTest, AWheelsSuspensionIsScaledByItsTransformAndPlacedFromTheCentreOfMass)
{
    Rigidbody& body = Car({{1, 0.5f, 1}}, 0.3f, 0.25f);
    RigidbodyWheel w;
    Velto::GameObject& wheel = Make("Scaled wheel", Vector3f(1, 0.5f, 1), {});
    wheel.GetTransform().SetLocalScale(Vector3f(1, -2, 1)); // the absolute y scale counts
    w.transform = &wheel.GetTransform();
    w.radius = 0.4f;
    w.suspensionDistance = 0.3f;
    w.forceAppPointDistance = 0.1f;
    w.targetPosition = 0.25f;
    body.SetVehicle(m_Vehicle, {w});
    const PxVehicleWheelsSimData::Wheel& got = m_Vehicle->getWheelsSimData().wheel(0);
    EXPECT_NEAR(got.wheel.mRadius, 0.8f, 1e-6f);
    // From the centre (0, 1, 0) to the wheel (1, -0.5, 1), then down the
    // travel by 0.6 x (1 - 0.25); the force points a further radius minus
    // force distance (0.8 - 0.2) down.
    const PxVec3 offset(1, -0.5f - 0.45f, 1), force(1, -0.95f - 0.6f, 1);
    for (const auto& [name, v, want] : {std::tuple{"centre", got.centreOffset, offset},
                                        std::tuple{"suspension force", got.suspensionForcePoint, force},
                                        std::tuple{"tire force", got.tireForcePoint, force}})
    {
        EXPECT_NEAR(v.x, want.x, 1e-5f) << name;
        EXPECT_NEAR(v.y, want.y, 1e-5f) << name;
        EXPECT_NEAR(v.z, want.z, 1e-5f) << name;
    }
    // Tiny sizes are raised to 1e-5; the force distance is not floored.
    w.radius = 0;
    w.suspensionDistance = 0;
    body.SetVehicle(m_Vehicle, {w});
    EXPECT_NEAR(m_Vehicle->getWheelsSimData().wheel(0).wheel.mRadius, 1e-5f, 1e-9f);
    EXPECT_NEAR(m_Vehicle->getWheelsSimData().wheel(0).tireForcePoint.y, -0.5f + 0.2f, 1e-4f);
}

namespace
{
// Suspension upkeep of a wheel the body does not have changes nothing.
TEST_F(WheelUpkeepTest, AWheelTheBodyDoesNotHaveIsLeftAlone)
{
    Velto::GameObject& plain = Make("Plain", Vector3f(0, 1, 0), {kClassRigidbody, kClassSphereCollider});
    Get<Rigidbody>(plain).UpdateWheelSuspensionGeometry(0); // no vehicle at all
    Rigidbody& body = Car({{1, 0, 1}, {-1, 0, 1}});
    const PxVec3 before = m_Vehicle->getWheelsSimData().wheel(1).centreOffset;
    body.UpdateWheelSuspensionGeometry(2);
    body.UpdateWheelSuspensionGeometry(7);
    const PxVec3 after = m_Vehicle->getWheelsSimData().wheel(1).centreOffset;
    EXPECT_EQ(Vector3f(after.x, after.y, after.z), Vector3f(before.x, before.y, before.z));
}
// A change of the body's shapes spreads its mass again, and the wheels'
// suspension is brought up to date with it.
TEST_F(WheelUpkeepTest, AShapeChangeOfTheBodyRefreshesTheWheels)
{
    Rigidbody& body = Car({{1, 0.5f, 1}});
    RigidbodyWheel w;
    Velto::GameObject& wheel = Make("Wheel", Vector3f(1, 0.5f, 1), {});
    w.transform = &wheel.GetTransform();
    w.radius = 0.4f;
    body.SetVehicle(m_Vehicle, {w});
    ASSERT_NEAR(m_Vehicle->getWheelsSimData().wheel(0).wheel.mRadius, 0.4f, 1e-6f);
    wheel.GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    Get<SphereCollider>(body.GetGameObject()).SetRadius(0.7f);
    EXPECT_NEAR(m_Vehicle->getWheelsSimData().wheel(0).wheel.mRadius, 1.2f, 1e-5f);
}
} // namespace

namespace
{
// Releasing the vehicle support lets go of every vehicle: the bodies drive
// none, and the list, the wheel count and the ray buffer start afresh.
TEST_F(VehicleTest, ReleasingTheVehiclesStartsTheListAndTheWheelCountAfresh)
{
    ASSERT_EQ(MakeCar(), 0u);
    Rigidbody* first = m_Body;
    Step();
    ASSERT_EQ(GetWheelRaycastRoom(), 4u + 32u);
    ReleaseVehicleSupport(false);
    EXPECT_EQ(GetVehicleCount(), 0u);
    EXPECT_EQ(GetVehicleWheelResults(0), nullptr);
    EXPECT_EQ(GetWheelRaycastRoom(), 0u);
    EXPECT_EQ(first->GetVehicleIndex(), kNoVehicle);
    CreateVehicleSupport();
    EXPECT_EQ(GetWheelRaycastRoom(), 0u) << "room for no wheel";
    EXPECT_EQ(MakeCar(), 0u) << "the list starts again";
    Step();
    EXPECT_EQ(GetWheelRaycastRoom(), 4u + 32u) << "only the new car's wheels are counted";
    EXPECT_FALSE(Wheel(0, 0).isInAir) << "the new car's wheels are updated";
}
} // namespace
