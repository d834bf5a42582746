// Collider fixtures: bodies and matrices, the shape builders, the polygon
// validity test and the polygon decomposition.
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/physics/Physics2DTestSupport.h"

#include <box2d/box2d.h>
#include <cmath>
#include <limits>

using namespace physics_test;

namespace
{
// One row of the validity table: `name` is streamed into the failure message, so it should tell
// one row from another.
struct PolygonCase
{
    const char* name;
    std::vector<Vector2f> points;
    bool valid;
};

// With density 1 the mass Box2D computes for a shape equals its area, so the sum is the total area
// of the fixtures. Pieces that overlap are counted twice, which lets an area check catch a
// decomposition that covers a region more than once.
float FixtureArea(const Collider2D& collider)
{
    float area = 0.0f;
    for (b2Fixture* f : collider.GetFixtures())
    {
        b2MassData data;
        f->GetShape()->ComputeMass(&data, 1.0f);
        area += data.mass;
    }
    return area;
}

// Asks the collider as a whole, so a point counts as inside whichever piece of a decomposed shape
// holds it.
bool AnyFixtureContains(const Collider2D& collider, const Vector2f& p)
{
    return collider.OverlapPoint(p);
}
} // namespace

TEST(IsValidPolygonForBox2D, AcceptsOnlyWhatBox2DTakes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Box2D welds vertices nearer than half its linear slop (0.0025 by default) and takes at most
    // 8. The row with four points 0.001 apart in pairs therefore shrinks to two and fails, while
    // the five points with duplicates shrink to a real triangle and pass. The sliver has area 0.5
    // x 1 x 1e-7 = 5e-8, below float epsilon. In the huge row every coordinate is finite, but 3e38
    // - (-3e38) overflows to infinity.
    const PolygonCase cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"three collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"nine convex points",
         {{1, 0},
          {0.77f, 0.64f},
          {0.17f, 0.98f},
          {-0.5f, 0.87f},
          {-0.94f, 0.34f},
          {-0.94f, -0.34f},
          {-0.5f, -0.87f},
          {0.17f, -0.98f},
          {0.77f, -0.64f}},
         false},
        {"welded to two", {{0, 0}, {0.001f, 0}, {1, 0}, {1.001f, 0}}, false},
        {"thin sliver", {{0, 0}, {1, 0}, {1, 1e-7f}}, false},
        {"duplicates of a triangle", {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 1}}, true},
        {"not a number", {{0, 0}, {nan, 0}, {0, 1}}, false},
        {"huge", {{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, 3e38f}}, false},
        {"far out, cancelled in Box2D's fan", {{0, 0}, {1, 0}, {4.25352959e37f, 2097152.0f}}, false},
    };
    for (const PolygonCase& c : cases)
        EXPECT_EQ(IsValidPolygonForBox2D(c.points.data(), static_cast<int>(c.points.size())), c.valid) << c.name;
}

TEST_F(Physics2DTest, ColliderWithoutRigidbodySitsOnTheGroundWithItsWorldMatrix)
{
    Velto::GameObject& go = Make("Static", Vector3f(2, 3, 0), {kClassBoxCollider2D});
    Collider2D& c = Get<BoxCollider2D>(go);
    ASSERT_EQ(c.GetFixtureCount(), 1);
    EXPECT_EQ(c.GetBody(), GetGroundBody2D());
    EXPECT_EQ(c.GetAttachedRigidbody(), nullptr);
    // Column 3 holds the translation. With no rigidbody to carry the position, it has to be in the
    // fixture matrix itself.
    EXPECT_FLOAT_EQ(c.GetFixtureMatrix().Get(0, 3), 2.0f);
    EXPECT_FLOAT_EQ(c.GetFixtureMatrix().Get(1, 3), 3.0f);
    EXPECT_EQ(c.GetBodyScale().x, 1.0f);
    // The default box is 1 x 1, so at (2, 3) it spans x 1.5 to 2.5 and y 2.5 to 3.5. The first
    // point lies 0.1 inside the right and top sides, the second 0.1 outside the right side.
    EXPECT_TRUE(c.OverlapPoint(Vector2f(2.4f, 3.4f)));
    EXPECT_FALSE(c.OverlapPoint(Vector2f(2.6f, 3.0f)));
}

TEST_F(Physics2DTest, ChildColliderRidesTheParentBodyAndRebuildsOnlyWhenMovedRelativeToIt)
{
    Velto::GameObject& parent = Make("Parent", Vector3f(0, 0, 0), {kClassRigidbody2D});
    Velto::GameObject& child = Make("Child", Vector3f(1, 0, 0), {});
    // Keeping the world position leaves the child at (1, 0, 0). As the parent is at the origin,
    // that is also its offset in body space, which the circle centre is checked against below.
    child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays);
    // The collider is added after the parenting, so there is already a rigidbody above it to
    // attach to.
    AddComponent(child, kClassCircleCollider2D, nullptr, nullptr);
    CircleCollider2D& c = Get<CircleCollider2D>(child);
    ASSERT_EQ(c.GetAttachedRigidbody(), &Get<Rigidbody2D>(parent));
    // Kept only to compare addresses: the same pointer later means that no rebuild took place. It
    // must not be dereferenced once the child has moved relative to the body.
    b2Fixture* first = c.GetFixtures()[0];
    EXPECT_FLOAT_EQ(static_cast<b2CircleShape*>(first->GetShape())->m_p.x, 1.0f);
    parent.GetTransform().SetPosition(Vector3f(5, 5, 0));
    EXPECT_EQ(c.GetFixtures()[0], first) << "moving the parent keeps the fixtures";
    // This changes the offset from the body, so the centre baked into the circle shape has to go
    // from 1 to 2. The fixture is fetched again below because the old one may be gone.
    child.GetTransform().SetLocalPosition(Vector3f(2, 0, 0));
    ASSERT_EQ(c.GetFixtureCount(), 1);
    EXPECT_FLOAT_EQ(static_cast<b2CircleShape*>(c.GetFixtures()[0]->GetShape())->m_p.x, 2.0f);
    // Removing the rigidbody moves the collider to the ground body.
    DestroyObjectImmediate(&Get<Rigidbody2D>(parent), true);
    ASSERT_EQ(c.GetFixtureCount(), 1);
    EXPECT_EQ(c.GetBody(), GetGroundBody2D());
}

TEST_F(Physics2DTest, BodyRotationIsTakenOutOfTheShapeAndTiltFlattensIt)
{
    Velto::GameObject& turned = Make("Turned", Vector3f(0, 0, 0), {kClassRigidbody2D});
    // A quaternion holds the sine and cosine of half the angle: 0.3926991 is pi/8, giving a turn
    // of pi/4 about z.
    turned.GetTransform().SetRotation(Quaternionf(0, 0, std::sin(0.3926991f), std::cos(0.3926991f))); // 45 deg
    AddComponent(turned, kClassBoxCollider2D, nullptr, nullptr);
    const b2PolygonShape* box = static_cast<b2PolygonShape*>(Get<BoxCollider2D>(turned).GetFixtures()[0]->GetShape());
    for (int i = 0; i < box->m_count; ++i)
    {
        // The body already carries the 45 degrees, so the corners stay at (+-0.5, +-0.5) in body
        // space. If the shape held the turn as well, they would lie on the axes at a distance of
        // about 0.707.
        EXPECT_NEAR(std::fabs(box->m_vertices[i].x), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(box->m_vertices[i].y), 0.5f, 1e-5f);
    }
    Velto::GameObject& tilted = Make("Tilted", Vector3f(0, 0, 0), {});
    // Half the angle again: pi/6 gives 60 degrees. A turn about x leaves the width at 1 and
    // projects the height to 1 x cos 60 = 0.5, hence the area of 0.5 expected below.
    tilted.GetTransform().SetRotation(Quaternionf(std::sin(0.5235988f), 0, 0, std::cos(0.5235988f))); // 60 deg about x
    AddComponent(tilted, kClassBoxCollider2D, nullptr, nullptr);
    EXPECT_NEAR(FixtureArea(Get<BoxCollider2D>(tilted)), 0.5f, 1e-3f) << "cos 60 flattens the box";
}

TEST_F(Physics2DTest, BoxSizesThatBox2DWouldRejectGetNoFixture)
{
    // Size and scale combine: a width of 1e-4 is too thin for a fixture, 0.01 is enough, and a
    // normal size under a zero x scale collapses to no width at all.
    struct Case
    {
        Vector2f size;
        Vector3f scale;
        int fixtures;
    } cases[] = {
        {{1e-4f, 1.0f}, {1, 1, 1}, 0},
        {{0.01f, 1.0f}, {1, 1, 1}, 1},
        {{1.0f, 1.0f}, {0, 1, 1}, 0},
        {{1.0f, 1.0f}, {2, 3, 1}, 1},
    };
    for (const Case& c : cases)
    {
        Velto::GameObject& go = Make("Box", Vector3f(0, 0, 0), {});
        go.GetTransform().SetLocalScale(c.scale);
        AddComponent(go, kClassBoxCollider2D, nullptr, nullptr);
        Get<BoxCollider2D>(go).SetSize(c.size);
        // The explicit rebuild makes the count below reflect the size just set together with the
        // scale. The expected 0 also shows that the fixture of the default size does not linger.
        Get<BoxCollider2D>(go).RecreateShapes(false, nullptr);
        EXPECT_EQ(Get<BoxCollider2D>(go).GetFixtureCount(), c.fixtures) << c.size.x << " " << c.scale.x;
        Destroy(go);
    }
}

TEST_F(Physics2DTest, CircleRadiusFollowsTheLargestScaleAndSetRadiusClamps)
{
    Velto::GameObject& go = Make("Circle", Vector3f(0, 0, 0), {});
    // The radius takes the largest absolute scale of x and y: 0.5 x max(2, 3) = 1.5. The negative
    // sign must not make it negative or let the 2 win.
    go.GetTransform().SetLocalScale(Vector3f(2, -3, 1));
    AddComponent(go, kClassCircleCollider2D, nullptr, nullptr);
    CircleCollider2D& c = Get<CircleCollider2D>(go);
    EXPECT_FLOAT_EQ(c.GetFixtures()[0]->GetShape()->m_radius, 1.5f);
    // A zero scale would give a radius of 0, so the shape is held at a minimum of 1e-4. The
    // collider's own radius stays 0.5, which the next SetRadius call is compared with.
    go.GetTransform().SetLocalScale(Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(c.GetFixtures()[0]->GetShape()->m_radius, 1e-4f);
    b2Fixture* before = c.GetFixtures()[0];
    // The step of 5e-7 is large enough to survive float rounding near 0.5, so this tests the
    // tolerance and not two equal values.
    c.SetRadius(0.5f + 5e-7f);
    EXPECT_EQ(c.GetFixtures()[0], before) << "within 1e-6 nothing is rebuilt";
    c.SetRadius(0.0f);
    EXPECT_EQ(c.GetRadius(), 1e-4f);
}

TEST_F(Physics2DTest, EdgeDropsNearPointsRefusesShortListsAndCollidesFromBothSides)
{
    Velto::GameObject& go = Make("Edge", Vector3f(0, 0, 0), {kClassEdgeCollider2D});
    EdgeCollider2D& edge = Get<EdgeCollider2D>(go);
    // The second point is only 0.001 from the first. A Box2D chain requires neighbours farther
    // apart than its linear slop, 0.005 by default, so the point is dropped and two remain.
    const Vector2f three[] = {{0, 0}, {0.001f, 0}, {1, 0}};
    ASSERT_TRUE(edge.SetPoints(three, 3));
    ASSERT_EQ(edge.GetFixtureCount(), 1);
    EXPECT_EQ(static_cast<b2ChainShape*>(edge.GetFixtures()[0]->GetShape())->m_count, 2);
    b2Fixture* before = edge.GetFixtures()[0];
    // A list of one point is refused outright: the call returns false and the fixture built from
    // the earlier points stays.
    EXPECT_FALSE(edge.SetPoints(three, 1));
    EXPECT_EQ(edge.GetFixtures()[0], before);
    // Three equal points are long enough to be accepted, so the call returns true, but they weld
    // to a single point. Here the old fixture does go away, unlike after a refused list.
    const Vector2f same[] = {{1, 1}, {1, 1}, {1, 1}};
    EXPECT_TRUE(edge.SetPoints(same, 3));
    EXPECT_EQ(edge.GetFixtureCount(), 0);

    // A long floor edge: a ball falls onto it from above, another rises into it from below.
    const Vector2f line[] = {{-5, 0}, {5, 0}};
    edge.SetPoints(line, 2);
    // Both balls have radius 0.5 and start half a unit clear of the line. Being 2 apart in x, they
    // cannot touch each other, so only the edge can stop them.
    Velto::GameObject& above = Make("Above", Vector3f(0, 1, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Velto::GameObject& below = Make("Below", Vector3f(2, -1, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    // Reversed gravity drives this ball upwards into the underside of the edge.
    Get<Rigidbody2D>(below).SetGravityScale(-1.0f);
    Step(90);
    // A ball held by the edge rests near 0.5 from it, and 0.3 leaves room for some penetration.
    // One that passed through would end up on the other side with the opposite sign.
    EXPECT_GT(above.GetTransform().GetPosition().y, 0.3f);
    EXPECT_LT(below.GetTransform().GetPosition().y, -0.3f);
}

TEST_F(Physics2DTest, MaterialChangesReachFixturesWithoutARebuild)
{
    Velto::GameObject& go = Make("Box", Vector3f(0, 0, 0), {kClassBoxCollider2D});
    BoxCollider2D& box = Get<BoxCollider2D>(go);
    // These are the values a fixture gets when neither the collider nor the settings name a
    // material.
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.4f);
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetDensity(), 1.0f);
    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    material->Reset();
    material->SetFriction(0.7f);
    material->SetBounciness(0.25f);
    b2Fixture* before = box.GetFixtures()[0];
    box.SetMaterial(material->GetInstanceID());
    // The same fixture address shows that friction and restitution were written in place, so
    // `before` is still valid for the two reads below.
    EXPECT_EQ(box.GetFixtures()[0], before);
    EXPECT_FLOAT_EQ(before->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(before->GetRestitution(), 0.25f);
    // The settings' default material applies when the collider names none.
    box.SetMaterial(0);
    settings().m_DefaultMaterial = material;
    // Pushes the newly chosen default onto the existing fixtures, since the collider itself now
    // names no material.
    box.UpdateMaterialOnFixtures();
    EXPECT_FLOAT_EQ(box.GetFixtures()[0]->GetFriction(), 0.7f);
    // The default is cleared before the material is destroyed, so the settings do not go on naming
    // a dead object.
    settings().m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    DestroySingleObject(material);
}

TEST_F(Physics2DTest, PolygonPiecesCoverTheShapeWithHolesAndCancelledOverlaps)
{
    Velto::GameObject& go = Make("Poly", Vector3f(0, 0, 0), {kClassPolygonCollider2D});
    PolygonCollider2D& poly = Get<PolygonCollider2D>(go);
    ASSERT_EQ(poly.m_Points.GetPathCount(), 1);
    // The default path starts at its top point, (0, 1).
    EXPECT_NEAR(poly.m_Points.GetPath(0)[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(poly.m_Points.GetPath(0)[0].y, 1.0f, 1e-6f);
    // The first point follows from the unit one: 1 scaled by 2 and shifted by 1 gives y = 3.
    poly.CreateRegularPolygon(5, false, 2, 2, 1, 1);
    EXPECT_NEAR(poly.m_Points.GetPath(0)[0].y, 3.0f, 1e-6f);

    // Replaces all paths of the collider at once, then rebuilds the fixtures, so each check below
    // sees only the paths it passed in.
    auto setPaths = [&](std::initializer_list<std::vector<Vector2f>> paths)
    {
        poly.m_Points.SetPathCount(static_cast<int>(paths.size()));
        int i = 0;
        for (const std::vector<Vector2f>& path : paths)
        {
            Polygon2D::Path p(kMemTempAlloc);
            p.assign(path.data(), path.data() + path.size());
            poly.m_Points.GetPath(i++) = p;
        }
        poly.RefreshShapes();
    };
    const std::vector<Vector2f> square = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    setPaths({square});
    EXPECT_EQ(poly.GetFixtureCount(), 1);

    // An L shape: a 2 x 2 square less its upper right unit corner, so the area is 4 - 1 = 3. It is
    // concave and needs at least two convex pieces; the exact number is left open. The point (1.5,
    // 1.5) lies in the missing corner.
    const std::vector<Vector2f> ell = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    setPaths({ell});
    EXPECT_GE(poly.GetFixtureCount(), 2);
    EXPECT_NEAR(FixtureArea(poly), 3.0f, 0.05f);
    EXPECT_TRUE(AnyFixtureContains(poly, Vector2f(0.5f, 1.5f)));
    EXPECT_FALSE(AnyFixtureContains(poly, Vector2f(1.5f, 1.5f)));

    const std::vector<Vector2f> outer = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
    // Both paths run counter-clockwise, so the hole comes from one path lying inside the other and
    // not from opposite winding. The area is 4 x 4 - 2 x 2 = 12.
    setPaths({outer, square});
    EXPECT_FALSE(AnyFixtureContains(poly, Vector2f(0, 0))) << "the inner path is a hole";
    EXPECT_TRUE(AnyFixtureContains(poly, Vector2f(1.5f, 0)));
    EXPECT_NEAR(FixtureArea(poly), 12.0f, 0.1f);

    // Each point inside is covered twice, and an even cover counts as empty, just as in the hole
    // above.
    setPaths({square, square});
    EXPECT_EQ(poly.GetFixtureCount(), 0) << "identical paths cancel";

    // The point at 1e7 is beyond the range that TransformPath accepts. Only that path may be lost;
    // it must neither cut into the square nor take it down too.
    const std::vector<Vector2f> far = {{0, 0}, {1e7f, 0}, {0, 1}};
    setPaths({far, square});
    EXPECT_EQ(poly.GetFixtureCount(), 1) << "the far path is dropped, the square stays";
}

TEST_F(Physics2DTest, ShortFirstPathDoesNotDropTheValidPathsAfterIt)
{
    Velto::GameObject& go = Make("Poly", Vector3f(0, 0, 0), {kClassPolygonCollider2D});
    PolygonCollider2D& poly = Get<PolygonCollider2D>(go);
    poly.m_Points.SetPathCount(2);
    const Vector2f two[] = {{0, 0}, {1, 0}};
    const Vector2f four[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Two points enclose no area, so this path yields nothing. It comes first to show that the
    // build goes on to the next path instead of stopping.
    poly.m_Points.GetPath(0).assign(two, two + 2);
    poly.m_Points.GetPath(1).assign(four, four + 4);
    poly.RefreshShapes();
    EXPECT_EQ(poly.GetFixtureCount(), 1);
    // Now the short path is the only one, and the fixture of the former square must disappear.
    poly.m_Points.SetOnePath(two, 2);
    poly.RefreshShapes();
    EXPECT_EQ(poly.GetFixtureCount(), 0);
}

TEST_F(Physics2DTest, TransformPathRejectsNonFiniteAndFarPointsAndWeldsNeighbours)
{
    Velto::GameObject& go = Make("Poly", Vector3f(0, 0, 0), {kClassPolygonCollider2D});
    PolygonCollider2D& poly = Get<PolygonCollider2D>(go);
    // With the identity matrix the points pass through unchanged, so the counts depend only on the
    // path.
    const Matrix4x4f identity(Matrix4x4f::IdentityTag{});
    struct Case
    {
        std::vector<Vector2f> path;
        // The number of points left after welding. One infinite or too distant point makes it 0
        // for the whole path, while a path welded down to two still reports 2, so callers have to
        // check for three themselves.
        int written;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}}, 3},
        {{{0, 0}, {0.001f, 0}, {1, 1}}, 2},
        {{{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {1, 1}}, 0},
        {{{0, 0}, {1e6f + 1.0f, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases)
    {
        Polygon2D::Path path(kMemTempAlloc);
        path.assign(c.path.data(), c.path.data() + c.path.size());
        // Welding can only shorten the path, so room for its full size is enough.
        std::vector<Vector2f> out(path.size());
        EXPECT_EQ(poly.TransformPath(path, identity, out.data()), c.written);
    }
}

// A change of a shared material reaches every collider that uses it (its
// own or as the settings' default), on the fixtures it has and on the
// contacts they touch, and no collider of another material.
TEST_F(Physics2DTest, AChangedMaterialReachesTheFixturesOfEveryColliderThatUsesIt)
{
    PhysicsMaterial2D* shared = NewObject<PhysicsMaterial2D>();
    PhysicsMaterial2D* other = NewObject<PhysicsMaterial2D>();
    PhysicsMaterial2D* fallback = NewObject<PhysicsMaterial2D>();
    Velto::GameObject& floor = Make("Floor", Vector3f(0, 0, 0), {kClassBoxCollider2D});
    // The floor's top is at 0.5 and the ball's bottom at 0.9 - 0.5 = 0.4, so they overlap by 0.1
    // and a contact exists after one step. The other objects are at least 10 away and add none.
    Velto::GameObject& ball = Make("Ball", Vector3f(0, 0.9f, 0), {kClassRigidbody2D, kClassCircleCollider2D});
    Velto::GameObject& far = Make("Far", Vector3f(10, 0, 0), {kClassBoxCollider2D});
    Velto::GameObject& plain = Make("Plain", Vector3f(-10, 0, 0), {kClassBoxCollider2D});
    Velto::GameObject& poly = Make("Poly", Vector3f(20, 0, 0), {kClassPolygonCollider2D});
    Get<BoxCollider2D>(floor).SetMaterial(other->GetInstanceID());
    Get<CircleCollider2D>(ball).SetMaterial(shared->GetInstanceID());
    Get<BoxCollider2D>(far).SetMaterial(shared->GetInstanceID());
    Get<PolygonCollider2D>(poly).SetMaterial(shared->GetInstanceID());
    settings().m_DefaultMaterial = fallback;
    Step();
    b2ContactEdge* edge = Get<Rigidbody2D>(ball).GetBody()->GetContactList();
    ASSERT_NE(edge, nullptr);
    // Without this check the loop over fixtures below would pass for an empty polygon without
    // testing anything.
    ASSERT_GT(Get<PolygonCollider2D>(poly).GetFixtureCount(), 0);

    // No step or collider call follows before the checks, so the setters themselves must reach the
    // fixtures and the contact.
    shared->SetBounciness(0.7f);
    shared->SetFriction(0.9f);
    for (Collider2D* c :
         {static_cast<Collider2D*>(&Get<CircleCollider2D>(ball)), static_cast<Collider2D*>(&Get<BoxCollider2D>(far)),
          static_cast<Collider2D*>(&Get<PolygonCollider2D>(poly))})
        for (b2Fixture* fixture : c->GetFixtures())
        {
            EXPECT_FLOAT_EQ(fixture->GetRestitution(), 0.7f) << c->GetGameObject().GetName();
            EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.9f) << c->GetGameObject().GetName();
        }
    EXPECT_FLOAT_EQ(Get<BoxCollider2D>(floor).GetFixtures()[0]->GetRestitution(), 0.0f) << "another material";
    EXPECT_FLOAT_EQ(Get<BoxCollider2D>(plain).GetFixtures()[0]->GetRestitution(), 0.0f);
    // The touching contact mixes again: max(0.7, 0) and sqrt(0.9 x 0.4).
    EXPECT_NEAR(edge->contact->GetRestitution(), 0.7f, 1e-6f);
    // The floor's own material keeps the default friction of 0.4, so the mix is sqrt(0.36) = 0.6.
    EXPECT_NEAR(edge->contact->GetFriction(), std::sqrt(0.9f * 0.4f), 1e-5f);

    // The settings' default material is shared by every collider without one.
    fallback->SetBounciness(0.4f);
    EXPECT_FLOAT_EQ(Get<BoxCollider2D>(plain).GetFixtures()[0]->GetRestitution(), 0.4f);
    // A collider with its own material must not pick up a change of the default one.
    EXPECT_FLOAT_EQ(Get<BoxCollider2D>(far).GetFixtures()[0]->GetRestitution(), 0.7f);

    // References go first: the default is cleared and the colliders destroyed before the materials
    // they use.
    settings().m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    for (Velto::GameObject* go : {&ball, &floor, &far, &plain, &poly})
        Destroy(*go);
    DestroySingleObject(shared);
    DestroySingleObject(other);
    DestroySingleObject(fallback);
}
