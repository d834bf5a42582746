// The managed 3D physics API over its internal calls: ray casts and their
// RaycastHit records, the collider's bounds and the mesh collider's mesh.
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Physics.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
namespace VE = VeltoEngine;
using bindingtest::ExceptionMessage;

// Fixture whose tests cast rays against sphere colliders through the managed API. SetUp puts a
// PhysicsManager in its manager slot before a test makes a collider, and TearDown destroys the
// scene objects before that manager is taken out again.
class Physics3DBindings : public bindingtest::ScriptBindingTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetPhysicsScene(), nullptr);
        m_Manager = NewObject<PhysicsManager>();
        SetManagerSlot(kPhysicsManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // Newest first, and while the manager is still in its slot.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object::IDToPointer((*it)->GetInstanceID()) == *it)
                DestroyObjectImmediate(*it, true);
        SetManagerSlot(kPhysicsManagerSlot, nullptr);
        DestroySingleObject(m_Manager);
    }
    // Makes the object from the managed side, as a script would: the constructor is called by hand
    // on the allocated object, and only then is m_CachedPtr read as the native object. The radius
    // stays at its default, which the tests take to be 0.5.
    SphereCollider& Sphere(const char* name, const Vector3f& at)
    {
        VE::GameObject* managed = static_cast<VE::GameObject*>(ambrel::NewObject(VE::ManagedClassOf<VE::GameObject>()));
        managed->CtorWithName(ambrel::NewString(name));
        Velto::GameObject& go = *static_cast<Velto::GameObject*>(static_cast<Object*>(managed->m_CachedPtr));
        go.GetTransform().SetPosition(at);
        m_Objects.push_back(&go);
        SphereCollider* s = static_cast<SphereCollider*>(AddComponent(go, kClassSphereCollider, nullptr, nullptr));
        s->PostLoad(0);
        return *s;
    }
    PhysicsManager* m_Manager = nullptr;
    // Holds what TearDown must destroy: game objects and the mesh asset. Colliders are not listed,
    // as they go with their game object.
    std::vector<Object*> m_Objects;
};

TEST_F(Physics3DBindings, RaycastWritesTheHitWithTheManagedCollider)
{
    SphereCollider& ball = Sphere("Ball", Vector3f(0, 0, 5));
    VE::RaycastHit hit{};
    ASSERT_TRUE(VE::Physics::Raycast(VE::Vector3{0, 0, 0}, VE::Vector3{0, 0, 2}, hit,
                                     std::numeric_limits<float>::infinity(), -1, VE::QueryTriggerInteraction::UseGlobal))
        << "the direction is normalised";
    // The near side of the ball is at 5 - 0.5 = 4.5. Measured in lengths of the direction given,
    // (0, 0, 2), it would be 2.25.
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-3f);
    EXPECT_NEAR(hit.get_point().z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.get_normal().z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.m_FaceID, -1);
    ASSERT_NE(hit.get_collider(), nullptr);
    EXPECT_EQ(static_cast<Object*>(hit.get_collider()->m_CachedPtr), &ball);

    // The ray form without a trigger argument is the full form with 0.
    VE::Ray ray{VE::Vector3{0, 0, 0}, VE::Vector3{0, 0, 1}};
    VE::RaycastHit short_{};
    ASSERT_TRUE(VE::Physics::Raycast(ray, short_, 100, -1));
    // Exact equality holds because (0, 0, 2) normalises to this ray's (0, 0, 1), so both calls
    // cast the same ray.
    EXPECT_EQ(short_.get_distance(), hit.get_distance());

    VE::RaycastHit none{};
    // Filled beforehand, so that a null afterwards proves the call writes the record even when it
    // finds nothing.
    none.m_Collider = hit.get_collider();
    EXPECT_FALSE(VE::Physics::Raycast(VE::Vector3{0, 0, 0}, VE::Vector3{0, 0, 0}, none, 100, -1,
                                      VE::QueryTriggerInteraction::UseGlobal));
    EXPECT_EQ(none.get_collider(), nullptr) << "a zero direction clears the collider";
}

TEST_F(Physics3DBindings, RaycastAllReturnsEveryHitAndNothingForAZeroDirection)
{
    Sphere("Near", Vector3f(0, 0, 3));
    Sphere("Far", Vector3f(0, 0, 8));
    ambrel::ArrayOf<VE::RaycastHit>* all =
        VE::Physics::RaycastAll(VE::Ray{VE::Vector3{0, 0, -1}, VE::Vector3{0, 0, 1}}, 100, -1);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->length, 2u);
    // The order of the hits is not checked, only that both spheres are there and that each record
    // leads to a collider.
    for (VE::RaycastHit& h : *all)
        EXPECT_NE(h.get_collider(), nullptr);
    ambrel::ArrayOf<VE::RaycastHit>* empty = VE::Physics::RaycastAll(
        VE::Vector3{0, 0, 0}, VE::Vector3{0, 0, 0}, 100, -1, VE::QueryTriggerInteraction::UseGlobal);
    // No hits means an empty array, not null, so a caller can loop over the result directly.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
}

TEST_F(Physics3DBindings, BoundsAndSharedMeshCheckTheirCollider)
{
    SphereCollider& ball = Sphere("Ball", Vector3f(1, 2, 3));
    auto* managed = reinterpret_cast<VE::Collider*>(GetOrCreateScriptingObject(&ball));
    ASSERT_NE(managed, nullptr);
    const VE::Bounds b = managed->get_bounds();
    EXPECT_FLOAT_EQ(b.center.y, 2.0f);
    EXPECT_FLOAT_EQ(b.extents.x, 0.5f);

    Velto::GameObject& go = ball.GetGameObject();
    MeshCollider* mesh = static_cast<MeshCollider*>(AddComponent(go, kClassMeshCollider, nullptr, nullptr));
    auto* managedMesh = reinterpret_cast<VE::MeshCollider*>(GetOrCreateScriptingObject(mesh));
    Mesh* asset = NewObject<Mesh>();
    // The mesh is an asset and belongs to no game object, so it has to be listed for TearDown by
    // itself.
    m_Objects.push_back(asset);
    managedMesh->set_sharedMesh(reinterpret_cast<VE::Mesh*>(GetOrCreateScriptingObject(asset)));
    // The collider refers to its mesh by instance ID, and 0 stands for no mesh.
    EXPECT_EQ(mesh->GetSharedMesh(), asset->GetInstanceID());
    managedMesh->set_sharedMesh(nullptr);
    EXPECT_EQ(mesh->GetSharedMesh(), 0);

    // Destroys the native collider while its managed wrapper lives on. The same call with null
    // succeeded just above, so the exception comes from the dead collider and not from the null
    // argument.
    DestroyObjectImmediate(mesh, true);
    EXPECT_NE(ExceptionMessage([&] { managedMesh->set_sharedMesh(nullptr); }).find("NullReferenceException"),
              std::string::npos);
    DestroyObjectImmediate(&ball, true);
    EXPECT_NE(ExceptionMessage([&] { managed->get_bounds(); }).find("NullReferenceException"), std::string::npos);
}
} // namespace
