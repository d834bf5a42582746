// Contacts per collider pair and the messages sent after the step.
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/physics/Physics2DTestSupport.h"

#include <algorithm>
#include <box2d/box2d.h>

using namespace physics_test;

namespace
{
// Takes the log by value, so the caller's lines keep their order. Tests sort when both sides of a
// pair get a message and the order of the two receivers doesn't matter.
std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Keeps the lines that end in receiver and cuts each at its first '@': with "@Ball",
// "CollisionEnter2D@Ball" becomes "CollisionEnter2D". Callers pass the '@' too, so a name that
// merely ends in the same letters can't match. Order and duplicates survive, which lets a test
// count repeated messages.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& receiver)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.size() > receiver.size() &&
            line.compare(line.size() - receiver.size(), receiver.size(), receiver) == 0)
            out.push_back(line.substr(0, line.find('@')));
    return out;
}
} // namespace

class Contact2DTest : public Physics2DTest
{
protected:
    // A ball resting on a static box floor, both with probes.
    void BallOnFloor()
    {
        // The floor is one unit high and centred on the origin, so its top is at y = 0.5, half a
        // unit below the ball's centre. It has no Rigidbody2D, which the tests rely on when they
        // expect a rigidbody ID of 0.
        floor = &Make("Floor", Vector3f(0, 0, 0), {kClassBoxCollider2D, kClassContactProbe2D});
        Get<BoxCollider2D>(*floor).SetSize(Vector2f(10.0f, 1.0f));
        ball = &Make("Ball", Vector3f(0, 1.0f, 0), {kClassRigidbody2D, kClassCircleCollider2D, kClassContactProbe2D});
    }
    // Both stay null until BallOnFloor runs. The fixture's object list takes care of destroying
    // what they point to; a test that destroys them earlier must go through Destroy.
    Velto::GameObject* floor = nullptr;
    Velto::GameObject* ball = nullptr;
};

TEST_F(Contact2DTest, EnterStayThenExitOnceTheBodiesPart)
{
    BallOnFloor();
    Step();
    EXPECT_EQ(Sorted(ProbeLog()), (std::vector<std::string>{"CollisionEnter2D@Ball", "CollisionEnter2D@Floor"}));
    // Recorded events pile up across steps, so each phase clears them to see the messages of its
    // own step alone.
    ProbeEvents().clear();
    Step();
    EXPECT_EQ(Sorted(ProbeLog()), (std::vector<std::string>{"CollisionStay2D@Ball", "CollisionStay2D@Floor"}));
    ProbeEvents().clear();
    // Moves the Box2D body directly, far above the floor's top at 0.5, so gravity can't bring it
    // back within the one step that follows.
    Get<Rigidbody2D>(*ball).GetBody()->SetTransform(b2Vec2(0.0f, 5.0f), 0.0f);
    Step();
    EXPECT_EQ(Sorted(ProbeLog()), (std::vector<std::string>{"CollisionExit2D@Ball", "CollisionExit2D@Floor"}));
    ProbeEvents().clear();
    Step();
    EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(Contact2DTest, EachSideSeesTheOtherWithOppositeNormalAndVelocity)
{
    BallOnFloor();
    // Gives the pair a relative velocity other than zero; with two bodies at rest the sign
    // comparison below would hold trivially.
    Get<Rigidbody2D>(*ball).SetVelocity(Vector2f(0.0f, -3.0f));
    Step();
    ASSERT_EQ(ProbeEvents().size(), 2u);
    // The order of the two messages isn't part of the expectation, so the sides are told apart by
    // the receiver's ID.
    const bool ballFirst = ProbeEvents()[0].receiver == ball->GetInstanceID();
    const ProbeEvent& atBall = ProbeEvents()[ballFirst ? 0 : 1];
    const ProbeEvent& atFloor = ProbeEvents()[ballFirst ? 1 : 0];
    EXPECT_EQ(atBall.otherCollider, Get<BoxCollider2D>(*floor).GetInstanceID());
    EXPECT_EQ(atBall.otherRigidbody, 0);
    EXPECT_EQ(atFloor.otherCollider, Get<CircleCollider2D>(*ball).GetInstanceID());
    EXPECT_EQ(atFloor.otherRigidbody, Get<Rigidbody2D>(*ball).GetInstanceID());
    // Zero equals minus zero, so without this check the next line would also pass for a normal
    // that was never filled in.
    EXPECT_NE(atBall.normal.y, 0.0f);
    EXPECT_FLOAT_EQ(atBall.normal.y, -atFloor.normal.y);
    EXPECT_FLOAT_EQ(atBall.relativeVelocity.y, -atFloor.relativeVelocity.y);
}

TEST_F(Contact2DTest, TouchThatBeginsAndEndsBetweenDispatchesSendsNothing)
{
    BallOnFloor();
    CollisionListener2D& listener = *GetCollisionListener2D();
    // Destroying the ball's fixture inside no dispatch: the pair never reached scripts.
    Step();
    ProbeEvents().clear();
    Velto::GameObject& flyer =
        Make("Flyer", Vector3f(0, 0.9f, 0), {kClassRigidbody2D, kClassCircleCollider2D, kClassContactProbe2D});
    // Without gravity the flyer stays where the test puts it, and can't fall back onto the floor.
    Get<Rigidbody2D>(flyer).SetGravityScale(0.0f);
    // Inside one step the flyer touches the floor and leaves it: simulate by
    // moving it away before the step, after Box2D created the contact.
    GetWorld2D()->Step(0.0f, 1, 1);
    // The world step above bypasses the manager, so the contact exists but nothing has been
    // dispatched. Moving the body away now makes the touch end within the next Step, before any
    // script heard that it began.
    Get<Rigidbody2D>(flyer).GetBody()->SetTransform(b2Vec2(0.0f, 50.0f), 0.0f);
    Step();
    // Only lines naming the flyer count here; the ball and the floor are still touching and may
    // log messages of their own.
    for (const std::string& line : ProbeLog())
        EXPECT_EQ(line.find("Flyer"), std::string::npos) << line;
    // Silence alone isn't enough: the pair's record must be gone as well, or a later step could
    // still report it.
    EXPECT_EQ(listener.FindRecord(&Get<CircleCollider2D>(flyer), &Get<BoxCollider2D>(*floor)), nullptr);
}

TEST_F(Contact2DTest, RigidbodyAndColliderOnOneObjectGetOneMessage)
{
    BallOnFloor();
    Step();
    // Only keeps duplicates, so a message sent once for the body and again for the collider would
    // show up here as two entries.
    EXPECT_EQ(Only(ProbeLog(), "@Ball"), (std::vector<std::string>{"CollisionEnter2D"}));
}

TEST_F(Contact2DTest, PolygonTouchingThroughSeveralFixturesGetsOneEnterAndOneExit)
{
    Velto::GameObject& floor2 = Make("Floor", Vector3f(0, 0, 0), {kClassBoxCollider2D, kClassContactProbe2D});
    Get<BoxCollider2D>(floor2).SetSize(Vector2f(20.0f, 1.0f));
    Velto::GameObject& comb = Make("Comb", Vector3f(0, 0.9f, 0), {kClassRigidbody2D, kClassContactProbe2D});
    AddComponent(comb, kClassPolygonCollider2D, nullptr, nullptr);
    PolygonCollider2D& polygon = Get<PolygonCollider2D>(comb);
    // Three teeth standing on the floor, joined at the top: concave, so several pieces.
    const Vector2f points[] = {{-1.5f, -0.5f},  {-1.0f, -0.5f}, {-1.0f, 0.0f}, {-0.25f, 0.0f},
                               {-0.25f, -0.5f}, {0.25f, -0.5f}, {0.25f, 0.0f}, {1.0f, 0.0f},
                               {1.0f, -0.5f},   {1.5f, -0.5f},  {1.5f, 0.5f},  {-1.5f, 0.5f}};
    // The comb stands at y = 0.9 and the teeth end at local y = -0.5, so their tips are at 0.4,
    // sunk 0.1 into the floor's top at 0.5. The path is written straight into m_Points, hence the
    // RefreshShapes call to build the fixtures from it.
    polygon.m_Points.SetOnePath(points, 12);
    polygon.RefreshShapes();
    // With fewer pieces the test would no longer show several fixtures being merged into one
    // message.
    ASSERT_GE(polygon.GetFixtureCount(), 3);
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Comb"), (std::vector<std::string>{"CollisionEnter2D"}));
    const ContactRecord2D* record = GetCollisionListener2D()->FindRecord(&polygon, &Get<BoxCollider2D>(floor2));
    ASSERT_NE(record, nullptr);
    // One record covers the whole collider pair, and touchCount tells how many fixture contacts
    // are behind it.
    EXPECT_GE(record->touchCount, 3);
    ProbeEvents().clear();
    // All teeth leave the floor in the same step, yet the pair must report a single exit.
    Get<Rigidbody2D>(comb).GetBody()->SetTransform(b2Vec2(0.0f, 10.0f), 0.0f);
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Comb"), (std::vector<std::string>{"CollisionExit2D"}));
}

TEST_F(Contact2DTest, DisablingSendsNoExitAndReenablingSendsEnter)
{
    BallOnFloor();
    Step();
    ProbeEvents().clear();
    // Disabling drops the contact silently. That it is really forgotten shows further down, where
    // re-enabling gives an enter and not a stay.
    Get<CircleCollider2D>(*ball).SetEnabled(false);
    Step();
    EXPECT_TRUE(ProbeLog().empty());
    Get<CircleCollider2D>(*ball).SetEnabled(true);
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Ball"), (std::vector<std::string>{"CollisionEnter2D"}));
}

TEST_F(Contact2DTest, RebuildWhileTouchingKeepsTheContactAndRebuildAwayGivesExit)
{
    BallOnFloor();
    // Two steps take the pair past its enter message, so that a stay is the expected answer from
    // here on.
    Step(2);
    ProbeEvents().clear();
    // The larger circle still overlaps the floor, so replacing the shape must look like an
    // unbroken touch, with neither an exit nor a new enter.
    Get<CircleCollider2D>(*ball).SetRadius(0.55f);
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Ball"), (std::vector<std::string>{"CollisionStay2D"}));
    ProbeEvents().clear();
    // At radius 0.01 the ball no longer reaches the floor, and it is then moved and rebuilt once
    // more. No step runs between these changes, so the earlier touch has to outlive two rebuilds
    // and end in one exit.
    Get<CircleCollider2D>(*ball).SetRadius(0.01f);
    Get<Rigidbody2D>(*ball).GetBody()->SetTransform(b2Vec2(0.0f, 3.0f), 0.0f);
    Get<CircleCollider2D>(*ball).SetRadius(0.02f);
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Ball"), (std::vector<std::string>{"CollisionExit2D"}));
}

TEST_F(Contact2DTest, ChangeStopsCallbacksCutsTheRestOfAnEntry)
{
    for (const bool stops : {true, false})
    {
        SCOPED_TRACE(stops);
        settings().m_ChangeStopsCallbacks = stops;
        Velto::GameObject& a = Make("A", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassContactProbe2D});
        AddComponent(a, kClassBoxCollider2D, nullptr, nullptr);
        Get<Rigidbody2D>(a).m_IsKinematic = true;
        // The flag above is written straight to the field, so PostLoad follows for the body to
        // take it up.
        Get<Rigidbody2D>(a).PostLoad(0);
        Velto::GameObject& b = Make("B", Vector3f(0, 0.9f, 0), {kClassRigidbody2D, kClassContactProbe2D});
        AddComponent(b, kClassBoxCollider2D, nullptr, nullptr);
        // The size check below counts every event, so those left from the previous pass must go
        // first.
        ProbeEvents().clear();
        // The first receiver disables the other collider in its enter callback.
        ContactProbe2D::onMessage = [](ContactProbe2D& self, const ProbeEvent& event)
        {
            if (event.message != "CollisionEnter2D")
                return;
            // Both sides run this hook, so each receiver that gets its message disables the
            // collider on the opposite object.
            Object* other = Object::IDToPointer(event.otherCollider);
            if (Collider2D* collider = dynamic_instanceid_cast<Collider2D>(other))
                if (collider->GetGameObjectPtr() != self.GetGameObjectPtr())
                    collider->SetEnabled(false);
        };
        Step();
        ContactProbe2D::onMessage = nullptr;
        // With the setting on, the change made by the first receiver cuts the second message of
        // the pair; with it off, both sides are still told.
        EXPECT_EQ(ProbeEvents().size(), stops ? 1u : 2u);
        Destroy(a);
        Destroy(b);
    }
}

TEST_F(Contact2DTest, IgnoredPairsStopTouchingAndAreForgottenOnDeactivation)
{
    BallOnFloor();
    Collider2D& c = Get<CircleCollider2D>(*ball);
    Collider2D& f = Get<BoxCollider2D>(*floor);
    // A collider paired with itself or with null must be refused without adding an entry.
    manager().SetIgnoreCollision(&c, &c, true);
    manager().SetIgnoreCollision(&c, nullptr, true);
    EXPECT_EQ(manager().GetIgnoredPairCount(), 0u);
    manager().SetIgnoreCollision(&f, &c, true);
    // Set as (f, c) and asked as (c, f): the order of the pair doesn't matter.
    EXPECT_TRUE(manager().GetIgnoreCollision(&c, &f));
    // Thirty steps of 1/60 s are half a second; dropping from y = 1 to below 0 in that time needs
    // a gravity of roughly 8 or more.
    Step(30);
    EXPECT_TRUE(ProbeLog().empty());
    EXPECT_LT(ball->GetTransform().GetPosition().y, 0.0f) << "fell through the floor";
    // Deactivating one side forgets the pair for good: turning the floor back on doesn't restore
    // it, so the ball lands again below.
    floor->SetActive(false);
    EXPECT_FALSE(manager().GetIgnoreCollision(&c, &f));
    floor->SetActive(true);
    // Putting the ball back above the floor: they touch again.
    Get<Rigidbody2D>(*ball).GetBody()->SetTransform(b2Vec2(0.0f, 1.0f), 0.0f);
    Get<Rigidbody2D>(*ball).SetVelocity(Vector2f(0.0f, 0.0f));
    Step();
    EXPECT_EQ(Only(ProbeLog(), "@Ball"), (std::vector<std::string>{"CollisionEnter2D"}));
}

TEST_F(Contact2DTest, IgnoredPairsOfAColliderDestroyedWhileInactiveAreForgotten)
{
    // Destroying a component of an inactive game object skips its
    // deactivation; the pairs must go with the collider all the same.
    for (const bool wholeObject : {false, true})
    {
        SCOPED_TRACE(wholeObject ? "game object destroyed" : "collider destroyed");
        BallOnFloor();
        Collider2D& c = Get<CircleCollider2D>(*ball);
        Collider2D& f = Get<BoxCollider2D>(*floor);
        floor->SetActive(false);
        // The pair is added after the floor went inactive, so deactivation can't be what removes
        // it. That leaves the destruction below.
        manager().SetIgnoreCollision(&c, &f, true);
        ASSERT_EQ(manager().GetIgnoredPairCount(), 1u);
        if (wholeObject)
            Destroy(*floor);
        else
            objects_test::DestroyNow(&f);
        EXPECT_EQ(manager().GetIgnoredPairCount(), 0u);
        Step();
        // When only the collider was destroyed, its game object is still there and has to go
        // before the next pass builds a new floor.
        if (!wholeObject)
            Destroy(*floor);
        Destroy(*ball);
    }
}

// Box2D by itself makes no contact between two bodies when neither is dynamic. This sets out which
// of those pairs are expected to report: the ones with a kinematic trigger, but not two statics.
TEST_F(Contact2DTest, KinematicTriggerMeetsKinematicAndStaticButStaticsNeverMeet)
{
    Velto::GameObject& sensor = Make("Sensor", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassContactProbe2D});
    AddComponent(sensor, kClassBoxCollider2D, nullptr, nullptr);
    Get<Rigidbody2D>(sensor).m_IsKinematic = true;
    Get<Rigidbody2D>(sensor).PostLoad(0);
    Get<BoxCollider2D>(sensor).SetIsTrigger(true);
    Velto::GameObject& mover = Make("Mover", Vector3f(0.2f, 0, 0), {kClassRigidbody2D, kClassBoxCollider2D});
    Get<Rigidbody2D>(mover).m_IsKinematic = true;
    Get<Rigidbody2D>(mover).PostLoad(0);
    Make("Wall", Vector3f(-0.2f, 0, 0), {kClassBoxCollider2D});
    Velto::GameObject& wall2 = Make("Wall2", Vector3f(-0.3f, 0, 0), {kClassBoxCollider2D, kClassContactProbe2D});
    Step();
    std::vector<std::string> log = Only(ProbeLog(), "@Sensor");
    // One enter each for Mover, Wall and Wall2.
    EXPECT_EQ(log, (std::vector<std::string>{"TriggerEnter2D", "TriggerEnter2D", "TriggerEnter2D"}));
    // Wall2 also overlaps Wall and Mover, so a static pair or a static and a solid kinematic one
    // reporting a touch would add lines here.
    EXPECT_EQ(Only(ProbeLog(), "@Wall2"), (std::vector<std::string>{"TriggerEnter2D"}))
        << "the static wall meets the sensor only";
    (void)wall2;
}
