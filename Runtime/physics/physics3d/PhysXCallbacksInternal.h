#pragma once
// The objects through which the platform calls back into the engine: the
// error and allocator callbacks, the CPU dispatcher on the job queue, the
// completion task of a step, and the query filter and hit callback of the
// ray queries.
#include "Platform/physx/PhysX.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/physics/physics3d/Physics3D.h"

#include <atomic>

class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* ptr) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    // Before a step: task manager of the scene, no continuation, one reference.
    void Prepare(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* m_Scene = nullptr;

private:
    std::atomic<bool> m_Done{true};
};

// Runs one step of scene: simulate with the completion task, drop the own
// reference, run queued jobs until the task ran, then fetch (the reports
// arrive inside the fetch, on this thread).
void StepScene(physx::PxScene& scene, CompletionTask& task, float dt);

class PhysicsManager;

// A query's filter. A trigger mode other than the three named ones hits no
// triggers.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(const physx::PxRigidActor* ignored, bool block, int32_t layerMask, int triggerMode);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& flags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData,
                                           const physx::PxQueryHit& hit) override;

private:
    const physx::PxRigidActor* m_Ignored;
    // Looked up once: a query asks for every candidate shape.
    const PhysicsManager* m_Manager;
    physx::PxQueryHitType::Enum m_HitType;
    int32_t m_LayerMask;
    bool m_HitTriggers = false;
};

class RaycastCallback : public physx::PxRaycastCallback
{
public:
    RaycastCallback(dynamic_array<PhysicsQueryHit>& out, physx::PxRaycastHit* buffer, physx::PxU32 count)
        : physx::PxRaycastCallback(buffer, count), m_Out(out)
    {
    }
    bool processTouches(const physx::PxRaycastHit* hits, physx::PxU32 count) override;

private:
    dynamic_array<PhysicsQueryHit>& m_Out;
};

// A platform hit as the engine's record: the face through the cooked mesh's
// triangle remap, -1 off a triangle mesh.
PhysicsQueryHit ConvertHit(const physx::PxRaycastHit& hit);

// The simulation filter shader of the main scene.
physx::PxFilterFlags ColliderFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                          physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                          physx::PxPairFlags& pairFlags, const void* constantBlock,
                                          physx::PxU32 constantBlockSize);

// The pre-filter of the vehicles' wheel rays: a wheel's ray does not hit its
// own vehicle (the same tag in the high half of word 2), triggers, ignored
// layers or pairs, or shapes that opt out of queries (bit 4 of word 2);
// a wheel that names no collider hits nothing.
physx::PxQueryHitType::Enum VehicleWheelPreFilter(physx::PxFilterData queryData, physx::PxFilterData shapeData,
                                                  const void* constantBlock, physx::PxU32 constantBlockSize,
                                                  physx::PxHitFlags& hitFlags);

// The collider named by words 1 and 3 of filter data, or null.
class Collider* ColliderFromFilterData(const physx::PxFilterData& data);

ErrorStream& GetErrorStream();
NovodexAllocator& GetNovodexAllocator();
PhysxJobDispatcher& GetPhysxJobDispatcher();
