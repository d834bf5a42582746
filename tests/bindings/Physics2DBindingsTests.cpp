// The managed 2D physics API end to end: managed calls into live colliders,
// bodies and queries, with the exceptions and log lines scripts see.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "managed/engine-api/Physics2D.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Game objects listed in m_Objects are destroyed after each test, so bodies and colliders do not
// stay behind to be hit by a later test's raycast.
class Physics2DBindings : public bindingtest::ScriptBindingTest
{
protected:
    void TearDown() override
    {
        for (Velto::GameObject* go : m_Objects)
            DestroyObjectImmediate(go, true);
        m_Objects.clear();
    }
    // The position is set before the component is added, so a collider starts out at its final
    // place. The cast of the wrapper is unchecked: Managed must be the managed class that belongs
    // to the given class id.
    template <class Managed> Managed* Add(const char* name, ClassID component, const Vector3f& at = Vector3f(0, 0, 0))
    {
        Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
        go.GetTransform().SetPosition(at);
        m_Objects.push_back(&go);
        Velto::Component* native = AddComponent(go, component, nullptr, nullptr);
        return reinterpret_cast<Managed*>(GetOrCreateScriptingObject(native));
    }
    // The cached pointer is dereferenced without a check, so the wrapper's native object must
    // still exist.
    template <class Native> static Native& NativeOf(void* managed)
    {
        return *static_cast<Native*>(GetCachedPtrOfScriptingObject(static_cast<ScriptingObjectPtr>(managed)));
    }
    // Builds a managed array by writing each point to its element address. The element size is
    // given both at creation and at access, and the two must agree.
    static ambrel::ArrayOf<VE::Vector2>* Points(std::initializer_list<VE::Vector2> points)
    {
        ScriptingArrayPtr array =
            NewScriptingArray(apitest::EngineClass("Vector2"), sizeof(VE::Vector2), static_cast<int>(points.size()));
        int i = 0;
        for (const VE::Vector2& p : points)
            *static_cast<VE::Vector2*>(GetScriptingArrayElementAddress(array, i++, sizeof p)) = p;
        return reinterpret_cast<ambrel::ArrayOf<VE::Vector2>*>(array);
    }
    std::vector<Velto::GameObject*> m_Objects;
};

TEST_F(Physics2DBindings, EdgeAndPolygonPointSettersRefuseWhatTheyCannotBuild)
{
    auto* edge = Add<VE::EdgeCollider2D>("Edge", kClassEdgeCollider2D);
    EdgeCollider2D& nativeEdge = NativeOf<EdgeCollider2D>(edge);
    // The fixture's address is kept so that the same pointer afterwards shows the refused setters
    // did not rebuild the shape.
    b2Fixture* before = nativeEdge.GetFixtures()[0];
    {
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        // One point makes no segment, so the call is refused. The null array is refused with the
        // same message, and the count reaches 2 because both calls share one capture.
        edge->set_points(Points({{1, 1}}));
        EXPECT_EQ(log.Count("Invalid points assigned to 2D edge collider."), 1u);
        edge->set_points(nullptr);
        EXPECT_EQ(log.Count("Invalid points assigned to 2D edge collider."), 2u);
    }
    EXPECT_EQ(nativeEdge.GetFixtures()[0], before);
    EXPECT_EQ(nativeEdge.m_Points.size(), 2u);

    auto* polygon = Add<VE::PolygonCollider2D>("Polygon", kClassPolygonCollider2D);
    PolygonCollider2D& nativePolygon = NativeOf<PolygonCollider2D>(polygon);
    {
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        // Two points enclose no area. Unlike the edge collider, the polygon accepts them without a
        // log line and is left with no fixture.
        polygon->set_points(Points({{0, 0}, {1, 0}}));
        EXPECT_EQ(nativePolygon.GetFixtureCount(), 0);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_EQ(ExceptionMessage(
                  [&] {
                      polygon->SetPath(-1, Points({{0, 0}, {1, 0}, {0, 1}}));
                  }),
              "ArgumentException: Path -1 does not exist; negative path index is invalid.");
    // A triangle is the smallest outline with an area, and setting it as path 0 brings back one
    // fixture.
    polygon->SetPath(0, Points({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(nativePolygon.GetFixtureCount(), 1);
    {
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kPreprocess);
        // An index past the end is only logged, while a negative one throws. With one path
        // present, index 3 adds nothing and the triangle stays.
        polygon->SetPath(3, Points({{5, 5}, {6, 5}, {5, 6}}));
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 1u);
    }
    EXPECT_EQ(nativePolygon.m_Points.GetPathCount(), 1);
    EXPECT_EQ(nativePolygon.GetFixtureCount(), 1);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // exception's type and leaves its message open.
    EXPECT_EQ(ExceptionMessage([&] { polygon->set_pathCount(-2); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ(nativePolygon.m_Points.GetPathCount(), 1) << "a negative count changes nothing";
    polygon->set_pathCount(0);
    EXPECT_EQ(nativePolygon.GetFixtureCount(), 0);
}

TEST_F(Physics2DBindings, CollidersAndMaterialsThroughTheirProperties)
{
    auto* circle = Add<VE::CircleCollider2D>("Circle", kClassCircleCollider2D);
    // A radius of 0 is raised to the smallest one allowed, 0.0001.
    circle->set_radius(0.0f);
    EXPECT_EQ(circle->get_radius(), 1e-4f);
    EXPECT_EQ(circle->get_sharedMaterial(), nullptr);
    EXPECT_EQ(circle->get_attachedRigidbody(), nullptr);
    PhysicsMaterial2D* material = NewObject<PhysicsMaterial2D>();
    auto* managedMaterial = reinterpret_cast<VE::PhysicsMaterial2D*>(GetOrCreateScriptingObject(material));
    // Material values are clamped: a bounciness of 300000 comes back as 100000, and a friction of
    // -4 becomes 0. The friction is read from the native object to show that the managed call
    // reached it.
    managedMaterial->set_bounciness(3e5f);
    EXPECT_EQ(managedMaterial->get_bounciness(), 1e5f);
    managedMaterial->set_friction(-4.0f);
    EXPECT_EQ(material->GetFriction(), 0.0f);
    circle->set_sharedMaterial(managedMaterial);
    EXPECT_EQ(circle->get_sharedMaterial(), managedMaterial);
    circle->set_sharedMaterial(nullptr);
    EXPECT_EQ(circle->get_sharedMaterial(), nullptr);
    circle->set_isTrigger(true);
    EXPECT_TRUE(NativeOf<CircleCollider2D>(circle).GetFixtures()[0]->IsSensor());
    // The material is not in m_Objects, so it is destroyed by hand, after the collider has let go
    // of it.
    DestroySingleObject(material);
    // A destroyed collider: the null-reference exception.
    DestroyObjectImmediate(&NativeOf<CircleCollider2D>(circle), true);
    EXPECT_EQ(ExceptionMessage([&] { circle->set_radius(1.0f); }), "NullReferenceException: ");
}

TEST_F(Physics2DBindings, BodiesForcesAndQueries)
{
    Velto::GameObject& go = CreateGameObject("Body", "Transform", nullptr);
    m_Objects.push_back(&go);
    auto* body = reinterpret_cast<VE::Rigidbody2D*>(
        GetOrCreateScriptingObject(AddComponent(go, kClassRigidbody2D, nullptr, nullptr)));
    // The box gives the body a shape, which the raycasts below need in order to hit anything.
    AddComponent(go, kClassBoxCollider2D, nullptr, nullptr);
    // The gravity scale is clamped as well: 2000000 is stored as 1000000.
    body->set_gravityScale(2e6f);
    EXPECT_EQ(body->get_gravityScale(), 1e6f);
    // An impulse changes the velocity at once, without a simulation step. The expected speed of 1
    // from an impulse of 1 means the body has a mass of 1.
    body->AddForce(VE::Vector2{1, 0}, VE::ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(body->get_velocity().x, 1.0f);
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());
    body->WakeUp();
    EXPECT_FALSE(body->IsSleeping());

    // The ray starts at x = -5 and runs to the right, meeting the left face of the box at x =
    // -0.5. No step has run, so the body is still at the origin; ~0 sets every bit of the layer
    // mask.
    VE::RaycastHit2D hit = VE::Physics2D::Raycast(VE::Vector2{-5, 0}, VE::Vector2{1, 0}, 100.0f, ~0);
    ASSERT_NE(hit.get_collider(), nullptr);
    EXPECT_EQ(hit.get_rigidbody(), body);
    EXPECT_NEAR(hit.get_point().x, -0.5f, 1e-3f);
    // At y = 5 the ray passes above the box. A miss is still a usable hit value, with null
    // references and a distance of 0.
    VE::RaycastHit2D miss = VE::Physics2D::Raycast(VE::Vector2{-5, 5}, VE::Vector2{1, 0}, 100.0f, ~0);
    EXPECT_EQ(miss.get_collider(), nullptr);
    EXPECT_EQ(miss.get_transform(), nullptr);
    EXPECT_EQ(miss.get_distance(), 0.0f);
    ambrel::ArrayOf<VE::RaycastHit2D>* none =
        VE::Physics2D::RaycastAll(VE::Vector2{-5, 5}, VE::Vector2{1, 0}, 100.0f, ~0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(none)), 0);

    auto* collider = reinterpret_cast<VE::Collider2D*>(hit.get_collider());
    // A collider paired with itself must not be recorded, so the count of ignored pairs stays 0.
    VE::Physics2D::IgnoreCollision(collider, collider);
    EXPECT_EQ(GetPhysics2DManager()->GetIgnoredPairCount(), 0u);
    EXPECT_EQ(ExceptionMessage(
                  [&]
                  {
                      VE::Vector2 force{1, 0};
                      // The static form takes the body as an argument, so a null body can be
                      // tested without calling a member function on a null pointer.
                      VE::Rigidbody2D::INTERNAL_CALL_AddForce(nullptr, force, VE::ForceMode2D::Force);
                  }),
              "NullReferenceException: ");
}
} // namespace
