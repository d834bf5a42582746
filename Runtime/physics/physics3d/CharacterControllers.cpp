/*
 * Owns the single PhysX controller manager and supplies the callbacks for controller contacts. The
 * filter decides whether two controllers collide, from their layers and then from the filter data
 * of their shapes. The hit report turns shape and controller hits into engine records and buffers
 * them. Both callbacks find the engine side through user data pointers, so these must hold the
 * types they are cast to.
 */
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/physics/physics3d/CharacterControllersInternal.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"

using namespace physx;

namespace
{
physx::PxControllerManager* gControllerManager = nullptr;

// The cast is unchecked: a controller's user data must be null or have been stored as a
// Velto::Component pointer.
Velto::Component* ComponentOf(const PxController& controller)
{
    return static_cast<Velto::Component*>(controller.getUserData());
}

// A controller without a component or game object counts as layer 0.
int LayerOf(const PxController& controller)
{
    const Velto::Component* c = ComponentOf(controller);
    return c != nullptr && c->GetGameObjectPtr() != nullptr ? static_cast<int>(c->GetGameObject().GetLayer()) : 0;
}

// Reads the first shape of the controller's actor only; false means there was none to read and
// leaves out untouched.
bool FirstShapeFilterData(const PxController& controller, PxFilterData& out)
{
    PxRigidDynamic* actor = controller.getActor();
    PxShape* shape = nullptr;
    if (actor == nullptr || actor->getShapes(&shape, 1) == 0 || shape == nullptr)
        return false;
    out = shape->getQueryFilterData();
    return true;
}

Vector3f ToEngine(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
} // namespace

ControllerFilterCallback& GetControllerFilterCallback()
{
    static ControllerFilterCallback callback;
    return callback;
}

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport report;
    return report;
}

// True lets the two controllers collide. That is also the answer when there is no physics manager
// or a controller has no shape, unless the layer test has already refused the pair.
bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return true;
    if (manager->GetIgnoreLayerCollision(LayerOf(a), LayerOf(b)))
        return false;
    PxFilterData fa, fb;
    if (!FirstShapeFilterData(a, fa) || !FirstShapeFilterData(b, fb))
        return true;
    // The same tests as the simulation filter shader.
    return !PhysicsLayersIgnored(fa.word0 & 0xFF, fb.word0 & 0xFF) && !manager->IsCollisionPairIgnored(fa, fb);
}

void ControllerHitReport::onShapeHit(const PxControllerShapeHit& hit)
{
    Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const PxControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? ComponentOf(*hit.other) : nullptr);
}

// Kept only for a game object that would receive the message.
void ControllerHitReport::Record(const PxControllerHit& hit, Velto::Component* other)
{
    Velto::Component* moving = hit.controller != nullptr ? ComponentOf(*hit.controller) : nullptr;
    Velto::GameObject* go = moving != nullptr ? moving->GetGameObjectPtr() : nullptr;
    if (go == nullptr || !go->WillHandleMessage(kOnControllerColliderHit))
        return;
    // PhysX gives the hit position in extended precision, so it is narrowed to the engine's
    // floats. The other component is kept as a raw pointer and may be null.
    m_Hits.push_back({other,
                      Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                               static_cast<float>(hit.worldPos.z)),
                      ToEngine(hit.worldNormal), ToEngine(hit.dir), hit.length});
}

void CreateControllerManager()
{
    if (PxScene* scene = GetPhysicsScene())
        gControllerManager = PxCreateControllerManager(*scene);
}

void ReleaseControllerManager()
{
    if (gControllerManager != nullptr)
        gControllerManager->release();
    // Cleared so that a second release does nothing and RecreateControllerManager can tell that no
    // manager exists.
    gControllerManager = nullptr;
}

void RecreateControllerManager()
{
    // A manager that was never created is not created here either.
    if (gControllerManager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
}

physx::PxControllerManager* GetControllerManager()
{
    return gControllerManager;
}
