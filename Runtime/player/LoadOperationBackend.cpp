/*
 * Adapts the persistent manager to the interface the load operations use, converting between the
 * engine's strings and arrays and the standard library's. GetLoadOperationBackend prefers a
 * backend registered as a service and falls back to this adapter only while a manager exists, so
 * its callers have to handle null. Progress takes two steps: the manager's record points at a
 * plain float in the publisher, and PublishLoadProgress copies that float into the operation's
 * atomic.
 */
#include "Runtime/player/LoadOperationBackend.h"

#include "Runtime/objects/serialize/PersistentManager.h"

#include <string>
#include <vector>

namespace
{

// Feeds the manager's threaded-ID copy into a loaded-object queue.
class LoadedObjectQueueSink : public ThreadedIDQueue
{
public:
    explicit LoadedObjectQueueSink(LoadedObjectQueue& queue) : m_Queue(queue) {}
    bool PushInstanceID(InstanceID id) override { return m_Queue.Push(id); }

private:
    LoadedObjectQueue& m_Queue;
};

class PersistentManagerBackend : public LoadOperationBackend
{
public:
    bool TryLockIntegration() override
    {
        // A missing manager counts as a failed lock here. The loaded-object queue then keeps the
        // ID at its head and tries again in a later slice.
        PersistentManager* pm = GetPersistentManagerPtr();
        return pm != nullptr && pm->TryLockThreadedTable();
    }
    // Runs only after TryLockIntegration returned true. The loaded-object queue makes no unlock
    // call of its own afterwards.
    void IntegrateThreadedObject(InstanceID id) override { GetPersistentManager().IntegrateThreadedObjectLocked(id); }
    void Lock() override { GetPersistentManager().Lock(); }
    void Unlock() override { GetPersistentManager().Unlock(); }
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress) override
    {
        GetPersistentManager().LoadObjectsThreaded(ids, count, progress);
    }
    void QueueAllThreadedObjects(LoadedObjectQueue& queue) override
    {
        // The sink only borrows the queue and lives for this one call.
        LoadedObjectQueueSink sink(queue);
        GetPersistentManager().CopyThreadedIDsToIntegrationQueue(sink);
    }
    InstanceID InstanceIDForPathAndLocalID(const EngineString& path, int64_t localID) override
    {
        return GetPersistentManager().GetInstanceIDForPath(std::string(path), localID);
    }
    Object* LoadObject(InstanceID id) override { return GetPersistentManager().LoadObject(id); }
    EngineString GetLoadError(const EngineString& path) override
    {
        return EngineString(GetPersistentManager().GetLoadErrorMessage(std::string(path)));
    }
    void ListFileObjects(const EngineString& path, dynamic_array<int64_t>& localIDs,
                         dynamic_array<int32_t>& classIDs) override
    {
        // The manager fills standard vectors, so the lists are gathered here and copied out. Both
        // output arrays are replaced, not appended to, and entry i of one belongs to entry i of
        // the other.
        std::vector<int64_t> ids;
        std::vector<int> classes;
        GetPersistentManager().GetLoadableObjects(std::string(path), ids, classes);
        localIDs.assign(ids.data(), ids.data() + ids.size());
        classIDs.clear();
        for (int classID : classes)
            classIDs.push_back(classID);
    }
    void LoadFileObjects(const EngineString& path, const int64_t* localIDs, InstanceID* outIDs, int count, int mode,
                         LoadProgress& progress) override
    {
        // The mode shrinks to a flag: only kLoadFileObjectsFreshBlock gives true, and any other
        // value behaves like the remap mode.
        GetPersistentManager().LoadFileCompletelyThreaded(std::string(path), localIDs, outIDs, count,
                                                          mode == kLoadFileObjectsFreshBlock, progress);
    }
    void MoveThreadedObjectsToAwakeFromLoadQueue(const InstanceID* ids, int count, AwakeFromLoadQueue& queue) override
    {
        GetPersistentManager().MoveThreadedObjectsToQueue(ids, count, queue);
    }
    bool IsStreamedFile(const EngineString& path) override
    {
        return GetPersistentManager().IsExternalStream(std::string(path));
    }
    void UnloadSerializedFile(const EngineString& path, bool destroy) override
    {
        GetPersistentManager().UnloadStream(std::string(path), destroy);
    }
    void UnloadUnusedSerializedFiles() override { GetPersistentManager().UnloadUnusedStreams(); }
};

PersistentManagerBackend gPersistentManagerBackend;
} // namespace

LoadOperationBackend* GetLoadOperationBackend()
{
    if (LoadOperationBackend* backend = Service<LoadOperationBackend>::Get())
        return backend;
    return GetPersistentManagerPtr() != nullptr ? &gPersistentManagerBackend : nullptr;
}

void PublishLoadProgress(Object*, void* publisher)
{
    // A null target means nobody follows this load, and nothing is stored. The relaxed store
    // carries just the number; a reader may not conclude from it that other data of the loading
    // thread is visible.
    LoadProgressPublisher& p = *static_cast<LoadProgressPublisher*>(publisher);
    if (p.target != nullptr)
        p.target->store(p.loadingThreadValue, std::memory_order_relaxed);
}

void PrepareLoadProgress(LoadProgress& progress, LoadProgressPublisher& publisher, std::atomic<float>* target,
                         float scale, uint32_t total)
{
    // The record keeps a pointer into the publisher, and the callback gets the publisher's
    // address, so the publisher must stay alive and in place until the load is over. Both Perform
    // methods keep it on their stack beside the record.
    publisher.target = target;
    progress.progress = &publisher.loadingThreadValue;
    progress.maximum = scale;
    progress.total = static_cast<float>(total);
    progress.done = 0.0f;
    progress.AddCallback(&PublishLoadProgress, &publisher);
}
