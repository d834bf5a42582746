#pragma once
// What the load operations ask of the persistent manager. By default the
// running persistent manager answers; tests fill
// Service<LoadOperationBackend> with their own. Without either nothing is
// read and loads complete empty.
#include "core/base/Service.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/player/LoadedObjectQueue.h"

#include <atomic>
#include <cstdint>

class AwakeFromLoadQueue;
class Object;

// The persistent manager's progress record (PersistentManager.h).
struct LoadProgress;

enum LoadFileObjectsMode : int
{
    kLoadFileObjectsRemap = 0,      // IDs through the remapper, loaded objects dropped
    kLoadFileObjectsFreshBlock = 1, // one fresh block of instance IDs for the file
};

class LoadOperationBackend : public ThreadedObjectIntegrator
{
public:
    // The manager's main (recursive) mutex.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress) = 0;
    virtual void QueueAllThreadedObjects(LoadedObjectQueue& queue) = 0;
    virtual InstanceID InstanceIDForPathAndLocalID(const EngineString& path, int64_t localID) = 0;
    virtual Object* LoadObject(InstanceID id) = 0;
    virtual EngineString GetLoadError(const EngineString& path) = 0;
    virtual void ListFileObjects(const EngineString& path, dynamic_array<int64_t>& localIDs,
                                 dynamic_array<int32_t>& classIDs) = 0;
    // count -1: every object of the file (localIDs and outIDs unused).
    virtual void LoadFileObjects(const EngineString& path, const int64_t* localIDs, InstanceID* outIDs, int count,
                                 int mode, LoadProgress& progress) = 0;
    virtual void MoveThreadedObjectsToAwakeFromLoadQueue(const InstanceID* ids, int count,
                                                         AwakeFromLoadQueue& queue) = 0;
    virtual bool IsStreamedFile(const EngineString& path) = 0;
    virtual void UnloadSerializedFile(const EngineString& path, bool destroy) = 0;
    virtual void UnloadUnusedSerializedFiles() = 0;
};

// The slot's backend, else the persistent manager's, else null.
LoadOperationBackend* GetLoadOperationBackend();

// Publishes a load's progress to an operation: the persistent manager writes
// a loading-thread float; this callback (added first) copies it into the
// operation's atomic after each object.
struct LoadProgressPublisher
{
    float loadingThreadValue = 0.0f;
    std::atomic<float>* target = nullptr;
};
void PublishLoadProgress(Object* object, void* publisher);
// Sets up a progress record for an operation: scale, expected count and the
// publisher; the caller adds its own callbacks after.
void PrepareLoadProgress(LoadProgress& progress, LoadProgressPublisher& publisher, std::atomic<float>* target,
                         float scale, uint32_t total);
