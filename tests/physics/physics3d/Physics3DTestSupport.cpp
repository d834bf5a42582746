/*
 * Builds and clears the small world each 3D physics test runs in, and records the messages physics
 * sends to a probe component. SetUp puts fresh managers in their global slots, Make and
 * MakeFloorMesh fill the scene and list what they made, Step advances it, and TearDown destroys
 * the listed objects and checks that no actors remain. Messages reach free handler functions,
 * which turn the payload into a ProbeEvent, add it to one shared list and then call the optional
 * hook. The list, the hook and the interest bits are static, so SetUp must reset them or one test
 * would see another's.
 */
#include "tests/physics/physics3d/Physics3DTestSupport.h"

#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/physics/CollisionRecord.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>

namespace physics3d_test
{
namespace
{
// Shared by all probes, because the handlers are plain functions with no fixture to write to. The
// order is the order of delivery.
std::vector<ProbeEvent> gEvents;

// Gives "?" for a missing component or one without a game object, so a broken reference stands out
// in a log instead of failing the test run.
std::string NameOf(const Velto::Component* c)
{
    return c != nullptr && c->GetGameObjectPtr() != nullptr ? c->GetGameObject().GetName() : "?";
}

// The cast relies on the handlers being registered for the probe's class alone. The payload type
// picks the branch: a collision record is copied field by field, anything else is read as a
// component pointer. The event keeps names and values, no pointers, so it can be read after the
// objects are gone.
void Record(Object* receiver, const char* message, MessageData* data)
{
    ContactProbe3D& probe = *static_cast<ContactProbe3D*>(receiver);
    ProbeEvent event;
    event.message = message;
    event.receiver = probe.GetGameObject().GetName();
    if (data->type == kMessageParamCollision)
    {
        const CollisionRecord& r = *data->GetPointer<CollisionRecord>();
        // The receiver is on the side of collider0 unless the record is swapped. With collider0 on
        // "Ball" and collider1 on "Floor", a plain record gives "Floor" as the other and a swapped
        // one gives "Ball".
        event.other = NameOf(r.swapped ? r.collider0 : r.collider1);
        event.events = r.events;
        event.swapped = r.swapped;
        // A collider without a body is a normal case and gives "", unlike the "?" of NameOf.
        event.body0 = r.body0 != nullptr ? NameOf(r.body0) : "";
        event.body1 = r.body1 != nullptr ? NameOf(r.body1) : "";
        event.collider0 = NameOf(r.collider0);
        event.collider1 = NameOf(r.collider1);
        event.impulse = r.impulse;
        event.relativeVelocity = r.relativeVelocity;
        event.contactCount = r.contactCount;
        // The contacts form a linked list that ends in null. The three vectors grow together, so
        // one index names the same contact in each.
        for (const CollisionContact* c = r.contacts; c != nullptr; c = c->next)
        {
            event.points.push_back(c->point);
            event.normals.push_back(c->normal);
            event.contactColliders.emplace_back(NameOf(c->thisCollider), NameOf(c->otherCollider));
        }
    }
    else
        event.other = NameOf(data->GetPointer<Velto::Component>());
    // Stored before the hook runs, so the hook finds the event in the list. The hook gets the
    // local copy, not the list's element, because it may clear the list or cause further messages
    // that make it grow.
    gEvents.push_back(event);
    if (ContactProbe3D::onEvent)
        ContactProbe3D::onEvent(event);
}

// Makes one handler per message and builds its name and the recorded text from the same word:
// TriggerEnter gives a function OnTriggerEnter that records "OnTriggerEnter".
#define VELTO_PROBE_HANDLER(Message)                                                                                   \
    void On##Message(Object* receiver, int, MessageData* data)                                                         \
    {                                                                                                                  \
        Record(receiver, "On" #Message, data);                                                                         \
    }
VELTO_PROBE_HANDLER(CollisionEnter)
VELTO_PROBE_HANDLER(CollisionStay)
VELTO_PROBE_HANDLER(CollisionExit)
VELTO_PROBE_HANDLER(TriggerEnter)
VELTO_PROBE_HANDLER(TriggerStay)
VELTO_PROBE_HANDLER(TriggerExit)
VELTO_PROBE_HANDLER(ControllerColliderHit)
#undef VELTO_PROBE_HANDLER

void OnDidVelocityChange(Object* receiver, int, MessageData* data)
{
    // Has its own handler because the payload is a bare vector, which Record would read as a
    // component. The other name stays empty, so its log line ends in "<".
    ProbeEvent event;
    event.message = "OnDidVelocityChange";
    event.receiver = static_cast<ContactProbe3D*>(receiver)->GetGameObject().GetName();
    event.velocity = *data->GetPointer<Vector3f>();
    gEvents.push_back(event);
    if (ContactProbe3D::onEvent)
        ContactProbe3D::onEvent(event);
}

// Constructed during static initialization, so the class is registered before a test runs. The
// probe also passes InitializeClass, which connects its message handlers.
objects_test::TestClassRegistrar gProbeRegistrar(kClassContactProbe3D, &ContactProbe3D::RegisterClass,
                                                 &ContactProbe3D::InitializeClass);
// The player has no body class; this program simulates bodies.
objects_test::TestClassRegistrar gBodyRegistrar(kClassRigidbody, &Rigidbody::RegisterClass);
// Nor a capsule class; the capsule tests register it here too.
objects_test::TestClassRegistrar gCapsuleRegistrar(kClassCapsuleCollider, &CapsuleCollider::RegisterClass);
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(ContactProbe3D)

int ContactProbe3D::interest = 0;
// Empty means no hook. It outlives a test, so a lambda that captures a test's locals must not stay
// here; SetUp clears it.
std::function<void(const ProbeEvent&)> ContactProbe3D::onEvent;

// Each message is registered with the payload type its handler reads. Triggers use the collider
// class, so their data fails the collision check in Record and takes the component branch. The
// handlers are registered whatever the interest bits say.
void ContactProbe3D::InitializeClass()
{
    RegisterMessageHandler(kClassContactProbe3D, kOnCollisionEnter, &OnCollisionEnter, kMessageParamCollision);
    RegisterMessageHandler(kClassContactProbe3D, kOnCollisionStay, &OnCollisionStay, kMessageParamCollision);
    RegisterMessageHandler(kClassContactProbe3D, kOnCollisionExit, &OnCollisionExit, kMessageParamCollision);
    RegisterMessageHandler(kClassContactProbe3D, kOnTriggerEnter, &OnTriggerEnter, kClassCollider);
    RegisterMessageHandler(kClassContactProbe3D, kOnTriggerStay, &OnTriggerStay, kClassCollider);
    RegisterMessageHandler(kClassContactProbe3D, kOnTriggerExit, &OnTriggerExit, kClassCollider);
    RegisterMessageHandler(kClassContactProbe3D, kOnControllerColliderHit, &OnControllerColliderHit,
                           kMessageParamManagedObject);
    RegisterMessageHandler(kClassContactProbe3D, kOnDidVelocityChange, &OnDidVelocityChange,
                           kMessageParamVelocityChange);
}

// Floats, 32-bit counts and enum values all fit into a double exactly, so two lists can be
// compared with plain equality.
std::vector<std::pair<std::string, double>> SceneDescriptionNumbers(const physx::PxSceneDesc& d)
{
    return {{"tolerance length", d.tolerances.length},
            {"tolerance mass", d.tolerances.mass},
            {"tolerance speed", d.tolerances.speed},
            {"mesh contact margin", d.meshContactMargin},
            {"friction type", d.frictionType},
            {"contact correlation distance", d.contactCorrelationDistance},
            {"bounce threshold velocity", d.bounceThresholdVelocity},
            {"friction offset threshold", d.frictionOffsetThreshold},
            {"static structure", d.staticStructure},
            {"dynamic structure", d.dynamicStructure},
            {"tree rebuild rate hint", d.dynamicTreeRebuildRateHint},
            {"solver batch size", d.solverBatchSize},
            {"contact data blocks", d.nbContactDataBlocks},
            {"most contact data blocks", d.maxNbContactDataBlocks},
            {"contact report stream bytes", d.contactReportStreamBufferSize},
            {"CCD passes", d.ccdMaxPasses},
            {"wake counter reset", d.wakeCounterResetValue}};
}

// The live list, not a copy: a test may clear it between steps, and references into it end when
// another event arrives.
std::vector<ProbeEvent>& ProbeEvents()
{
    return gEvents;
}

// A copy made at the time of the call, for example "OnCollisionEnter@Probe<Floor".
std::vector<std::string> ProbeLog()
{
    std::vector<std::string> out;
    for (const ProbeEvent& e : gEvents)
        out.push_back(e.message + "@" + e.receiver + "<" + e.other);
    return out;
}

// The object model must exist before NewObject is called. The manager gets its default values from
// Reset and then goes through PostLoad, as after a load.
void Physics3DTest::SetUp()
{
    objects_test::EnsureObjectModel();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    m_Manager = NewObject<PhysicsManager>();
    SetManagerSlot(kPhysicsManagerSlot, m_Manager);
    m_Manager->Reset();
    m_Manager->PostLoad(0);
    m_Time = NewObject<TimeManager>();
    // Sixty steps are one second of simulated time.
    m_Time->SetFixedDeltaTime(1.0f / 60.0f);
    SetManagerSlot(kTimeManagerSlot, m_Time);
    gEvents.clear();
    ContactProbe3D::interest = 0;
    ContactProbe3D::onEvent = nullptr;
}

void Physics3DTest::TearDown()
{
    // Backwards, so that objects go before the ones made earlier that they may use, such as a
    // collider's mesh. Looking up the stored ID first avoids touching an object that is already
    // destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object::IDToPointer(it->id) == it->object)
            objects_test::DestroyNow(it->object);
    m_Objects.clear();
    // Every test leaves the scene as it found it: empty.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(physx::PxActorTypeSelectionFlag::eRIGID_STATIC |
                                             physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC),
              0u);
    // The slots are emptied before the managers are destroyed, so no lookup can return a dead one.
    SetManagerSlot(kPhysicsManagerSlot, nullptr);
    SetManagerSlot(kTimeManagerSlot, nullptr);
    DestroySingleObject(m_Manager);
    DestroySingleObject(m_Time);
    gEvents.clear();
}

// The object is placed before its components are added, and these are added in the order listed. A
// test that needs a scale or layer in place first passes an empty list and adds the component
// itself.
Velto::GameObject& Physics3DTest::Make(const char* name, const Vector3f& position,
                                       std::initializer_list<ClassID> components, bool active)
{
    Velto::GameObject& go = objects_test::NewGameObject(name, active);
    go.GetTransform().SetPosition(position);
    for (ClassID id : components)
        AddComponent(go, id, nullptr, nullptr);
    m_Objects.push_back(&go);
    return go;
}

// Runs the manager's fixed step directly, without a player loop; a count of 0 does nothing.
void Physics3DTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        m_Manager->SimulateFixedStep();
}

Mesh& Physics3DTest::MakeFloorMesh(float half)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName("Floor");
    const Vector3f points[] = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
    // The winding makes the square face up: for 0, 2, 1 the cross product of the edges 0-2 and 0-1
    // points along +y. Both triangles share the diagonal 0-2. With half = 1 the corners are at ±1,
    // a square of 2 x 2.
    const uint16_t triangles[] = {0, 2, 1, 0, 3, 2};
    mesh->SetVertices(points, 4);
    mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, kSetIndices16Bit);
    m_Objects.push_back(mesh);
    return *mesh;
}
} // namespace physics3d_test
