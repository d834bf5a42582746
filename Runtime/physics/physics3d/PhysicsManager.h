#pragma once
// The project's 3D physics settings and the process-wide platform objects:
// one step per fixed step, pose write-back and interpolation, and the
// contact and trigger reports turned into script messages. Main thread.
#include "Platform/physx/PhysX.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/physics/CollisionRecord.h"
#include "Runtime/physics/physics3d/PhysicMaterial.h"

#include <map>
#include <vector>

class Collider;
class Rigidbody;
class SkinnedMeshRenderer;

enum : int
{
    kPhysicsLayerCount = 32,
};

// The three message-interest bits of the contact-report request.
enum : int
{
    kInterestCollisionStay = 1 << 0,
    kInterestCollisionEnterExit = 1 << 1,
    kInterestVelocityChange = 1 << 5,
    kInterestTriggerStay = 1 << 9,
};

// A collider that could not build its shape, logged at the next step.
struct DeferredColliderMessage
{
    Collider* collider;
    const char* message;
};

struct TriggerEvent
{
    int32_t status; // 4 touch found, 16 touch lost
    Collider* triggerCollider;
    Collider* otherCollider;
};

struct TriggerPairKey
{
    const physx::PxShape* trigger;
    const physx::PxShape* other;
    bool operator<(const TriggerPairKey& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
};

struct TriggerPairValue
{
    uint8_t active;
    Collider* triggerCollider;
    Collider* otherCollider;
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    VELTO_OBJECT_CLASS(PhysicsManager, GlobalGameManager, kClassPhysicsManager, "PhysicsManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;
    void OnBeforeDestroy() override;
    void PostLoad(int mode) override;
    void Reset() override;

    // Module start-up and shut-down (the class's initialisation and clean-up).
    static void InitializePhysics();
    static void CleanupPhysics();

    // Version 2; version 1 stored m_QueriesHitTriggers as m_RaycastsHitTriggers.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    const Vector3f& GetGravity() const { return m_Gravity; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float offset);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void ApplyDefaultMaterial();
    // True when the matrix keeps the layers apart; layers outside 0..31 log
    // an error and answer false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    bool IsCollisionPairIgnored(const physx::PxFilterData& a, const physx::PxFilterData& b) const;
    void SetColliderTransformMessages(bool enabled);
    void SetLayerCollisionWord(int layer, uint32_t word);

    void SimulateFixedStep();
    // Once a frame: steps the cloth scene by the frame delta and reads every
    // cloth back; an empty cloth scene is released.
    void UpdateClothPass(float frameDelta);
    float GetSmoothedFrameDelta() const { return m_SmoothedFrameDelta; }
    void InterpolatePoses();
    void ResetInterpolatedPoses();
    void RecreateSceneIfEmpty();

    // The collider side.
    void AddDeferredColliderMessage(Collider& collider, const char* message);
    void RemoveDeferredColliderMessage(const Collider& collider);
    void ReportTriggerPairsForStay(Collider& collider);
    void RemoveQuietTriggerPairs(Collider* collider);
    const std::map<TriggerPairKey, TriggerPairValue>& GetStayTriggerPairs() const { return m_StayTriggerPairs; }
    const std::map<TriggerPairKey, TriggerPairValue>& GetQuietTriggerPairs() const { return m_QuietTriggerPairs; }
    // Bodies, written back by transform depth (parents first), and the
    // interpolated ones.
    void LinkBody(Rigidbody& body);
    void UnlinkBody(Rigidbody& body);
    void LinkInterpolation(struct InterpolationRecord& record);
    void UnlinkInterpolation(struct InterpolationRecord& record);
    // The manager's ray-all hit buffer, reused by every query.
    dynamic_array<struct PhysicsQueryHit>& GetQueryHits();

    // The simulation-event callback: buffered during the step.
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    void DispatchSimulationEvents();

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial; // none resolves: no material class is registered
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int32_t m_SolverIterationCount;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;

    double GetSimulatedTime() const { return m_SimulatedTime; }
    bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }

private:
    void RunDeferredColliderMessages();
    void TriggerPass();
    void TriggerStayPass();
    void ContactPass();
    void FreeContactReports();

    bool m_TransformMessagesEnabled = true;
    std::vector<int> m_ColliderClassIDs;
    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<CollisionRecord> m_ContactReports;
    std::vector<int32_t> m_BrokenJoints;
    std::map<TriggerPairKey, TriggerPairValue> m_StayTriggerPairs;
    std::map<TriggerPairKey, TriggerPairValue> m_QuietTriggerPairs;
    std::vector<DeferredColliderMessage> m_DeferredColliderMessages;
    double m_SimulatedTime = 0.0;
    float m_SmoothedFrameDelta = 0.0f;
    // The renderers the cloth pass skinned, until their vertices are drawn.
    std::vector<SkinnedMeshRenderer*> m_ClothRenderers;
    bool m_HasBodyClass = false;
    std::vector<Rigidbody*> m_BodiesByDepth[64];
    struct InterpolationRecord* m_Interpolated = nullptr;
};

// The manager in global slot 9, or null.
PhysicsManager* GetPhysicsManagerPtr();
// The process-wide platform objects; null before start-up and after clean-up.
physx::PxScene* GetPhysicsScene();
// The cloth scene, or null until a cloth needs it.
physx::PxScene* GetClothScene();
physx::PxScene* GetOrCreateClothScene();
physx::PxPhysics* GetPhysicsSDK();
physx::PxCooking* GetCooking();
// Vehicles (Vehicles.cpp). The scene's creation makes room for 256 vehicles
// and its release releases them; a vehicle added takes the next index, and
// the body of its actor (when the actor's user data is one) learns it.
constexpr uint32_t kNoVehicle = 0xFFFFFFFFu;
void CreateVehicleSupport();
void ReleaseVehicleSupport(bool freeStorage);
uint32_t AddVehicle(physx::PxVehicleWheels& vehicle);
uint32_t GetVehicleCount();
// Null for an index without a vehicle.
const physx::PxVehicleWheelQueryResult* GetVehicleWheelResults(uint32_t index);
// How many wheel rays the batch query's buffer holds.
uint32_t GetWheelRaycastRoom();
// Tags the vehicle's shapes and wheel rays again at the next step.
void MarkVehicleDirty(uint32_t index);
// Wheels touching the collider's shape lose that contact and are in the air;
// called before the shape is released.
void ClearWheelContactsWithCollider(const Collider& collider);
// Once per fixed step before the scene steps: tags, wheel rays, results.
void UpdateVehicles(float dt);
// The manager's rules without a manager: every layer pair collides.
bool PhysicsLayersIgnored(int layer1, int layer2);

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800 | 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", 0x800);
    float sleep = m_SleepThreshold;
    transfer.Transfer(sleep, "m_SleepThreshold");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    int32_t iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    bool oldName = false;
    if constexpr (requires { transfer.IsStoredVersion(1); })
        oldName = transfer.IsStoredVersion(1);
    transfer.Transfer(m_QueriesHitTriggers, oldName ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 0x1);
    // Read values count only while the platform exists.
    if (GetPhysicsSDK() != nullptr)
    {
        m_SleepThreshold = sleep;
        m_SolverIterationCount = iterations <= 0 ? 1 : (iterations > 100 ? 100 : iterations);
    }
}
