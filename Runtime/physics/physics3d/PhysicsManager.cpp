/*
 * Owns the process-wide PhysX objects and runs the simulation for the engine. Class initialisation
 * builds foundation, SDK, cooking and main scene in that order; the cloth scene is made on first
 * demand and dropped when its last cloth is gone. A fixed step saves the old poses, steps the main
 * scene, writes the new poses into the transforms and only then dispatches the trigger and contact
 * events that the callbacks queued during the fetch. Between steps the transforms show
 * interpolated poses, which ResetInterpolatedPoses replaces by the simulated ones.
 */
#include "Runtime/physics/physics3d/PhysicsManager.h"

#include "core/log/Assert.h"
#include "core/log/CallbackArray.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/physics/physics3d/CharacterControllersInternal.h"
#include "Runtime/physics/physics3d/Cloth.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/Physics3D.h"
#include "Runtime/physics/physics3d/Rigidbody.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// Lives apart from the manager object, so a manager can be destroyed and made again over the same
// platform. A null physics pointer means there is no platform, and most functions below test it
// first.
struct PhysicsPlatform
{
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxScene* scene = nullptr;
    PxScene* clothScene = nullptr;
    PxMaterial* solidMaterial = nullptr;
    PxMaterial* bouncyMaterial = nullptr;
    // One completion task for each scene, because a task holds the scene and the done flag of the
    // step it serves.
    CompletionTask mainCompletion;
    CompletionTask clothCompletion;
    PhysXRaycast* raycast = nullptr;
};
PhysicsPlatform gPlatform;

// The main scene's description; the cloth scene's is the same but for its
// flags and filter shader.
PxSceneDesc MainSceneDescription(bool adaptiveForce)
{
    // Distances and speeds below are multiples of the scale set in InitializePhysics. With length
    // 1 and speed 10 the contact margin is 0.01 and the bounce threshold 0.2 * 10 = 2, the same as
    // the manager's default.
    const PxTolerancesScale& scale = gPlatform.physics->getTolerancesScale();
    PxSceneDesc desc(scale);
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = 0;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.filterShader = &ColliderFilterShader;
    desc.flags = PxSceneFlag::eENABLE_CCD | (adaptiveForce ? static_cast<PxU32>(PxSceneFlag::eADAPTIVE_FORCE) : 0u);
    desc.staticStructure = desc.dynamicStructure = 1;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 128;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    return desc;
}

// Also used to rebuild the scene. The two materials outlive a scene, so a later call resets them
// instead of creating new ones; that undoes ApplyDefaultMaterial, which has to run again
// afterwards.
void CreatePhysicsScene(bool adaptiveForce)
{
    gPlatform.scene = gPlatform.physics->createScene(MainSceneDescription(adaptiveForce));
    if (gPlatform.scene != nullptr)
        gPlatform.scene->setGravity(PxVec3(0, -9.81f, 0));
    // The first material is the SDK's default, which the manager edits.
    if (gPlatform.solidMaterial == nullptr)
        gPlatform.solidMaterial = gPlatform.physics->createMaterial(1, 1, 0.01f);
    else
    {
        gPlatform.solidMaterial->setStaticFriction(1);
        gPlatform.solidMaterial->setDynamicFriction(1);
        gPlatform.solidMaterial->setRestitution(0.01f);
    }
    if (gPlatform.bouncyMaterial == nullptr)
        gPlatform.bouncyMaterial = gPlatform.physics->createMaterial(0, 0, 1);
    else
    {
        gPlatform.bouncyMaterial->setStaticFriction(0);
        gPlatform.bouncyMaterial->setDynamicFriction(0);
        gPlatform.bouncyMaterial->setRestitution(1);
    }
    // Set on both paths, so friction is off for this material whether it is new or reused.
    gPlatform.bouncyMaterial->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
    CreateVehicleSupport();
}

// Vehicle support goes before the scenes. The materials stay for the next scene, and the vehicle
// storage is freed only in the final clean-up.
void ReleasePhysicsScene(bool freeVehicleStorage = false)
{
    ReleaseVehicleSupport(freeVehicleStorage);
    if (gPlatform.clothScene != nullptr)
    {
        // Waits for a step that may still be running before the scene is released.
        gPlatform.clothScene->fetchResults(true);
        gPlatform.clothScene->release();
        gPlatform.clothScene = nullptr;
    }
    if (gPlatform.scene != nullptr)
        gPlatform.scene->release();
    gPlatform.scene = nullptr;
}

// Runs on every scene unload; the manager itself decides whether the platform scene is empty
// enough to replace.
void RecreateSceneAfterUnload()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateSceneIfEmpty();
}

// A body's depth in the hierarchy, one of the 64 write-back lists.
int DepthListOf(Rigidbody& body)
{
    Transform* t = body.GetTransformPtr();
    const int depth = t != nullptr ? t->GetDepth() : 0;
    // A body at depth 70 shares list 63 with the one at depth 63; among those the link order
    // decides.
    return std::clamp(depth, 0, 63);
}

// A shape's userData holds its collider; a null shape or an untagged one gives null.
Collider* ShapeCollider(const PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}
} // namespace

PxScene* GetPhysicsScene()
{
    return gPlatform.scene;
}

PxScene* GetClothScene()
{
    return gPlatform.clothScene;
}

// The main scene's description without scene flags, under the default
// filter shader, at the manager's gravity.
PxScene* GetOrCreateClothScene()
{
    // One return serves two cases: the scene that already exists, or null when there is no
    // platform to create one.
    if (gPlatform.clothScene != nullptr || gPlatform.physics == nullptr)
        return gPlatform.clothScene;
    // Starts from the main description, then removes the collider filter and all flags, continuous
    // collision included, since only the main scene needs them.
    PxSceneDesc desc = MainSceneDescription(false);
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.flags = 0;
    gPlatform.clothScene = gPlatform.physics->createScene(desc);
    if (gPlatform.clothScene != nullptr)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        const Vector3f g = manager != nullptr ? manager->GetGravity() : Vector3f(0, -9.81f, 0);
        gPlatform.clothScene->setGravity(PxVec3(g.x, g.y, g.z));
    }
    return gPlatform.clothScene;
}
PxPhysics* GetPhysicsSDK()
{
    return gPlatform.physics;
}
PxCooking* GetCooking()
{
    return gPlatform.cooking;
}
PhysXRaycast* GetPhysXRaycast()
{
    return gPlatform.raycast;
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGlobalManagerPointer(kPhysicsManagerSlot));
}

// With no manager no pair of layers is ignored.
bool PhysicsLayersIgnored(int layer1, int layer2)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

VELTO_IMPLEMENT_OBJECT_CLASS(PhysicsManager)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager)

void PhysicsManager::InitializePhysics()
{
    // Stands ahead of the early return, so that a repeated class set-up registers the old field
    // name too.
    RegisterRenamedField("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // A second class set-up in one process keeps the platform it made: the
    // foundation exists once per process.
    if (gPlatform.foundation != nullptr)
        return;
    gPlatform.raycast = new PhysXRaycast();
    Service<IRaycast>::Set(gPlatform.raycast);
    gPlatform.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetNovodexAllocator(), GetErrorStream());
    if (gPlatform.foundation == nullptr)
    {
        VELTO_LOG_ENTRY("Couldn't load physics", kLogModeOutOfMemory, 0);
        return;
    }
    PxTolerancesScale scale;
    scale.length = 1;
    scale.mass = 1000;
    scale.speed = 10;
    gPlatform.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *gPlatform.foundation, scale, false, nullptr);
    if (gPlatform.physics == nullptr)
    {
        VELTO_LOG_ENTRY("Couldn't load physics", kLogModeOutOfMemory, 0);
        return;
    }
    // These features are registered before CreatePhysicsScene because PhysX wants no scene to
    // exist when height field support is registered.
    PxRegisterArticulations(*gPlatform.physics);
    PxRegisterHeightFields(*gPlatform.physics);
    PxRegisterCloth(*gPlatform.physics);
    PxRegisterParticles(*gPlatform.physics);
    if (!PxInitExtensions(*gPlatform.physics))
        VELTO_LOG_ENTRY("PxInitExtensions failed!", kLogModeOutOfMemory, 0);
    // Cooking takes the same scale as the SDK, so that cooked meshes fit the tolerances they are
    // simulated with.
    PxCookingParams params(scale);
    params.targetPlatform = 3;
    params.skinWidth = 0.025f * scale.length;
    params.areaTestEpsilon = 0.06f * scale.length * scale.length;
    // The remap table must stay in the cooked mesh: ConvertHit needs it to turn a platform face
    // into a face of the source mesh.
    params.suppressTriangleMeshRemapTable = false;
    params.buildTriangleAdjacencies = false;
    params.meshSizePerformanceTradeOff = 0.55f;
    params.meshCookingHint = 0;
    gPlatform.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *gPlatform.foundation, params);
    PxInitVehicleSDK(*gPlatform.physics, nullptr);
    // No manager settings are loaded yet, so adaptive force starts off; RecreateSceneIfEmpty
    // passes the stored setting.
    CreatePhysicsScene(false);
    CreateControllerManager();
    GetGlobalCallbacks().sceneUnloaded.Register(&RecreateSceneAfterUnload);
}

void PhysicsManager::CleanupPhysics()
{
    // Withdrawn before the object is deleted, so that no later lookup finds a dead pointer.
    Service<IRaycast>::Set(nullptr);
    delete gPlatform.raycast;
    gPlatform.raycast = nullptr;
    GetGlobalCallbacks().sceneUnloaded.Unregister(&RecreateSceneAfterUnload);
    if (gPlatform.physics != nullptr)
    {
        // Teardown runs from dependents to owners: controllers, scenes, cooking, extensions and
        // vehicle SDK, then the SDK and last the foundation. The event callback is detached before
        // the scene goes, so its release cannot report to a manager.
        ReleaseControllerManager();
        if (gPlatform.scene != nullptr)
            gPlatform.scene->setSimulationEventCallback(nullptr);
        ReleasePhysicsScene(true);
        if (gPlatform.cooking != nullptr)
            gPlatform.cooking->release();
        PxCloseExtensions();
        PxCloseVehicleSDK();
        gPlatform.physics->release();
    }
    gPlatform.cooking = nullptr;
    gPlatform.physics = nullptr;
    // Only the pointers are cleared here; the materials themselves went with the SDK that created
    // them.
    gPlatform.solidMaterial = gPlatform.bouncyMaterial = nullptr;
    if (gPlatform.foundation != nullptr)
        gPlatform.foundation->release();
    gPlatform.foundation = nullptr;
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(label)
{
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_SolverIterationCount = 6;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    // Every bit set means that each layer collides with every other.
    m_LayerCollisionMatrix.resize_initialized(kPhysicsLayerCount, 0xFFFFFFFFu);
    m_ContactReports.reserve(128);
    // Without a platform the manager is still made, but holds settings only.
    if (gPlatform.physics != nullptr)
    {
        ApplyDefaultMaterial();
        gPlatform.scene->setSimulationEventCallback(nullptr);
        gPlatform.scene->setSimulationEventCallback(this);
        // Gathered once, because SetColliderTransformMessages walks this list twice in every fixed
        // step. The collider classes must therefore be registered before a manager is made.
        std::vector<ClassID> derived;
        FindAllDerivedClasses(kClassCollider, derived, true);
        m_ColliderClassIDs.assign(derived.begin(), derived.end());
        m_HasBodyClass = IsClassRegistered(kClassRigidbody);
    }
}

PhysicsManager::~PhysicsManager()
{
    // Reports still waiting own their contact points through plain pointers, which the container's
    // own destructor would not free.
    FreeContactReports();
}

void PhysicsManager::OnBeforeDestroy()
{
    for (auto& list : m_BodiesByDepth)
        list.clear();
    // Unlinking the head moves m_Interpolated on to the next record, which ends the loop. The
    // records are detached here, not deleted.
    while (m_Interpolated != nullptr)
        UnlinkInterpolation(*m_Interpolated);
    m_DeferredColliderMessages.clear();
    // Another manager may have taken over the callback since, and its registration must stay.
    if (gPlatform.scene != nullptr && gPlatform.scene->getSimulationEventCallback() == this)
        gPlatform.scene->setSimulationEventCallback(nullptr);
    Super::OnBeforeDestroy();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gPlatform.physics == nullptr)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2.0f;
    // Only the length is restored: missing words are added as all-colliding, surplus ones are cut,
    // and words already present keep their values.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kPhysicsLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kPhysicsLayerCount, 0xFFFFFFFFu);
    else
        m_LayerCollisionMatrix.resize_uninitialized(kPhysicsLayerCount);
    m_SolverIterationCount = 6;
    // The pairs are keyed by shape addresses, so they are dropped rather than carried over.
    m_StayTriggerPairs.clear();
    m_QuietTriggerPairs.clear();
}

void PhysicsManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // A stored matrix of another length reads as all-colliding past its end.
    if (m_LayerCollisionMatrix.size() < static_cast<size_t>(kPhysicsLayerCount))
        m_LayerCollisionMatrix.resize_initialized(kPhysicsLayerCount, 0xFFFFFFFFu);
    // The negated test also catches NaN, which fails every comparison; the second test catches
    // infinity. Either falls back to 0.01.
    if (!(m_DefaultContactOffset > 0) || !std::isfinite(m_DefaultContactOffset))
        m_DefaultContactOffset = 0.01f;
    if (gPlatform.physics == nullptr)
        return;
    gPlatform.scene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    gPlatform.scene->setBounceThresholdVelocity(m_BounceThreshold);
    // The default material is shared by the process, so only the manager in the global slot may
    // edit it.
    if (GetGlobalManagerPointer(kPhysicsManagerSlot) == this)
        ApplyDefaultMaterial();
}

// No PhysicMaterial class exists in this build, so the default material
// never resolves and the SDK's first material takes the built-in values.
void PhysicsManager::ApplyDefaultMaterial()
{
    // Replaces the 1, 1 and 0.01 that CreatePhysicsScene sets.
    if (gPlatform.solidMaterial == nullptr)
        return;
    gPlatform.solidMaterial->setDynamicFriction(0.6f);
    gPlatform.solidMaterial->setStaticFriction(0.6f);
    gPlatform.solidMaterial->setRestitution(0);
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (gPlatform.physics == nullptr)
        return;
    // Written as a negation so that NaN is refused along with zero and negative offsets.
    VELTO_FAIL_IF(!(offset > 0), "The default contact offset must be greater than zero");
    m_DefaultContactOffset = offset;
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    // The cast to unsigned lets one comparison cover both ends: -1 becomes 4294967295 and fails
    // like 32 does.
    VELTO_FAIL_IF_V(static_cast<unsigned>(layer1) >= 32u || static_cast<unsigned>(layer2) >= 32u,
                    FormatString("layer numbers must be between 0 and %d", 31), false);
    // A row past the end of a short matrix counts as colliding, as PostLoad would fill it.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the layers collide. If the word of layer 3 is 0xFFFFFEFF, bit 8 is clear and
    // the pair (3, 8) is ignored. Only the row of layer1 is read, so the matrix must be symmetric
    // for the order of the arguments not to matter.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::SetLayerCollisionWord(int layer, uint32_t word)
{
    VELTO_ASSERT(layer >= 0 && layer < kPhysicsLayerCount);
    // Writes one row only; the matching bits in the other layers' rows are up to the caller.
    m_LayerCollisionMatrix[layer] = word;
}

bool PhysicsManager::IsCollisionPairIgnored(const PxFilterData& a, const PxFilterData& b) const
{
    const Collider* first = ColliderFromFilterData(a);
    const Collider* second = ColliderFromFilterData(b);
    // A pair in which either side names no collider is never ignored. Only the first collider is
    // asked about the second.
    return first != nullptr && second != nullptr && first->IsIgnoring(second);
}

void PhysicsManager::SetColliderTransformMessages(bool enabled)
{
    // The loops that write poses into transforms switch the message off and back on around
    // themselves. The shapes already moved with their actors, so passing the change on to the
    // colliders would move them a second time.
    if (HasMessageHandlerRegistry() && kOnTransformChanged.messageID >= 0)
    {
        MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
        for (int id : m_ColliderClassIDs)
            registry.SetBit(id, kOnTransformChanged.messageID, enabled);
    }
    m_TransformMessagesEnabled = enabled;
}

void PhysicsManager::LinkBody(Rigidbody& body)
{
    // Removing the body first keeps it in one list at most, so linking again after a change of
    // parent moves it to its new depth.
    UnlinkBody(body);
    m_BodiesByDepth[DepthListOf(body)].push_back(&body);
}

void PhysicsManager::UnlinkBody(Rigidbody& body)
{
    // All lists are searched, because the body's depth may have changed since it was linked.
    for (auto& list : m_BodiesByDepth)
        list.erase(std::remove(list.begin(), list.end(), &body), list.end());
}

void PhysicsManager::LinkInterpolation(InterpolationRecord& record)
{
    // The record must not be linked already: its old neighbours would keep pointing at it.
    record.prev = nullptr;
    record.next = m_Interpolated;
    if (m_Interpolated != nullptr)
        m_Interpolated->prev = &record;
    m_Interpolated = &record;
}

void PhysicsManager::UnlinkInterpolation(InterpolationRecord& record)
{
    // With no predecessor the record is either the head or not linked at all; in the second case
    // the list stays as it is, so unlinking twice does no harm.
    if (record.prev != nullptr)
        record.prev->next = record.next;
    else if (m_Interpolated == &record)
        m_Interpolated = record.next;
    if (record.next != nullptr)
        record.next->prev = record.prev;
    record.prev = record.next = nullptr;
}

void PhysicsManager::AddDeferredColliderMessage(Collider& collider, const char* message)
{
    // A collider has one pending message at most, and the latest replaces the earlier one.
    RemoveDeferredColliderMessage(collider);
    m_DeferredColliderMessages.push_back({&collider, message});
}

void PhysicsManager::RemoveDeferredColliderMessage(const Collider& collider)
{
    // Entries hold the collider's address, so a collider must be taken out here before it is
    // destroyed.
    auto& list = m_DeferredColliderMessages;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const DeferredColliderMessage& m) { return m.collider == &collider; }),
               list.end());
}

// "text" then the hierarchy path, the mesh's asset path (empty in a player)
// and its name, each separator only between non-empty parts.
void PhysicsManager::RunDeferredColliderMessages()
{
    std::vector<DeferredColliderMessage> entries;
    // The list is swapped out first, so a message added while these are logged waits for the next
    // fixed step and cannot disturb the loop.
    entries.swap(m_DeferredColliderMessages);
    for (const DeferredColliderMessage& entry : entries)
    {
        std::string description = FormatSceneHierarchyPath(entry.collider).c_str();
        if (const MeshCollider* meshCollider = dynamic_cast<const MeshCollider*>(entry.collider))
            if (const Mesh* mesh = meshCollider->m_Mesh.Get())
            {
                const std::string meshText = std::string("Mesh asset path \"\" Mesh name \"") + mesh->GetName() + "\"";
                description = description.empty() ? meshText : description + ", " + meshText;
            }
        // With the message "Bad mesh", the path Car/Body and a mesh named Hull, the text is: Bad
        // mesh Car/Body, Mesh asset path "" Mesh name "Hull".
        std::string text = entry.message;
        if (!description.empty())
            text += " " + description;
        ErrorStringObject(text.c_str(), entry.collider->GetInstanceID());
    }
}

namespace
{
// Asked for each renderer's cloth; false means there is no platform cloth to take bounds from.
bool ClothWorldBounds(Object& object, AABB& out)
{
    Cloth* cloth = dynamic_instanceid_cast<Cloth>(&object);
    if (cloth == nullptr || cloth->GetPlatformCloth() == nullptr)
        return false;
    out = AABB(cloth->GetBoundsCenter(), cloth->GetBoundsExtents());
    return true;
}

// The renderers that drive a cloth are skinned on jobs and their vertices
// handed to their cloths before the cloth scene steps.
void SkinClothRenderers(std::vector<SkinnedMeshRenderer*>& out)
{
    UpdateAllSkinnedMeshes(false, &out);
}

// The simulated vertices the cloths wrote back are what the renderers draw.
void FinishClothRenderers(const std::vector<SkinnedMeshRenderer*>& renderers)
{
    UpdateBoundsFromCloth(renderers, &ClothWorldBounds);
}
} // namespace

void PhysicsManager::UpdateClothPass(float frameDelta)
{
    // Zero stands for no sample yet, so the first frame is taken whole. After that each frame
    // counts for one percent: a smoothed 0.02 and a frame of 0.03 give 0.0198 + 0.0003 = 0.0201.
    m_SmoothedFrameDelta =
        m_SmoothedFrameDelta == 0 ? frameDelta : 0.99f * m_SmoothedFrameDelta + 0.01f * frameDelta;
    if (PxScene* scene = gPlatform.clothScene)
    {
        SkinClothRenderers(m_ClothRenderers);
        const PxU32 count = scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH);
        // The last cloth is gone, so the scene is released; GetOrCreateClothScene makes another
        // when one is needed.
        if (count == 0)
        {
            scene->fetchResults(true);
            scene->release();
            gPlatform.clothScene = nullptr;
        }
        else
        {
            // PhysX needs a positive time step, so a frame without elapsed time only collects
            // results.
            if (frameDelta > 0)
                StepScene(*scene, gPlatform.clothCompletion, frameDelta);
            else
                scene->fetchResults(true);
            std::vector<PxActor*> actors(count);
            // Cut to the number of actors actually written, so that no null entry is visited.
            actors.resize(scene->getActors(PxActorTypeSelectionFlag::eCLOTH, actors.data(), count));
            for (PxActor* actor : actors)
                if (Cloth* cloth = static_cast<Cloth*>(actor->userData))
                    cloth->ReadBack();
        }
    }
    FinishClothRenderers(m_ClothRenderers);
    m_ClothRenderers.clear();
}

void PhysicsManager::SimulateFixedStep()
{
    // Comes before the early returns, so the messages are logged even when nothing can be
    // simulated.
    RunDeferredColliderMessages();
    if (gPlatform.physics == nullptr || gPlatform.scene == nullptr)
        return;
    const float dt = GetGameClock().fixedDeltaTime;
    if (!(dt > 0))
        return;
    // Has to run before the step, while the actors still hold the old pose. Clearing skip lets
    // InterpolatePoses use the record again.
    for (InterpolationRecord* r = m_Interpolated; r != nullptr; r = r->next)
    {
        r->skip = 0;
        // Mode 1 blends from the previous pose to the current one and so needs it saved; mode 2
        // extrapolates from the current pose alone.
        if (r->body->GetInterpolation() == 1 && r->body->GetActor() != nullptr)
        {
            const PxTransform pose = r->body->GetActor()->getGlobalPose();
            r->previousPosition = Vector3f(pose.p.x, pose.p.y, pose.p.z);
            r->previousRotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        }
    }
    // Vehicles are updated first so that their effect on the bodies enters this step.
    UpdateVehicles(dt);
    StepScene(*gPlatform.scene, gPlatform.mainCompletion, dt);
    m_SimulatedTime += dt;
    SetColliderTransformMessages(false);
    // Lists run from the smallest depth up, so a parent body is placed before its child; the other
    // way round, moving the parent would drag the finished child along.
    for (auto& list : m_BodiesByDepth)
        for (size_t i = 0; i < list.size(); ++i)
        {
            Rigidbody* body = list[i];
            PxRigidDynamic* actor = body->GetActor();
            // A sleeping actor did not move, so its transform is left untouched.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Applied before the pose is read, so that the transform receives the constrained
            // result.
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            // With the lowest pending-move bit set the simulated pose is not written to the
            // transform, though the constraints above were applied.
            if ((body->GetPendingMoveFlags() & 1) != 0)
                continue;
            const PxTransform pose = actor->getGlobalPose();
            body->GetTransform().SetPositionAndRotation(Vector3f(pose.p.x, pose.p.y, pose.p.z),
                                                        Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
            if ((body->GetGameObject().GetMessageInterest() & kInterestVelocityChange) != 0)
            {
                // The message points at this local variable, so a receiver must not keep the
                // pointer.
                Vector3f velocity = body->GetVelocity();
                MessageData data = MessageData::Pointer(&velocity, kMessageParamVelocityChange);
                body->SendMessage(kOnDidVelocityChange, data);
            }
        }
    // Switched on again before the events go out, so that transforms moved by event handlers do
    // reach their colliders.
    SetColliderTransformMessages(true);
    // Runs last, so the handlers see every body at its pose after this step.
    DispatchSimulationEvents();
}

void PhysicsManager::ResetInterpolatedPoses()
{
    for (InterpolationRecord* r = m_Interpolated; r != nullptr; r = r->next)
    {
        PxRigidDynamic* actor = r->body->GetActor();
        if (actor == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        r->body->GetTransform().SetPositionAndRotation(Vector3f(pose.p.x, pose.p.y, pose.p.z),
                                                       Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
    }
}

void PhysicsManager::InterpolatePoses()
{
    if (!m_HasBodyClass || m_Interpolated == nullptr)
        return;
    const GameClock clock = GetGameClock();
    const float fixed = clock.fixedDeltaTime;
    SetColliderTransformMessages(false);
    MessageHandlerRegistry* registry = HasMessageHandlerRegistry() ? &GetMessageHandlerRegistry() : nullptr;
    // The body class is silenced as well, so that a pose meant only for display does not come back
    // to the bodies as a move.
    if (registry != nullptr)
        registry->SetBit(kClassRigidbody, kOnTransformChanged.messageID, false);
    // The time since the last fixed step. With a step of 0.02, fixed time 1.00 and frame time
    // 1.005, t is 0.25: the transform stands a quarter of the way from the previous pose to the
    // current one, so the display trails the simulation by up to one step.
    const float diff = static_cast<float>(clock.frameTime) - static_cast<float>(clock.fixedTime);
    float t = fixed > 0 ? diff / fixed : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    for (InterpolationRecord* r = m_Interpolated; r != nullptr; r = r->next)
    {
        PxRigidDynamic* actor = r->body->GetActor();
        // A set skip holds until the next fixed step clears it, and the body is not moved for
        // display until then.
        if (r->skip != 0 || actor == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        const Vector3f position(pose.p.x, pose.p.y, pose.p.z);
        const Quaternionf rotation(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        if (r->body->GetInterpolation() == 2)
        {
            const PxVec3 v = actor->getLinearVelocity();
            const PxVec3 w = actor->getAngularVelocity();
            // Uses diff itself, not the clamped t: a speed of 2 and a diff of 0.005 put the body
            // 0.01 ahead.
            const Vector3f p = position + Vector3f(v.x, v.y, v.z) * diff;
            Quaternionf q = rotation;
            const float len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
            // Below this speed the rotation is kept, which also avoids dividing by almost zero.
            if (len > 1e-5f)
            {
                // Builds a turn of len * diff about the velocity's axis. For w = (0, 2, 0) and a
                // diff of 0.01, half is 0.01 and spin is (0, sin 0.01, 0, cos 0.01), a turn of
                // 0.02 radians.
                const float half = diff * len * 0.5f, s = std::sin(half) / len;
                Quaternionf spin(w.x * s, w.y * s, w.z * s, std::cos(half));
                const float m = Magnitude(spin);
                spin = m < 1e-5f ? Quaternionf(0, 0, 0, 1) : spin * (1.0f / m);
                // The spin is multiplied from the left because the angular velocity is given in
                // world space.
                q = spin * rotation;
            }
            r->body->GetTransform().SetPositionAndRotation(p, q);
        }
        else if (r->body->GetInterpolation() == 1)
            r->body->GetTransform().SetPositionAndRotation(position * t + r->previousPosition * (1.0f - t),
                                                           Slerp(r->previousRotation, rotation, t));
    }
    if (registry != nullptr)
        registry->SetBit(kClassRigidbody, kOnTransformChanged.messageID, true);
    SetColliderTransformMessages(true);
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (gPlatform.physics == nullptr)
        return;
    // Cleared even if the scene turns out to be in use and stays.
    m_StayTriggerPairs.clear();
    m_QuietTriggerPairs.clear();
    gPlatform.scene->fetchResults(true);
    // One remaining static or dynamic actor is enough to keep the scene.
    if (gPlatform.scene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC) >
        0)
        return;
    gPlatform.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    // Adaptive force is a flag given at creation, so a changed setting takes effect here.
    CreatePhysicsScene(m_EnableAdaptiveForce);
    RecreateControllerManager();
    gPlatform.scene->setSimulationEventCallback(this);
    // The new scene starts with built-in values; PostLoad puts back the gravity, the bounce
    // threshold and the default material.
    PostLoad(0);
}

dynamic_array<PhysicsQueryHit>& PhysicsManager::GetQueryHits()
{
    // One buffer shared by all callers: a second query before the first caller is done would
    // change its results. It is not emptied here, and RaycastAll appends.
    static dynamic_array<PhysicsQueryHit> hits(kMemPhysics);
    if (hits.capacity() < 128)
        hits.reserve(128);
    return hits;
}

// ---- Simulation events --------------------------------------------------------------------------

void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        // The pair is forgotten because a removed shape's address may be reused by a new one. No
        // event is queued for it.
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            m_StayTriggerPairs.erase(key);
            m_QuietTriggerPairs.erase(key);
            continue;
        }
        // Called inside the fetch, so the event is only queued; DispatchSimulationEvents handles
        // it once the transforms are written.
        m_TriggerEvents.push_back({pair.status, ShapeCollider(pair.triggerShape), ShapeCollider(pair.otherShape)});
    }
}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    // A removed actor must not be read, so the whole report is dropped.
    if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        CollisionRecord record{};
        record.events = pair.events;
        record.body0 = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
        record.body1 = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
        record.collider0 = ShapeCollider(pair.shapes[0]);
        record.collider1 = ShapeCollider(pair.shapes[1]);
        record.impulse = Vector3f(0, 0, 0);
        // Points at the link to fill next, which keeps the contacts in PhysX's order and needs no
        // special case for the first.
        CollisionContact** tail = &record.contacts;
        for (PxU32 p = 0; p < pair.contactCount; ++p)
        {
            const PxContactPairPoint& point = pair.points[p];
            CollisionContact* c = new CollisionContact{nullptr, record.collider0, record.collider1,
                                                       Vector3f(point.position.x, point.position.y, point.position.z),
                                                       Vector3f(point.normal.x, point.normal.y, point.normal.z)};
            *tail = c;
            tail = &c->next;
            ++record.contactCount;
            // Impulses are valid only with this flag. They add up over the points: (0, 3, 0) and
            // (0, 2, 0) give (0, 5, 0).
            if ((pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0)
                record.impulse = record.impulse + Vector3f(point.impulse.x, point.impulse.y, point.impulse.z);
        }
        // A missing or static actor counts as standing still.
        Vector3f v0(0, 0, 0), v1(0, 0, 0);
        for (int side = 0; side < 2; ++side)
            if (header.actors[side] != nullptr && header.actors[side]->getType() == PxActorType::eRIGID_DYNAMIC)
            {
                const PxVec3 v = static_cast<PxRigidDynamic*>(header.actors[side])->getLinearVelocity();
                (side == 0 ? v0 : v1) = Vector3f(v.x, v.y, v.z);
            }
        // Velocity of the first actor as seen from the second: (3, 0, 0) against (-1, 0, 0) gives
        // (4, 0, 0).
        record.relativeVelocity = v0 - v1;
        // The copy shares the contact list, which from here on belongs to m_ContactReports and is
        // freed by FreeContactReports.
        m_ContactReports.push_back(record);
    }
}

void PhysicsManager::onConstraintBreak(PxConstraintInfo*, PxU32)
{
    // No joint class exists in this build; no constraint can break.
}

void PhysicsManager::FreeContactReports()
{
    for (CollisionRecord& record : m_ContactReports)
        for (CollisionContact* c = record.contacts; c != nullptr;)
        {
            // Read before the delete, since the link lives inside the contact being freed.
            CollisionContact* next = c->next;
            delete c;
            c = next;
        }
    m_ContactReports.clear();
}
