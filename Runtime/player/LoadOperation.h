#pragma once
// Loads a list of objects on the loading thread and lets the main thread
// finish them while loading goes on: textures, meshes and animation clips are
// pushed to the loaded-object queue as soon as they are read, everything
// else at the end, and the main thread integrates from the queue in slices.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/player/LoadOperationBackend.h"
#include "Runtime/player/LoadedObjectQueue.h"

#include <atomic>
#include <cstdint>

class Object;

class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    bool IsReadyForIntegration(int remainingMilliseconds) override;
    void IntegrateMainThread() override;

    dynamic_array<InstanceID>& GetObjectList() { return m_ObjectList; }
    LoadedObjectQueue& GetLoadedObjectQueue() { return m_LoadedObjectQueue; }

    // The integrator of the loaded-object queue; the persistent manager's by
    // default. Tests and tools set their own.
    void SetIntegrator(ThreadedObjectIntegrator* integrator) { m_Integrator = integrator; }

protected:
    ThreadedObjectIntegrator* GetIntegrator();
    // Loading thread, once the number of objects the load reads is known:
    // the instance-ID map grows here, once for the whole load, instead of
    // rehashing in the middle of a frame's integration slice.
    void SetExpectedObjectCount(uint32_t count);
    // The per-object callback's queue.
    void AddQueueCallback(LoadProgress& progress);

private:
    dynamic_array<InstanceID> m_ObjectList;
    LoadedObjectQueue m_LoadedObjectQueue;
    ThreadedObjectIntegrator* m_Integrator = nullptr;
};

// The progress callback: pushes objects that need main-thread integration.
void QueueLoadedObjectForIntegration(Object* object, void* queue);

bool NeedsMainThreadIntegration(ClassID classID);
bool NeedsAwakeOnMainThread(ClassID classID);
