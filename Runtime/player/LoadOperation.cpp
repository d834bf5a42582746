/*
 * Perform reads the object list through the backend and fills the loaded-object queue from two
 * sides: a progress callback pushes the classes that need the main thread while reading is under
 * way, and a final sweep queues the rest. IsReadyForIntegration drains that queue in time slices
 * and holds activation back until it is empty and the substance system is idle.
 * IntegrateMainThread then frees the queue's chunks, so a later push is refused.
 */
#include "Runtime/player/LoadOperation.h"

#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <algorithm>

namespace
{
// Without a persistent manager nothing was read, so nothing is integrated.
class NoIntegrator : public ThreadedObjectIntegrator
{
public:
    bool TryLockIntegration() override { return true; }
    void IntegrateThreadedObject(InstanceID) override {}
};
NoIntegrator gNoIntegrator;
} // namespace

bool NeedsMainThreadIntegration(ClassID classID)
{
    return IsDerivedFrom(classID, kClassAnimationClip) || IsDerivedFrom(classID, kClassTexture) ||
           IsDerivedFrom(classID, kClassMesh);
}

// A superset of NeedsMainThreadIntegration. The scene load sends classes that fail this test to
// its awake queue and leaves the others to the loaded-object queue.
bool NeedsAwakeOnMainThread(ClassID classID)
{
    return NeedsMainThreadIntegration(classID) || IsDerivedFrom(classID, kClassMaterial) ||
           IsDerivedFrom(classID, kClassSprite);
}

void QueueLoadedObjectForIntegration(Object* object, void* queue)
{
    if (object != nullptr && NeedsMainThreadIntegration(object->GetClassID()))
        static_cast<LoadedObjectQueue*>(queue)->Push(object->GetInstanceID());
}

LoadOperation::LoadOperation() : m_ObjectList(kMemDynamicArray) {}

LoadOperation::~LoadOperation() {}

// Tries the integrator set by the caller, then the backend, then the no-op one. The result is
// never null, and IsReadyForIntegration dereferences it unchecked.
ThreadedObjectIntegrator* LoadOperation::GetIntegrator()
{
    if (m_Integrator != nullptr)
        return m_Integrator;
    if (LoadOperationBackend* backend = GetLoadOperationBackend())
        return backend;
    return &gNoIntegrator;
}

void LoadOperation::AddQueueCallback(LoadProgress& progress)
{
    progress.AddCallback(&QueueLoadedObjectForIntegration, &m_LoadedObjectQueue);
}

void LoadOperation::SetExpectedObjectCount(uint32_t count)
{
    if (count > 0)
        ReserveInstanceIDMap(count);
}

void LoadOperation::Perform()
{
    // The procedural materials this load reads carry its number.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->AdvanceLoadCounter();
    SetExpectedObjectCount(static_cast<uint32_t>(m_ObjectList.size()));
    LoadProgress progress;
    LoadProgressPublisher publisher;
    // The scale of 0.9 keeps the last tenth for the SetProgress(1.0f) that ends this method.
    PrepareLoadProgress(progress, publisher, GetProgressTarget(), 0.9f, static_cast<uint32_t>(m_ObjectList.size()));
    AddQueueCallback(progress);
    if (LoadOperationBackend* pm = GetLoadOperationBackend())
    {
        // The lock spans both the read and the sweep, so no other holder of this mutex gets in
        // between them.
        pm->Lock();
        pm->LoadObjectsThreaded(m_ObjectList.data(), static_cast<int>(m_ObjectList.size()), progress);
        pm->QueueAllThreadedObjects(m_LoadedObjectQueue);
        pm->Unlock();
    }
    m_ObjectList.clear_dealloc();
    SetProgress(1.0f);
}

bool LoadOperation::IsReadyForIntegration(int remainingMilliseconds)
{
    if (!m_LoadedObjectQueue.IntegrateWithinBudget(remainingMilliseconds, *GetIntegrator()))
        return false;
    // Procedural materials read by the load finish generating first.
    const SubstanceSystem* system = GetSubstanceSystem();
    return system == nullptr || !system->IsBusy();
}

void LoadOperation::IntegrateMainThread()
{
    m_LoadedObjectQueue.FreeAllChunks();
    UploadPendingTextures();
}
