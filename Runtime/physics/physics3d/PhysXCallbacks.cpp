/*
 * Connects PhysX to the engine's log, allocator and job queue, steps scenes and decides which
 * shapes may meet. StepScene passes a CompletionTask to simulate, helps with queued jobs until it
 * is done and then fetches the results. The query and contact filters read the same packed
 * PxFilterData: the layer in the low bits of word0, the collider's address in word1 and word3, and
 * flag bits in word2 with a vehicle number in its upper half. ConvertHit turns raycast hits into
 * the engine's form.
 */
#include "Runtime/physics/physics3d/PhysXCallbacksInternal.h"

#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/JobQueue.h"
#include "Runtime/physics/physics3d/Colliders.h"
#include "Runtime/physics/physics3d/PhysicsManager.h"
#include "Runtime/physics/physics3d/Rigidbody.h"

using namespace physx;

namespace
{
ErrorStream gErrorStream;
NovodexAllocator gAllocator;
PhysxJobDispatcher gDispatcher;

void RunPlatformTask(void* userData)
{
    // release must follow run: it tells the task's continuation that this part is finished, and
    // without it the simulation step would never complete.
    PxBaseTask* task = static_cast<PxBaseTask*>(userData);
    task->run();
    task->release();
}
} // namespace

ErrorStream& GetErrorStream()
{
    return gErrorStream;
}
NovodexAllocator& GetNovodexAllocator()
{
    return gAllocator;
}
PhysxJobDispatcher& GetPhysxJobDispatcher()
{
    return gDispatcher;
}

void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    switch (code)
    {
    case PxErrorCode::eDEBUG_WARNING:
    case PxErrorCode::ePERF_WARNING: return;
    case PxErrorCode::eDEBUG_INFO: WriteLogEntry(message, 0, "", 0, kLogModeMessage, 0, 0, 0); return;
    // Every remaining code is logged as an error, with its source position; PhysX may give no file
    // name.
    default: WriteLogEntry(message, 0, file != nullptr ? file : "", line, kLogModeError, 0, 0, 0); return;
    }
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // PhysX requires memory aligned to 16 bytes. The label must be the one deallocate frees with.
    return AllocateWithLabelOptions(size, 16, kMemPhysics, 0, "", __LINE__);
}

void NovodexAllocator::deallocate(void* ptr)
{
    FreeWithLabel(ptr, kMemPhysics);
}

// One job per task, never waited for here.
void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    JobSyncPoint local;
    SubmitJob(local, &RunPlatformTask, &task, kJobKickImmediate);
}

PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobWorkerCount();
}

void CompletionTask::Prepare(PxScene& scene)
{
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_release);
    // Sets the task's reference count to 1. StepScene owns that reference, which keeps the task
    // from running before simulate has added its own.
    setContinuation(*scene.getTaskManager(), nullptr);
}

void StepScene(PxScene& scene, CompletionTask& task, float dt)
{
    task.Prepare(scene);
    // A refused step gives the reference back and fetches nothing.
    if (!scene.simulate(dt, &task, nullptr, 0, true))
    {
        task.removeReference();
        return;
    }
    // With this reference gone, the task runs as soon as the simulation drops the last one.
    task.removeReference();
    // The main thread helps with the queued work instead of sleeping.
    while (!task.IsDone())
        ExecuteOneJobQueueJob();
    // The step ends only here: PhysX publishes the new state in fetchResults and accepts no
    // further simulate before it.
    scene.fetchResults(true);
}

// A blocking hit makes PhysX keep the closest one, while touching hits are all handed to
// processTouches. Under the global trigger mode, triggers are hit if there is no manager to ask.
CastFilter::CastFilter(const PxRigidActor* ignored, bool block, int32_t layerMask, int triggerMode)
    : m_Ignored(ignored), m_Manager(GetPhysicsManagerPtr()),
      m_HitType(block ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH), m_LayerMask(layerMask)
{
    if (triggerMode == kQueryTriggerCollide)
        m_HitTriggers = true;
    else if (triggerMode == kQueryTriggerIgnore)
        m_HitTriggers = false;
    else if (triggerMode == kQueryTriggerUseGlobal)
        m_HitTriggers = m_Manager != nullptr ? m_Manager->GetQueriesHitTriggers() : true;
}

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags&)
{
    if (actor == m_Ignored)
        return PxQueryHitType::eNONE;
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    // userData is the actor's Rigidbody; null means there is none, and the test is skipped.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor->userData); body != nullptr &&
                                                                               !body->GetDetectCollisions())
        return PxQueryHitType::eNONE;
    const PxFilterData shapeData = shape->getQueryFilterData();
    const bool ignored = m_Manager != nullptr && m_Manager->IsCollisionPairIgnored(filterData, shapeData);
    // The low 5 bits of word0 pick the mask bit: layer 8 tests 1 << 8 = 256, so a mask of 256 lets
    // only that layer through.
    if (!ignored && (m_LayerMask & (1 << (shapeData.word0 & 31))) != 0)
        return m_HitType;
    return PxQueryHitType::eNONE;
}

// A hit at distance 0 started inside the shape: not reported.
PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    return static_cast<const PxRaycastHit&>(hit).distance > 0 ? m_HitType : PxQueryHitType::eNONE;
}

PhysicsQueryHit ConvertHit(const PxRaycastHit& hit)
{
    PhysicsQueryHit out;
    out.point = Vector3f(hit.position.x, hit.position.y, hit.position.z);
    out.normal = Vector3f(hit.normal.x, hit.normal.y, hit.normal.z);
    out.distance = hit.distance;
    // Stays -1 unless a triangle mesh was hit. Cooking reorders triangles, so the remap table
    // leads back to the order given to it: if entry 5 holds 12, a hit on cooked triangle 5 reports
    // 12.
    out.faceIndex = -1;
    PxTriangleMeshGeometry mesh;
    if (hit.shape != nullptr && hit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr &&
        hit.faceIndex < mesh.triangleMesh->getNbTriangles())
        out.faceIndex = static_cast<int32_t>(mesh.triangleMesh->getTrianglesRemap()[hit.faceIndex]);
    out.uv = Vector2f(hit.u, hit.v);
    out.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
    return out;
}

bool RaycastCallback::processTouches(const PxRaycastHit* hits, PxU32 count)
{
    // PhysX may deliver the hits in several batches, so each is appended; returning true asks for
    // the next.
    m_Out.reserve(m_Out.size() + count);
    for (PxU32 i = 0; i < count; ++i)
        m_Out.push_back(ConvertHit(hits[i]));
    return true;
}

// Joins the two halves of a 64-bit address: word1 0x34567890 and word3 0x00007F12 give
// 0x00007F1234567890. The collider must still exist when the result is used.
Collider* ColliderFromFilterData(const PxFilterData& data)
{
    const uintptr_t address = static_cast<uintptr_t>(data.word1) | (static_cast<uintptr_t>(data.word3) << 32);
    return reinterpret_cast<Collider*>(address);
}

PxQueryHitType::Enum VehicleWheelPreFilter(PxFilterData queryData, PxFilterData shapeData, const void*, PxU32,
                                           PxHitFlags&)
{
    // The upper half of word2 is the vehicle number, so 0x00030000 is vehicle 3. Wheels ignore
    // shapes of their own vehicle; 0 means no vehicle and matches nothing.
    const PxU32 vehicle = queryData.word2 >> 16;
    if (vehicle != 0 && vehicle == (shapeData.word2 >> 16))
        return PxQueryHitType::eNONE;
    // Both address words at 0 mean that the query has no collider behind it, so it hits nothing.
    if (queryData.word1 == 0 && queryData.word3 == 0)
        return PxQueryHitType::eNONE;
    if (const Collider* collider = ColliderFromFilterData(shapeData); collider != nullptr && collider->GetIsTrigger())
        return PxQueryHitType::eNONE;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (PhysicsLayersIgnored(queryData.word0 & 0xFF, shapeData.word0 & 0xFF) ||
        (manager != nullptr && manager->IsCollisionPairIgnored(queryData, shapeData)) ||
        ((queryData.word2 | shapeData.word2) & 16u) != 0)
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

PxFilterFlags ColliderFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                   PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                   PxPairFlags& pairFlags, const void*, PxU32)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool layersIgnored = PhysicsLayersIgnored(filterData0.word0 & 0xFF, filterData1.word0 & 0xFF);
    const bool pairIgnored = manager != nullptr && manager->IsCollisionPairIgnored(filterData0, filterData1);
    if ((filterData0.word2 & 0x10) != 0 || layersIgnored || pairIgnored || (filterData1.word2 & 0x10) != 0)
        return PxFilterFlag::eSUPPRESS;
    // Above the layer byte, word0 carries the pair flags each side asks for, and the pair gets
    // both sets: 0x0408 and 0x0003 combine to 0x040B, which gives flags 0x04.
    const PxPairFlags report = static_cast<PxPairFlags>((filterData0.word0 | filterData1.word0) >> 8);
    if (((attributes0 | attributes1) & PxFilterObjectFlagTrigger) != 0)
        pairFlags = static_cast<PxPairFlags>(report | 0x14);
    else
    {
        pairFlags = static_cast<PxPairFlags>(report | 0x401);
        // One side's bit must meet the other side's bit two places higher: word2 values 4 and 1
        // match, as 4 >> 2 = 1, but 4 and 4 do not. Testing both directions makes the order of the
        // pair irrelevant. The mask cuts off bits 14 and up, where the shifted vehicle number
        // would land.
        const PxU32 ccd = (((filterData0.word2 >> 2) & filterData1.word2) | ((filterData1.word2 >> 2) & filterData0.word2)) &
                          0x3FF3;
        if (ccd != 0)
            pairFlags = static_cast<PxPairFlags>(pairFlags | 0x801);
    }
    return 0;
}
