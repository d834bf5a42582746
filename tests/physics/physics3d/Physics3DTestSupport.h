#pragma once
// The 3D physics fixture: the object model with the physics classes and the
// test-only body class, a physics manager and a time manager in their
// slots, helpers that build game objects, and a probe component that
// records the collision and trigger messages it receives.
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/player/TimeManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class Mesh;

namespace physics3d_test
{
enum : ClassID
{
    kClassContactProbe3D = 312,
};

struct ProbeEvent
{
    std::string message;
    std::string receiver; // the game object's name
    std::string other;    // the other collider's game object
    int events = 0;       // of a collision record
    Vector3f velocity{0, 0, 0}; // of "OnDidVelocityChange"
    std::vector<Vector3f> points; // of a collision record's contacts
    // The rest of a collision record, as the receiver got it.
    int swapped = -1;
    std::string body0, body1;         // game objects of the bodies, "" for none
    std::string collider0, collider1; // and of the colliders
    Vector3f impulse{0, 0, 0};
    Vector3f relativeVelocity{0, 0, 0};
    uint64_t contactCount = 0;
    std::vector<Vector3f> normals;
    std::vector<std::pair<std::string, std::string>> contactColliders; // this, other
};

class ContactProbe3D : public Velto::Component
{
    VELTO_OBJECT_CLASS(ContactProbe3D, Velto::Component, kClassContactProbe3D, "ContactProbe3D", false)
public:
    ContactProbe3D(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    static void InitializeClass();
    // The message-interest bits the probe claims on its game object.
    static int interest;
    // Called with each event as it is recorded, to act inside a dispatch.
    static std::function<void(const ProbeEvent&)> onEvent;
    int GetMessageInterest() const override { return interest; }
};

// The message-interest bits a game object's mask carries for physics,
// numbered here as other components set them, not taken from the engine.
enum : int
{
    kAsksCollisionStay = 1 << 0,
    kAsksCollisionEnterExit = 1 << 1,
    kAsksVelocityChange = 1 << 5,
    kAsksTriggerStay = 1 << 9,
};

// No operation of the engine fills a collider's ignore list; tests reach it.
struct IgnoreListAccess : SphereCollider
{
    static std::vector<Collider*>& Of(Collider& c) { return c.*(&IgnoreListAccess::m_IgnoreList); }
};

// A scene description's numbers, named, in one order: two descriptions
// compare field by field.
std::vector<std::pair<std::string, double>> SceneDescriptionNumbers(const physx::PxSceneDesc& desc);

std::vector<ProbeEvent>& ProbeEvents();
// "OnTriggerEnter@receiver<other" lines, in order.
std::vector<std::string> ProbeLog();

class Physics3DTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Velto::GameObject& Make(const char* name, const Vector3f& position, std::initializer_list<ClassID> components,
                            bool active = true);
    template <class T> T& Get(Velto::GameObject& go) { return *static_cast<T*>(go.FindComponentDerivedFrom(T::kClassID)); }
    void Step(int count = 1);
    // A flat square of two triangles at y = 0, 2 x half wide, facing up.
    Mesh& MakeFloorMesh(float half);

    PhysicsManager& manager() { return *m_Manager; }
    // What the test made, with the ID it had: an object its hierarchy took
    // along is gone by tear-down and must not be read.
    struct Made
    {
        Made(Object* o) : object(o), id(o->GetInstanceID()) {}
        Object* object;
        InstanceID id;
    };
    std::vector<Made> m_Objects;
    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
};
} // namespace physics3d_test
