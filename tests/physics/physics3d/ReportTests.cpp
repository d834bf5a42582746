// Contact and trigger reports of a step reaching game objects as messages,
// bodies written back to their transforms.
#include "tests/physics/physics3d/Physics3DTestSupport.h"

#include "core/threads/JobQueue.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>

using namespace physics3d_test;
using namespace physx;

namespace
{
// The blocks of collision contacts made while the flag is up, until freed;
// kept without allocating, as the observer runs inside the allocator.
std::mutex gContactBlocksMutex;
void* gContactBlocks[8] = {};
size_t gContactBlocksMade = 0;
bool gNoteContactBlocks = false;
void NoteContactBlock(void* block, size_t size, int32_t, MemoryLabel label, int32_t, const char*, int)
{
    std::lock_guard<std::mutex> lock(gContactBlocksMutex);
    if (gNoteContactBlocks && label == kMemLabelNewDelete && size == sizeof(CollisionContact) &&
        gContactBlocksMade < std::size(gContactBlocks))
        gContactBlocks[gContactBlocksMade++] = block;
}
void ForgetContactBlock(void* block, MemoryLabel)
{
    std::lock_guard<std::mutex> lock(gContactBlocksMutex);
    for (void*& b : gContactBlocks)
        if (b == block)
            b = nullptr;
}
size_t ContactBlocksLeft()
{
    std::lock_guard<std::mutex> lock(gContactBlocksMutex);
    return static_cast<size_t>(std::count_if(std::begin(gContactBlocks), std::end(gContactBlocks),
                                             [](void* b) { return b != nullptr; }));
}
constexpr AllocationObserver kContactBlockObserver = {nullptr, &NoteContactBlock, nullptr, &ForgetContactBlock,
                                                      &ForgetContactBlock};

class ReportTest : public Physics3DTest
{
protected:
    // A static floor box made of a big sphere under y = 0, and a falling body.
    SphereCollider& Ground()
    {
        Velto::GameObject& go = Make("Ground", Vector3f(0, -50, 0), {kClassContactProbe3D, kClassSphereCollider});
        SphereCollider& s = Get<SphereCollider>(go);
        s.SetRadius(50);
        s.PostLoad(0);
        return s;
    }
    Rigidbody& FallingBall(const char* name, const Vector3f& at)
    {
        Velto::GameObject& go = Make(name, at, {kClassContactProbe3D, kClassRigidbody, kClassSphereCollider});
        Get<SphereCollider>(go).PostLoad(0);
        return Get<Rigidbody>(go);
    }
    size_t Count(const std::string& line) const
    {
        const auto log = ProbeLog();
        return static_cast<size_t>(std::count(log.begin(), log.end(), line));
    }
};

TEST_F(ReportTest, ABodyFallsOntoTheGroundAndBothSidesHearEnterThenStay)
{
    ContactProbe3D::interest = kAsksCollisionStay;
    Ground();
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 1, 0));
    ASSERT_NE(ball.GetActor(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);
    Step(60);
    EXPECT_NEAR(ball.GetTransform().GetPosition().y, 0.5f, 0.05f) << "the pose is written back";
    EXPECT_EQ(Count("OnCollisionEnter@Ball<Ground"), 1u);
    EXPECT_EQ(Count("OnCollisionEnter@Ground<Ball"), 1u);
    EXPECT_GT(Count("OnCollisionStay@Ball<Ground"), 5u);
    const auto log = ProbeLog();
    const auto enter = std::find(log.begin(), log.end(), "OnCollisionEnter@Ball<Ground");
    const auto stay = std::find(log.begin(), log.end(), "OnCollisionStay@Ball<Ground");
    EXPECT_LT(enter, stay) << "enter comes before stay";

    // Taking the body away ends the contact without a message for the gone side.
    ProbeEvents().clear();
    ball.GetGameObject().Deactivate(0);
    Step();
    EXPECT_EQ(Count("OnCollisionExit@Ball<Ground"), 0u);
}

// The contacts of an enter lie where the ball meets the ground.
TEST_F(ReportTest, ContactPointsLieWhereTheShapesMeet)
{
    ContactProbe3D::interest = kAsksCollisionEnterExit;
    Ground();
    FallingBall("Ball", Vector3f(2, 0.6f, -1));
    Step(20);
    const auto enter = std::find_if(ProbeEvents().begin(), ProbeEvents().end(), [](const ProbeEvent& e) {
        return e.message == "OnCollisionEnter" && e.receiver == "Ball";
    });
    ASSERT_NE(enter, ProbeEvents().end());
    ASSERT_FALSE(enter->points.empty());
    for (const Vector3f& p : enter->points)
    {
        // On the big sphere's top, below the ball's centre.
        EXPECT_NEAR(p.x, 2, 0.05f);
        EXPECT_NEAR(p.y, -0.04f, 0.05f);
        EXPECT_NEAR(p.z, -1, 0.05f);
    }
}

// Every collision record a side receives says which side it is, carries the
// velocity of actor 0 minus that of actor 1 (a static actor's counts as
// zero) as the step left them, the contact normals from shape 1 towards
// shape 0 with the colliders of each contact, and the contacts' impulses
// summed: what pushed actor 0, so over the whole meeting they add up to
// its change of momentum along the normal. Gravity is off; a body of mass 1.
TEST_F(ReportTest, CollisionRecordsCarryTheSidesVelocitiesNormalsAndImpulses)
{
    ContactProbe3D::interest = kAsksCollisionStay | kAsksCollisionEnterExit;
    const struct
    {
        const char* what;
        bool secondBody; // else the static ground
        Vector3f at, velocity, otherAt, otherVelocity;
        Vector3f along; // the normal's line, for the impulse
    } cases[] = {
        {"two bodies meeting", true, {-0.6f, 5, 0}, {4, 0, 0}, {0.6f, 5, 0}, {-1, 0, 0}, {1, 0, 0}},
        {"a body landing on the ground", false, {0, 0.6f, 0}, {0, -3, 0}, {}, {}, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeEvents().clear();
        Rigidbody& ball = FallingBall("Ball", c.at);
        ball.SetUseGravity(false);
        ball.SetVelocity(c.velocity);
        Rigidbody* other = nullptr;
        SphereCollider* ground = nullptr;
        if (c.secondBody)
        {
            other = &FallingBall("Other", c.otherAt);
            other->SetUseGravity(false);
            other->SetVelocity(c.otherVelocity);
        }
        else
            ground = &Ground();
        const auto velocityOf = [&](const std::string& name) {
            if (name == "Ball")
                return ball.GetVelocity();
            return other != nullptr && name == "Other" ? other->GetVelocity() : Vector3f(0, 0, 0);
        };
        const auto positionOf = [&](const std::string& name) {
            return name == "Ball" ? ball.GetPosition() : other != nullptr ? other->GetPosition() : Vector3f(0, -50, 0);
        };
        const Vector3f start = ball.GetVelocity();
        Vector3f pushed(0, 0, 0);
        size_t records = 0;
        for (int step = 0; step < 20; ++step)
        {
            ProbeEvents().clear();
            Step();
            for (const ProbeEvent& e : ProbeEvents())
            {
                if (e.receiver != "Ball" || e.message.rfind("OnCollision", 0) != 0)
                    continue;
                ++records;
                const bool ballIsSide0 = e.collider0 == "Ball";
                EXPECT_EQ(e.swapped, ballIsSide0 ? 0 : 1) << e.message;
                EXPECT_EQ(e.body0, ballIsSide0 ? "Ball" : (other != nullptr ? "Other" : ""));
                EXPECT_EQ(e.body1, ballIsSide0 ? (other != nullptr ? "Other" : "") : "Ball");
                const Vector3f relative = velocityOf(e.body0) - velocityOf(e.body1);
                for (int axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(e.relativeVelocity[axis], relative[axis], 1e-5f) << e.message << " axis " << axis;
                EXPECT_EQ(e.contactCount, e.points.size());
                const Vector3f away = positionOf(e.collider0) - positionOf(e.collider1);
                for (size_t p = 0; p < e.normals.size(); ++p)
                {
                    EXPECT_NEAR(Magnitude(e.normals[p]), 1, 1e-4f);
                    EXPECT_GT(Dot(e.normals[p], away), 0) << "towards shape 0";
                    EXPECT_EQ(e.contactColliders[p], std::make_pair(e.collider0, e.collider1));
                }
                pushed = pushed + (ballIsSide0 ? e.impulse : -e.impulse);
            }
        }
        ASSERT_GT(records, 0u) << "they met";
        const float change = Dot(ball.GetVelocity() - start, c.along);
        EXPECT_GT(std::fabs(change), 1.0f) << "the meeting changed the ball's motion";
        EXPECT_NEAR(Dot(pushed, c.along), change, 0.05f * std::fabs(change));
        ball.GetGameObject().Deactivate(0);
        if (other != nullptr)
            other->GetGameObject().Deactivate(0);
        if (ground != nullptr)
            ground->GetGameObject().Deactivate(0);
        Step();
    }
}

TEST_F(ReportTest, WithoutAStayRequestOnlyEnterAndExitArrive)
{
    ContactProbe3D::interest = kAsksCollisionEnterExit;
    Ground();
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.6f, 0));
    Step(20);
    EXPECT_EQ(Count("OnCollisionEnter@Ball<Ground"), 1u);
    EXPECT_EQ(Count("OnCollisionStay@Ball<Ground"), 0u);
    ball.SetVelocity(Vector3f(0, 20, 0));
    Step(10);
    EXPECT_EQ(Count("OnCollisionExit@Ball<Ground"), 1u);
    EXPECT_EQ(Count("OnCollisionExit@Ground<Ball"), 1u);
}

// Setting a detection setting to the value it already has leaves the shapes
// alone: a resting contact goes on without a second enter.
TEST_F(ReportTest, AnUnchangedDetectionSettingKeepsTheContact)
{
    ContactProbe3D::interest = kAsksCollisionEnterExit;
    Ground();
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.6f, 0));
    Step(20);
    ASSERT_EQ(Count("OnCollisionEnter@Ball<Ground"), 1u);
    ball.SetCollisionDetectionMode(ball.GetCollisionDetectionMode());
    ball.SetDetectCollisions(ball.GetDetectCollisions());
    Step(5);
    EXPECT_EQ(Count("OnCollisionEnter@Ball<Ground"), 1u);
    EXPECT_EQ(Count("OnCollisionExit@Ball<Ground"), 0u);
}

TEST_F(ReportTest, TriggerPairsGetEnterBothWaysAndStayOnlyOnceAsked)
{
    ContactProbe3D::interest = 0;
    Velto::GameObject& zone = Make("Zone", Vector3f(0, -2, 0), {kClassContactProbe3D, kClassSphereCollider});
    SphereCollider& trigger = Get<SphereCollider>(zone);
    trigger.SetRadius(1.5f);
    trigger.PostLoad(0);
    trigger.SetIsTrigger(true);
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0, 0));
    ball.SetUseGravity(false);
    ball.SetVelocity(Vector3f(0, -3, 0));
    Step(20);
    EXPECT_EQ(Count("OnTriggerEnter@Zone<Ball"), 1u);
    EXPECT_EQ(Count("OnTriggerEnter@Ball<Zone"), 1u);
    EXPECT_EQ(Count("OnTriggerStay@Zone<Ball"), 0u) << "nobody asked for stay";
    ASSERT_EQ(manager().GetQuietTriggerPairs().size(), 1u);

    manager().ReportTriggerPairsForStay(trigger);
    Step();
    EXPECT_EQ(Count("OnTriggerStay@Zone<Ball"), 1u);
    EXPECT_EQ(Count("OnTriggerStay@Ball<Zone"), 1u);

    // A stay entry whose collider got a new shape is dropped silently.
    ProbeEvents().clear();
    trigger.RecreateShape();
    Step();
    EXPECT_EQ(Count("OnTriggerStay@Zone<Ball"), 0u);
    EXPECT_TRUE(manager().GetStayTriggerPairs().empty() ||
                manager().GetStayTriggerPairs().begin()->first.trigger == trigger.GetShape());

    ball.SetVelocity(Vector3f(0, -30, 0));
    Step(30);
    EXPECT_GE(Count("OnTriggerExit@Zone<Ball"), 1u);
    EXPECT_TRUE(manager().GetQuietTriggerPairs().empty());
    EXPECT_TRUE(manager().GetStayTriggerPairs().empty());
}

// A trigger message goes to the trigger, to the other collider's body
// rather than the collider when it sits below one, and not to that collider
// itself unless it is a trigger too; last to the trigger's own body when the
// trigger sits below one.
TEST_F(ReportTest, TriggerMessagesReachTheBodyOfAColliderBelowIt)
{
    Velto::GameObject& zone = Make("Zone", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
    SphereCollider& still = Get<SphereCollider>(zone);
    still.PostLoad(0);
    still.SetIsTrigger(true);
    Velto::GameObject& car = Make("Car", Vector3f(0, 0.5f, 0), {kClassContactProbe3D, kClassRigidbody});
    Velto::GameObject& bumper = Make("Bumper", Vector3f(0, 0.5f, 0), {kClassContactProbe3D, kClassSphereCollider});
    bumper.GetTransform().SetParent(&car.GetTransform(), 0);
    SphereCollider& moving = Get<SphereCollider>(bumper);
    ASSERT_NE(moving.GetShape(), nullptr);
    ASSERT_EQ(moving.GetAttachedRigidbody(), &Get<Rigidbody>(car));
    Get<Rigidbody>(car).SetUseGravity(false);
    Step(2);
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"OnTriggerEnter@Zone<Bumper", "OnTriggerEnter@Car<Zone"}));

    // A trigger below a body: its body hears of the other collider last.
    ProbeEvents().clear();
    Velto::GameObject& post = Make("Post", Vector3f(20, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
    Get<SphereCollider>(post).PostLoad(0);
    Velto::GameObject& carrier = Make("Carrier", Vector3f(20, 2, 0), {kClassContactProbe3D, kClassRigidbody});
    Velto::GameObject& sensor = Make("Sensor", Vector3f(20, 2, 0), {kClassContactProbe3D, kClassSphereCollider});
    Get<SphereCollider>(sensor).SetIsTrigger(true);
    sensor.GetTransform().SetParent(&carrier.GetTransform(), kWorldPositionStays);
    ASSERT_EQ(Get<SphereCollider>(sensor).GetAttachedRigidbody(), &Get<Rigidbody>(carrier));
    Get<Rigidbody>(carrier).SetUseGravity(false);
    ASSERT_NE(Get<SphereCollider>(sensor).GetShape(), nullptr);
    ASSERT_NE(Get<SphereCollider>(post).GetShape(), nullptr);
    Get<Rigidbody>(carrier).SetVelocity(Vector3f(0, -3, 0));
    Step(30);
    EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"OnTriggerEnter@Sensor<Post", "OnTriggerEnter@Post<Sensor",
                                                     "OnTriggerEnter@Carrier<Post"}));
}

// A pair entered while either side's object listens for "OnTriggerStay"
// (the body's object for a collider below a body) goes to the stay list at
// once: the stay pass after the trigger pass sends the first stay in the
// same step. The side that listens is the only one with a probe.
TEST_F(ReportTest, APairEnteredWhileEitherSideListensForStayStays)
{
    ContactProbe3D::interest = kAsksTriggerStay;
    const struct
    {
        const char* what;
        bool zoneListens, childCollider;
        const char* heard;
    } cases[] = {
        {"the trigger's object listens", true, false, "OnTriggerStay@Zone<Ball"},
        {"the other's object listens", false, false, "OnTriggerStay@Ball<Zone"},
        {"the other's body object listens", false, true, "OnTriggerStay@Ball<Zone"},
    };
    float x = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        x += 10;
        ProbeEvents().clear();
        Velto::GameObject& zone =
            c.zoneListens ? Make("Zone", Vector3f(x, 0, 0), {kClassContactProbe3D, kClassSphereCollider})
                          : Make("Zone", Vector3f(x, 0, 0), {kClassSphereCollider});
        Get<SphereCollider>(zone).PostLoad(0);
        Get<SphereCollider>(zone).SetIsTrigger(true);
        const std::initializer_list<ClassID> listening = {kClassContactProbe3D, kClassRigidbody},
                                             deaf = {kClassRigidbody};
        Velto::GameObject& ball = Make("Ball", Vector3f(x, 0.2f, 0), c.zoneListens ? deaf : listening);
        Velto::GameObject& carrier = c.childCollider ? Make("Part", Vector3f(x, 0.2f, 0), {}) : ball;
        if (c.childCollider)
        {
            carrier.GetTransform().SetParent(&ball.GetTransform(), 0);
            carrier.GetTransform().SetPosition(Vector3f(x, 0.2f, 0));
        }
        AddComponent(carrier, kClassSphereCollider, nullptr, nullptr);
        Get<SphereCollider>(carrier).PostLoad(0);
        Get<Rigidbody>(ball).SetUseGravity(false);
        Step();
        EXPECT_EQ(manager().GetStayTriggerPairs().size(), 1u);
        EXPECT_TRUE(manager().GetQuietTriggerPairs().empty());
        Step(2);
        EXPECT_EQ(Count(c.heard), 3u) << "from the step it entered on";
        zone.Deactivate(0);
        ball.Deactivate(0);
        Step();
    }
}

// A trigger event whose collider has lost its shape by the time the pass
// reaches it sends nothing: here the first zone to hear its enter switches
// the other zone off, and the other zone's pending enter is dropped.
TEST_F(ReportTest, ATriggerEventOfAColliderThatLostItsShapeSendsNothing)
{
    ContactProbe3D::interest = 0;
    SphereCollider* zones[2] = {};
    const char* names[2] = {"ZoneA", "ZoneB"};
    for (int i = 0; i < 2; ++i)
    {
        Velto::GameObject& go = Make(names[i], Vector3f(0.5f * i, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
        zones[i] = &Get<SphereCollider>(go);
        zones[i]->PostLoad(0);
        zones[i]->SetIsTrigger(true);
    }
    std::string first;
    ContactProbe3D::onEvent = [&](const ProbeEvent& e) {
        if (!first.empty() || e.message != "OnTriggerEnter" || e.receiver.rfind("Zone", 0) != 0)
            return;
        first = e.receiver;
        zones[first == "ZoneA" ? 1 : 0]->SetEnabled(false);
    };
    FallingBall("Ball", Vector3f(0.25f, 0, 0)).SetUseGravity(false);
    Step();
    ContactProbe3D::onEvent = nullptr;
    ASSERT_FALSE(first.empty()) << "the ball entered a zone";
    const std::string other = first == "ZoneA" ? "ZoneB" : "ZoneA";
    EXPECT_EQ(Count("OnTriggerEnter@" + first + "<Ball"), 1u);
    EXPECT_EQ(Count("OnTriggerEnter@Ball<" + first), 1u);
    EXPECT_EQ(Count("OnTriggerEnter@" + other + "<Ball"), 0u) << "its shape went before its turn";
    EXPECT_EQ(Count("OnTriggerEnter@Ball<" + other), 0u);
}

// A contact pair whose actor or shape was removed during the step is not
// reported: no record, no message to either side. An untouched pair is;
// a side whose shape names no collider (nor body) gets no message.
TEST_F(ReportTest, AContactPairOfARemovedActorOrShapeSendsNothing)
{
    ContactProbe3D::interest = kAsksCollisionEnterExit;
    SphereCollider* sides[2] = {};
    const char* names[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i)
    {
        sides[i] = &Get<SphereCollider>(Make(names[i], Vector3f(10.0f * i, 0, 0), {kClassContactProbe3D, kClassSphereCollider}));
        sides[i]->PostLoad(0);
    }
    const struct
    {
        PxU16 headerFlags, pairFlags;
        size_t messages;
        bool secondShape = true;
    } cases[] = {
        {0, 0, 2},
        {0, 0, 1, false},
        {PxContactPairHeaderFlag::eREMOVED_ACTOR_0, 0, 0},
        {PxContactPairHeaderFlag::eREMOVED_ACTOR_1, 0, 0},
        {0, PxContactPairFlag::eREMOVED_SHAPE_0, 0},
        {0, PxContactPairFlag::eREMOVED_SHAPE_1, 0},
    };
    for (const auto& c : cases)
    {
        ProbeEvents().clear();
        PxContactPairHeader header;
        header.flags = c.headerFlags;
        PxContactPair pair;
        pair.shapes[0] = sides[0]->GetShape();
        pair.shapes[1] = c.secondShape ? sides[1]->GetShape() : nullptr;
        pair.flags = c.pairFlags;
        pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
        manager().onContact(header, &pair, 1);
        manager().DispatchSimulationEvents();
        EXPECT_EQ(ProbeEvents().size(), c.messages) << c.headerFlags << " " << c.pairFlags;
    }
}

// The contacts of a step's records are freed once the messages are sent.
TEST_F(ReportTest, TheContactsOfAStepsRecordsAreFreedAfterTheMessages)
{
    SphereCollider* sides[2] = {};
    const char* names[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i)
    {
        sides[i] = &Get<SphereCollider>(Make(names[i], Vector3f(10.0f * i, 0, 0), {kClassContactProbe3D, kClassSphereCollider}));
        sides[i]->PostLoad(0);
    }
    const PxContactPairPoint points[3] = {};
    PxContactPair pair;
    pair.shapes[0] = sides[0]->GetShape();
    pair.shapes[1] = sides[1]->GetShape();
    pair.points = points;
    pair.contactCount = 3;
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    gContactBlocksMade = 0;
    std::fill(std::begin(gContactBlocks), std::end(gContactBlocks), nullptr);
    SetAllocationObserver(&kContactBlockObserver);
    gNoteContactBlocks = true;
    manager().onContact(PxContactPairHeader(), &pair, 1);
    gNoteContactBlocks = false;
    const size_t made = gContactBlocksMade;
    manager().DispatchSimulationEvents();
    SetAllocationObserver(nullptr);
    if (made == 0)
        GTEST_SKIP() << "new and delete do not go through the memory manager in this build";
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(ContactBlocksLeft(), 0u);
}

// A step the platform refuses (of no length) still gives up the caller's
// reference on the completion task, once: nothing is left waiting on it.
TEST_F(ReportTest, AStepThePlatformRefusesGivesUpItsTaskOnce)
{
    CompletionTask task;
    StepScene(*GetPhysicsScene(), task, 0);
    EXPECT_EQ(task.getReference(), 0);
    EXPECT_TRUE(task.IsDone());
    StepScene(*GetPhysicsScene(), task, 1.0f / 60.0f);
    EXPECT_EQ(task.getReference(), 0) << "a step that ran ends the same way";
    EXPECT_TRUE(task.IsDone());
}

TEST_F(ReportTest, DeactivatingAColliderForgetsItsQuietPairs)
{
    Velto::GameObject& zone = Make("Zone", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
    SphereCollider& trigger = Get<SphereCollider>(zone);
    trigger.PostLoad(0);
    trigger.SetIsTrigger(true);
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.2f, 0));
    ball.SetUseGravity(false);
    Step(2);
    ASSERT_EQ(manager().GetQuietTriggerPairs().size(), 1u);
    zone.Deactivate(0);
    EXPECT_TRUE(manager().GetQuietTriggerPairs().empty());
}

// Placing a sleeping body, by its position or its rotation, wakes it: it
// is where the scene must look at it again.
TEST_F(ReportTest, PlacingOrPushingASleepingBodyWakesIt)
{
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 5, 0));
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "position" : "rotation");
        ball.GetActor()->putToSleep();
        ASSERT_TRUE(ball.IsSleeping());
        if (which == 0)
            ball.SetPosition(Vector3f(1, 5, 0));
        else
            ball.SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
        EXPECT_FALSE(ball.IsSleeping());
    }
    // So does setting either velocity.
    for (int which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which == 0 ? "velocity" : "angular velocity");
        ball.GetActor()->putToSleep();
        ASSERT_TRUE(ball.IsSleeping());
        if (which == 0)
            ball.SetVelocity(Vector3f(1, 0, 0));
        else
            ball.SetAngularVelocity(Vector3f(0, 1, 0));
        EXPECT_FALSE(ball.IsSleeping());
    }
}

// A body that goes wakes what rested on it: a ball asleep on a kinematic
// body is woken when that body is gone.
TEST_F(ReportTest, ABodyThatGoesWakesWhatRestedOnIt)
{
    Velto::GameObject& base = Make("Base", Vector3f(0, -50, 0), {kClassRigidbody, kClassSphereCollider});
    Get<SphereCollider>(base).SetRadius(50);
    Get<SphereCollider>(base).PostLoad(0);
    Get<Rigidbody>(base).SetIsKinematic(true);
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.5f, 0));
    Step(30);
    ASSERT_NEAR(ball.GetTransform().GetPosition().y, 0.5f, 0.05f) << "at rest on the base";
    ball.GetActor()->putToSleep();
    base.Deactivate(0);
    EXPECT_FALSE(ball.IsSleeping());
}

// Writing a body's pose back to its transform must not move its colliders'
// shapes again: that would wake the body every step and it would never sleep.
TEST_F(ReportTest, ABallAtRestOnTheGroundFallsAsleepAndStaysWhereItLay)
{
    Ground();
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.5f, 0));
    int asleepAfter = -1;
    for (int i = 1; i <= 600 && asleepAfter < 0; ++i)
    {
        Step();
        if (ball.IsSleeping())
            asleepAfter = i;
    }
    ASSERT_GT(asleepAfter, 0) << "still awake after 10 s at rest";
    const Vector3f at = ball.GetTransform().GetPosition();
    EXPECT_NEAR(at.y, 0.5f, 0.05f);
    Step(30);
    EXPECT_TRUE(ball.IsSleeping());
    EXPECT_EQ(ball.GetTransform().GetPosition(), at);
}

TEST_F(ReportTest, BodySettersFollowTheirRules)
{
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0, 0));
    ball.SetMass(0);
    EXPECT_FLOAT_EQ(ball.GetMass(), 1e-7f);
    ball.SetMass(1e12f);
    EXPECT_FLOAT_EQ(ball.GetMass(), 1e9f);
    ball.SetConstraints(kFreezePositionX);
    ball.SetVelocity(Vector3f(3, 4, 5));
    const PxVec3 v = ball.GetActor()->getLinearVelocity();
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 4);
    EXPECT_EQ(v.z, 5);
    const struct
    {
        Quaternionf q;
        bool accepted;
    } rotations[] = {{{0, 0, 0, 1.005f}, true}, {{0, 0, 0, 1.02f}, false}, {{0, NAN, 0, 1}, false}};
    for (const auto& c : rotations)
    {
        ball.SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
        ball.SetRotation(c.q);
        const PxQuat now = ball.GetActor()->getGlobalPose().q;
        EXPECT_EQ(std::fabs(now.y) < 1e-3f, c.accepted);
    }
}
// The step's tasks run on the job queue's workers; the main thread helps
// with queued jobs until the completion task ran, then fetches the reports.
TEST_F(ReportTest, StepsOnTheWorkerQueueDeliverTheSameMessages)
{
    const bool ownQueue = GetWorkerJobQueue() == nullptr;
    if (ownQueue)
        CreateWorkerJobQueue(3);
    ContactProbe3D::interest = kAsksCollisionEnterExit;
    Mesh& floor = MakeFloorMesh(10);
    Velto::GameObject& ground = Make("Ground", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassMeshCollider});
    Get<MeshCollider>(ground).SetSharedMesh(floor.GetInstanceID());
    std::vector<Rigidbody*> balls;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "Ball" + std::to_string(i);
        balls.push_back(&FallingBall(name.c_str(), Vector3f(float(i % 4) * 1.5f - 2, 0.6f, float(i / 4) * 1.5f - 1.5f)));
    }
    Step(90);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Count("OnCollisionEnter@Ball" + std::to_string(i) + "<Ground"), 1u) << i;
    for (Rigidbody* b : balls)
        EXPECT_NEAR(b->GetTransform().GetPosition().y, 0.5f, 0.05f) << "each rests on the ground";
    if (ownQueue)
        DestroyWorkerJobQueue();
}

// The platform is told how many workers the queue has; with none, the main
// thread runs the queued step itself while it waits for the step to end.
TEST_F(ReportTest, WithoutWorkersTheMainThreadRunsTheStepItself)
{
    if (GetWorkerJobQueue() != nullptr)
        GTEST_SKIP() << "a queue of workers is already running";
    CreateWorkerJobQueue(0);
    ASSERT_NE(GetWorkerJobQueue(), nullptr);
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), 0u);
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 5, 0));
    Step(10);
    DestroyWorkerJobQueue();
    EXPECT_LT(ball.GetTransform().GetPosition().y, 4.9f) << "the steps ran";
    CreateWorkerJobQueue(2);
    EXPECT_EQ(GetPhysxJobDispatcher().getWorkerCount(), 2u);
    DestroyWorkerJobQueue();
}
} // namespace


namespace
{
// A body whose object listens for "OnDidVelocityChange" hears its velocity
// after each step that moved it; asleep or not listening, nothing.
TEST_F(ReportTest, AMovedBodyReportsItsVelocityToListeners)
{
    ContactProbe3D::interest = kAsksVelocityChange;
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 5, 0));
    ContactProbe3D::interest = 0;
    Rigidbody& deaf = FallingBall("Deaf", Vector3f(5, 5, 0));
    ContactProbe3D::interest = kAsksVelocityChange;
    // Poses written by physics are not handed back to the colliders: their
    // transform messages are off while the velocity is reported.
    EXPECT_TRUE(manager().GetTransformMessagesEnabled());
    std::vector<bool> messagesOn;
    ContactProbe3D::onEvent = [&](const ProbeEvent&) { messagesOn.push_back(manager().GetTransformMessagesEnabled()); };
    Step(3);
    ContactProbe3D::onEvent = nullptr;
    EXPECT_EQ(messagesOn, std::vector<bool>(3, false));
    EXPECT_TRUE(manager().GetTransformMessagesEnabled()) << "on again after the write-back";
    std::vector<ProbeEvent> heard;
    for (const ProbeEvent& e : ProbeEvents())
        if (e.message == "OnDidVelocityChange")
            heard.push_back(e);
    ASSERT_EQ(heard.size(), 3u) << "one per step, none from the deaf ball";
    EXPECT_EQ(heard.back().receiver, "Ball");
    const PxVec3 v = ball.GetActor()->getLinearVelocity();
    EXPECT_EQ(heard.back().velocity, Vector3f(v.x, v.y, v.z));
    EXPECT_LT(heard.back().velocity.y, heard.front().velocity.y) << "falling faster";
    ProbeEvents().clear();
    ball.GetActor()->putToSleep();
    Step();
    EXPECT_TRUE(ProbeEvents().empty()) << "asleep: not written back";
    (void)deaf;
}

// A collider whose object starts to listen for "OnTriggerStay" gets its
// quiet trigger pairs moved to the stay list: stay messages follow.
TEST_F(ReportTest, ListeningForStayMovesTheQuietPairs)
{
    ContactProbe3D::interest = 0;
    Velto::GameObject& zone = Make("Zone", Vector3f(0, 0, 0), {kClassSphereCollider});
    SphereCollider& trigger = Get<SphereCollider>(zone);
    trigger.PostLoad(0);
    trigger.SetIsTrigger(true);
    Rigidbody& ball = FallingBall("Ball", Vector3f(0, 0.2f, 0));
    ball.SetUseGravity(false);
    // A pair elsewhere, naming neither, stays quiet.
    Velto::GameObject& farZone = Make("FarZone", Vector3f(10, 0, 0), {kClassSphereCollider});
    Get<SphereCollider>(farZone).PostLoad(0);
    Get<SphereCollider>(farZone).SetIsTrigger(true);
    FallingBall("FarBall", Vector3f(10, 0.2f, 0)).SetUseGravity(false);
    Step(2);
    ASSERT_EQ(manager().GetQuietTriggerPairs().size(), 2u);
    ASSERT_TRUE(manager().GetStayTriggerPairs().empty());
    ContactProbe3D::interest = kAsksTriggerStay;
    AddComponent(zone, kClassContactProbe3D, nullptr, nullptr);
    EXPECT_EQ(manager().GetStayTriggerPairs().size(), 1u);
    ProbeEvents().clear();
    Step();
    EXPECT_EQ(Count("OnTriggerStay@Zone<Ball"), 1u);
    EXPECT_EQ(Count("OnTriggerStay@FarBall<FarZone"), 0u) << "its pair was not moved";
}
// A stay message whose receiver empties the pairs (a manager reset) ends the
// pass: the pairs after it get no message.
TEST_F(ReportTest, AStayMessageThatEmptiesThePairsEndsThePass)
{
    ContactProbe3D::interest = kAsksTriggerStay;
    Velto::GameObject& zone = Make("Zone", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
    SphereCollider& trigger = Get<SphereCollider>(zone);
    trigger.SetRadius(2);
    trigger.PostLoad(0);
    trigger.SetIsTrigger(true);
    FallingBall("Left", Vector3f(-0.5f, 0, 0)).SetUseGravity(false);
    FallingBall("Right", Vector3f(0.5f, 0, 0)).SetUseGravity(false);
    Step(2);
    ASSERT_EQ(manager().GetStayTriggerPairs().size(), 2u);
    ProbeEvents().clear();
    ContactProbe3D::onEvent = [this](const ProbeEvent& e) {
        if (e.message == "OnTriggerStay")
            manager().Reset();
    };
    Step();
    ContactProbe3D::onEvent = nullptr;
    size_t stays = 0;
    for (const ProbeEvent& e : ProbeEvents())
        stays += e.message == "OnTriggerStay";
    EXPECT_EQ(stays, 2u) << "the first pair's two messages only";
    EXPECT_TRUE(manager().GetStayTriggerPairs().empty());
}

// A trigger pair is entered once when the colliders start to overlap, stays
// quiet while they overlap and is left once they are apart, however the
// moving side carries its collider: on a child placed off the body's
// origin, or as the body's only collider, itself a trigger.
TEST_F(ReportTest, APassingBodyEntersAndLeavesATriggerOnceWhateverCarriesItsCollider)
{
    ContactProbe3D::interest = 0;
    for (const bool childCollider : {true, false})
    {
        SCOPED_TRACE(childCollider ? "child collider off the body's origin" : "trigger on the body");
        ProbeEvents().clear();
        Velto::GameObject& zone = Make("Zone", Vector3f(0, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
        SphereCollider& still = Get<SphereCollider>(zone);
        still.SetRadius(1);
        still.SetIsTrigger(childCollider);
        Velto::GameObject& car = Make("Car", Vector3f(-4, childCollider ? 3.0f : 0.0f, 0),
                                      {kClassContactProbe3D, kClassRigidbody});
        SphereCollider* moving = nullptr;
        if (childCollider)
        {
            Velto::GameObject& bumper = Make("Bumper", Vector3f(-4, 0, 0), {kClassContactProbe3D, kClassSphereCollider});
            bumper.GetTransform().SetParent(&car.GetTransform(), kWorldPositionStays);
            moving = &Get<SphereCollider>(bumper);
        }
        else
        {
            AddComponent(car, kClassSphereCollider, nullptr, nullptr);
            moving = &Get<SphereCollider>(car);
        }
        moving->SetRadius(0.25f);
        moving->SetIsTrigger(!childCollider);
        ASSERT_NE(moving->GetShape(), nullptr);
        ASSERT_EQ(moving->GetAttachedRigidbody(), &Get<Rigidbody>(car));
        Rigidbody& body = Get<Rigidbody>(car);
        body.SetUseGravity(false);
        body.SetVelocity(Vector3f(8, 0, 0));
        const std::string enter = childCollider ? "OnTriggerEnter@Zone<Bumper" : "OnTriggerEnter@Car<Zone";
        const std::string exit = childCollider ? "OnTriggerExit@Zone<Bumper" : "OnTriggerExit@Car<Zone";
        // The moving sphere overlaps the zone while its centre is within
        // 1.25 of x = 0: from step 21 to step 39 of 60.
        Step(30);
        EXPECT_EQ(Count(enter), 1u);
        EXPECT_EQ(Count(exit), 0u) << "still overlapping";
        Step(30);
        EXPECT_NEAR(body.GetTransform().GetPosition().x, 4.0f, 0.05f) << "the body moved";
        EXPECT_EQ(Count(enter), 1u);
        EXPECT_EQ(Count(exit), 1u);
        EXPECT_TRUE(manager().GetQuietTriggerPairs().empty());
        car.Deactivate(0);
        zone.Deactivate(0);
        Step();
    }
}
} // namespace
