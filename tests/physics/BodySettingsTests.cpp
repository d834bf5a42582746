// Rigidbody2D operations and the mass rule; settings, materials and the
// stored forms of the 2D classes, old versions included.
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/physics/Physics2DTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <box2d/box2d.h>
#include <cmath>
#include <limits>

using namespace physics_test;

TEST_F(Physics2DTest, StoredValuesAreRepairedByTheirClamps)
{
    Rigidbody2D* body = NewObject<Rigidbody2D>();
    // The fields are written directly, as loading would do, so no setter gets to correct them
    // before CheckConsistency runs.
    body->m_Mass = 0.0f;
    body->m_SleepingMode = 7;
    body->m_Interpolate = 3;
    body->m_CollisionDetection = 9;
    body->m_LinearDrag = -1.0f;
    body->CheckConsistency();
    // The floor is a small positive mass and not 0, so the mass can still be divided by.
    EXPECT_EQ(body->m_Mass, 1e-4f);
    // A mode outside its range falls back to a fixed default instead of being kept: 7 becomes
    // "start awake", and the interpolation and collision modes below go to none and 0.
    EXPECT_EQ(body->m_SleepingMode, kSleepStartAwake2D);
    EXPECT_EQ(body->m_Interpolate, kInterpolateNone2D);
    EXPECT_EQ(body->m_CollisionDetection, 0);
    EXPECT_EQ(body->m_LinearDrag, 0.0f);
    DestroySingleObject(body);

    struct Iterations
    {
        // At least one iteration is kept, so 0 and -5 both become 1. Values from 1 upwards pass
        // unchanged, as 9 shows.
        int stored, repaired;
    } iterations[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {9, 9}};
    for (const Iterations& c : iterations)
    {
        settings().m_PositionIterations = c.stored;
        settings().CheckConsistency();
        EXPECT_EQ(settings().m_PositionIterations, c.repaired) << c.stored;
    }
    struct Penalty
    {
        // The range is 1e-4 to 1. NaN needs its own case because it compares false with both
        // bounds and would slip through a plain clamp; here it ends at the lower bound.
        float stored, repaired;
    } penalties[] = {{5.0f, 1.0f}, {0.0f, 1e-4f}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 1e-4f}};
    for (const Penalty& c : penalties)
    {
        settings().m_MinPenetrationForPenalty = c.stored;
        settings().CheckConsistency();
        EXPECT_EQ(settings().m_MinPenetrationForPenalty, c.repaired) << c.stored;
    }

    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    material->Reset();
    EXPECT_EQ(material->GetFriction(), 0.4f);
    EXPECT_EQ(material->GetBounciness(), 0.0f);
    // The material's setter clamps at once, without CheckConsistency: -1 becomes 0 and 2e5 becomes
    // the upper bound of 1e5.
    material->SetFriction(-1.0f);
    EXPECT_EQ(material->GetFriction(), 0.0f);
    material->SetFriction(2e5f);
    EXPECT_EQ(material->GetFriction(), 1e5f);
    DestroySingleObject(material);

    BoxCollider2D* box = NewObject<BoxCollider2D>();
    // An infinite offset and an empty or NaN size cannot make a usable shape. The offset's x goes
    // back to 0 and the zero width to 1.
    box->m_Offset = Vector2f(std::numeric_limits<float>::infinity(), 0.0f);
    box->m_Size = Vector2f(0.0f, std::numeric_limits<float>::quiet_NaN());
    box->CheckConsistency();
    EXPECT_EQ(box->m_Offset.x, 0.0f);
    EXPECT_EQ(box->m_Size.x, 1.0f);
    DestroySingleObject(box);
}

TEST_F(Physics2DTest, NewSettingsLetEveryLayerPairCollideAndRefuseBadLayers)
{
    EXPECT_EQ(settings().m_Gravity.y, -9.81f);
    EXPECT_EQ(settings().m_VelocityIterations, 8);
    EXPECT_EQ(settings().m_PositionIterations, 3);
    // One 32-bit row per layer. This is an ASSERT because the code below indexes into the matrix.
    ASSERT_EQ(settings().m_LayerCollisionMatrix.size(), 32u);
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b)
            ASSERT_FALSE(settings().GetIgnoreLayerCollision(a, b));
    // The capture starts just before the two bad calls, so the count below covers them alone. Each
    // logs the message once and answers false, meaning the pair is not ignored.
    velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
    EXPECT_FALSE(settings().GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(settings().GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 2u);
    // A short stored matrix is never read past its end.
    settings().m_LayerCollisionMatrix.resize_uninitialized(3);
    // A cleared bit means "ignore", so a zero row makes layer 2 ignore every layer, 5 included.
    settings().m_LayerCollisionMatrix[2] = 0;
    EXPECT_TRUE(settings().GetIgnoreLayerCollision(2, 5));
    // Row 20 lies beyond the three stored rows and is answered as colliding, the same default the
    // repair below writes.
    EXPECT_FALSE(settings().GetIgnoreLayerCollision(20, 5));
    // The repair brings the matrix back to 32 rows and fills the added ones with set bits, so
    // layers absent from the data collide with everything.
    settings().CheckConsistency();
    EXPECT_EQ(settings().m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(settings().m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
}

TEST_F(Physics2DTest, GravityWakesOnlyDynamicBodiesThatFeelIt)
{
    Velto::GameObject& a = Make("A", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Velto::GameObject& noGravity = Make("B", Vector3f(3, 0, 0), {kClassRigidbody2D});
    Velto::GameObject& kinematic = Make("C", Vector3f(6, 0, 0), {kClassRigidbody2D});
    Get<Rigidbody2D>(noGravity).SetGravityScale(0.0f);
    // The flag is a plain field; PostLoad then carries it over to the Box2D body.
    Get<Rigidbody2D>(kinematic).m_IsKinematic = true;
    Get<Rigidbody2D>(kinematic).PostLoad(0);
    for (Velto::GameObject* go : {&a, &noGravity, &kinematic})
        Get<Rigidbody2D>(*go).Sleep();
    // Changing gravity to zero wakes nothing, as no body would start to move. The next call sets a
    // real pull, and then A alone wakes: B has a gravity scale of 0 and C is kinematic.
    settings().SetGravity(Vector2f(0, 0));
    EXPECT_TRUE(Get<Rigidbody2D>(a).IsSleeping());
    settings().SetGravity(Vector2f(0, -1));
    EXPECT_FALSE(Get<Rigidbody2D>(a).IsSleeping());
    EXPECT_TRUE(Get<Rigidbody2D>(noGravity).IsSleeping());
    EXPECT_TRUE(Get<Rigidbody2D>(kinematic).IsSleeping());
}

TEST_F(Physics2DTest, ContactMaterialsMixAsBox2DDoes)
{
    PhysicsMaterial2D* m1 = NewObject<PhysicsMaterial2D>();
    PhysicsMaterial2D* m2 = NewObject<PhysicsMaterial2D>();
    // Box2D mixes friction as the geometric mean and restitution as the larger value: sqrt(0.5 x
    // 0.2) = 0.316 and max(0.3, 0.8) = 0.8.
    m1->SetFriction(0.5f);
    m1->SetBounciness(0.3f);
    m2->SetFriction(0.2f);
    m2->SetBounciness(0.8f);
    Velto::GameObject& floor = Make("Floor", Vector3f(0, 0, 0), {kClassBoxCollider2D});
    // Placed low enough to touch the floor from the start, so a single step is enough to create
    // the contact.
    Velto::GameObject& ball = Make("Ball", Vector3f(0, 0.9f, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Get<BoxCollider2D>(floor).SetMaterial(m1->GetInstanceID());
    Get<CircleCollider2D>(ball).SetMaterial(m2->GetInstanceID());
    Step();
    // The floor has no rigidbody of its own, so the contact is looked up from the ball's body.
    b2ContactEdge* edge = Get<Rigidbody2D>(ball).GetBody()->GetContactList();
    ASSERT_NE(edge, nullptr);
    EXPECT_NEAR(edge->contact->GetFriction(), 0.316f, 1e-3f);
    EXPECT_NEAR(edge->contact->GetRestitution(), 0.8f, 1e-6f);
    // The colliders go before the materials they refer to.
    Destroy(ball);
    Destroy(floor);
    DestroySingleObject(m1);
    DestroySingleObject(m2);
}

TEST_F(Physics2DTest, MassRuleGivesTheStoredMassAtTheCentroidOfSolidFixtures)
{
    Velto::GameObject& go = Make("Body", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassBoxCollider2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    // The offset is a plain field, so it is set before the calls that bring the shape and the mass
    // up to date.
    Get<BoxCollider2D>(go).m_Offset = Vector2f(1.0f, 0.0f);
    Get<BoxCollider2D>(go).SetSize(Vector2f(2.0f, 2.0f));
    rb.m_Mass = 3.0f;
    rb.PostLoad(0);
    b2Body* body = rb.GetBody();
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    // The centre of mass follows the box to its offset; the body's origin stays at 0.
    EXPECT_NEAR(body->GetLocalCenter().x, 1.0f, 1e-5f);
    // A 2x2 box of mass 3 about its centre: m (w^2 + h^2) / 12 = 2.
    EXPECT_NEAR(body->GetInertia() - 3.0f * 1.0f, 2.0f, 1e-3f);
    // A trigger adds no mass and moves no centre.
    AddComponent(go, kClassCircleCollider2D, nullptr, nullptr);
    // The circle is far off to the left, so the centre would move visibly if a trigger were
    // counted.
    Get<CircleCollider2D>(go).m_Offset = Vector2f(-5.0f, 0.0f);
    Get<CircleCollider2D>(go).SetIsTrigger(true);
    EXPECT_NEAR(body->GetLocalCenter().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    // Without solid fixtures: the origin and an inertia of 1.
    Get<BoxCollider2D>(go).SetEnabled(false);
    // Disabling the box leaves just the trigger, which does not count as solid. With the centre
    // back at the origin there is no m d^2 share to take off the inertia.
    EXPECT_NEAR(body->GetLocalCenter().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->GetInertia(), 1.0f, 1e-5f);
}

TEST_F(Physics2DTest, FrozenPositionKeepsTheCentreWhileTheBodyTurns)
{
    Velto::GameObject& go = Make("Pinned", Vector3f(2, 3, 0), {kClassRigidbody2D, kClassBoxCollider2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    // Constraints are bits of one field and take effect through UpdateConstraints. Gravity is left
    // on here, so the pin has to hold the centre against it for 60 steps while the spin goes on.
    rb.m_Constraints = kFreezePositionX2D | kFreezePositionY2D;
    rb.UpdateConstraints(false);
    rb.GetBody()->SetAngularVelocity(2.0f);
    Step(60);
    // The tolerance is wide because the position is held by a joint, which the solver satisfies
    // only approximately.
    EXPECT_NEAR(rb.GetBody()->GetWorldCenter().x, 2.0f, 1e-2f);
    EXPECT_NEAR(rb.GetBody()->GetWorldCenter().y, 3.0f, 1e-2f);
    EXPECT_GT(std::fabs(rb.GetBody()->GetAngle()), 0.5f);
    // The assignment replaces both position bits, so the joint that held the centre has to be gone
    // as well. Freezing the rotation uses the body's own fixed-rotation flag and needs no joint.
    rb.m_Constraints = kFreezeRotation2D;
    rb.UpdateConstraints(false);
    EXPECT_TRUE(rb.GetBody()->IsFixedRotation());
    EXPECT_EQ(GetWorld2D()->GetJointCount(), 0);
}

TEST_F(Physics2DTest, ForcesAndImpulsesActOnDynamicBodiesOnly)
{
    // Without gravity any velocity read below comes from the forces alone.
    settings().SetGravity(Vector2f(0, 0));
    Velto::GameObject& go = Make("Dynamic", Vector3f(0, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    rb.m_Mass = 2.0f;
    rb.PostLoad(0);
    rb.Sleep();
    // An impulse changes the velocity at once by impulse / mass, 4 / 2 = 2, and wakes the sleeping
    // body.
    rb.AddForce(Vector2f(4, 0), kForceMode2DImpulse);
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_FLOAT_EQ(rb.GetVelocity().x, 2.0f);
    // Back to zero, so that the checks after this see the force and not the impulse.
    rb.SetVelocity(Vector2f(0, 0));
    rb.AddForce(Vector2f(4, 0), kForceMode2DForce);
    EXPECT_EQ(rb.GetVelocity().x, 0.0f) << "a force waits for the step";
    Step();
    // Only the sign is checked, since the exact speed depends on the step length and the drag.
    EXPECT_GT(rb.GetVelocity().x, 0.0f);

    Velto::GameObject& k = Make("Kinematic", Vector3f(5, 0, 0), {kClassRigidbody2D});
    Get<Rigidbody2D>(k).m_IsKinematic = true;
    Get<Rigidbody2D>(k).PostLoad(0);
    // The same impulse that gave the dynamic body a speed of 2 must leave a kinematic one at rest.
    Get<Rigidbody2D>(k).AddForce(Vector2f(4, 0), kForceMode2DImpulse);
    EXPECT_EQ(Get<Rigidbody2D>(k).GetVelocity().x, 0.0f);
}

TEST_F(Physics2DTest, SmallMovesKeepTheInterpolationHistoryAndTeleportsCancelIt)
{
    Velto::GameObject& go = Make("Smooth", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Rigidbody2D& rb = Get<Rigidbody2D>(go);
    rb.m_Interpolate = kInterpolate2D;
    rb.SetGravityScale(0.0f);
    // The interpolation mode was written as a plain field, so the body is registered with the
    // manager by hand before the steps that build its history.
    manager().RegisterRigidbody(rb);
    Step(2);
    ASSERT_TRUE(rb.m_HistoryValid);
    // A shift of 5e-5 counts as no real move, so the history survives; this lets tiny differences
    // in a written-back position pass without a jump in the smoothing.
    go.GetTransform().SetPosition(rb.m_CurrentPose.position + Vector3f(5e-5f, 0, 0));
    EXPECT_TRUE(rb.m_HistoryValid);
    // A whole unit is a teleport: the history is dropped, or the object would be drawn sliding
    // between the old and new places, and the body is moved without waiting for a step.
    go.GetTransform().SetPosition(Vector3f(1, 0, 0));
    EXPECT_FALSE(rb.m_HistoryValid);
    EXPECT_FLOAT_EQ(rb.GetBody()->GetPosition().x, 1.0f);
}

TEST_F(Physics2DTest, RemovingARigidbodyHandsChildCollidersToTheNextOneUp)
{
    Velto::GameObject& top = Make("Top", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Velto::GameObject& middle = Make("Middle", Vector3f(0, 0, 0), {});
    middle.GetTransform().SetParent(&top.GetTransform(), kWorldPositionStays);
    AddComponent(middle, kClassRigidbody2D, nullptr, nullptr);
    Velto::GameObject& leaf = Make("Leaf", Vector3f(1, 0, 0), {});
    leaf.GetTransform().SetParent(&middle.GetTransform(), kWorldPositionStays);
    AddComponent(leaf, kClassBoxCollider2D, nullptr, nullptr);
    BoxCollider2D& box = Get<BoxCollider2D>(leaf);
    // A collider without a rigidbody of its own belongs to the nearest one above it, here Middle's
    // and not Top's.
    EXPECT_EQ(box.GetAttachedRigidbody(), &Get<Rigidbody2D>(middle));
    // This removes the component and not its game object, so Leaf stays below Middle and the
    // search goes on up to Top.
    DestroyObjectImmediate(&Get<Rigidbody2D>(middle), true);
    EXPECT_EQ(box.GetAttachedRigidbody(), &Get<Rigidbody2D>(top));
    // Exactly one fixture: the collider's shape has to be made again on Top's body, neither lost
    // with the old body nor doubled.
    EXPECT_EQ(box.GetFixtureCount(), 1);
}

// ---- Stored forms ------------------------------------------------------------------------------

namespace
{
// The Old structs write files in earlier layouts. FileWithLayout stores one under the class ID of
// the current class, whose own reading code then has to cope with it. Names and order in Transfer
// are the stored form, so changing them changes what is tested.
struct OldRigidbody
{
    Velto::GameObject* owner = nullptr;
    float mass = 2.0f;
    bool fixedAngle = true;
    template <class T> void Transfer(T& t)
    {
        // The version number tells the reader that this is old data; without it the conversion of
        // m_FixedAngle could not be told from a current file.
        t.SetVersion(1);
        t.TransferPPtr(owner, "m_GameObject", 0x10041);
        t.Transfer(mass, "m_Mass");
        t.Transfer(fixedAngle, "m_FixedAngle");
    }
};

struct OldSettings
{
    bool hitTriggers = false;
    bool startInColliders = false;
    bool deleteStops = true;
    // Two rows instead of 32, both zero: layers 0 and 1 ignore everything, and the rows for the
    // others are absent.
    std::vector<uint32_t> matrix{0u, 0u};
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        t.Transfer(startInColliders, "m_RaycastsStartInColliders");
        t.Transfer(deleteStops, "m_DeleteStopsCallbacks");
        // Three one-byte flags come before this; the padding puts the array that follows on an
        // aligned offset.
        t.Align();
        t.Transfer(matrix, "m_LayerCollisionMatrix");
    }
};

struct OldBox
{
    Velto::GameObject* owner = nullptr;
    Vector2f center{0.25f, -0.5f};
    Vector2f size{2.0f, 3.0f};
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        t.TransferPPtr(owner, "m_GameObject", 0x10041);
        t.Transfer(size, "m_Size");
        // m_Center is the earlier name of the field that loads into m_Offset.
        t.Transfer(center, "m_Center");
    }
};

struct OldArea
{
    Velto::GameObject* owner = nullptr;
    float direction = 45.0f;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        t.TransferPPtr(owner, "m_GameObject", 0x10041);
        // The angle under its earlier name, with no flag for world or local space, so the reader
        // has to supply one.
        t.Transfer(direction, "m_ForceDirection");
    }
};

struct OldPolygon
{
    Velto::GameObject* owner = nullptr;
    Polygon2DPaths paths;
    template <class T> void Transfer(T& t)
    {
        // No version is set here: the sole difference tested is the name m_Poly for what is now
        // m_Points.
        t.TransferPPtr(owner, "m_GameObject", 0x10041);
        t.Transfer(paths, "m_Poly");
    }
};
} // namespace

TEST_F(Physics2DTest, OlderVersionsAndRenamedFieldsLoad)
{
    Rigidbody2D* body = NewObject<Rigidbody2D>();
    OldRigidbody oldBody;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassRigidbody2D, oldBody), *body));
    EXPECT_EQ(body->m_Mass, 2.0f);
    // The old yes/no flag turns into one bit of the constraints; masking checks that bit and
    // leaves the others open.
    EXPECT_EQ(body->m_Constraints & kFreezeRotation2D, kFreezeRotation2D);
    DestroySingleObject(body);

    Physics2DSettings* stored = NewObject<Physics2DSettings>();
    OldSettings oldSettings;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassPhysics2DSettings, oldSettings), *stored));
    EXPECT_FALSE(stored->m_QueriesHitTriggers);
    EXPECT_FALSE(stored->m_QueriesStartInColliders);
    EXPECT_TRUE(stored->m_ChangeStopsCallbacks);
    // Loading keeps the two stored rows as they are and this call adds the rest. Row 1 is still
    // zero, so (1, 4) is ignored, while row 5 was added with set bits and collides.
    stored->CheckConsistency();
    ASSERT_EQ(stored->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_TRUE(stored->GetIgnoreLayerCollision(1, 4));
    EXPECT_FALSE(stored->GetIgnoreLayerCollision(5, 4));
    DestroySingleObject(stored);

    BoxCollider2D* box = NewObject<BoxCollider2D>();
    OldBox oldBox;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassBoxCollider2D, oldBox), *box));
    EXPECT_EQ(box->m_Offset.x, 0.25f);
    EXPECT_EQ(box->m_Size.y, 3.0f);
    DestroySingleObject(box);

    AreaEffector2D* area = NewObject<AreaEffector2D>();
    OldArea oldArea;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassAreaEffector2D, oldArea), *area));
    EXPECT_EQ(area->m_ForceAngle, 45.0f);
    EXPECT_TRUE(area->m_UseGlobalAngle) << "data from before the flag existed is in world space";
    DestroySingleObject(area);

    PolygonCollider2D* polygon = NewObject<PolygonCollider2D>();
    OldPolygon oldPolygon;
    // A triangle and a square: the different point counts show that the paths were neither merged
    // nor swapped.
    oldPolygon.paths.m_Paths = {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}};
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassPolygonCollider2D, oldPolygon), *polygon));
    ASSERT_EQ(polygon->m_Points.GetPathCount(), 2);
    EXPECT_EQ(polygon->m_Points.GetPath(1).size(), 4u);
    DestroySingleObject(polygon);
}

TEST_F(Physics2DTest, EveryClassRoundTripsItsFields)
{
    // Both stored forms are tried: with type trees, which describe the fields in the file, and
    // without them, where reader and writer have to agree on the layout.
    for (const bool trees : {true, false})
    {
        SCOPED_TRACE(trees);
        Physics2DSettings* a = NewObject<Physics2DSettings>();
        a->m_Gravity = Vector2f(1, 2);
        a->m_ChangeStopsCallbacks = true;
        a->m_LayerCollisionMatrix[7] = 0x1234u;
        // The target is a fresh object, so a changed value found in it can only have come through
        // the file.
        Physics2DSettings* b = NewObject<Physics2DSettings>();
        ASSERT_TRUE(player_test::RoundTrip(*a, *b, false, trees));
        EXPECT_EQ(b->m_Gravity.y, 2.0f);
        EXPECT_TRUE(b->m_ChangeStopsCallbacks);
        EXPECT_EQ(b->m_LayerCollisionMatrix[7], 0x1234u);
        DestroySingleObject(a);
        DestroySingleObject(b);

        AreaEffector2D* e = NewObject<AreaEffector2D>();
        e->m_ForceMagnitude = 3.0f;
        e->m_ForceTarget = 1;
        e->m_ColliderMask.m_Bits = 0x55u;
        AreaEffector2D* f = NewObject<AreaEffector2D>();
        ASSERT_TRUE(player_test::RoundTrip(*e, *f, false, trees));
        EXPECT_EQ(f->m_ForceMagnitude, 3.0f);
        EXPECT_EQ(f->m_ForceTarget, 1);
        EXPECT_EQ(f->m_ColliderMask.m_Bits, 0x55u);
        // The flag stays false for current data. Version 1 data loads it as true, so that
        // conversion must not run here.
        EXPECT_FALSE(f->m_UseGlobalAngle);
        DestroySingleObject(e);
        DestroySingleObject(f);

        EdgeCollider2D* g = NewObject<EdgeCollider2D>();
        const Vector2f points[] = {{0, 0}, {1, 1}, {2, 0}};
        g->m_Points.assign(points, points + 3);
        g->m_IsTrigger = true;
        EdgeCollider2D* h = NewObject<EdgeCollider2D>();
        ASSERT_TRUE(player_test::RoundTrip(*g, *h, false, trees));
        EXPECT_EQ(h->m_Points.size(), 3u);
        EXPECT_TRUE(h->m_IsTrigger);
        DestroySingleObject(g);
        DestroySingleObject(h);
    }
}

// Writes the seed corpus of fuzz/physics2d_transfer: every class in its
// current form (with and without type trees, both byte orders) and the older
// layouts. Run on demand: --gtest_also_run_disabled_tests.
TEST_F(Physics2DTest, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/physics2d_transfer/";
    // Returns nothing because ASSERT needs a void function. A failed open leaves this lambda and
    // not the test, so the remaining seeds are still tried. The folder must exist, as fopen does
    // not create it.
    auto save = [&](const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    std::vector<Object*> objects = {NewObject<Physics2DSettings>(), NewObject<PhysicsMaterial2D>(),
                                    NewObject<Rigidbody2D>(),       NewObject<BoxCollider2D>(),
                                    NewObject<CircleCollider2D>(),  NewObject<EdgeCollider2D>(),
                                    NewObject<PolygonCollider2D>(), NewObject<AreaEffector2D>()};
    for (Object* object : objects)
    {
        // Starting from the defaults keeps the seeds the same from run to run.
        object->Reset();
        // Four files per object, 8 x 4 = 32 in all, each told apart by its name's endings; the
        // older layouts below add five more.
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(object, 1);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                save(std::string(object->GetClassName()) + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"),
                     bytes);
            }
        DestroySingleObject(object);
    }
    OldRigidbody oldBody;
    save("Rigidbody2D_v1", player_test::FileWithLayout(kClassRigidbody2D, oldBody));
    OldSettings oldSettings;
    save("Physics2DSettings_v1_short_matrix", player_test::FileWithLayout(kClassPhysics2DSettings, oldSettings));
    OldBox oldBox;
    save("BoxCollider2D_v1_center", player_test::FileWithLayout(kClassBoxCollider2D, oldBox));
    OldArea oldArea;
    save("AreaEffector2D_v1_direction", player_test::FileWithLayout(kClassAreaEffector2D, oldArea));
    OldPolygon oldPolygon;
    // The second path has a corner at 1e30: a finite float, but its square overflows to infinity,
    // which gives the fuzzer a start near the numeric limits.
    oldPolygon.paths.m_Paths = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1e30f, 0}, {0, 1}}};
    save("PolygonCollider2D_poly", player_test::FileWithLayout(kClassPolygonCollider2D, oldPolygon));
}

TEST_F(Physics2DTest, RootMotionAndRotationMovesReachTheBody)
{
    settings().SetGravity(Vector2f(0, 0));
    Velto::GameObject& k = Make("Kinematic", Vector3f(1, 1, 0), {kClassRigidbody2D});
    Rigidbody2D& kinematic = Get<Rigidbody2D>(k);
    kinematic.m_IsKinematic = true;
    kinematic.PostLoad(0);
    // A turn by an angle about z is stored as the sine and cosine of half of it, here 0.6 for an
    // angle of 1.2.
    const float half = 0.5f * 1.2f;
    // Both quaternion parts are negated, which is the same rotation. Read without making w
    // positive, the angle would come out a full turn away, at 1.2 - 6.283. The z shift of 3 has no
    // place in a 2D body.
    RootMotion2D motion{Vector3f(0.5f, -0.25f, 3.0f), Quaternionf(0, 0, -std::sin(half), -std::cos(half)), 1.0f, false};
    // The message carries a pointer, and the receiver reports back through the applied flag, so
    // motion has to live until the call returns.
    MessageData data = MessageData::Pointer(&motion, kMessageParamAnimatorMove);
    k.SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.applied);
    // The shift is added to the position, 1 + 0.5 and 1 - 0.25, and reaches the body without a
    // step.
    EXPECT_FLOAT_EQ(kinematic.GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(kinematic.GetBody()->GetPosition().y, 0.75f);
    EXPECT_NEAR(kinematic.GetBody()->GetAngle(), 1.2f, 1e-5f) << "the angle of the target, w made positive";

    Velto::GameObject& d = Make("Dynamic", Vector3f(5, 0, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Rigidbody2D& body = Get<Rigidbody2D>(d);
    body.GetBody()->SetAngularVelocity(0.5f);
    // The turn happens during the next step, and until then the body keeps its own velocity aside.
    // The target is in radians, whereas GetAngularVelocity answers in degrees: 0.5 x 57.29578 is
    // about 28.65.
    body.MoveRotation(0.3f);
    EXPECT_NEAR(body.GetAngularVelocity(), 0.5f * 57.29578f, 1e-3f) << "the saved velocity while the move is pending";
    Step();
    // The body lands on the target itself, without the extra turn its own 0.5 would have added
    // during the step.
    EXPECT_NEAR(body.GetBody()->GetAngle(), 0.3f, 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetAngularVelocity(), 0.5f, 1e-5f) << "the saved velocity comes back";
    // The damping, too, must be back at the stored drag once the move is over.
    EXPECT_FLOAT_EQ(body.GetBody()->GetAngularDamping(), body.m_AngularDrag);
}
