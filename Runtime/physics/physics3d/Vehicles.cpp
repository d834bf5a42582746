// The manager's vehicle bookkeeping: the vehicle list, each vehicle's wheel
// results, the vehicles whose shapes need their query tag again, and the
// wheel rays' batch query with its buffer.
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

#include <memory>
#include <vector>

using namespace physx;

namespace
{
// Initial room only; the lists can grow past it.
constexpr size_t kVehicleRoom = 256;

struct WheelRaycastBuffer
{
    // The number of wheels the arrays and the batch query were made for. UpdateVehicles compares
    // it with requiredWheels to decide when to rebuild them.
    PxU32 wheels = 0;
    std::unique_ptr<PxRaycastQueryResult[]> results;
    std::unique_ptr<PxRaycastHit[]> hits;
};

// The first three lists run in parallel: one index selects a vehicle, its result entry and that
// entry's storage, so they must grow and clear together. The dirty list holds the indices waiting
// to be tagged, and dirtyBits keeps an index from being queued twice.
struct VehicleSupport
{
    std::vector<PxVehicleWheels*> vehicles;
    // {the vehicle's wheel results, wheel count} per vehicle; the storage
    // beside it keeps the results themselves.
    std::vector<PxVehicleWheelQueryResult> wheelResults;
    std::vector<std::vector<PxWheelQueryResult>> wheelResultStorage;
    std::vector<PxU32> dirty;
    std::vector<bool> dirtyBits;
    WheelRaycastBuffer buffer;
    // Writes into the arrays held by buffer, so the query and the arrays are replaced together.
    PxBatchQuery* batchQuery = nullptr;
    // The sum of the wheel counts of the listed vehicles.
    PxU32 requiredWheels = 0;
    PxVehicleDrivableSurfaceToTireFrictionPairs* friction = nullptr;
};
VehicleSupport gVehicles;

// A header, then one ray result and one hit per wheel, and the batch query
// over them with the wheels' pre-filter.
void CreateWheelRaycastBuffer(PxU32 wheels)
{
    gVehicles.buffer.wheels = wheels;
    // One element more than the wheel count, so the pointers handed to the query refer to real
    // storage even for 0 wheels.
    gVehicles.buffer.results.reset(new PxRaycastQueryResult[wheels + 1]);
    gVehicles.buffer.hits.reset(new PxRaycastHit[wheels + 1]);
    // With no scene the arrays exist but no query is made, and UpdateVehicles returns before the
    // raycasts while the query is null.
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    PxBatchQueryDesc desc;
    desc.maxRaycastsPerExecute = wheels;
    desc.userRaycastResultBuffer = gVehicles.buffer.results.get();
    desc.userRaycastHitBuffer = gVehicles.buffer.hits.get();
    desc.raycastHitBufferSize = wheels;
    desc.preFilterShader = &VehicleWheelPreFilter;
    gVehicles.batchQuery = PxCreateBatchQuery(*scene, desc);
}

void ReleaseWheelRaycastBuffer()
{
    // The query goes first, because it holds pointers into the arrays freed after it.
    if (gVehicles.batchQuery != nullptr)
        gVehicles.batchQuery->release();
    gVehicles.batchQuery = nullptr;
    gVehicles.buffer = WheelRaycastBuffer();
}

// The vehicle's shapes and its wheels' rays carry (index + 1) in the high
// half of query word 2, so a wheel's ray passes through its own vehicle.
void TagVehicle(PxU32 index)
{
    PxVehicleWheels* vehicle = gVehicles.vehicles[index];
    // Adding 1 keeps tag 0 for shapes that belong to no vehicle: index 0 gives 0x00010000 and
    // index 2 gives 0x00030000.
    const PxU32 tag = (index + 1) << 16;
    PxRigidDynamic* actor = vehicle->getRigidDynamicActor();
    PxShape* shapes[8];
    // Shapes are fetched eight at a time. An actor with 19 shapes takes three rounds, from 0, 8
    // and 16, and the last returns 3.
    for (PxU32 start = 0; actor != nullptr && start < actor->getNbShapes(); start += 8)
    {
        const PxU32 n = actor->getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < n; ++i)
        {
            PxFilterData data = shapes[i]->getQueryFilterData();
            // Only the high half is replaced. With index 2, a word of 0x00020005 becomes
            // 0x00030005, so the low 16 bits survive.
            data.word2 = tag | (data.word2 & 0xFFFF);
            shapes[i]->setQueryFilterData(data);
        }
    }
    PxVehicleWheelsSimData& wheels = vehicle->getWheelsSimData();
    for (PxU32 w = 0; w < wheels.getNbWheels(); ++w)
    {
        PxFilterData data = wheels.getSceneQueryFilterData(w);
        data.word2 = tag | (data.word2 & 0xFFFF);
        wheels.setSceneQueryFilterData(w, data);
    }
}
} // namespace

void CreateVehicleSupport()
{
    gVehicles.vehicles.reserve(kVehicleRoom);
    gVehicles.wheelResults.reserve(kVehicleRoom);
    gVehicles.wheelResultStorage.reserve(kVehicleRoom);
    gVehicles.dirty.reserve(kVehicleRoom);
    gVehicles.dirtyBits.resize(kVehicleRoom, false);
    gVehicles.requiredWheels = 0;
    // Starts with room for no wheels; the first UpdateVehicles after a vehicle with wheels is
    // added makes a larger buffer.
    CreateWheelRaycastBuffer(0);
    // A table for one tire type and one surface type.
    gVehicles.friction = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
}

// Ends the support and releases every listed vehicle, so the list owns what AddVehicle was given.
// With freeStorage false the vectors keep their capacity for later use.
void ReleaseVehicleSupport(bool freeStorage)
{
    ReleaseWheelRaycastBuffer();
    if (gVehicles.friction != nullptr)
        gVehicles.friction->release();
    gVehicles.friction = nullptr;
    for (PxVehicleWheels* vehicle : gVehicles.vehicles)
    {
        // The body is reached through the vehicle's actor, so its index is reset before the
        // vehicle is released.
        if (Rigidbody* body = static_cast<Rigidbody*>(vehicle->getRigidDynamicActor()->userData))
            body->SetVehicleIndex(kNoVehicle);
        vehicle->release();
    }
    gVehicles.vehicles.clear();
    gVehicles.wheelResults.clear();
    gVehicles.wheelResultStorage.clear();
    gVehicles.dirty.clear();
    gVehicles.dirtyBits.clear();
    gVehicles.requiredWheels = 0;
    if (freeStorage)
    {
        gVehicles.vehicles.shrink_to_fit();
        gVehicles.wheelResults.shrink_to_fit();
        gVehicles.wheelResultStorage.shrink_to_fit();
        gVehicles.dirty.shrink_to_fit();
        gVehicles.dirtyBits.shrink_to_fit();
    }
}

// Appends the vehicle to the parallel lists and returns its index, which is also stored on the
// body. The vehicle must already have its actor, as the actor is read here without a test; the
// actor's userData may be null.
PxU32 AddVehicle(PxVehicleWheels& vehicle)
{
    const PxU32 index = static_cast<PxU32>(gVehicles.vehicles.size());
    const PxU32 wheels = vehicle.getWheelsSimData().getNbWheels();
    gVehicles.vehicles.push_back(&vehicle);
    gVehicles.wheelResultStorage.emplace_back(wheels);
    gVehicles.wheelResults.push_back({gVehicles.wheelResultStorage.back().data(), wheels});
    // Moving the storage keeps each vector's block, but the pointers are
    // taken again in case the list grew.
    for (size_t i = 0; i < gVehicles.wheelResults.size(); ++i)
        gVehicles.wheelResults[i].wheelQueryResults = gVehicles.wheelResultStorage[i].data();
    gVehicles.requiredWheels += wheels;
    if (Rigidbody* body = static_cast<Rigidbody*>(vehicle.getRigidDynamicActor()->userData))
        body->SetVehicleIndex(index);
    // The tag is not written here but at the start of the next UpdateVehicles.
    MarkVehicleDirty(index);
    return index;
}

PxU32 GetVehicleCount()
{
    return static_cast<PxU32>(gVehicles.vehicles.size());
}

// Returns null for an index past the end. The pointer refers to a vector element, so do not keep
// it across AddVehicle, which may move the list.
const PxVehicleWheelQueryResult* GetVehicleWheelResults(PxU32 index)
{
    return index < gVehicles.wheelResults.size() ? &gVehicles.wheelResults[index] : nullptr;
}

PxU32 GetWheelRaycastRoom()
{
    return gVehicles.buffer.wheels;
}

// Queues a vehicle for tagging at most once between updates. Indices beyond the initial room grow
// the bit list.
void MarkVehicleDirty(PxU32 index)
{
    if (index >= gVehicles.dirtyBits.size())
        gVehicles.dirtyBits.resize(index + 1, false);
    if (gVehicles.dirtyBits[index])
        return;
    gVehicles.dirty.push_back(index);
    gVehicles.dirtyBits[index] = true;
}

// Makes wheels resting on this collider forget it, so the stored results keep no pointer to a
// shape about to go. Call it while the collider still has its shape: without one it returns and
// changes nothing.
void ClearWheelContactsWithCollider(const Collider& collider)
{
    const PxShape* shape = collider.GetShape();
    if (shape == nullptr)
        return;
    for (PxVehicleWheelQueryResult& vehicle : gVehicles.wheelResults)
        for (PxU32 w = 0; w < vehicle.nbWheelQueryResults; ++w)
        {
            PxWheelQueryResult& wheel = vehicle.wheelQueryResults[w];
            if (wheel.tireContactShape != shape)
                continue;
            wheel.tireContactShape = nullptr;
            wheel.tireContactActor = nullptr;
            wheel.isInAir = true;
        }
}

void UpdateVehicles(float dt)
{
    // Tagging comes before the raycasts so that this step's rays already carry the tag of their
    // own vehicle.
    for (PxU32 index : gVehicles.dirty)
        if (index < gVehicles.dirtyBits.size() && gVehicles.dirtyBits[index])
        {
            gVehicles.dirtyBits[index] = false;
            // A queued index may have no vehicle in the list; such an entry is dropped.
            if (index < gVehicles.vehicles.size())
                TagVehicle(index);
        }
    gVehicles.dirty.clear();
    std::fill(gVehicles.dirtyBits.begin(), gVehicles.dirtyBits.end(), false);
    // The extra 32 avoids a rebuild for each added vehicle. Four vehicles of 4 wheels need 16,
    // which makes room for 48, and the buffer is not rebuilt until the total passes 48.
    if (gVehicles.buffer.wheels < gVehicles.requiredWheels)
    {
        ReleaseWheelRaycastBuffer();
        CreateWheelRaycastBuffer(gVehicles.requiredWheels + 32);
    }
    PxScene* scene = GetPhysicsScene();
    if (gVehicles.vehicles.empty() || scene == nullptr || gVehicles.batchQuery == nullptr ||
        gVehicles.friction == nullptr)
        return;
    const PxU32 count = static_cast<PxU32>(gVehicles.vehicles.size());
    // Must precede PxVehicleUpdates, which works from the suspension hits these rays find.
    PxVehicleSuspensionRaycasts(gVehicles.batchQuery, count, gVehicles.vehicles.data(), gVehicles.buffer.wheels,
                                gVehicles.buffer.results.get());
    // Writes each vehicle's wheel results through the pointers set in AddVehicle, so wheelResults
    // must hold one entry per vehicle in the same order.
    PxVehicleUpdates(dt, scene->getGravity(), *gVehicles.friction, count, gVehicles.vehicles.data(),
                     gVehicles.wheelResults.data());
}
