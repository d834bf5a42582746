#pragma once
// The 2D physics test fixture: the object model with the physics classes, a
// time manager and settings in their slots, helpers that build bodies and
// colliders, and a probe component that records the 2D messages it receives.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Physics2DManager.h"
#include "Runtime/physics/Physics2DSettings.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/TimeManager.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace physics_test
{
enum : ClassID
{
    kClassContactProbe2D = 311,
};

// What a probe saw: the message, the receiving game object and the other
// party as the receiver sees it.
struct ProbeEvent
{
    std::string message;
    InstanceID receiver;
    InstanceID otherCollider;
    InstanceID otherRigidbody;
    Vector2f normal;
    Vector2f relativeVelocity;
};

class ContactProbe2D : public Velto::Component
{
    VELTO_OBJECT_CLASS(ContactProbe2D, Velto::Component, kClassContactProbe2D, "ContactProbe2D", false)
public:
    ContactProbe2D(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
    // Runs after each recorded message while set.
    static void (*onMessage)(ContactProbe2D& self, const ProbeEvent& event);
};

std::vector<ProbeEvent>& ProbeEvents();
// "OnCollisionEnter2D@name" lines of the recorded events, in order.
std::vector<std::string> ProbeLog();

class Physics2DTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object at position with the listed components (by class ID).
    Velto::GameObject& Make(const char* name, const Vector3f& position, std::initializer_list<ClassID> components);
    template <class T> T& Get(Velto::GameObject& go)
    {
        return *static_cast<T*>(go.FindComponentDerivedFrom(T::kClassID));
    }
    void Step(int count = 1);
    void Destroy(Velto::GameObject& go);

    Physics2DManager& manager() { return *GetPhysics2DManager(); }
    Physics2DSettings& settings() { return *m_Settings; }
    TimeManager& time() { return *m_Time; }

    std::vector<Velto::GameObject*> m_Objects;
    Physics2DSettings* m_Settings = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace physics_test
