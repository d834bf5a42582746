#pragma once
// The owner of every serialized file the engine has opened and the authority
// that ties a file object (file index, path ID) to an instance ID. Objects are
// produced and read on the loading thread into the threaded-load table and
// enter the instance-ID map only when the main thread integrates them.
//
// Lock order: main mutex, then threaded-table mutex, then the object lock;
// the external-names mutex is innermost. All three mutexes are recursive.
#include "core/base/Mutex.h"
#include "core/memory/EngineString.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/serialize/SerializedFile.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Object;
class AwakeFromLoadQueue;
class TypeTree;

// A file object as the manager names it.
struct GlobalObjectID
{
    int32_t fileIndex = -1;
    int64_t pathID = 0;

    bool operator<(const GlobalObjectID& o) const
    {
        return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : pathID < o.pathID;
    }
    bool operator==(const GlobalObjectID& o) const { return fileIndex == o.fileIndex && pathID == o.pathID; }
};

// Hands out the instance IDs of file objects (even, positive) and forgets
// them again. A preallocated range gives a whole scene file its IDs without
// map entries. Guarded by the manager's main mutex.
class InstanceIDRemapper
{
public:
    InstanceIDRemapper();
    ~InstanceIDRemapper();
    InstanceIDRemapper(const InstanceIDRemapper&) = delete;
    InstanceIDRemapper& operator=(const InstanceIDRemapper&) = delete;

    // Largest persistent ID the remapper may hand out: beyond it the IDs
    // would wrap into the negative run-time range.
    static constexpr int64_t kMaxInstanceID = 0x7FFFFFFE;

    // False (and (-1, 0)) when the ID has no file identity.
    bool InstanceIDToGlobal(InstanceID id, GlobalObjectID& out) const;
    // 0 for file index -1, or when no ID is left (logged).
    InstanceID GlobalToInstanceID(const GlobalObjectID& id);
    // The same for path IDs of one file into out; one descent of the map for
    // a run of ascending path IDs instead of one per object.
    void GlobalToInstanceIDs(int32_t fileIndex, const int64_t* pathIDs, size_t count, InstanceID* out);
    void Remove(InstanceID id);
    // False, and no range, when the IDs of pathIDs would not fit below
    // kMaxInstanceID (path IDs beyond that are refused, never wrapped).
    bool PreallocateIDs(const int64_t* pathIDs, size_t count, int32_t fileIndex);
    void ClearPreallocatedIDs();
    bool HasPreallocatedRange() const { return m_RangeFile != -1; }

    InstanceID GetHighestInstanceID() const { return m_Highest; }
    void SetHighestInstanceID(InstanceID id) { m_Highest = id; }
    size_t GetMappedCount() const;

private:
    // Open-addressed tables both ways (no ordered walk is ever asked for):
    // a load looks up one entry per object, and node-based maps paid a cache
    // miss for each.
    struct Maps;
    Maps* m_Maps;
    InstanceID m_Highest = 0;
    int64_t m_RangeStart = 0;
    int64_t m_RangeEnd = 0;
    int32_t m_RangeFile = -1;
};

// Progress of a list or file load; built by the caller.
struct LoadProgress
{
    typedef void (*Callback)(Object* object, void* userData);
    struct CallbackEntry
    {
        Callback function;
        void* userData;
    };

    LoadProgress() : progress(nullptr), maximum(1.0f), total(0.0f), done(0.0f), callbacks(kMemSerialization) {}

    float* progress;
    float maximum;
    float total;
    float done;
    dynamic_array<CallbackEntry> callbacks;

    void AddCallback(Callback function, void* userData) { callbacks.push_back(CallbackEntry{function, userData}); }
    // One object further: done grows by one (never beyond total) and the
    // output gets maximum * done / total (1 when total is 0).
    void Step();
    void Invoke(Object* object) const;
};

// The integration queue of a load operation as the manager sees it: the
// loading thread pushes IDs, the main thread drains them and integrates each
// with IntegrateThreadedObject. The loading subsystem owns the real queue.
class ThreadedIDQueue
{
public:
    virtual ~ThreadedIDQueue() = default;
    // False when the queue had no room (the ID is not queued).
    virtual bool PushInstanceID(InstanceID id) = 0;
};

class PersistentManager : public PersistentObjectProvider
{
public:
    enum UnpersistMode
    {
        kDontDestroyFromFile = 0,
        kDestroyFromFile = 1,
    };
    enum : int
    {
        kCacheCount = 2,
    };

    explicit PersistentManager(int cacheCount);
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Naming of files, implemented by the derived class.
    virtual int InsertExternalReference(const ExternalReference& reference, bool create);
    virtual int InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string FileIndexToPathName(int fileIndex) = 0;
    virtual ExternalReference FileIndexToExternalReference(int fileIndex) = 0;

    // The main mutex, for callers running several operations as one.
    void Lock();
    void Unlock();

    // Paths and files.
    void SetPathRemap(const std::string& path, const std::string& target);
    std::string RemapPath(const std::string& path);
    bool LoadExternalStream(const std::string& pathName, const std::string& absolutePath, uint32_t options,
                            uint32_t readOffset = 0, int64_t readEnd = -1);
    void UnloadStream(const std::string& path, bool releaseDestroyedMarks = true);
    void UnloadUnusedStreams();
    bool IsStreamLoaded(const std::string& path);
    bool IsExternalStream(const std::string& path) override;
    std::string GetLoadErrorMessage(const std::string& path);
    void GetLoadablePathIDs(const std::string& path, std::vector<int64_t>& pathIDs);
    void GetLoadableObjects(const std::string& path, std::vector<int64_t>& pathIDs, std::vector<int>& classIDs);
    int GetStreamCount();
    int GetLoadedStreamCount();

    // Identities.
    InstanceID GetInstanceIDForPath(const std::string& path, int64_t pathID);
    bool InstanceIDToGlobalObjectID(InstanceID id, GlobalObjectID& out);
    int GetSerializedClassID(InstanceID id);
    bool IsObjectAvailableOnDisk(InstanceID id);
    InstanceID LocalObjectIDToInstanceID(const LocalObjectID& local);
    // The script asset the file's object table names for a script component;
    // 0 when none. Needs no read of the component's data.
    InstanceID GetStoredScriptID(InstanceID id);
    LocalObjectID InstanceIDToLocalObjectID(InstanceID id);
    void MakeObjectUnpersistent(InstanceID id, UnpersistMode mode);
    void SetupInstanceIDRanges() override;
    int GetActiveFileIndex() const { return m_ActiveFileIndex; }
    InstanceIDRemapper& GetRemapper() { return *m_Remapper; }

    // Loading.
    Object* LoadObject(InstanceID id) override;
    Object* LoadObjectThreaded(InstanceID id);
    // Only inside an object read that holds the main mutex.
    Object* GetOrProduceObject(InstanceID id) override;
    void LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress);
    // True on failure (file unknown or not openable).
    bool LoadFileCompletelyThreaded(const std::string& path, const int64_t* pathIDs, InstanceID* outIDs, int count,
                                    bool preallocate, LoadProgress& progress);
    bool ReloadFromDisk(Object* object);

    // Threaded-load table.
    Object* FindCompletedThreadedObject(InstanceID id) override;
    Object* FindThreadedObject(InstanceID id);
    // Takes the threaded-table mutex itself and leaves it released.
    Object* IntegrateThreadedObject(InstanceID id);
    // The same for a caller that already holds the threaded-table mutex once
    // (through LockThreadedTable / TryLockThreadedTable): that hold is
    // released before PostLoad runs.
    Object* IntegrateThreadedObjectLocked(InstanceID id);
    void IntegrateAllThreadedObjects();
    void MoveThreadedObjectsToQueue(const InstanceID* ids, int count, AwakeFromLoadQueue& queue);
    void CopyThreadedIDsToIntegrationQueue(ThreadedIDQueue& queue);
    bool TryLockThreadedTable();
    void LockThreadedTable();
    void UnlockThreadedTable();
    size_t GetThreadedObjectCount();

    // Seam of the object model.
    void MakeObjectUnpersistent(InstanceID id, bool destroying) override;
    bool GetStoredClassID(InstanceID id, ClassID& classID) override;
    LocalObjectID InstanceIDToFileAndPathID(InstanceID id) override;
    InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id) override;
    bool ListObjectsInFile(const std::string& path, std::vector<SerializedObjectEntry>& out) override;

protected:
    // Appends the slot and file tables of a new file index.
    void AddStreamSlot();
    Mutex& GetMainMutex() { return m_Mutex; }

private:
    struct StreamSlot
    {
        SerializedFile* stream = nullptr;
        dynamic_array<int64_t>* destroyed = nullptr;
        int openResult = 0;
    };
    struct ThreadedTable;
    struct ThreadedEntry;

    SerializedFile* GetStreamSlot(int fileIndex);
    SerializedFile* GetStreamContainingObject(int fileIndex, int64_t pathID);
    void BuildFileTables(int fileIndex, SerializedFile& file);
    void ReleaseStream(int fileIndex, bool releaseDestroyedMarks);
    bool IsMarkedDestroyed(int fileIndex, int64_t pathID) const;
    Object* ProduceObject(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id);
    ThreadedEntry* GetOrProduceThreadedEntry(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id,
                                             bool requestLoad);
    // The same for an ID known to have no entry yet (threaded-table mutex held).
    ThreadedEntry* ProduceThreadedEntry(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id,
                                        bool requestLoad);
    // One object's read into its threaded entry: begun and completed with the
    // threaded-table mutex held, read without it.
    struct ThreadedRead
    {
        InstanceID id = 0;
        int64_t pathID = 0;
        Object* object = nullptr;
        ThreadedEntry* held = nullptr; // the entry as last seen
        uint64_t heldMoves = 0;        // the table's move count then
        bool readWithTypeTree = false;
        bool failed = false;
        bool fresh = false; // produced for this read: never read into or changed
    };
    // False when there is nothing to read: the object could not be produced,
    // or its read was requested before.
    bool BeginThreadedRead(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id, ThreadedRead& read);
    void ReadThreadedObject(SerializedFile& file, int fileIndex, bool persistent, ThreadedRead& read);
    Object* ReadIntoEntry(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id, bool persistent,
                          bool* failed);
    // Threaded-table mutex held. held: the entry as last seen, good while the
    // table's move count is still heldMoves.
    void CompleteThreadedObject(InstanceID id, bool readWithTypeTree, bool failed, ThreadedEntry* held,
                                uint64_t heldMoves);
    void LoadRemainingThreadedObjects();
    void PostLoadAllThreadedObjects();
    void DropAlreadyLoadedIDs(InstanceID* ids, int count);
    Object* IntegrateEntryAndUnlock(InstanceID id);
    // Threaded mutex held: whether the game object a component names, or
    // every component a game object lists, is read.
    bool IsOtherSideOfMembershipRead(Object& obj);

    dynamic_array<StreamSlot> m_Streams;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    InstanceIDRemapper* m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap;
    int m_CacheCount;
    int m_ActiveFileIndex;
    int m_WriteFileIndex;
    std::set<std::string> m_ExternalStreamNames;
    Mutex m_Mutex;
    Mutex m_ThreadedMutex;
    Mutex m_ExternalNamesMutex;
    ThreadedTable* m_Threaded;
};

// Names files by path; paths match ASCII case-insensitively.
class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(int cacheCount);
    ~PathNamePersistentManager() override;

    int InsertPathName(const std::string& path, bool create) override;
    std::string FileIndexToPathName(int fileIndex) override;
    ExternalReference FileIndexToExternalReference(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_PathNames;
};

// Engine start-up and shutdown.
void InitPersistentManager();
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
// Null when none exists.
PersistentManager* GetPersistentManagerPtr();
