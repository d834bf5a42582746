// Ray casts, point overlaps, the camera ray and the area effector.
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/physics/Physics2DTestSupport.h"

#include <box2d/box2d.h>
#include <cmath>
#include <limits>

using namespace physics_test;

namespace
{
// Serves both as an open depth range, from -kInf to kInf, and as a ray without an end.
constexpr float kInf = std::numeric_limits<float>::infinity();
}

TEST_F(Physics2DTest, RayStartingInsideReportsThatColliderFirstOnlyWhenAsked)
{
    Velto::GameObject& box = Make("Box", Vector3f(0, 0, 0), {kClassBoxCollider2D});
    Velto::GameObject& far = Make("Far", Vector3f(5, 0, 0), {kClassBoxCollider2D});
    RaycastHit2D hits[4];
    // The ray runs ten units from the centre of the first box, over all layers, with room for more
    // hits than there are colliders.
    int n = manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 4, 10.0f, -kInf, kInf);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(hits[0].collider, &Get<BoxCollider2D>(box));
    // A collider around the start counts as hit at fraction 0, with a normal that points back
    // against the ray.
    EXPECT_EQ(hits[0].fraction, 0.0f);
    EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
    EXPECT_EQ(hits[1].collider, &Get<BoxCollider2D>(far));
    // The far box is one unit wide around x = 5, so its near face is at 4.5, and 4.5 of 10 units
    // gives 0.45.
    EXPECT_NEAR(hits[1].fraction, 0.45f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);
    // Settings are made anew for each test, so changes like this one needn't be undone.
    settings().m_QueriesStartInColliders = false;
    n = manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 4, 10.0f, -kInf, kInf);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(hits[0].collider, &Get<BoxCollider2D>(far));
    // A buffer with no room gives a count of 0, even though a collider lies on the ray.
    EXPECT_EQ(manager().Raycast(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 0, 10.0f, -kInf, kInf), 0);
}

TEST_F(Physics2DTest, EachColliderIsReportedOnceAtItsNearestHit)
{
    Velto::GameObject& go = Make("Zigzag", Vector3f(0, 0, 0), {kClassEdgeCollider2D});
    // The line goes up at x = 1, across at y = 1 and down at x = 2. A ray along y = 0 therefore
    // crosses the same collider twice, and only the crossing at x = 1 may be reported.
    const Vector2f points[] = {{1, -1}, {1, 1}, {2, 1}, {2, -1}};
    Get<EdgeCollider2D>(go).SetPoints(points, 4);
    RaycastHits2D hits(kMemTempAlloc);
    ASSERT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 10.0f, -kInf, kInf), 1);
    EXPECT_NEAR(hits[0].point.x, 1.0f, 1e-4f);
    // An infinite distance gives fractions along the unit direction.
    ASSERT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(3, 0), ~0, hits, kInf, -kInf, kInf), 1);
    // The direction passed is (3, 0). Measured along it the hit at x = 1 would be 1/3; measured
    // along the unit direction it is 1.
    EXPECT_NEAR(hits[0].fraction, 1.0f, 1e-2f);
}

TEST_F(Physics2DTest, QueriesFilterByLayerDepthAndTriggers)
{
    Velto::GameObject& near = Make("Near", Vector3f(2, 0, 1), {kClassBoxCollider2D});
    Velto::GameObject& trigger = Make("Trigger", Vector3f(4, 0, 3), {kClassBoxCollider2D});
    Get<BoxCollider2D>(trigger).SetIsTrigger(true);
    Velto::GameObject& layered = Make("Layered", Vector3f(6, 0, 0), {kClassBoxCollider2D});
    // The layer changes after the collider was added, so the mask check below also shows that
    // queries see the new layer.
    layered.SetLayer(8);
    RaycastHits2D hits(kMemTempAlloc);
    EXPECT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 10.0f, -kInf, kInf), 3);
    EXPECT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), ~(1 << 8), hits, 10.0f, -kInf, kInf), 2);
    // Depth 5 to 1 behaves as 1 to 5.
    ASSERT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 10.0f, 5.0f, 1.0f), 2);
    // The range keeps Near, whose depth of 1 lies exactly on the bound, and Trigger at 3, and
    // drops Layered at 0. Near comes first because the ray reaches it first.
    EXPECT_EQ(hits[0].collider, &Get<BoxCollider2D>(near));
    settings().m_QueriesHitTriggers = false;
    EXPECT_EQ(manager().RaycastAll(Vector2f(0, 0), Vector2f(1, 0), ~0, hits, 10.0f, -kInf, kInf), 2);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The point is the centre of the trigger box, so only the trigger setting can explain finding
    // nothing. Switching it back on finds the box again.
    EXPECT_EQ(manager().OverlapPoint(Vector2f(4, 0), ~0, found, -kInf, kInf), 0);
    settings().m_QueriesHitTriggers = true;
    EXPECT_EQ(manager().OverlapPoint(Vector2f(4, 0), ~0, found, -kInf, kInf), 1);
}

TEST_F(Physics2DTest, CameraRayMeetsCollidersInDepthOrderAndNeedsToTravelInZ)
{
    Velto::GameObject& front = Make("Front", Vector3f(0, 0, 2), {kClassBoxCollider2D});
    Make("Back", Vector3f(0, 0, 5), {kClassBoxCollider2D});
    RaycastHit2D hit;
    // Both boxes cover the point (0.2, 0.1) but only one hit is returned, so the count alone
    // doesn't tell which; it has to be the one met first along z.
    ASSERT_EQ(manager().GetRayIntersection(Ray(Vector3f(0.2f, 0.1f, -10), Vector3f(0, 0, 1)), ~0, &hit, kInf), 1);
    EXPECT_EQ(hit.collider, &Get<BoxCollider2D>(front));
    // From z = -10 to the box's depth of 2 is 12 units.
    EXPECT_NEAR(hit.distance, 12.0f, 1e-3f);
    EXPECT_EQ(manager().GetCollisionGameObject(hit), &front);
    // This ray runs along x at the front box's own depth. Its z doesn't change, so it crosses no
    // collider's plane and hits nothing.
    EXPECT_EQ(manager().GetRayIntersection(Ray(Vector3f(-5, 0, 2), Vector3f(1, 0, 0)), ~0, &hit, kInf), 0);
}

class Effector2DTest : public Physics2DTest
{
protected:
    // Builds a trigger box of 4 by 4 around the origin that drives an area effector. The box is
    // marked and linked to the effector first, and RefreshColliders comes last so that it works on
    // the finished setup.
    Velto::GameObject& Area(float magnitude, float variation)
    {
        Velto::GameObject& area = Make("Area", Vector3f(0, 0, 0), {kClassBoxCollider2D, kClassAreaEffector2D});
        BoxCollider2D& box = Get<BoxCollider2D>(area);
        AreaEffector2D& effector = Get<AreaEffector2D>(area);
        effector.SetForceMagnitude(magnitude);
        effector.SetForceVariation(variation);
        box.SetSize(Vector2f(4, 4));
        box.SetIsTrigger(true);
        box.SetUsedByEffector(true);
        box.SetEffector(&effector);
        effector.RefreshColliders();
        return area;
    }
};

TEST_F(Effector2DTest, AreaPushesDynamicBodiesDampsKinematicOnesAndIgnoresStatics)
{
    // Without gravity, any velocity a body gains here comes from the effector.
    settings().SetGravity(Vector2f(0, 0));
    Velto::GameObject& area = Area(10.0f, 0.0f);
    AreaEffector2D& effector = Get<AreaEffector2D>(area);
    effector.m_Drag = 1.0f;
    Velto::GameObject& dynamicBody = Make("Dynamic", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Velto::GameObject& kinematic = Make("Kinematic", Vector3f(1, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Get<Rigidbody2D>(kinematic).m_IsKinematic = true;
    Get<Rigidbody2D>(kinematic).PostLoad(0);
    Get<Rigidbody2D>(kinematic).SetVelocity(Vector2f(0, 1));
    Make("Static", Vector3f(-1, 0, 0), {kClassCircleCollider2D});
    Step();
    // Two contacts, for the dynamic and the kinematic body.
    EXPECT_EQ(effector.GetContacts().size(), 2u) << "the static collider is masked out";
    // Effectors run ahead of the world step, so the contacts made in the first step have an effect
    // only from this one on.
    Step();
    EXPECT_GT(Get<Rigidbody2D>(dynamicBody).GetVelocity().x, 0.0f);
    // The force must leave a kinematic body alone: it gains nothing along x, while the drag still
    // slows its upward speed of 1.
    EXPECT_EQ(Get<Rigidbody2D>(kinematic).GetVelocity().x, 0.0f);
    EXPECT_LT(Get<Rigidbody2D>(kinematic).GetVelocity().y, 1.0f);
}

TEST_F(Effector2DTest, ABodyLeavingAfterTheColliderStopsUsingTheEffectorLeavesNoRecord)
{
    // A script may clear usedByEffector while a body is inside: the contact
    // still ends through the collider's cached effector.
    for (const bool destroyed : {true, false})
    {
        SCOPED_TRACE(destroyed ? "body destroyed" : "body moved away");
        settings().SetGravity(Vector2f(0, 0));
        Velto::GameObject& area = Area(10.0f, 0.0f);
        AreaEffector2D& effector = Get<AreaEffector2D>(area);
        Velto::GameObject& body = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
        Step();
        ASSERT_EQ(effector.GetContacts().size(), 1u);
        // Cleared while the contact is live. The effector still holds a record for the body, and
        // the end of the contact has to find its way there without this flag.
        Get<BoxCollider2D>(area).SetUsedByEffector(false);
        Step();
        if (destroyed)
            Destroy(body);
        else
        {
            // The area reaches only to x = 2, so at 20 the body is well outside.
            Get<Rigidbody2D>(body).GetBody()->SetTransform(b2Vec2(20.0f, 0.0f), 0.0f);
            Step();
        }
        // A record left here would point at the freed body in the next step.
        ASSERT_TRUE(effector.GetContacts().empty());
        // Further steps would run the effector over any record that stayed behind.
        Step(2);
        if (!destroyed)
            Destroy(body);
        Destroy(area);
    }
}

TEST_F(Effector2DTest, VariationStaysInRangeAndTheSequenceIsReproducible)
{
    // xorshift128 from x = 0, y = 1, z = 0x6C078966, w = 0x714ACB3F; the first
    // w, worked by hand: t = 0, so w ^ (w >> 19) = 0x714ACB3F ^ 0xE29.
    const uint32_t kFirst[] = {0x714AC516u, 0x714AC336u, 0x215638C0u, 0x06621CE6u};
    // These two belong to no game object, so the fixture's cleanup doesn't know them and the test
    // frees them itself.
    AreaEffector2D* a = NewObject<AreaEffector2D>();
    AreaEffector2D* b = NewObject<AreaEffector2D>();
    for (int i = 0; i < 100; ++i)
    {
        const uint32_t w = a->NextRandom();
        if (i < 4)
        {
            ASSERT_EQ(w, kFirst[i]) << i;
        }
        ASSERT_EQ(w, b->NextRandom()) << "two effectors made alike give one sequence";
        // Scales the low 23 bits to 0..1: the first value, 0x714AC516, keeps 0x4AC516 and gives
        // about 0.584. The largest, 0x7FFFFF, rounds to exactly 1, which is why the upper bound is
        // inclusive.
        const float r = static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f;
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
    DestroySingleObject(a);
    DestroySingleObject(b);

    // The fixed step advances an area's sequence only while it has contacts.
    settings().SetGravity(Vector2f(0, 0));
    Velto::GameObject& area = Area(10.0f, 5.0f);
    AreaEffector2D& effector = Get<AreaEffector2D>(area);
    // These steps run with an empty area and must not draw from the sequence.
    Step(3);
    Velto::GameObject& body = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Step(); // the contact begins inside this step, after the effectors ran
    ASSERT_EQ(effector.GetContacts().size(), 1u);
    Step(); // the first value pushes the body
    // Of all the steps so far only the last had a contact to push, so one value is used up and the
    // second is next. The check draws a value itself, so repeating it would give the third.
    EXPECT_EQ(effector.NextRandom(), kFirst[1]);
    EXPECT_GT(Get<Rigidbody2D>(body).GetVelocity().x, 0.0f);
}

TEST_F(Effector2DTest, RotatingTheAreaTurnsTheForceUnlessTheAngleIsGlobal)
{
    for (const bool global : {false, true})
    {
        SCOPED_TRACE(global);
        settings().SetGravity(Vector2f(0, 0));
        Velto::GameObject& area = Area(10.0f, 0.0f);
        Get<AreaEffector2D>(area).m_UseGlobalAngle = global;
        // A quaternion holds the sine and cosine of half the angle; 0.7853982 is 45 degrees in
        // radians, so the area turns by 90 degrees about z.
        area.GetTransform().SetRotation(Quaternionf(0, 0, std::sin(0.7853982f), std::cos(0.7853982f)));
        Velto::GameObject& body = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
        Step(3);
        // The force points along x when the angle is global. Otherwise it turns with the area, and
        // the same push ends up along y.
        const Vector2f v = Get<Rigidbody2D>(body).GetVelocity();
        if (global)
        {
            EXPECT_GT(v.x, 0.0f);
            EXPECT_NEAR(v.y, 0.0f, 1e-4f);
        }
        else
        {
            EXPECT_NEAR(v.x, 0.0f, 1e-4f);
            EXPECT_GT(v.y, 0.0f);
        }
        // An area left behind would go on pushing the body of the next pass.
        Destroy(area);
        Destroy(body);
    }
}

TEST_F(Effector2DTest, ColliderMaskKeepsOtherLayersOut)
{
    settings().SetGravity(Vector2f(0, 0));
    Velto::GameObject& area = Area(10.0f, 0.0f);
    Get<AreaEffector2D>(area).m_ColliderMask.m_Bits = 1u << 3;
    // The mask is written straight to the field after Area has set up the colliders, so they must
    // be refreshed to follow it.
    Get<AreaEffector2D>(area).RefreshColliders();
    Velto::GameObject& out = Make("Out", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    // Made without components so that the layer is set before the body and the collider are added.
    Velto::GameObject& in = Make("In", Vector3f(0.5f, 0, 0), {});
    in.SetLayer(3);
    AddComponent(in, kClassRigidbody2D, nullptr, nullptr);
    AddComponent(in, kClassCircleCollider2D, nullptr, nullptr);
    // The first step only starts the contact; the push comes in the later ones.
    Step(3);
    EXPECT_EQ(Get<Rigidbody2D>(out).GetVelocity().x, 0.0f);
    EXPECT_GT(Get<Rigidbody2D>(in).GetVelocity().x, 0.0f);
}
