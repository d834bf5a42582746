// A body between and across fixed steps: its transform interpolated or
// extrapolated from the actor, frozen axes, kinematic moves, gravity,
// collision detection modes and the mass and inertia it hands its actor.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/loop/PlayerLoopStages.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/physics/physics3d/MeshCookingInternal.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/physics/physics3d/Physics3DTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedServiceTable.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

using namespace physics3d_test;
using namespace physx;

namespace
{
GameClock gClock;
GameClock TestClock()
{
    return gClock;
}

constexpr float kFixed = 1.0f / 60.0f;

class BodyMotionTest : public Physics3DTest
{
protected:
    void SetUp() override
    {
        Physics3DTest::SetUp();
        gClock = GameClock();
        gClock.fixedDeltaTime = kFixed;
        player.Override().getGameClock = &TestClock;
    }
    void TearDown() override
    {
        player.Restore();
        Physics3DTest::TearDown();
    }
    // A ball without gravity, moving along x and turning about y.
    Rigidbody& Ball(const Vector3f& at, int interpolation)
    {
        Velto::GameObject& go = Make("Ball", at, {kClassRigidbody, kClassSphereCollider});
        Get<SphereCollider>(go).PostLoad(0);
        Rigidbody& body = Get<Rigidbody>(go);
        body.SetUseGravity(false);
        body.SetInterpolation(interpolation);
        body.SetVelocity(Vector3f(6, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 3, 0));
        return body;
    }
    // The frame clock `diff` seconds after the latest fixed step.
    static void FrameAfterStep(float diff)
    {
        gClock.fixedTime = 10.0;
        gClock.frameTime = 10.0 + diff;
    }
    static float YawOf(const Quaternionf& q) { return 2 * std::atan2(q.y, q.w); }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
};

// Interpolation places the transform t of the way from the pose before the
// step to the pose after it, t = (frame - fixed step time) / fixed step,
// clamped to [0, 1].
TEST_F(BodyMotionTest, InterpolationBlendsThePreviousAndTheCurrentPoseByTheFrameTime)
{
    Rigidbody& body = Ball(Vector3f(1, 2, 3), 1);
    ASSERT_NE(body.GetInterpolationRecord(), nullptr);
    Step();
    const PxTransform pose = body.GetActor()->getGlobalPose();
    ASSERT_GT(pose.p.x, 1.05f) << "the ball moved";
    const struct
    {
        float diff, t;
    } cases[] = {{0.25f * kFixed, 0.25f}, {0.75f * kFixed, 0.75f}, {3 * kFixed, 1}, {-kFixed, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.t);
        FrameAfterStep(c.diff);
        manager().InterpolatePoses();
        const Transform& t = body.GetTransform();
        EXPECT_NEAR(t.GetPosition().x, 1 + c.t * (pose.p.x - 1), 1e-4f);
        EXPECT_NEAR(t.GetPosition().y, 2, 1e-4f);
        EXPECT_NEAR(t.GetPosition().z, 3, 1e-4f);
        EXPECT_NEAR(YawOf(t.GetRotation()), c.t * YawOf(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w)), 1e-4f);
    }
    // Before the next fixed step the transform goes back to the actor's pose.
    manager().ResetInterpolatedPoses();
    EXPECT_NEAR(body.GetTransform().GetPosition().x, pose.p.x, 1e-5f);
    // A fixed step of no length leaves no way between: the pose after it,
    // never a pose made of a division by zero.
    gClock.fixedDeltaTime = 0;
    FrameAfterStep(0);
    manager().InterpolatePoses();
    EXPECT_NEAR(body.GetTransform().GetPosition().x, pose.p.x, 1e-5f);
}

// Whether a body class exists is asked when the manager is made, and only
// while the physics runs: a manager made before the physics started never
// interpolates, though its bodies step and write their poses back.
TEST_F(BodyMotionTest, AManagerMadeBeforeThePhysicsStartedNeverInterpolates)
{
    PhysicsManager::CleanupPhysics();
    PhysicsManager* early = NewObject<PhysicsManager>();
    PhysicsManager::InitializePhysics();
    ASSERT_NE(GetPhysicsScene(), nullptr);
    SetManagerSlot(kPhysicsManagerSlot, early);
    Rigidbody& body = Ball(Vector3f(1, 2, 3), 1);
    ASSERT_NE(body.GetInterpolationRecord(), nullptr);
    early->SimulateFixedStep();
    const PxTransform pose = body.GetActor()->getGlobalPose();
    ASSERT_GT(pose.p.x, 1.05f) << "the ball moved";
    FrameAfterStep(0.25f * kFixed);
    early->InterpolatePoses();
    EXPECT_NEAR(body.GetTransform().GetPosition().x, pose.p.x, 1e-5f) << "left where the step put it";
    objects_test::DestroyNow(&body.GetGameObject());
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    DestroySingleObject(early);
    GetPhysicsScene()->setSimulationEventCallback(&manager());
}

// A fixed step that is not longer than zero simulates nothing: no time
// passes, no body moves, and the platform is not asked for a step it
// would refuse.
TEST_F(BodyMotionTest, AFixedStepOfNoLengthSimulatesNothing)
{
    Rigidbody& body = Ball(Vector3f(0, 0, 0), 0);
    for (float dt : {0.0f, -kFixed, std::numeric_limits<float>::quiet_NaN()})
    {
        gClock.fixedDeltaTime = dt;
        const double simulated = manager().GetSimulatedTime();
        velto::test::ScopedLogCapture log;
        manager().SimulateFixedStep();
        EXPECT_TRUE(log.Messages().empty()) << dt << ": " << log.Messages()[0];
        EXPECT_EQ(manager().GetSimulatedTime(), simulated) << dt;
        EXPECT_EQ(body.GetActor()->getGlobalPose().p.x, 0.0f) << dt;
    }
    gClock.fixedDeltaTime = kFixed;
    manager().SimulateFixedStep();
    EXPECT_GT(body.GetActor()->getGlobalPose().p.x, 0.0f) << "a real step moves it";
}

// The steps 3D physics adds to the player loop run the manager's passes:
// the fixed step simulates, the interpolation step blends the transform,
// the first fixed step puts it back on the actor, and the cloth pass lets go
// of a cloth scene without cloths. Without a manager object they do nothing.
TEST_F(BodyMotionTest, ThePlayerLoopStepsRunTheManagersPasses)
{
    const PlayerLoopCallback fixedStep = FindPlayerLoopCallback(kStageFixedPhysics, kOrderPhysics3D);
    const PlayerLoopCallback interpolate = FindPlayerLoopCallback(kStageInterpolate, kOrderPhysics3D);
    const PlayerLoopCallback firstFixed = FindPlayerLoopCallback(kStageFirstFixedStep, kOrderPhysics3D);
    const PlayerLoopCallback clothPass = FindPlayerLoopCallback(kStagePreRenderDevice, kOrderPhysics3D);
    ASSERT_TRUE(fixedStep && interpolate && firstFixed && clothPass);
    Rigidbody& body = Ball(Vector3f(1, 2, 3), 1);
    const double simulated = manager().GetSimulatedTime();
    fixedStep();
    EXPECT_NEAR(manager().GetSimulatedTime() - simulated, kFixed, 1e-6);
    const float stepped = body.GetActor()->getGlobalPose().p.x;
    ASSERT_GT(stepped, 1.05f);
    FrameAfterStep(0.5f * kFixed);
    interpolate();
    EXPECT_NEAR(body.GetTransform().GetPosition().x, 1 + 0.5f * (stepped - 1), 1e-4f) << "half way";
    firstFixed();
    EXPECT_NEAR(body.GetTransform().GetPosition().x, stepped, 1e-5f) << "back on the actor";
    ASSERT_NE(GetOrCreateClothScene(), nullptr);
    gClock.deltaTime = kFixed;
    clothPass();
    EXPECT_EQ(GetClothScene(), nullptr) << "no cloth: the scene goes";

    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    for (PlayerLoopCallback step : {fixedStep, interpolate, firstFixed, clothPass})
        step();
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    EXPECT_NEAR(manager().GetSimulatedTime() - simulated, kFixed, 1e-6) << "nothing stepped";
    EXPECT_EQ(body.GetActor()->getGlobalPose().p.x, stepped);
}

// Extrapolation runs the pose on by the velocities for the time since the
// step, however long it is.
TEST_F(BodyMotionTest, ExtrapolationRunsThePoseOnByBothVelocities)
{
    Rigidbody& body = Ball(Vector3f(0, 0, 0), 2);
    Step();
    const PxTransform pose = body.GetActor()->getGlobalPose();
    const PxVec3 v = body.GetActor()->getLinearVelocity();
    const PxVec3 w = body.GetActor()->getAngularVelocity();
    ASSERT_GT(w.y, 1.0f);
    const float diff = 0.1f; // six fixed steps: not clamped
    FrameAfterStep(diff);
    manager().InterpolatePoses();
    const Transform& t = body.GetTransform();
    EXPECT_NEAR(t.GetPosition().x, pose.p.x + diff * v.x, 1e-4f);
    EXPECT_NEAR(YawOf(t.GetRotation()), YawOf(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w)) + diff * w.y, 1e-4f);
    EXPECT_NEAR(t.GetRotation().x, 0, 1e-5f) << "turns about the angular velocity's own axis";
}

// Extrapolation turns the pose about the spin's own axis by the spin's
// whole rate times the time since the step, whichever axes it spans.
TEST_F(BodyMotionTest, ExtrapolationTurnsAboutTheSpinAxisOfAnyDirection)
{
    Rigidbody& body = Ball(Vector3f(0, 0, 0), 2);
    Step();
    const Vector3f spins[] = {{2, 0, 0}, {0, 0, 3}, {1, -2, 0.5f}};
    for (const Vector3f& w : spins)
    {
        body.GetActor()->setAngularVelocity(PxVec3(w.x, w.y, w.z), true);
        const PxQuat start = body.GetActor()->getGlobalPose().q;
        const float diff = 0.2f, rate = Magnitude(w), half = 0.5f * rate * diff;
        const Vector3f axis = w / rate;
        const Quaternionf want = Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half),
                                             std::cos(half)) *
                                 Quaternionf(start.x, start.y, start.z, start.w);
        FrameAfterStep(diff);
        manager().InterpolatePoses();
        const Quaternionf got = body.GetTransform().GetRotation();
        EXPECT_NEAR(got.x, want.x, 1e-4f) << w.x << " " << w.y << " " << w.z;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << w.x << " " << w.y << " " << w.z;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << w.x << " " << w.y << " " << w.z;
        EXPECT_NEAR(got.w, want.w, 1e-4f) << w.x << " " << w.y << " " << w.z;
    }
}

// The interpolation pass moves transforms with the colliders' messages off;
// after it a moved transform moves its static collider again.
TEST_F(BodyMotionTest, AfterAnInterpolationPassAMovedStaticColliderMovesItsActor)
{
    Rigidbody& body = Ball(Vector3f(0, 0, 0), 1);
    Velto::GameObject& wall = Make("Wall", Vector3f(5, 0, 0), {kClassSphereCollider});
    SphereCollider& wallCollider = Get<SphereCollider>(wall);
    wallCollider.PostLoad(0);
    Step();
    FrameAfterStep(0.5f * kFixed);
    manager().InterpolatePoses();
    wall.GetTransform().SetPosition(Vector3f(8, 0, 0));
    EXPECT_FLOAT_EQ(wallCollider.GetShape()->getActor()->getGlobalPose().p.x, 8.0f);
    EXPECT_NE(body.GetInterpolationRecord(), nullptr);
}

// A body placed or turned since the last step, one asleep and one without
// interpolation keep the transform they have.
TEST_F(BodyMotionTest, PlacedSleepingAndUninterpolatedBodiesAreLeftAlone)
{
    Rigidbody& placed = Ball(Vector3f(0, 0, 0), 1);
    Rigidbody& sleeping = Ball(Vector3f(0, 5, 0), 2);
    Rigidbody& plain = Ball(Vector3f(0, 10, 0), 0);
    Rigidbody& turned = Ball(Vector3f(0, 15, 0), 1);
    EXPECT_EQ(plain.GetInterpolationRecord(), nullptr);
    Step();
    placed.SetPosition(Vector3f(-4, 0, 0));
    ASSERT_EQ(placed.GetInterpolationRecord()->skip, 1);
    const Quaternionf quarter(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f));
    turned.SetRotation(quarter);
    ASSERT_EQ(turned.GetInterpolationRecord()->skip, 1);
    const Vector3f turnedBefore = turned.GetTransform().GetPosition();
    sleeping.GetActor()->putToSleep();
    const Vector3f before[] = {placed.GetTransform().GetPosition(), sleeping.GetTransform().GetPosition(),
                               plain.GetTransform().GetPosition()};
    FrameAfterStep(0.5f * kFixed);
    manager().InterpolatePoses();
    EXPECT_EQ(placed.GetTransform().GetPosition(), before[0]);
    EXPECT_EQ(sleeping.GetTransform().GetPosition(), before[1]);
    EXPECT_EQ(plain.GetTransform().GetPosition(), before[2]);
    EXPECT_EQ(turned.GetTransform().GetPosition(), turnedBefore) << "turned since the step: not blended";
    manager().ResetInterpolatedPoses();
    EXPECT_EQ(sleeping.GetTransform().GetPosition(), before[1]) << "asleep: not reset either";
    EXPECT_FLOAT_EQ(placed.GetTransform().GetPosition().x, -4) << "awake: reset to the actor";
    Step();
    EXPECT_EQ(placed.GetInterpolationRecord()->skip, 0) << "the next step clears the mark";
    placed.SetInterpolation(0);
    EXPECT_EQ(placed.GetInterpolationRecord(), nullptr);
}

// Bodies leave and rejoin the interpolated list in any order; after each
// change exactly the bodies in it are interpolated.
TEST_F(BodyMotionTest, BodiesLeaveAndRejoinTheInterpolationListInAnyOrder)
{
    Rigidbody* bodies[] = {&Ball(Vector3f(0, 0, 0), 1), &Ball(Vector3f(0, 5, 0), 1), &Ball(Vector3f(0, 10, 0), 1),
                           &Ball(Vector3f(0, 15, 0), 1)};
    // A body already in the list that changes mode keeps its one record.
    const int changes[][2] = {{1, 0}, {0, 0}, {1, 1}, {3, 0}, {0, 1}, {0, 2}, {2, 0}, {1, 0}, {3, 1}, {0, 0},
                              {2, 1}, {1, 1}, {1, 1}};
    for (const auto& change : changes)
    {
        SCOPED_TRACE(testing::Message() << "body " << change[0] << " to " << change[1]);
        bodies[change[0]]->SetInterpolation(change[1]);
        Step();
        FrameAfterStep(0.5f * kFixed);
        manager().InterpolatePoses();
        for (Rigidbody* b : bodies)
        {
            const float x = b->GetActor()->getGlobalPose().p.x;
            const bool interpolated = std::fabs(b->GetTransform().GetPosition().x - x) > 0.01f;
            EXPECT_EQ(interpolated, b->GetInterpolationRecord() != nullptr);
            // Each record's neighbours name it back.
            if (const InterpolationRecord* r = b->GetInterpolationRecord())
            {
                EXPECT_TRUE(r->prev == nullptr || r->prev->next == r);
                EXPECT_TRUE(r->next == nullptr || r->next->prev == r);
            }
        }
        // The list holds one record per interpolated body, no more.
        size_t recorded = 0, linked = 0;
        const InterpolationRecord* any = nullptr;
        for (Rigidbody* b : bodies)
            if (b->GetInterpolationRecord() != nullptr)
                ++recorded, any = b->GetInterpolationRecord();
        if (any != nullptr)
        {
            while (any->prev != nullptr)
                any = any->prev;
            for (; any != nullptr && linked <= 4; any = any->next)
                ++linked;
        }
        EXPECT_EQ(linked, recorded);
        manager().ResetInterpolatedPoses();
    }
}

// A frozen axis keeps the transform's position through the steps while
// gravity pulls; velocity components on frozen axes are dropped.
TEST_F(BodyMotionTest, FrozenAxesHoldTheirPositionAndDropTheirVelocity)
{
    Velto::GameObject& go = Make("Held", Vector3f(0, 4, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetConstraints(kFreezePositionY);
    body.SetVelocity(Vector3f(3, 0, 0));
    Step(10);
    EXPECT_NEAR(go.GetTransform().GetPosition().y, 4, 1e-4f);
    EXPECT_GT(go.GetTransform().GetPosition().x, 0.3f) << "x stays free";
    // Each axis alone, against a velocity the actor was given behind the body's back.
    const int axes[] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE(a);
        body.SetConstraints(axes[a]);
        const Vector3f start = go.GetTransform().GetPosition();
        body.GetActor()->setLinearVelocity(PxVec3(3, 3, 3));
        Step(5);
        const Vector3f now = go.GetTransform().GetPosition();
        const PxVec3 v = body.GetActor()->getLinearVelocity();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(std::fabs(now[i] - start[i]) < 1e-4f, i == a) << "axis " << i;
            EXPECT_EQ(Vector3f(v.x, v.y, v.z)[i] == 0, i == a) << "velocity on axis " << i;
        }
    }

    // The bits as stored data numbers them.
    const struct
    {
        int bits;
        Vector3f linear, angular;
    } cases[] = {
        {0x02, {0, 2, 3}, {1, 2, 3}}, {0x04, {1, 0, 3}, {1, 2, 3}}, {0x08, {1, 2, 0}, {1, 2, 3}},
        {0x10, {1, 2, 3}, {0, 2, 3}}, {0x20, {1, 2, 3}, {1, 0, 3}}, {0x40, {1, 2, 3}, {1, 2, 0}},
        {0x7E, {0, 0, 0}, {0, 0, 0}}, {0x01, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bits);
        body.SetConstraints(c.bits);
        body.SetVelocity(Vector3f(1, 2, 3));
        body.SetAngularVelocity(Vector3f(1, 2, 3));
        const PxVec3 v = body.GetActor()->getLinearVelocity(), w = body.GetActor()->getAngularVelocity();
        EXPECT_EQ(Vector3f(v.x, v.y, v.z), c.linear);
        EXPECT_EQ(Vector3f(w.x, w.y, w.z), c.angular);
    }

    // The constraints it already has change nothing: an actor moved off its
    // transform on a frozen axis is not put back by setting them again.
    body.SetConstraints(kFreezePositionX);
    const Vector3f at = go.GetTransform().GetPosition();
    body.GetActor()->setGlobalPose(PxTransform(PxVec3(at.x + 2, at.y, at.z), body.GetActor()->getGlobalPose().q));
    body.SetConstraints(kFreezePositionX);
    EXPECT_NEAR(body.GetActor()->getGlobalPose().p.x, at.x + 2, 1e-5f);
}

// Freezing a rotation axis makes the inertia about it infinite (0) and
// stops the spin about it at once; the other axes keep theirs.
TEST_F(BodyMotionTest, FreezingARotationAxisZeroesItsInertiaAndSpin)
{
    const int axes[] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
    for (int a = 0; a < 3; ++a)
    {
        SCOPED_TRACE(a);
        Velto::GameObject& go = Make("Spinner", Vector3f(0, 10.0f * a, 0), {kClassRigidbody, kClassSphereCollider});
        Get<SphereCollider>(go).PostLoad(0);
        Rigidbody& body = Get<Rigidbody>(go);
        body.SetAngularVelocity(Vector3f(1, 2, 3));
        body.SetConstraints(axes[a]);
        const PxVec3 inertia = body.GetActor()->getMassSpaceInertiaTensor();
        const PxVec3 w = body.GetActor()->getAngularVelocity();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ((&inertia.x)[i] == 0, i == a) << "inertia " << i;
            EXPECT_EQ((&w.x)[i] == 0, i == a) << "spin " << i;
        }
    }
}

// A kinematic body ignores gravity and goes where it is moved at the next
// step; switching back hands it to gravity again.
TEST_F(BodyMotionTest, AKinematicBodyGoesWhereItIsMovedAndFallsOnlyWhenReleased)
{
    Velto::GameObject& go = Make("Lift", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetIsKinematic(true);
    EXPECT_TRUE(body.IsKinematic());
    EXPECT_NE(body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC, 0u);
    Step(5);
    EXPECT_FLOAT_EQ(go.GetTransform().GetPosition().y, 5);
    body.MovePosition(Vector3f(2, 5, 0));
    body.MoveRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    Step();
    const PxTransform p = body.GetActor()->getGlobalPose();
    EXPECT_NEAR(p.p.x, 2, 1e-4f);
    EXPECT_NEAR(p.q.y, 0.7071068f, 1e-4f);
    body.SetPosition(Vector3f(3, 5, 0));
    Step();
    EXPECT_NEAR(body.GetActor()->getGlobalPose().p.x, 3, 1e-4f);

    body.SetIsKinematic(false);
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_EQ(body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC, 0u);
    EXPECT_FALSE(body.IsSleeping());
    Step(10);
    EXPECT_LT(go.GetTransform().GetPosition().y, 4.95f);
}

// Placing a kinematic body replaces the move it was given before the step:
// its target becomes the placed position and rotation, and the step ends
// there with the transform written back.
TEST_F(BodyMotionTest, PlacingAKinematicBodyReplacesItsPendingMove)
{
    Velto::GameObject& go = Make("Lift", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetIsKinematic(true);
    const Quaternionf moved = Normalize(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    const Quaternionf placed = Normalize(Quaternionf(0.7071068f, 0, 0, 0.7071068f));
    body.MovePosition(Vector3f(2, 5, 0));
    body.MoveRotation(moved);
    body.SetPosition(Vector3f(4, 5, 0));
    body.SetRotation(placed);
    PxTransform target;
    ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
    EXPECT_EQ(target.p.x, 4.0f);
    EXPECT_FLOAT_EQ(target.q.x, placed.x);
    EXPECT_FLOAT_EQ(target.q.w, placed.w);
    Step();
    const PxTransform pose = body.GetActor()->getGlobalPose();
    EXPECT_NEAR(pose.p.x, 4, 1e-4f);
    EXPECT_NEAR(pose.q.x, placed.x, 1e-4f);
    EXPECT_NEAR(pose.q.y, 0, 1e-4f);
    EXPECT_NEAR(go.GetTransform().GetPosition().x, 4, 1e-4f) << "written back";
}

// A concave mesh collider takes a shape only on a kinematic body: turning
// the body kinematic rebuilds its colliders and the mesh gets its shape;
// turning it dynamic again rebuilds them and the mesh loses it.
TEST_F(BodyMotionTest, TurningABodyKinematicGivesItsConcaveMeshAShape)
{
    Mesh& floor = MakeFloorMesh(1);
    // The sphere gives the body its actor.
    Velto::GameObject& go = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    AddComponent(go, kClassMeshCollider, nullptr, nullptr);
    MeshCollider& m = Get<MeshCollider>(go);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    m.SetSharedMesh(floor.GetInstanceID());
    EXPECT_EQ(m.GetShape(), nullptr) << "refused on a dynamic body";
    body.SetIsKinematic(true);
    ASSERT_NE(m.GetShape(), nullptr);
    EXPECT_EQ(m.GetShape()->getActor(), body.GetActor());
    EXPECT_EQ(static_cast<int>(m.GetShape()->getGeometryType()), 5);
    body.SetIsKinematic(false);
    EXPECT_EQ(m.GetShape(), nullptr);
    velto::test::ScopedLogCapture log;
    Step();
    log.Clear();
    DropUnusedSharedCollisionMeshes(floor.GetInstanceID());
}

TEST_F(BodyMotionTest, GravityCanBeSwitchedOffAndOn)
{
    Velto::GameObject& go = Make("Float", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    // Switching gravity off leaves a sleeping body asleep; switching it on
    // wakes the body, so that it falls.
    body.GetActor()->putToSleep();
    body.SetUseGravity(false);
    EXPECT_TRUE(body.IsSleeping()) << "nothing to wake for";
    EXPECT_NE(body.GetActor()->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
    body.GetActor()->wakeUp();
    Step(10);
    EXPECT_FLOAT_EQ(go.GetTransform().GetPosition().y, 5);
    body.GetActor()->putToSleep();
    body.SetUseGravity(true);
    EXPECT_FALSE(body.IsSleeping());
    EXPECT_EQ(body.GetActor()->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY, 0u);
    Step(10);
    EXPECT_LT(go.GetTransform().GetPosition().y, 4.95f);
}

// The detection mode and the detect-collisions switch rebuild the body's
// shapes with new filter words; the same value rebuilds nothing.
TEST_F(BodyMotionTest, DetectionSettingsRebuildTheShapesWithTheirFilterWords)
{
    Velto::GameObject& go = Make("Fast", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_EQ(s.GetShape()->getSimulationFilterData().word2, 2u);
    const struct
    {
        int mode;
        PxU32 word2;
        bool ccd;
    } modes[] = {{1, 2 | 4, true}, {2, 2 | 12, true}, {0, 2, false}};
    for (const auto& c : modes)
    {
        SCOPED_TRACE(c.mode);
        body.SetCollisionDetectionMode(c.mode);
        EXPECT_EQ(body.GetCollisionDetectionMode(), c.mode);
        ASSERT_NE(s.GetShape(), nullptr);
        EXPECT_EQ(s.GetShape()->getSimulationFilterData().word2, c.word2);
        EXPECT_EQ((body.GetActor()->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD) != 0, c.ccd);
    }
    body.SetDetectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());
    EXPECT_EQ(s.GetShape()->getSimulationFilterData().word2, 2u | 0x10u);
    PxShape* shape = s.GetShape();
    body.SetDetectCollisions(false);
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(s.GetShape(), shape) << "unchanged values rebuild nothing";
    body.SetDetectCollisions(true);
    EXPECT_EQ(s.GetShape()->getSimulationFilterData().word2, 2u);
}

// An explicit inertia needs every component above float epsilon; either way
// the mass is no longer computed from the shapes.
TEST_F(BodyMotionTest, AnInertiaTensorNeedsEveryComponentAboveEpsilon)
{
    Velto::GameObject& go = Make("Heavy", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    const struct
    {
        Vector3f tensor;
        bool accepted;
    } cases[] = {{{2, 3, 4}, true},
                 {{1, 0, 1}, false},
                 {{1e-7f, 1, 1}, false},
                 {{1, 1, -1}, false},
                 // Epsilon itself is not above it, on any axis.
                 {{1.1920929e-7f, 1, 1}, false},
                 {{1, 1.1920929e-7f, 1}, false},
                 {{1, 1, 1.1920929e-7f}, false},
                 {{2.5e-7f, 2.5e-7f, 2.5e-7f}, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tensor.x << " " << c.tensor.y << " " << c.tensor.z);
        body.SetInertiaTensor(Vector3f(5, 5, 5));
        velto::test::ScopedLogCapture log;
        body.SetInertiaTensor(c.tensor);
        EXPECT_FALSE(body.HasAutomaticMass());
        const PxVec3 i = body.GetActor()->getMassSpaceInertiaTensor();
        EXPECT_EQ(Vector3f(i.x, i.y, i.z), c.accepted ? c.tensor : Vector3f(5, 5, 5));
        EXPECT_EQ(log.Count("Inertia tensor must be larger then zero in all coordinates."), c.accepted ? 0u : 1u);
    }
}

// With only trigger shapes there is nothing to spread the mass over: the
// actor takes the mass at its origin with unit inertia.
TEST_F(BodyMotionTest, ABodyOfTriggersTakesItsMassAtTheOriginWithUnitInertia)
{
    Velto::GameObject& go = Make("Ghost", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.SetCenter(Vector3f(0, 1, 0));
    s.PostLoad(0);
    s.SetIsTrigger(true);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetActor()->getMass(), 3);
    const PxVec3 i = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_EQ(Vector3f(i.x, i.y, i.z), Vector3f(1, 1, 1));
    const PxVec3 com = body.GetActor()->getCMassLocalPose().p;
    EXPECT_EQ(Vector3f(com.x, com.y, com.z), Vector3f(0, 0, 0));
    // A solid shape spreads it again: a ball's 2/5 m r^2.
    s.SetIsTrigger(false);
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetActor()->getMass(), 3);
    EXPECT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().y, 0.4f * 3 * 0.25f, 1e-4f);
}
// A sphere's centre moved on its body's own object makes the body work out
// its mass again; moving the object does not (the shape stays where it is on
// the body). The actor's inertia, set by hand behind the body's back, shows
// which happened.
TEST_F(BodyMotionTest, MovingASpheresCentreMakesItsBodyWorkOutItsMassAgain)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetUseGravity(false);
    ASSERT_TRUE(body.HasAutomaticMass());
    const float ballInertia = 0.4f * 1 * 0.25f;
    ASSERT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().y, ballInertia, 1e-4f);
    body.GetActor()->setMassSpaceInertiaTensor(PxVec3(5, 5, 5));
    go.GetTransform().SetPosition(Vector3f(2, 5, 0));
    EXPECT_EQ(body.GetActor()->getMassSpaceInertiaTensor().y, 5.0f) << "the object moved: no new mass";
    s.SetCenter(Vector3f(1, 0, 0));
    EXPECT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().y, ballInertia, 1e-4f) << "the centre moved";
    EXPECT_NEAR(s.GetShape()->getLocalPose().p.x, 1.0f, 1e-5f);
}

// A kinematic body's new mass is its actor's mass and nothing more: the
// inertia its shapes gave it stays.
TEST_F(BodyMotionTest, AKinematicBodysMassChangesOnlyItsActorsMass)
{
    Velto::GameObject& go = Make("Lift", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    SphereCollider& s = Get<SphereCollider>(go);
    s.SetCenter(Vector3f(0, 1, 0));
    s.PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_FLOAT_EQ(body.GetActor()->getMass(), 1);
    const float ballInertia = 0.4f * 1 * 0.25f;
    ASSERT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().y, ballInertia, 1e-4f);
    body.SetIsKinematic(true);
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetActor()->getMass(), 3);
    const PxVec3 i = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_NEAR(i.y, ballInertia, 1e-5f) << "not spread again over the ball";
    // Nor over a shape added to it.
    Velto::GameObject& part = Make("Part", Vector3f(0, 6, 0), {kClassSphereCollider});
    part.GetTransform().SetParent(&go.GetTransform(), 0);
    ASSERT_EQ(Get<SphereCollider>(part).GetAttachedRigidbody(), &body);
    EXPECT_NEAR(body.GetActor()->getMassSpaceInertiaTensor().y, ballInertia, 1e-5f);
}
// Without the automatic mass a new mass goes to the actor as it is: the
// hand-given inertia stays.
TEST_F(BodyMotionTest, ABodyWithHandGivenInertiaTakesANewMassAsItIs)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    body.SetMass(3);
    EXPECT_FLOAT_EQ(body.GetMass(), 3);
    EXPECT_FLOAT_EQ(body.GetActor()->getMass(), 3);
    const PxVec3 i = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_EQ(Vector3f(i.x, i.y, i.z), Vector3f(2, 3, 4));
}

// Before the first fixed step of a frame an interpolated body's transform
// goes back to its actor's whole pose; a sleeping one is left where it is.
TEST_F(BodyMotionTest, TheFirstFixedStepPutsAwakeBodiesBackOnTheirActors)
{
    Rigidbody& awake = Ball(Vector3f(0, 0, 0), 1);
    Rigidbody& asleep = Ball(Vector3f(5, 0, 0), 1);
    const Quaternionf turned = Normalize(Quaternionf(0.1f, 0.3f, 0.5f, 0.7f));
    for (Rigidbody* b : {&awake, &asleep})
    {
        const PxVec3 p = b->GetActor()->getGlobalPose().p;
        b->GetActor()->setGlobalPose(PxTransform(PxVec3(p.x + 1, p.y + 2, p.z + 3), PxQuat(turned.x, turned.y, turned.z, turned.w)),
                                     true);
    }
    asleep.GetActor()->putToSleep();
    manager().ResetInterpolatedPoses();
    const Quaternionf q = awake.GetTransform().GetRotation();
    EXPECT_NEAR(q.x, turned.x, 1e-5f);
    EXPECT_NEAR(q.y, turned.y, 1e-5f);
    EXPECT_NEAR(q.z, turned.z, 1e-5f);
    EXPECT_NEAR(q.w, turned.w, 1e-5f);
    EXPECT_EQ(awake.GetTransform().GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(asleep.GetTransform().GetPosition(), Vector3f(5, 0, 0));
}

// A body's wheel sits where its Transform puts it, expressed in the body's
// own frame: on a body turned a quarter about x, a wheel 2 ahead along z in
// the world is 2 along the body's y.
TEST_F(BodyMotionTest, AWheelIsPlacedInTheFrameOfItsTurnedBody)
{
    Velto::GameObject& car = Make("Car", Vector3f(0, 1, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(car).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(car);
    body.SetUseGravity(false);
    body.SetRotation(Quaternionf(0.70710678f, 0, 0, 0.70710678f));
    PxVehicleWheelsSimData* data = PxVehicleWheelsSimData::allocate(1);
    data->setSuspTravelDirection(0, PxVec3(0, -1, 0));
    PxVehicleWheels* vehicle = PxVehicleWheels::create(*GetPhysicsSDK(), *body.GetActor(), *data);
    data->free();
    RigidbodyWheel wheel;
    wheel.transform = &Make("Wheel", Vector3f(1, 1, 2), {}).GetTransform();
    wheel.suspensionDistance = 0;
    body.SetVehicle(vehicle, {wheel});
    const PxVec3 offset = vehicle->getWheelsSimData().wheel(0).centreOffset;
    EXPECT_NEAR(offset.x, 1, 1e-5f);
    EXPECT_NEAR(offset.y, 2, 1e-5f);
    EXPECT_NEAR(offset.z, 0, 1e-5f);
    body.SetVehicle(nullptr, {});
    vehicle->release();
}

// Freezing more axes applies them without waking a sleeping body; freeing an
// axis wakes it.
TEST_F(BodyMotionTest, FreezingLeavesASleepingBodyAsleepAndFreeingWakesIt)
{
    Velto::GameObject& go = Make("Still", Vector3f(0, 5, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    const int more[] = {kFreezeRotationX, kFreezeRotationX | kFreezePositionY, kFreezePosition | kFreezeRotation};
    for (int bits : more)
    {
        SCOPED_TRACE(bits);
        body.GetActor()->putToSleep();
        body.SetConstraints(bits);
        EXPECT_TRUE(body.IsSleeping());
    }
    body.SetConstraints(kFreezeRotation);
    EXPECT_FALSE(body.IsSleeping()) << "position axes freed";
}
// Poses are written back parents first: a parent's write moves its
// children, so a child body written before it would end off its actor.
// A body deeper than the last depth list is still written back.
TEST_F(BodyMotionTest, NestedBodiesEndWhereTheirActorsAreAtAnyDepth)
{
    Velto::GameObject& parent = Make("Parent", Vector3f(0, 0, 0), {});
    Velto::GameObject& child = Make("Child", Vector3f(0, 2, 0), {});
    child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays);
    Transform* chain = &child.GetTransform();
    for (int i = 0; i < 70; ++i)
    {
        Velto::GameObject& link = Make("Link", Vector3f(0, 4, 0), {});
        link.GetTransform().SetParent(chain, kWorldPositionStays);
        chain = &link.GetTransform();
    }
    Velto::GameObject& deep = Make("Deep", Vector3f(0, 4, 0), {});
    deep.GetTransform().SetParent(chain, kWorldPositionStays);
    ASSERT_GT(deep.GetTransform().GetDepth(), 63);
    // The bodies come once the hierarchy stands, deepest first, so that the
    // order of making alone would write them the wrong way round.
    const struct
    {
        Velto::GameObject* go;
        Vector3f start, velocity;
    } bodies[] = {{&deep, {0, 4, 0}, {0, 0, -3}}, {&child, {0, 2, 0}, {0, 0, 3}}, {&parent, {0, 0, 0}, {3, 0, 0}}};
    for (const auto& b : bodies)
    {
        AddComponent(*b.go, kClassRigidbody, nullptr, nullptr);
        AddComponent(*b.go, kClassSphereCollider, nullptr, nullptr);
        Get<SphereCollider>(*b.go).PostLoad(0);
        Get<Rigidbody>(*b.go).SetUseGravity(false);
        Get<Rigidbody>(*b.go).SetVelocity(b.velocity);
    }
    Step(3);
    for (const auto& b : bodies)
    {
        const PxVec3 p = Get<Rigidbody>(*b.go).GetActor()->getGlobalPose().p;
        const Vector3f at = b.go->GetTransform().GetPosition(), expected = b.start + b.velocity * (3 * kFixed);
        EXPECT_LT(Magnitude(at - expected), 1e-4f) << b.go->GetName() << " at " << at.x << " " << at.y << " " << at.z;
        EXPECT_LT(Magnitude(at - Vector3f(p.x, p.y, p.z)), 1e-4f) << b.go->GetName() << " on its actor";
    }
}
// A body takes settings before it has an actor, and its actor, made when
// the first collider comes, starts with them.
TEST_F(BodyMotionTest, ABodyWithoutAnActorKeepsItsMassForTheActorToCome)
{
    Velto::GameObject& go = Make("Body", Vector3f(1, 2, 3), {kClassRigidbody});
    const Quaternionf turn = Normalize(Quaternionf(0.1f, 0.3f, 0.5f, 0.8f));
    go.GetTransform().SetRotation(turn);
    Rigidbody& body = Get<Rigidbody>(go);
    ASSERT_EQ(body.GetActor(), nullptr);
    // Without an actor the body reads its pose from its transform.
    EXPECT_EQ(body.GetPosition(), Vector3f(1, 2, 3));
    const Quaternionf q = body.GetRotation();
    EXPECT_FLOAT_EQ(q.x, turn.x);
    EXPECT_FLOAT_EQ(q.y, turn.y);
    EXPECT_FLOAT_EQ(q.z, turn.z);
    EXPECT_FLOAT_EQ(q.w, turn.w);
    EXPECT_EQ(body.GetVelocity(), Vector3f(0, 0, 0));
    body.SetMass(3);
    body.SetIsKinematic(true);
    body.SetIsKinematic(false);
    EXPECT_EQ(body.GetMass(), 3.0f);
    {
        // Moves and settings that need the actor wait for it without a word.
        velto::test::ScopedLogCapture log;
        const Quaternionf half = Normalize(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
        body.SetPosition(Vector3f(4, 5, 6));
        body.SetRotation(half);
        body.SetVelocity(Vector3f(1, 0, 0));
        body.SetAngularVelocity(Vector3f(0, 1, 0));
        body.MovePosition(Vector3f(4, 5, 6));
        body.MoveRotation(half);
        body.SetUseGravity(false);
        body.SetUseGravity(true);
        body.SetConstraints(kFreezePositionX);
        body.SetConstraints(0);
        body.SetCollisionDetectionMode(1);
        body.SetCollisionDetectionMode(0);
        body.SetDetectCollisions(false);
        body.SetDetectCollisions(true);
        body.UpdateMassDistribution();
        body.ApplyConstraints();
        EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
        EXPECT_EQ(body.GetActor(), nullptr);
    }
    // Interpolation starts once the body is in the scene.
    body.SetInterpolation(1);
    EXPECT_EQ(body.GetInterpolationRecord(), nullptr) << "not in the scene";
    AddComponent(go, kClassSphereCollider, nullptr, nullptr);
    Get<SphereCollider>(go).PostLoad(0);
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FLOAT_EQ(body.GetActor()->getMass(), 3.0f);
    EXPECT_NE(body.GetInterpolationRecord(), nullptr);
}
// Giving a body its own centre of mass, inertia rotation or inertia, each
// alone, ends its automatic mass.
// The centre of mass and the inertia rotation each replace their own part
// of the actor's centre-of-mass pose, every component as given.
TEST_F(BodyMotionTest, TheCentreOfMassAndInertiaRotationReplaceTheirPartOfThePose)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(go).PostLoad(0);
    Rigidbody& body = Get<Rigidbody>(go);
    const Quaternionf turn = Normalize(Quaternionf(0.1f, 0.3f, 0.5f, 0.8f));
    body.SetInertiaTensorRotation(turn);
    body.SetCenterOfMass(Vector3f(0.25f, -0.5f, 0.75f));
    PxTransform pose = body.GetActor()->getCMassLocalPose();
    EXPECT_EQ(Vector3f(pose.p.x, pose.p.y, pose.p.z), Vector3f(0.25f, -0.5f, 0.75f));
    EXPECT_FLOAT_EQ(pose.q.x, turn.x);
    EXPECT_FLOAT_EQ(pose.q.y, turn.y);
    EXPECT_FLOAT_EQ(pose.q.z, turn.z);
    EXPECT_FLOAT_EQ(pose.q.w, turn.w);
    const Quaternionf other = Normalize(Quaternionf(-0.6f, 0.2f, 0.1f, 0.7f));
    body.SetInertiaTensorRotation(other);
    pose = body.GetActor()->getCMassLocalPose();
    EXPECT_EQ(Vector3f(pose.p.x, pose.p.y, pose.p.z), Vector3f(0.25f, -0.5f, 0.75f)) << "the centre kept";
    EXPECT_FLOAT_EQ(pose.q.x, other.x);
    EXPECT_FLOAT_EQ(pose.q.y, other.y);
    EXPECT_FLOAT_EQ(pose.q.z, other.z);
    EXPECT_FLOAT_EQ(pose.q.w, other.w);
}

// Setting the kinematic flag a body already has does nothing more: its
// colliders keep their shapes and a sleeping body stays asleep.
TEST_F(BodyMotionTest, TheKinematicFlagItAlreadyHasChangesNothing)
{
    for (bool kinematic : {false, true})
    {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
        Velto::GameObject& go = Make("Body", Vector3f(5.0f * kinematic, 0, 0), {kClassRigidbody, kClassSphereCollider});
        SphereCollider& sphere = Get<SphereCollider>(go);
        sphere.PostLoad(0);
        Rigidbody& body = Get<Rigidbody>(go);
        body.SetIsKinematic(kinematic);
        // A mark a rebuilt shape would not carry.
        sphere.GetShape()->setContactOffset(0.125f);
        body.GetActor()->putToSleep();
        body.SetIsKinematic(kinematic);
        EXPECT_EQ(body.IsKinematic(), kinematic);
        EXPECT_EQ(sphere.GetShape()->getContactOffset(), 0.125f) << "not rebuilt";
        if (!kinematic) // a kinematic actor does not sleep
        {
            EXPECT_TRUE(body.IsSleeping());
        }
    }
}

TEST_F(BodyMotionTest, EachHandGivenMassPropertyEndsTheAutomaticMass)
{
    const std::function<void(Rigidbody&)> setters[] = {
        [](Rigidbody& b) { b.SetCenterOfMass(Vector3f(0, 0.5f, 0)); },
        [](Rigidbody& b) { b.SetInertiaTensorRotation(Normalize(Quaternionf(0, 0.3f, 0, 1))); },
        [](Rigidbody& b) { b.SetInertiaTensor(Vector3f(2, 3, 4)); },
    };
    for (size_t i = 0; i < std::size(setters); ++i)
    {
        Velto::GameObject& go = Make("Body", Vector3f(10.0f * i, 0, 0), {kClassRigidbody, kClassSphereCollider});
        Get<SphereCollider>(go).PostLoad(0);
        Rigidbody& body = Get<Rigidbody>(go);
        ASSERT_TRUE(body.HasAutomaticMass());
        setters[i](body);
        EXPECT_FALSE(body.HasAutomaticMass()) << "setter " << i;
        // A shape added later leaves the hand-given values alone.
        const PxVec3 before = body.GetActor()->getMassSpaceInertiaTensor();
        Velto::GameObject& part = Make("Part", Vector3f(10.0f * i, 1, 0), {kClassSphereCollider});
        part.GetTransform().SetParent(&go.GetTransform(), 0);
        ASSERT_EQ(Get<SphereCollider>(part).GetAttachedRigidbody(), &body);
        const PxVec3 after = body.GetActor()->getMassSpaceInertiaTensor();
        EXPECT_EQ(Vector3f(after.x, after.y, after.z), Vector3f(before.x, before.y, before.z)) << "setter " << i;
    }
}

// A body's actor takes the manager's solver iterations (one velocity
// iteration) and its sleep threshold as it is made.
TEST_F(BodyMotionTest, ANewBodyTakesTheManagersSolverIterationsAndSleepThreshold)
{
    const struct
    {
        int iterations;
        float sleep;
    } cases[] = {{9, 0.25f}, {1, 0.5f}};
    for (const auto& c : cases)
    {
        manager().m_SolverIterationCount = c.iterations;
        manager().m_SleepThreshold = c.sleep;
        Rigidbody& body = Ball(Vector3f(0, 0, 0), 0);
        ASSERT_NE(body.GetActor(), nullptr);
        PxU32 position = 0, velocity = 0;
        body.GetActor()->getSolverIterationCounts(position, velocity);
        EXPECT_EQ(position, PxU32(c.iterations));
        EXPECT_EQ(velocity, 1u);
        EXPECT_FLOAT_EQ(body.GetActor()->getSleepThreshold(), c.sleep);
    }
    // Without a manager object an actor takes a new manager's values.
    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    Rigidbody& body = Ball(Vector3f(5, 0, 0), 0);
    SetManagerSlot(kPhysicsManagerSlot, &manager());
    ASSERT_NE(body.GetActor(), nullptr);
    PxU32 position = 0, velocity = 0;
    body.GetActor()->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(velocity, 1u);
    EXPECT_FLOAT_EQ(body.GetActor()->getSleepThreshold(), 0.005f);
}

} // namespace
