// The 2D world's fixed step: pose write-back, sleeping and broken bodies,
// interpolation, the empty-world reset and the step profile's clocks.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/physics/Physics2DTestSupport.h"

#include <box2d/box2d.h>
#include <cmath>
#include <limits>

using namespace physics_test;

namespace
{
// Half the angle goes into the sine and cosine, as a unit quaternion requires. Nothing here
// normalises, so the axis must already have length one. With axis x and 0.5 radians the result is
// about (0.247, 0, 0, 0.969).
Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}
} // namespace

TEST_F(Physics2DTest, FallingBodyWritesPositionAndKeepsTiltAndDepth)
{
    Velto::GameObject& go = Make("Ball", Vector3f(1.0f, 2.0f, 7.0f), {kClassRigidbody2D, kClassCircleCollider2D});
    Transform& t = go.GetTransform();
    const Quaternionf tilt = AxisAngle(Vector3f(1, 0, 0), 0.5f);
    t.SetRotation(tilt);
    b2Body* body = Get<Rigidbody2D>(go).GetBody();
    ASSERT_NE(body, nullptr);
    // The spin gives the body an angle to write back; without it the check of the z rotation below
    // would prove little.
    body->SetAngularVelocity(1.0f);
    Step(30);
    const Vector3f p = t.GetPosition();
    EXPECT_LT(p.y, 2.0f) << "the body fell";
    EXPECT_FLOAT_EQ(p.z, 7.0f) << "z never follows the simulation";
    EXPECT_NEAR(p.x, body->GetPosition().x, 1e-6f);
    // The rotation about z is the body's; the tilt about x stays.
    const Quaternionf q = t.GetRotation();
    // A Box2D angle grows past a full turn without wrapping, so the remainder folds it into half a
    // turn either way before comparing: 7.0 becomes about 0.717.
    EXPECT_NEAR(ZAngleOfRotation(q), std::remainder(body->GetAngle(), 6.2831853f), 1e-4f);
    const Vector3f up = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    const Vector3f tiltedUp = RotateVectorByQuat(tilt, Vector3f(0, 0, 1));
    // Turning about the world's z axis leaves the z component of a vector unchanged, so this value
    // depends on the tilt alone, about cos(0.5) = 0.878, however far the body has spun.
    EXPECT_NEAR(up.z, tiltedUp.z, 1e-4f);
}

TEST_F(Physics2DTest, SleepingBodyIsNotWrittenAndBrokenBodyGoesHome)
{
    Velto::GameObject& sleeper = Make("Sleeper", Vector3f(0, 5, 0), {kClassRigidbody2D});
    Velto::GameObject& broken = Make("Broken", Vector3f(3, 3, 2), {kClassRigidbody2D});
    Get<Rigidbody2D>(sleeper).Sleep();
    // A transform change made without notification stays while the body sleeps.
    sleeper.GetTransform().SetPositionSilently(Vector3f(9, 9, 0));
    b2Body* body = Get<Rigidbody2D>(broken).GetBody();
    // A NaN coordinate stands for a simulation that has blown up. The velocity set next is finite
    // and non-zero, so that its clearing can be seen.
    body->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
    body->SetLinearVelocity(b2Vec2(3.0f, 4.0f));
    Step();
    // The body itself is still at x = 0, so a write-back would have replaced the 9.
    EXPECT_EQ(sleeper.GetTransform().GetPosition().x, 9.0f);
    const Vector3f p = broken.GetTransform().GetPosition();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    // Only x and y return to the origin; depth is not simulated and keeps its starting value.
    EXPECT_EQ(p.z, 2.0f);
    // Exact zeros mean that neither the (3, 4) given above nor any gravity from the step survives
    // the recovery.
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
}

TEST_F(Physics2DTest, InterpolationStartsAfterTheSecondStepAndStopsAtTheNextPose)
{
    Velto::GameObject& go = Make("Smooth", Vector3f(0, 0, 3), {kClassRigidbody2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    rb.m_Interpolate = kInterpolate2D;
    manager().RegisterRigidbody(rb); // joins the list at the next step
    Step();
    EXPECT_EQ(manager().GetInterpolationListSize(), 1u);
    // One step supplies only one pose, so there is nothing to blend from until the second step.
    EXPECT_FALSE(rb.m_HistoryValid);
    Step();
    ASSERT_TRUE(rb.m_HistoryValid);
    const float previousY = rb.m_PreviousPose.position.y;
    const float nextY = rb.m_NextPose.position.y;
    // The poses must differ, or the midpoint check below would pass without any blending.
    ASSERT_LT(nextY, previousY);
    // Halfway between the two poses.
    time().SetTimes(1.0 + 0.5 / 60.0, 1.0);
    manager().Interpolate();
    EXPECT_NEAR(go.GetTransform().GetPosition().y, 0.5f * (previousY + nextY), 1e-5f);
    EXPECT_EQ(go.GetTransform().GetPosition().z, 3.0f);
    // Far beyond: k stops at 1.
    time().SetTimes(5.0, 1.0);
    manager().Interpolate();
    EXPECT_NEAR(go.GetTransform().GetPosition().y, nextY, 1e-6f);
}

TEST_F(Physics2DTest, ExtrapolationRunsAheadAlongTheVelocity)
{
    Velto::GameObject& go = Make("Ahead", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    rb.m_Interpolate = kExtrapolate2D;
    // Without gravity the velocity stays at exactly 2 along x, which makes the expected distance
    // simple to work out.
    rb.SetGravityScale(0.0f);
    manager().RegisterRigidbody(rb);
    rb.SetVelocity(Vector2f(2.0f, 0.0f));
    Step(2);
    const float nextX = rb.m_NextPose.position.x;
    time().SetTimes(1.25, 1.0);
    manager().Interpolate();
    // A quarter second at speed 2 adds 0.5. That is fifteen steps ahead, so extrapolation is not
    // clamped as interpolation is.
    EXPECT_NEAR(go.GetTransform().GetPosition().x, nextX + 0.25f * 2.0f, 1e-5f);
}

TEST_F(Physics2DTest, EmptyInterpolationListLeavesMessageInterestAlone)
{
    Velto::GameObject& go = Make("Plain", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassBoxCollider2D});
    Step();
    ASSERT_EQ(manager().GetInterpolationListSize(), 0u);
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    // The cleared bit serves as a marker: a pass that switched interest off and on again, even
    // with an empty list, would leave it set.
    registry.SetBit(kClassRigidbody2D, kOnTransformChanged.messageID, false);
    manager().Interpolate();
    EXPECT_FALSE(registry.HasBit(kClassRigidbody2D, kOnTransformChanged.messageID));
    // The registry outlives this test, so the bit has to be put back for whatever runs next.
    registry.SetBit(kClassRigidbody2D, kOnTransformChanged.messageID, true);
    EXPECT_TRUE(registry.HasBit(kClassBoxCollider2D, kOnTransformChanged.messageID));
    (void)go;
}

TEST_F(Physics2DTest, ParentsAreWrittenBeforeChildren)
{
    Velto::GameObject& parent = Make("Parent", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Velto::GameObject& child = Make("Child", Vector3f(1, 0, 0), {});
    child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays);
    AddComponent(child, kClassRigidbody2D, nullptr, nullptr);
    Rigidbody2D& childBody = Get<Rigidbody2D>(child);
    childBody.m_IsKinematic = true;
    // The kinematic flag was written straight to the field, so PostLoad is run again to apply it
    // to the existing body.
    childBody.PostLoad(0);
    // A kinematic child follows its parent's write-back.
    Step(10);
    EXPECT_NEAR(child.GetTransform().GetPosition().y, parent.GetTransform().GetPosition().y, 1e-5f);
    EXPECT_NEAR(childBody.GetBody()->GetPosition().y, parent.GetTransform().GetPosition().y, 1e-5f);

    // A dynamic child that does not fall keeps its own pose only if it is
    // written after the falling parent: written first, the parent's move
    // would drag its Transform away from its body.
    Velto::GameObject& grandchild = Make("Grandchild", Vector3f(2, 0, 0), {});
    grandchild.GetTransform().SetParent(&child.GetTransform(), kWorldPositionStays);
    AddComponent(grandchild, kClassRigidbody2D, nullptr, nullptr);
    childBody.m_IsKinematic = false;
    childBody.PostLoad(0);
    childBody.SetGravityScale(0.0f);
    // Parent, child and grandchild move differently: down, along x and up. A write in the wrong
    // order at either level therefore shows as an offset from the body.
    childBody.SetVelocity(Vector2f(1.0f, 0.0f));
    Rigidbody2D& grandchildBody = Get<Rigidbody2D>(grandchild);
    grandchildBody.SetGravityScale(0.0f);
    grandchildBody.SetVelocity(Vector2f(0.0f, 1.0f));
    const float parentStart = parent.GetTransform().GetPosition().y;
    for (int i = 0; i < 5; ++i)
    {
        Step();
        SCOPED_TRACE(i);
        // If the parent stood still, the order of writing would make no difference and the checks
        // below would prove nothing.
        ASSERT_LT(parent.GetTransform().GetPosition().y, parentStart);
        const b2Vec2 c = childBody.GetBody()->GetPosition(), g = grandchildBody.GetBody()->GetPosition();
        EXPECT_NEAR(child.GetTransform().GetPosition().x, c.x, 1e-5f);
        EXPECT_NEAR(child.GetTransform().GetPosition().y, c.y, 1e-5f);
        EXPECT_NEAR(grandchild.GetTransform().GetPosition().x, g.x, 1e-5f);
        EXPECT_NEAR(grandchild.GetTransform().GetPosition().y, g.y, 1e-5f);
    }
}

TEST_F(Physics2DTest, SceneUnloadRebuildsOnlyAnEmptyWorld)
{
    b2World* before = GetWorld2D();
    {
        Velto::GameObject& go = Make("Stays", Vector3f(0, 0, 0), {kClassRigidbody2D});
        ResetEmptyWorld();
        EXPECT_EQ(GetWorld2D(), before) << "a remaining body keeps the world";
        // The body has to go before the second reset, since one remaining body is enough to keep
        // the old world.
        Destroy(go);
    }
    // A changed gravity identifies the rebuilt world. Comparing pointers would not do, as a new
    // world may be allocated at the old address.
    settings().m_Gravity = Vector2f(0.0f, -2.0f);
    ResetEmptyWorld();
    EXPECT_EQ(GetWorld2D()->GetGravity().y, -2.0f);
    // No game object's body is left, yet the count is one: the rebuilt world starts with a body of
    // its own.
    EXPECT_EQ(GetWorld2D()->GetBodyCount(), 1);
}

// The step profile's clocks are read only on request: a world of free bodies
// times every one of them as an island of its own, and nothing reads it.
TEST(Box2DProfile, TheStepReadsNoClockUnlessProfilingIsAskedFor)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    for (int i = 0; i < 400; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // A grid of 20 by 20, three units apart: body 45 lands at (15, 6). With radius 0.5 the
        // circles are two units clear of each other and fall alike, so they never touch or share
        // an island.
        def.position.Set(float(i % 20) * 3.0f, float(i / 20) * 3.0f);
        world.CreateBody(&def)->CreateFixture(&circle, 1.0f);
    }
    // The switch is global to Box2D, so its value is saved here and restored after both runs.
    const bool before = b2_profileTimers;
    float timed = 0.0f;
    for (bool profile : {false, true})
    {
        b2_profileTimers = profile;
        // Enough steps for a timed run to reach the clock's microseconds.
        float step = 0.0f, solve = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            world.Step(1.0f / 60.0f, 8, 3);
            step += world.GetProfile().step;
            solve += world.GetProfile().solve;
        }
        if (!profile)
        {
            // Exact zero is the right test: even a very short timed step could add something to
            // the sum.
            EXPECT_EQ(step, 0.0f);
            EXPECT_EQ(solve, 0.0f);
        }
        else
            timed = step;
    }
    b2_profileTimers = before;
    EXPECT_GT(timed, 0.0f) << "the profile is kept when asked for";
}
