#pragma once
// What the load operations ask of the persistent manager. The persistent
// manager's adapter installs itself with SetLoadOperationBackend when the
// manager is created; without one nothing is read and loads complete empty.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/core/memory/dynamic_array.h"
#include "Runtime/player/LoadedObjectQueue.h"

#include <atomic>
#include <cstdint>

class AwakeFromLoadQueue;
class Object;

// Handed to the threaded loads: where progress goes, how many objects are
// expected, and who is told of each object read.
struct LoadProgress
{
    typedef void (*ObjectLoadedCallback)(Object* object, void* userData);
    struct Callback
    {
        ObjectLoadedCallback function;
        void* userData;
    };

    std::atomic<float>* target = nullptr;
    float scale = 0.9f;
    uint32_t total = 0;
    uint32_t done = 0;
    dynamic_array<Callback> callbacks{kMemSerialization};

    void AddCallback(ObjectLoadedCallback function, void* userData) { callbacks.push_back(Callback{function, userData}); }
    // One object more done (read or skipped).
    void Step();
    void ObjectLoaded(Object* object);
};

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

LoadOperationBackend* GetLoadOperationBackend();
void SetLoadOperationBackend(LoadOperationBackend* backend);
