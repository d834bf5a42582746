#include "Runtime/objects/serialize/PersistentManager.h"

#include "core/base/CurrentThread.h"
#include "core/files/AsyncReadManager.h"
#include "core/files/FileUtilities.h"
#include "core/files/PathNameUtility.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/AwakeFromLoadQueue.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <algorithm>
#include <sparsehash/dense_hash_map>

namespace
{
PersistentManager* gPersistentManager = nullptr;

const char* const kRecursiveLoadMessage =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either eg. EditorGUIUtility.TextContent should be moved to OnEnable. See "
    "stacktrace.)";

bool LessCaseInsensitive(const std::pair<std::string, std::string>& entry, const std::string& path)
{
    return CompareCaseInsensitive(entry.first, path) < 0;
}

// A read that failed part-way leaves whatever references it got that far: a
// transform's children and father are then made of other fields' bytes (a
// null, or the father itself). They go before the reset notifies anyone, so
// the transform goes on unlinked; the checks after the load mend both ends.
void ResetAfterFailedRead(Object& object)
{
    if (object.IsDerivedFromClassID(kClassTransform))
    {
        Transform& transform = static_cast<Transform&>(object);
        transform.GetChildrenInternal().clear();
        transform.SetFatherInternal(nullptr);
    }
    object.Reset();
}
} // namespace

// ---------------------------------------------------------------------------
// Instance IDs of file objects

namespace
{
// Neighbouring path IDs of one file keep neighbouring buckets, as the
// instance-ID hash does for runs of IDs: a load's ascending path IDs touch
// each cache line of the table once.
struct GlobalObjectIDHash
{
    size_t operator()(const GlobalObjectID& id) const
    {
        const uint64_t run = (uint64_t(id.pathID) >> 4) ^ (uint64_t(uint32_t(id.fileIndex)) * 0x9E3779B97F4A7C15ull);
        uint64_t a = run * 0xBF58476D1CE4E5B9ull;
        a ^= a >> 31;
        return size_t(a << 4) | size_t(uint64_t(id.pathID) & 15u);
    }
};
} // namespace

struct InstanceIDRemapper::Maps
{
    google::dense_hash_map<GlobalObjectID, InstanceID, GlobalObjectIDHash> globalToID;
    google::dense_hash_map<InstanceID, GlobalObjectID, InstanceIDHash> idToGlobal;
    // Path IDs of a file are small and dense as a rule: per file index, the
    // IDs of path IDs 0 to size - 1 by index (0: none there), grown by a
    // batch whose path IDs fill it well enough; the rest of the file's
    // entries are in globalToID. A load then finds its IDs without hashing.
    struct FileIDs
    {
        std::vector<InstanceID> byPathID;
        // Entries of the file in globalToID: while none, a slot of 0 means
        // the path ID has no ID.
        size_t hashed = 0;
    };
    std::vector<FileIDs> files;
    static constexpr int64_t kMaxDensePathID = int64_t(1) << 24;

    FileIDs* Dense(int32_t fileIndex, int64_t pathID)
    {
        if (fileIndex < 0 || size_t(fileIndex) >= files.size() || pathID < 0 ||
            uint64_t(pathID) >= files[size_t(fileIndex)].byPathID.size())
            return nullptr;
        return &files[size_t(fileIndex)];
    }
    // Slots for path IDs up to the largest of a batch that is dense enough
    // (no more slots than twice its path IDs, plus some).
    void GrowFor(int32_t fileIndex, const int64_t* pathIDs, size_t count)
    {
        int64_t largest = -1;
        for (size_t i = 0; i < count; ++i)
            if (pathIDs[i] >= 0 && pathIDs[i] < kMaxDensePathID)
                largest = std::max(largest, pathIDs[i]);
        if (largest < 0 || uint64_t(largest) >= 2 * count + 1024)
            return;
        if (size_t(fileIndex) >= files.size())
            files.resize(size_t(fileIndex) + 1);
        std::vector<InstanceID>& slots = files[size_t(fileIndex)].byPathID;
        if (slots.size() > size_t(largest))
            return;
        const size_t old = slots.size();
        slots.resize(size_t(largest) + 1, 0);
        // Entries of the hash the slots now cover move into them.
        if (files[size_t(fileIndex)].hashed == 0)
            return;
        for (int64_t pathID = int64_t(old); pathID <= largest; ++pathID)
        {
            auto it = globalToID.find(GlobalObjectID{fileIndex, pathID});
            if (it == globalToID.end())
                continue;
            slots[size_t(pathID)] = it->second;
            globalToID.erase(it);
            --files[size_t(fileIndex)].hashed;
        }
    }
    InstanceID Find(const GlobalObjectID& id)
    {
        if (FileIDs* file = Dense(id.fileIndex, id.pathID))
        {
            const InstanceID found = file->byPathID[size_t(id.pathID)];
            if (found != 0 || file->hashed == 0)
                return found;
        }
        auto it = globalToID.find(id);
        return it == globalToID.end() ? 0 : it->second;
    }
    void Insert(const GlobalObjectID& global, InstanceID id)
    {
        if (FileIDs* file = Dense(global.fileIndex, global.pathID))
            file->byPathID[size_t(global.pathID)] = id;
        else
        {
            globalToID.insert(std::make_pair(global, id));
            if (global.fileIndex >= 0)
            {
                if (size_t(global.fileIndex) >= files.size())
                    files.resize(size_t(global.fileIndex) + 1);
                ++files[size_t(global.fileIndex)].hashed;
            }
        }
        idToGlobal.insert(std::make_pair(id, global));
    }
    void Erase(const GlobalObjectID& global, InstanceID id)
    {
        if (FileIDs* file = Dense(global.fileIndex, global.pathID);
            file != nullptr && file->byPathID[size_t(global.pathID)] == id)
            file->byPathID[size_t(global.pathID)] = 0;
        else if (globalToID.erase(global) != 0 && global.fileIndex >= 0)
            --files[size_t(global.fileIndex)].hashed;
    }
    Maps()
    {
        // File index -1 is "no file": never a key.
        globalToID.set_empty_key(GlobalObjectID{-1, 0});
        globalToID.set_deleted_key(GlobalObjectID{-1, 1});
        // Persistent IDs are even and positive.
        idToGlobal.set_empty_key(-1);
        idToGlobal.set_deleted_key(-3);
    }
};

InstanceIDRemapper::InstanceIDRemapper() : m_Maps(new Maps) {}

InstanceIDRemapper::~InstanceIDRemapper()
{
    delete m_Maps;
}

size_t InstanceIDRemapper::GetMappedCount() const
{
    return m_Maps->idToGlobal.size();
}

bool InstanceIDRemapper::InstanceIDToGlobal(InstanceID id, GlobalObjectID& out) const
{
    if (m_RangeFile != -1 && id >= m_RangeStart && id <= m_RangeEnd)
    {
        out.fileIndex = m_RangeFile;
        out.pathID = (id - m_RangeStart) / 2;
        return true;
    }
    auto it = m_Maps->idToGlobal.find(id);
    if (it == m_Maps->idToGlobal.end())
    {
        out = GlobalObjectID();
        return false;
    }
    out = it->second;
    return true;
}

InstanceID InstanceIDRemapper::GlobalToInstanceID(const GlobalObjectID& id)
{
    if (id.fileIndex == -1)
        return 0;
    // Path IDs the range covers; anything else of that file (a negative or
    // larger ID) takes an ordinary ID instead of landing on someone else's.
    if (id.fileIndex == m_RangeFile && id.pathID >= 0 && id.pathID <= (m_RangeEnd - m_RangeStart) / 2)
        return static_cast<InstanceID>(m_RangeStart + 2 * id.pathID);
    if (const InstanceID found = m_Maps->Find(id))
        return found;
    VELTO_FAIL_IF_V(m_Highest > kMaxInstanceID - 2,
                    "No persistent instance ID is left for object " + std::to_string(id.pathID) + " of file " +
                        std::to_string(id.fileIndex),
                    0);
    m_Highest += 2;
    m_Maps->Insert(id, m_Highest);
    return m_Highest;
}

void InstanceIDRemapper::GlobalToInstanceIDs(int32_t fileIndex, const int64_t* pathIDs, size_t count, InstanceID* out)
{
    if (fileIndex == -1)
    {
        std::fill(out, out + count, 0);
        return;
    }
    // Room for the whole run at once rather than growth part-way.
    m_Maps->GrowFor(fileIndex, pathIDs, count);
    if (m_Maps->Dense(fileIndex, 0) == nullptr)
        m_Maps->globalToID.resize(m_Maps->globalToID.size() + count);
    m_Maps->idToGlobal.resize(m_Maps->idToGlobal.size() + count);
    for (size_t i = 0; i < count; ++i)
        out[i] = GlobalToInstanceID(GlobalObjectID{fileIndex, pathIDs[i]});
}

void InstanceIDRemapper::Remove(InstanceID id)
{
    auto it = m_Maps->idToGlobal.find(id);
    if (it == m_Maps->idToGlobal.end())
        return;
    m_Maps->Erase(it->second, id);
    m_Maps->idToGlobal.erase(it);
}

bool InstanceIDRemapper::PreallocateIDs(const int64_t* pathIDs, size_t count, int32_t fileIndex)
{
    int64_t largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, pathIDs[i]);
    const int64_t start = int64_t(m_Highest) + 2;
    // 64-bit path IDs can ask for more IDs than the positive range holds; the
    // range would wrap into the run-time IDs.
    VELTO_FAIL_IF_V(start > kMaxInstanceID || largest > (kMaxInstanceID - start) / 2,
                    "Cannot give the objects of a file instance IDs: its path IDs (up to " + std::to_string(largest) +
                        ") do not fit the instance-ID range",
                    false);
    m_RangeStart = start;
    m_RangeEnd = start + 2 * largest;
    m_Highest = static_cast<InstanceID>(m_RangeEnd);
    m_RangeFile = fileIndex;
    return true;
}

void InstanceIDRemapper::ClearPreallocatedIDs()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFile = -1;
}

// ---------------------------------------------------------------------------
// Progress

void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    if (progress != nullptr)
        *progress = total == 0.0f ? 1.0f : maximum * done / total;
}

void LoadProgress::Invoke(Object* object) const
{
    for (const CallbackEntry& entry : callbacks)
        entry.function(object, entry.userData);
}

// ---------------------------------------------------------------------------
// Threaded-load table

// Kept small: a load sizes the table for the whole file at once.
struct PersistentManager::ThreadedEntry
{
    Object* object;
    bool readWithTypeTree;
    bool completed;
    bool loadRequested;
    bool failed;
    // In the window: whether the slot holds an entry.
    bool used;
};

// The entries of objects being loaded, by instance ID. A file's objects take
// a run of neighbouring IDs: the table keeps one window of slots indexed by
// ID for such a run, so a load finds each entry without hashing; IDs outside
// the window go to the hash. An ID is in the window or in the hash, never in
// both.
struct PersistentManager::ThreadedTable
{
    typedef google::dense_hash_map<InstanceID, ThreadedEntry, InstanceIDHash> Map;
    Map map;
    // Slot i holds ID windowBase + 2 * i.
    InstanceID windowBase = 0;
    std::vector<ThreadedEntry> window;
    size_t windowUsed = 0;
    // Counts the changes that may move or remove entries (inserts, resizes,
    // erases, clears), so a held entry pointer is known to be good while it
    // stays the same. Window slots never move: adding one does not count.
    uint64_t moves = 0;
    // The IDs in the order their entries came in (a load's, ascending as a
    // rule), so integration walks the objects in the order they were made
    // rather than the table's. May name entries gone since, or twice, while
    // erased is set; one to one with the table otherwise.
    struct Made
    {
        InstanceID id;
        Object* object;
    };
    std::vector<Made> order;
    bool erased = false;
    // Entries not requested for a read yet; never fewer than there are.
    size_t unrequested = 0;
    static constexpr size_t kKeptBuckets = size_t(1) << 18;
    // A window is made for a run of at least this many IDs that fills at
    // least half of it.
    static constexpr size_t kMinWindowIDs = 64;
    ThreadedTable()
    {
        map.set_empty_key(-1);
        map.set_deleted_key(-2);
    }
    size_t Size() const { return map.size() + windowUsed; }
    bool Empty() const { return Size() == 0; }
    ThreadedEntry* Slot(InstanceID id)
    {
        const int64_t offset = int64_t(id) - int64_t(windowBase);
        if (offset < 0 || (offset & 1) != 0 || uint64_t(offset / 2) >= window.size())
            return nullptr;
        return &window[size_t(offset / 2)];
    }
    ThreadedEntry* Find(InstanceID id)
    {
        if (ThreadedEntry* slot = Slot(id))
            return slot->used ? slot : nullptr;
        auto it = map.find(id);
        return it == map.end() ? nullptr : &it->second;
    }
    template <class F> void ForEach(F&& visit)
    {
        if (windowUsed != 0)
            for (size_t i = 0; i < window.size(); ++i)
                if (window[i].used)
                    visit(InstanceID(int64_t(windowBase) + 2 * int64_t(i)), window[i]);
        for (auto& pair : map)
            visit(pair.first, pair.second);
    }
    // Room for the entries of ids (a file's, about to be read): a window over
    // them when they are a dense run and no window is in use, else room in
    // the hash. Entries of the hash inside the new window move into it.
    void ReserveFor(const InstanceID* ids, size_t count)
    {
        ++moves;
        InstanceID low = 0, high = 0;
        size_t given = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (ids[i] == 0)
                continue;
            low = given == 0 ? ids[i] : std::min(low, ids[i]);
            high = given == 0 ? ids[i] : std::max(high, ids[i]);
            ++given;
        }
        const uint64_t span = given == 0 ? 0 : (uint64_t(int64_t(high) - int64_t(low)) / 2 + 1);
        if (windowUsed == 0 && given >= kMinWindowIDs && span <= 2 * uint64_t(given))
        {
            windowBase = low;
            window.assign(size_t(span), ThreadedEntry{nullptr, false, false, false, false, false});
            std::vector<InstanceID> inside;
            for (auto& pair : map)
                if (Slot(pair.first) != nullptr)
                    inside.push_back(pair.first);
            for (InstanceID id : inside)
            {
                auto it = map.find(id);
                *Slot(id) = it->second;
                Slot(id)->used = true;
                ++windowUsed;
                map.erase(it);
            }
            return;
        }
        map.resize(map.size() + count);
    }
    // The entry of id, added empty (no object yet) when there was none:
    // one probe where a lookup and an insert would take two. The caller
    // fills the object in or takes the entry out again (DropEmpty).
    std::pair<ThreadedEntry*, bool> FindOrAddEmpty(InstanceID id, bool loadRequested)
    {
        const ThreadedEntry empty{nullptr, false, false, loadRequested, false, false};
        if (ThreadedEntry* slot = Slot(id))
        {
            if (slot->used)
                return {slot, false};
            *slot = empty;
            slot->used = true;
            ++windowUsed;
            return {slot, true};
        }
        // The insert may rehash even when id is there already.
        ++moves;
        auto result = map.insert(std::make_pair(id, empty));
        return {&result.first->second, result.second};
    }
    // An entry FindOrAddEmpty added gets its object.
    void Fill(InstanceID id, ThreadedEntry& entry, Object* object)
    {
        CompactOrder();
        entry.object = object;
        order.push_back(Made{id, object});
        if (!entry.loadRequested)
            ++unrequested;
    }
    // Takes id's entry out of the table (no-op without one).
    void Remove(InstanceID id)
    {
        ++moves;
        if (ThreadedEntry* slot = Slot(id))
        {
            if (slot->used)
            {
                slot->used = false;
                slot->object = nullptr;
                --windowUsed;
            }
            return;
        }
        map.erase(id);
    }
    // An entry FindOrAddEmpty added whose object could not be made.
    void DropEmpty(InstanceID id) { Remove(id); }
    void CompactOrder()
    {
        // Erased entries leave their IDs behind: dropped before they pile up.
        // An entry still without its object is the one being filled.
        if (order.size() >= 2 * Size() + 4096)
        {
            order.clear();
            ForEach(
                [this](InstanceID id, ThreadedEntry& entry)
                {
                    if (entry.object != nullptr)
                        order.push_back(Made{id, entry.object});
                });
            erased = false;
        }
    }
    ThreadedEntry* Insert(InstanceID id, const ThreadedEntry& entry)
    {
        CompactOrder();
        order.push_back(Made{id, entry.object});
        if (!entry.loadRequested)
            ++unrequested;
        if (ThreadedEntry* slot = Slot(id))
        {
            if (!slot->used)
                ++windowUsed;
            *slot = entry;
            slot->used = true;
            return slot;
        }
        ++moves;
        return &map.insert(std::make_pair(id, entry)).first->second;
    }
    void RequestLoad(ThreadedEntry& entry)
    {
        if (!entry.loadRequested && unrequested > 0)
            --unrequested;
        entry.loadRequested = true;
    }
    // Takes out the entry Find gave for id.
    void Erase(InstanceID id, ThreadedEntry& entry)
    {
        if (!entry.loadRequested && unrequested > 0)
            --unrequested;
        Remove(id);
        erased = true;
        if (Empty())
        {
            order.clear();
            erased = false;
        }
    }
    void Clear()
    {
        // A table sized for a file keeps its buckets and its window for the
        // next load rather than freeing them and faulting fresh pages in
        // again; one grown beyond that goes back to the minimum.
        if (map.bucket_count() <= kKeptBuckets)
            map.clear_no_resize();
        else
            map.clear();
        if (window.size() > kKeptBuckets)
            std::vector<ThreadedEntry>().swap(window);
        else
            window.clear();
        windowUsed = 0;
        windowBase = 0;
        order.clear();
        erased = false;
        unrequested = 0;
        ++moves;
    }
};

// ---------------------------------------------------------------------------
// Life

PersistentManager::PersistentManager(int cacheCount)
    : m_Streams(kMemSerialization), m_Remapper(new InstanceIDRemapper), m_CacheCount(cacheCount), m_ActiveFileIndex(-1),
      m_WriteFileIndex(-1), m_Threaded(new ThreadedTable)
{
    gPersistentManager = this;
    Service<PersistentObjectProvider>::Set(this);
    // Files of older builds read widened fields through these.
    RegisterAllowTypeNameConversions();
}

PersistentManager::~PersistentManager()
{
    if (Service<PersistentObjectProvider>::Get() == this)
        Service<PersistentObjectProvider>::Set(nullptr);
    if (gPersistentManager == this)
        ClearAllowTypeNameConversions();
    {
        MutexAutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
            ReleaseStream(static_cast<int>(i), true);
    }
    {
        // Objects nobody integrated are not in the instance-ID map: free them here.
        MutexAutoLock lock(m_ThreadedMutex);
        m_Threaded->ForEach(
            [](InstanceID, ThreadedEntry& entry)
            {
                if (entry.object != nullptr)
                    DestroyObjectMemory(entry.object);
            });
        m_Threaded->Clear();
    }
    delete m_Threaded;
    delete m_Remapper;
    if (gPersistentManager == this)
        gPersistentManager = nullptr;
}

void InitPersistentManager()
{
    if (gPersistentManager == nullptr)
        new PathNamePersistentManager(PersistentManager::kCacheCount);
}

void CleanupPersistentManager()
{
    delete gPersistentManager;
    gPersistentManager = nullptr;
    DestroyAsyncReadManager();
}

PersistentManager& GetPersistentManager()
{
    return *gPersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return gPersistentManager;
}

void PersistentManager::Lock()
{
    m_Mutex.Lock();
}

void PersistentManager::Unlock()
{
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------
// Files

int PersistentManager::InsertExternalReference(const ExternalReference& reference, bool create)
{
    return InsertPathName(reference.pathName, create);
}

void PersistentManager::AddStreamSlot()
{
    m_Streams.push_back(StreamSlot());
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& target)
{
    MutexAutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, LessCaseInsensitive);
    const bool found = it != m_PathRemap.end() && CompareCaseInsensitive(it->first, path) == 0;
    if (target.empty())
    {
        if (found)
            m_PathRemap.erase(it);
        return;
    }
    if (!found)
        m_PathRemap.insert(it, std::make_pair(path, target));
}

std::string PersistentManager::RemapPath(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, LessCaseInsensitive);
    if (it != m_PathRemap.end() && CompareCaseInsensitive(it->first, path) == 0)
        return it->second;
    return ResolveAbsolutePath(path).c_str();
}

void PersistentManager::BuildFileTables(int fileIndex, SerializedFile& file)
{
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
    const std::vector<ExternalReference> externals = file.GetExternals();
    for (size_t n = 1; n <= externals.size(); ++n)
    {
        // May append slots and tables: index afresh every time.
        const int global = InsertExternalReference(externals[n - 1], true);
        m_GlobalToLocal[fileIndex][global] = static_cast<int>(n);
        m_LocalToGlobal[fileIndex][static_cast<int>(n)] = global;
    }
    m_GlobalToLocal[fileIndex][fileIndex] = 0;
    m_LocalToGlobal[fileIndex][0] = fileIndex;
}

SerializedFile* PersistentManager::GetStreamSlot(int fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Streams.size())
        return nullptr;
    if (m_Streams[fileIndex].stream != nullptr)
        return m_Streams[fileIndex].stream;
    const std::string name = FileIndexToPathName(fileIndex);
    if (name.empty())
        return nullptr;
    const std::string absolute = RemapPath(name);
    if (!IsFile(absolute))
        return nullptr;
    uint32_t options = 0;
    if (CompareCaseInsensitive(name, "library/velto default resources") == 0 ||
        CompareCaseInsensitive(name, "library/velto editor resources") == 0)
        options = kBuiltinResourcesOption;
    ResourceImageGroup resources;
    static const char* const kExtensions[ResourceImageGroup::kSlotCount] = {"resG", "res", "resS"};
    for (int i = 0; i < ResourceImageGroup::kSlotCount; ++i)
    {
        const EngineString imagePath = AddFileExtension(absolute, kExtensions[i]);
        if (IsFile(imagePath))
            resources.images[i] = new ResourceImage(imagePath.c_str(), i == ResourceImageGroup::kStreamedSlot);
    }
    SerializedFile* file = new SerializedFile();
    const int result = file->Open(absolute, resources, kSerializedFileCacheBlockSize, m_CacheCount, options, 0, -1);
    m_Streams[fileIndex].openResult = result;
    if (result != 0)
    {
        file->Release();
        return nullptr;
    }
    m_Streams[fileIndex].stream = file;
    BuildFileTables(fileIndex, *file);
    return file;
}

bool PersistentManager::IsMarkedDestroyed(int fileIndex, int64_t pathID) const
{
    const dynamic_array<int64_t>* destroyed = m_Streams[fileIndex].destroyed;
    return destroyed != nullptr && std::find(destroyed->begin(), destroyed->end(), pathID) != destroyed->end();
}

SerializedFile* PersistentManager::GetStreamContainingObject(int fileIndex, int64_t pathID)
{
    if (fileIndex == -1)
        return nullptr;
    SerializedFile* file = GetStreamSlot(fileIndex);
    if (file == nullptr || !file->HasObject(pathID) || IsMarkedDestroyed(fileIndex, pathID))
        return nullptr;
    return file;
}

void PersistentManager::ReleaseStream(int fileIndex, bool releaseDestroyedMarks)
{
    StreamSlot& slot = m_Streams[fileIndex];
    if (slot.stream != nullptr)
    {
        slot.stream->Release();
        slot.stream = nullptr;
    }
    if (releaseDestroyedMarks && slot.destroyed != nullptr)
    {
        velto::DeleteWithLabel(slot.destroyed, kMemDynamicArray);
        slot.destroyed = nullptr;
    }
    m_GlobalToLocal[fileIndex].clear();
    m_LocalToGlobal[fileIndex].clear();
}

bool PersistentManager::LoadExternalStream(const std::string& pathName, const std::string& absolutePath,
                                           uint32_t options, uint32_t readOffset, int64_t readEnd)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(pathName, true);
    VELTO_FAIL_IF_V(m_Streams[fileIndex].stream != nullptr, "Tryng to load a stream which is already loaded.", false);
    if (!IsFile(absolutePath))
        return false;
    SerializedFile* file = new SerializedFile();
    const int result = file->Open(absolutePath, ResourceImageGroup(), kSerializedFileCacheBlockSize, m_CacheCount,
                                  options, readOffset, readEnd);
    m_Streams[fileIndex].openResult = result;
    if (result != 0)
    {
        file->Release();
        return false;
    }
    file->SetExternalStream(true);
    m_Streams[fileIndex].stream = file;
    BuildFileTables(fileIndex, *file);
    MutexAutoLock names(m_ExternalNamesMutex);
    m_ExternalStreamNames.insert(pathName);
    return true;
}

void PersistentManager::UnloadStream(const std::string& path, bool releaseDestroyedMarks)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, false);
    if (fileIndex < 0 || m_Streams[fileIndex].stream == nullptr)
        return;
    ReleaseStream(fileIndex, releaseDestroyedMarks);
    const std::string name = FileIndexToPathName(fileIndex);
    MutexAutoLock names(m_ExternalNamesMutex);
    m_ExternalStreamNames.erase(name);
    m_ExternalStreamNames.erase(path);
}

void PersistentManager::UnloadUnusedStreams()
{
    MutexAutoLock lock(m_Mutex);
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamSlot& slot = m_Streams[i];
        if (slot.stream == nullptr)
            continue;
        const bool marked = slot.destroyed != nullptr && !slot.destroyed->empty();
        if (slot.stream->IsExternalStream() || marked)
        {
            ++open;
            continue;
        }
        ReleaseStream(static_cast<int>(i), true);
        ++closed;
    }
    ConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, open);
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, false);
    return fileIndex >= 0 && m_Streams[fileIndex].stream != nullptr;
}

bool PersistentManager::IsExternalStream(const std::string& path)
{
    MutexAutoLock names(m_ExternalNamesMutex);
    return m_ExternalStreamNames.count(path) != 0;
}

std::string PersistentManager::GetLoadErrorMessage(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    GetStreamSlot(fileIndex);
    switch (m_Streams[fileIndex].openResult)
    {
        case 1:
            return FormatString("Failed to load '%s' because its serialized file version is higher than what this "
                                "version of Velto supports.",
                                path.c_str())
                .c_str();
        case -1:
            return FormatString("Unknown error occurred while loading '%s'.", path.c_str()).c_str();
        default:
            return std::string();
    }
}

void PersistentManager::GetLoadablePathIDs(const std::string& path, std::vector<int64_t>& pathIDs)
{
    std::vector<int> classIDs;
    GetLoadableObjects(path, pathIDs, classIDs);
}

void PersistentManager::GetLoadableObjects(const std::string& path, std::vector<int64_t>& pathIDs,
                                           std::vector<int>& classIDs)
{
    pathIDs.clear();
    classIDs.clear();
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    SerializedFile* file = GetStreamSlot(fileIndex);
    if (file == nullptr)
        return;
    file->GetProducibleObjects(pathIDs, &classIDs);
    if (m_Streams[fileIndex].destroyed == nullptr)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        if (IsMarkedDestroyed(fileIndex, pathIDs[i]))
            continue;
        pathIDs[kept] = pathIDs[i];
        classIDs[kept] = classIDs[i];
        ++kept;
    }
    pathIDs.resize(kept);
    classIDs.resize(kept);
}

int PersistentManager::GetStreamCount()
{
    MutexAutoLock lock(m_Mutex);
    return static_cast<int>(m_Streams.size());
}

int PersistentManager::GetLoadedStreamCount()
{
    MutexAutoLock lock(m_Mutex);
    int open = 0;
    for (const StreamSlot& slot : m_Streams)
        open += slot.stream != nullptr;
    return open;
}

// ---------------------------------------------------------------------------
// Identities

InstanceID PersistentManager::GetInstanceIDForPath(const std::string& path, int64_t pathID)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    return m_Remapper->GlobalToInstanceID(GlobalObjectID{fileIndex, pathID});
}

bool PersistentManager::InstanceIDToGlobalObjectID(InstanceID id, GlobalObjectID& out)
{
    MutexAutoLock lock(m_Mutex);
    return m_Remapper->InstanceIDToGlobal(id, out);
}

int PersistentManager::GetSerializedClassID(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    GlobalObjectID global;
    if (!m_Remapper->InstanceIDToGlobal(id, global))
        return -1;
    SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
    return file ? file->GetClassID(global.pathID) : -1;
}

bool PersistentManager::IsObjectAvailableOnDisk(InstanceID id)
{
    const int classID = GetSerializedClassID(id);
    if (classID == -1)
        return false;
    const ClassRecord* record = GetClassRecord(classID);
    return record != nullptr && !record->isAbstract;
}

bool PersistentManager::GetStoredClassID(InstanceID id, ClassID& classID)
{
    const int stored = GetSerializedClassID(id);
    if (stored == -1)
        return false;
    classID = stored;
    return true;
}

InstanceID PersistentManager::LocalObjectIDToInstanceID(const LocalObjectID& local)
{
    // A null reference names nothing in any file: no lock for it.
    if (local.pathID == 0)
        return 0;
    MutexAutoLock lock(m_Mutex);
    if (m_ActiveFileIndex == -1)
        return 0;
    int global = m_ActiveFileIndex;
    if (local.fileID != 0)
    {
        const std::map<int, int>& table = m_LocalToGlobal[m_ActiveFileIndex];
        auto it = table.find(local.fileID);
        if (it == table.end())
            return 0;
        global = it->second;
    }
    return m_Remapper->GlobalToInstanceID(GlobalObjectID{global, local.pathID});
}

InstanceID PersistentManager::GetStoredScriptID(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    GlobalObjectID global;
    if (id == 0 || !m_Remapper->InstanceIDToGlobal(id, global))
        return 0;
    SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
    ScriptTypeReference script;
    if (file == nullptr || !file->GetStoredScript(global.pathID, script) || script.pathID == 0)
        return 0;
    int fileIndex = global.fileIndex;
    if (script.localFileID != 0)
    {
        const std::map<int, int>& table = m_LocalToGlobal[global.fileIndex];
        auto it = table.find(script.localFileID);
        if (it == table.end())
            return 0;
        fileIndex = it->second;
    }
    return m_Remapper->GlobalToInstanceID(GlobalObjectID{fileIndex, script.pathID});
}

LocalObjectID PersistentManager::InstanceIDToLocalObjectID(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    GlobalObjectID global;
    if (id == 0 || m_WriteFileIndex == -1 || !m_Remapper->InstanceIDToGlobal(id, global))
        return LocalObjectID{0, 0};
    std::map<int, int>& table = m_GlobalToLocal[m_WriteFileIndex];
    auto it = table.find(global.fileIndex);
    if (it != table.end())
        return LocalObjectID{it->second, global.pathID};
    SerializedFile* file = m_Streams[m_WriteFileIndex].stream;
    if (file == nullptr)
        return LocalObjectID{0, 0};
    file->AddExternalReference(FileIndexToExternalReference(global.fileIndex));
    const int local = static_cast<int>(file->GetExternals().size());
    table[global.fileIndex] = local;
    m_LocalToGlobal[m_WriteFileIndex][local] = global.fileIndex;
    return LocalObjectID{local, global.pathID};
}

LocalObjectID PersistentManager::InstanceIDToFileAndPathID(InstanceID id)
{
    return InstanceIDToLocalObjectID(id);
}

InstanceID PersistentManager::FileAndPathIDToInstanceID(const LocalObjectID& id)
{
    return LocalObjectIDToInstanceID(id);
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, UnpersistMode mode)
{
    // The object lock is released again before the main mutex is taken.
    Object* live = Object::IDToPointerThreadSafe(id);
    if (live != nullptr && !live->IsPersistent())
        return;
    MutexAutoLock lock(m_Mutex);
    GlobalObjectID global;
    if (mode == kDestroyFromFile && m_Remapper->InstanceIDToGlobal(id, global) && global.fileIndex >= 0 &&
        static_cast<size_t>(global.fileIndex) < m_Streams.size() && m_Streams[global.fileIndex].stream != nullptr)
    {
        StreamSlot& slot = m_Streams[global.fileIndex];
        if (slot.destroyed == nullptr)
            slot.destroyed = velto::NewWithLabel<dynamic_array<int64_t>>(kMemDynamicArray, kMemDynamicArray);
        slot.destroyed->push_back(global.pathID);
    }
    m_Remapper->Remove(id);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

void PersistentManager::MakeObjectUnpersistent(InstanceID id, bool destroying)
{
    MakeObjectUnpersistent(id, destroying ? kDestroyFromFile : kDontDestroyFromFile);
}

void PersistentManager::SetupInstanceIDRanges()
{
    {
        MutexAutoLock lock(m_Mutex);
        if (m_Remapper->GetHighestInstanceID() <= 9999)
            m_Remapper->SetHighestInstanceID(10000);
    }
    ReserveRunTimeInstanceIDRange();
}

bool PersistentManager::ListObjectsInFile(const std::string& path, std::vector<SerializedObjectEntry>& out)
{
    out.clear();
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    if (GetStreamSlot(fileIndex) == nullptr)
        return false;
    std::vector<int64_t> pathIDs;
    std::vector<int> classIDs;
    GetLoadableObjects(path, pathIDs, classIDs);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        const InstanceID id = m_Remapper->GlobalToInstanceID(GlobalObjectID{fileIndex, pathIDs[i]});
        if (id != 0)
            out.push_back(SerializedObjectEntry{classIDs[i], id});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Producing and reading objects

Object* PersistentManager::ProduceObject(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id)
{
    int classID = 0;
    LocalObjectID script{-1, 0};
    MemoryLabel label;
    if (!file.GetProduceData(pathID, classID, script, label))
        return nullptr;
    Object* obj = Object::Produce(classID, id, label, kCreateObjectFromLoadingThread);
    VELTO_FAIL_IF_V(obj == nullptr, std::string("Could not produce class with ID ") + FormatInt(classID).c_str(),
                    nullptr);
    if (script.pathID != 0 && IsDerivedFrom(classID, kClassMonoBehaviour))
    {
        const int savedActive = m_ActiveFileIndex;
        m_ActiveFileIndex = fileIndex;
        const InstanceID scriptID = LocalObjectIDToInstanceID(script);
        m_ActiveFileIndex = savedActive;
        Object* scriptObject = nullptr;
        if (ThreadedEntry* entry = m_Threaded->Find(scriptID))
            scriptObject = entry->object;
        else
            scriptObject = Object::IDToPointerThreadSafe(scriptID);
        ScriptComponents().BindLoadedScript(*obj, scriptObject);
    }
    return obj;
}

PersistentManager::ThreadedEntry* PersistentManager::GetOrProduceThreadedEntry(SerializedFile& file, int fileIndex,
                                                                               int64_t pathID, InstanceID id,
                                                                               bool requestLoad)
{
    MutexAutoLock lock(m_ThreadedMutex);
    if (ThreadedEntry* entry = m_Threaded->Find(id))
    {
        if (requestLoad)
            m_Threaded->RequestLoad(*entry);
        return entry;
    }
    return ProduceThreadedEntry(file, fileIndex, pathID, id, requestLoad);
}

PersistentManager::ThreadedEntry* PersistentManager::ProduceThreadedEntry(SerializedFile& file, int fileIndex,
                                                                          int64_t pathID, InstanceID id,
                                                                          bool requestLoad)
{
    Object* obj = ProduceObject(file, fileIndex, pathID, id);
    if (obj == nullptr)
        return nullptr;
    return m_Threaded->Insert(id, ThreadedEntry{obj, false, false, requestLoad, false, true});
}

Object* PersistentManager::GetOrProduceObject(InstanceID id)
{
    // Main mutex first, like everybody else: a caller outside an object read
    // would otherwise hold the threaded-table mutex while waiting for it.
    MutexAutoLock lock(m_Mutex);
    MutexAutoLock threaded(m_ThreadedMutex);
    if (Object* live = Object::IDToPointerThreadSafe(id))
        return live;
    if (ThreadedEntry* entry = m_Threaded->Find(id))
        return entry->object;
    GlobalObjectID global;
    if (!m_Remapper->InstanceIDToGlobal(id, global))
        return nullptr;
    SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
    if (file == nullptr)
        return nullptr;
    ThreadedEntry* entry = GetOrProduceThreadedEntry(*file, global.fileIndex, global.pathID, id, false);
    return entry ? entry->object : nullptr;
}

bool PersistentManager::BeginThreadedRead(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id,
                                          ThreadedRead& read)
{
    auto [entry, added] = m_Threaded->FindOrAddEmpty(id, true);
    if (added)
    {
        // Producing looks entries up but adds none.
        const uint64_t moves = m_Threaded->moves;
        Object* produced = ProduceObject(file, fileIndex, pathID, id);
        if (m_Threaded->moves != moves)
            entry = m_Threaded->Find(id);
        if (produced == nullptr)
        {
            m_Threaded->DropEmpty(id);
            return false;
        }
        m_Threaded->Fill(id, *entry, produced);
    }
    // Requested before: being read further up this thread, or read already.
    else if (entry->loadRequested)
        return false;
    else
        m_Threaded->RequestLoad(*entry);
    // The read may add entries, which may move this one: the completion
    // looks it up again unless the table's move count says otherwise.
    read.id = id;
    read.pathID = pathID;
    read.object = entry->object;
    read.held = entry;
    read.heldMoves = m_Threaded->moves;
    read.readWithTypeTree = false;
    read.failed = false;
    read.fresh = added;
    return true;
}

void PersistentManager::ReadThreadedObject(SerializedFile& file, int fileIndex, bool persistent, ThreadedRead& read)
{
    const int savedActive = m_ActiveFileIndex;
    m_ActiveFileIndex = fileIndex;
    file.ReadObject(read.pathID, 1, persistent, nullptr, &read.readWithTypeTree, *read.object, read.fresh);
    read.failed = file.GetLastReadResult() == SerializedFile::kReadFailed;
    m_ActiveFileIndex = savedActive;
    if (read.failed)
    {
        // Missing bytes are not data: the object goes on in its default state
        // (other objects of this load may point at it) and the read fails.
        ErrorStringObject(FormatString("Failed to read object %lld of '%s': its data could not be read.",
                                       static_cast<long long>(read.pathID), file.GetPath().c_str()),
                          read.id);
        ResetAfterFailedRead(*read.object);
    }
}

Object* PersistentManager::ReadIntoEntry(SerializedFile& file, int fileIndex, int64_t pathID, InstanceID id,
                                         bool persistent, bool* failed)
{
    if (failed)
        *failed = false;
    ThreadedRead read;
    {
        MutexAutoLock lock(m_ThreadedMutex);
        if (!BeginThreadedRead(file, fileIndex, pathID, id, read))
            return nullptr;
    }
    ReadThreadedObject(file, fileIndex, persistent, read);
    {
        MutexAutoLock lock(m_ThreadedMutex);
        CompleteThreadedObject(read.id, read.readWithTypeTree, read.failed, read.held, read.heldMoves);
    }
    if (failed)
        *failed = read.failed;
    return read.failed ? nullptr : read.object;
}

void PersistentManager::CompleteThreadedObject(InstanceID id, bool readWithTypeTree, bool failed, ThreadedEntry* held,
                                               uint64_t heldMoves)
{
    ThreadedEntry* entry = held != nullptr && m_Threaded->moves == heldMoves ? held : m_Threaded->Find(id);
    if (entry == nullptr)
        return;
    if (!failed)
    {
        // PostLoadOnLoadingThread may add entries, which may move this one.
        const uint64_t moves = m_Threaded->moves;
        entry->object->PostLoadOnLoadingThread();
        if (m_Threaded->moves != moves)
            entry = m_Threaded->Find(id);
    }
    entry->readWithTypeTree = readWithTypeTree;
    entry->failed = failed;
    entry->completed = true;
}

Object* PersistentManager::LoadObjectThreaded(InstanceID id)
{
    MutexAutoLock lock(m_Mutex);
    {
        MutexAutoLock threaded(m_ThreadedMutex);
        if (ThreadedEntry* entry = m_Threaded->Find(id))
            if (entry->loadRequested)
                return entry->failed ? nullptr : entry->object;
    }
    GlobalObjectID global;
    if (!m_Remapper->InstanceIDToGlobal(id, global))
        return nullptr;
    SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
    if (file == nullptr)
        return nullptr;
    return ReadIntoEntry(*file, global.fileIndex, global.pathID, id, true, nullptr);
}

Object* PersistentManager::LoadObject(InstanceID id)
{
    // Off the main thread (a read on the loading thread that follows a
    // reference), an object read before is handed out as it is: only the
    // main thread puts objects into the instance ID table, which it reads
    // without a lock.
    if (!IsMainThread())
    {
        MutexAutoLock threaded(m_ThreadedMutex);
        if (ThreadedEntry* entry = m_Threaded->Find(id); entry != nullptr && entry->completed)
            return entry->failed ? nullptr : entry->object;
    }
    else if (Object* integrated = IntegrateThreadedObject(id))
        return integrated;
    MutexAutoLock lock(m_Mutex);
    VELTO_FAIL_IF_V(m_ActiveFileIndex != -1, kRecursiveLoadMessage, nullptr);
    Object* obj = LoadObjectThreaded(id);
    bool failed = false;
    if (obj == nullptr)
    {
        MutexAutoLock threaded(m_ThreadedMutex);
        ThreadedEntry* entry = m_Threaded->Find(id);
        failed = entry != nullptr && entry->failed;
    }
    // Everything the object pulled in is woken with it.
    if (obj != nullptr || failed)
        IntegrateAllThreadedObjects();
    return obj;
}

void PersistentManager::LoadRemainingThreadedObjects()
{
    MutexAutoLock lock(m_Mutex);
    std::vector<InstanceID> pending;
    for (;;)
    {
        pending.clear();
        {
            MutexAutoLock threaded(m_ThreadedMutex);
            if (m_Threaded->unrequested == 0)
                return;
            m_Threaded->ForEach(
                [&pending](InstanceID id, ThreadedEntry& entry)
                {
                    if (!entry.loadRequested)
                        pending.push_back(id);
                });
        }
        if (pending.empty())
            return;
        for (InstanceID id : pending)
        {
            LoadObjectThreaded(id);
            // An object that cannot be read (its file went away) must not
            // keep this pass going forever: it stays in its default state.
            MutexAutoLock threaded(m_ThreadedMutex);
            if (ThreadedEntry* entry = m_Threaded->Find(id))
                if (!entry->loadRequested)
                {
                    m_Threaded->RequestLoad(*entry);
                    entry->completed = true;
                    entry->failed = true;
                }
        }
    }
}

void PersistentManager::DropAlreadyLoadedIDs(InstanceID* ids, int count)
{
    {
        MutexAutoLock threaded(m_ThreadedMutex);
        if (!m_Threaded->Empty())
            for (int i = 0; i < count; ++i)
                if (ids[i] != 0 && m_Threaded->Find(ids[i]) != nullptr)
                    ids[i] = 0;
    }
    ObjectTableAutoLock objects;
    ClearLiveInstanceIDs(ids, count);
}

void PersistentManager::LoadObjectsThreaded(const InstanceID* ids, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    MutexAutoLock lock(m_Mutex);
    std::vector<InstanceID> list(ids, ids + count);
    DropAlreadyLoadedIDs(list.data(), count);
    for (InstanceID id : list)
    {
        progress.Step();
        if (id == 0)
            continue;
        GlobalObjectID global;
        if (!m_Remapper->InstanceIDToGlobal(id, global))
            continue;
        SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
        if (file == nullptr)
            continue;
        if (Object* obj = ReadIntoEntry(*file, global.fileIndex, global.pathID, id, true, nullptr))
            progress.Invoke(obj);
    }
    LoadRemainingThreadedObjects();
}

bool PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int64_t* pathIDs, InstanceID* outIDs,
                                                   int count, bool preallocate, LoadProgress& progress)
{
    MutexAutoLock lock(m_Mutex);
    const int fileIndex = InsertPathName(path, true);
    SerializedFile* file = GetStreamSlot(fileIndex);
    if (file == nullptr)
        return true;
    std::vector<int64_t> allPathIDs;
    std::vector<InstanceID> ownIDs;
    if (count == -1 || pathIDs == nullptr)
    {
        GetLoadablePathIDs(path, allPathIDs);
        pathIDs = allPathIDs.data();
        count = static_cast<int>(allPathIDs.size());
        progress.total += static_cast<float>(count);
        ownIDs.assign(allPathIDs.size(), 0);
        outIDs = ownIDs.data();
    }
    else if (outIDs == nullptr)
    {
        ownIDs.assign(static_cast<size_t>(count), 0);
        outIDs = ownIDs.data();
    }
    if (preallocate)
    {
        if (!m_Remapper->PreallocateIDs(pathIDs, static_cast<size_t>(count), fileIndex))
            return true;
        m_Remapper->GlobalToInstanceIDs(fileIndex, pathIDs, static_cast<size_t>(count), outIDs);
    }
    else
    {
        m_Remapper->GlobalToInstanceIDs(fileIndex, pathIDs, static_cast<size_t>(count), outIDs);
        DropAlreadyLoadedIDs(outIDs, count);
    }
    // The file stays active through the callbacks too: they run inside the
    // load and must not start a main-thread load of their own.
    {
        // Room for the whole file at once, not a rehash per doubling.
        MutexAutoLock threaded(m_ThreadedMutex);
        m_Threaded->ReserveFor(outIDs, static_cast<size_t>(count));
    }
    ReserveInstanceIDMap(static_cast<size_t>(count));
    const int savedActive = m_ActiveFileIndex;
    m_ActiveFileIndex = fileIndex;
    // One hold of the threaded-table mutex completes an object's read and
    // begins the next one's; the reads run without it. Progress steps and
    // callbacks come in the order of one whole read after another.
    ThreadedRead done;
    bool pending = false;
    int i = 0;
    for (;;)
    {
        int next = i;
        while (next < count && (outIDs[next] == 0 || IsMarkedDestroyed(fileIndex, pathIDs[next])))
            ++next;
        if (!pending && next >= count)
            break;
        ThreadedRead read;
        bool begun = false;
        {
            MutexAutoLock threaded(m_ThreadedMutex);
            if (pending)
                CompleteThreadedObject(done.id, done.readWithTypeTree, done.failed, done.held, done.heldMoves);
            if (next < count)
                begun = BeginThreadedRead(*file, fileIndex, pathIDs[next], outIDs[next], read);
        }
        if (pending && !done.failed)
            progress.Invoke(done.object);
        pending = false;
        for (; i <= next && i < count; ++i)
            progress.Step();
        if (!begun)
            continue;
        ReadThreadedObject(*file, fileIndex, !preallocate, read);
        done = read;
        pending = true;
    }
    m_ActiveFileIndex = savedActive;
    LoadRemainingThreadedObjects();
    if (preallocate)
        m_Remapper->ClearPreallocatedIDs();
    return false;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexAutoLock lock(m_Mutex);
    const InstanceID id = object->GetInstanceID();
    GlobalObjectID global;
    VELTO_FAIL_IF_MODE_V(!m_Remapper->InstanceIDToGlobal(id, global),
                         "Trying to reload asset from disk that is not stored on disk", kLogModeError, id, false);
    SerializedFile* file = GetStreamContainingObject(global.fileIndex, global.pathID);
    VELTO_FAIL_IF_MODE_V(file == nullptr, "Trying to reload asset but can't find object on disk", kLogModeError, id,
                         false);
    const int savedActive = m_ActiveFileIndex;
    m_ActiveFileIndex = global.fileIndex;
    file->ReadObject(global.pathID, 1, true, nullptr, nullptr, *object);
    const bool failed = file->GetLastReadResult() == SerializedFile::kReadFailed;
    if (failed)
    {
        ErrorStringObject(FormatString("Failed to read object %lld of '%s': its data could not be read.",
                                       static_cast<long long>(global.pathID), file->GetPath().c_str()),
                          id);
        ResetAfterFailedRead(*object);
    }
    else
        object->PostLoadOnLoadingThread();
    m_ActiveFileIndex = savedActive;
    if (!failed)
        object->CheckConsistency();
    object->PostLoad(kPostLoadFromFile);
    IntegrateAllThreadedObjects();
    // What the object names is read by now.
    AwakeFromLoadQueue::CheckLoadedMembership(*object);
    return !failed;
}

// ---------------------------------------------------------------------------
// Integration

Object* PersistentManager::FindCompletedThreadedObject(InstanceID id)
{
    MutexAutoLock lock(m_ThreadedMutex);
    ThreadedEntry* entry = m_Threaded->Find(id);
    return entry != nullptr && entry->completed ? entry->object : nullptr;
}

Object* PersistentManager::FindThreadedObject(InstanceID id)
{
    MutexAutoLock lock(m_ThreadedMutex);
    ThreadedEntry* entry = m_Threaded->Find(id);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::IntegrateEntryAndUnlock(InstanceID id)
{
    ThreadedEntry* entry = m_Threaded->Find(id);
    if (entry == nullptr || !entry->completed)
    {
        m_ThreadedMutex.Unlock();
        return nullptr;
    }
    Object* obj = entry->object;
    m_Threaded->Erase(id, *entry);
    const bool checkMembership = IsOtherSideOfMembershipRead(*obj);
    Object::RegisterWithInstanceID(obj);
    m_ThreadedMutex.Unlock();
    if (checkMembership)
        AwakeFromLoadQueue::CheckLoadedMembership(*obj);
    // No manager lock of ours is held here: PostLoad may load objects. An
    // object loaded on demand wakes here and not in a load's queue, so its
    // data is mended here first, as the queue mends the rest.
    obj->CheckConsistency();
    obj->PostLoad(kPostLoadFromFile);
    return obj;
}

bool PersistentManager::IsOtherSideOfMembershipRead(Object& obj)
{
    // An object outside the table is live or waits in a queue after its read.
    auto isRead = [this](const Object* other)
    {
        const ThreadedEntry* entry = other != nullptr ? m_Threaded->Find(other->GetInstanceID()) : nullptr;
        return entry == nullptr || entry->completed;
    };
    if (obj.IsDerivedFromClassID(kClassComponent))
        return isRead(static_cast<Velto::Component&>(obj).GetGameObjectPtr());
    if (obj.GetClassID() != kClassGameObject)
        return false;
    for (const Velto::ComponentPair& pair : static_cast<Velto::GameObject&>(obj).GetComponentContainer())
    {
        if (!isRead(pair.component))
            return false;
    }
    return true;
}

Object* PersistentManager::IntegrateThreadedObject(InstanceID id)
{
    m_ThreadedMutex.Lock();
    return IntegrateEntryAndUnlock(id);
}

Object* PersistentManager::IntegrateThreadedObjectLocked(InstanceID id)
{
    return IntegrateEntryAndUnlock(id);
}

void PersistentManager::PostLoadAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemSerialization);
    bool registered = false;
    {
        MutexAutoLock threaded(m_ThreadedMutex);
        queue.Reserve(m_Threaded->Size());
        if (!m_Threaded->erased && m_Threaded->order.size() == m_Threaded->Size())
        {
            // Entered into the instance-ID map while each is at hand.
            ObjectTableAutoLock objects;
            // The objects were made a whole file ago: the one a few on is
            // fetched while this one is entered.
            const std::vector<ThreadedTable::Made>& order = m_Threaded->order;
            // A run of neighbouring IDs fills a few lines of the map at a
            // place of its own, a miss in a table of megabytes: fetched a few
            // runs ahead.
            constexpr size_t kRunsAhead = 64;
            uint32_t fetchedRun = ~0u;
            for (size_t i = 0; i < order.size(); ++i)
            {
                if (i + kRunsAhead < order.size())
                {
                    const InstanceID ahead = order[i + kRunsAhead].id;
                    // The hash's run: 16 IDs two apart.
                    if (static_cast<uint32_t>(ahead) >> 5 != fetchedRun)
                    {
                        fetchedRun = static_cast<uint32_t>(ahead) >> 5;
                        Object::PrefetchInstanceIDRunLockHeld(ahead);
                    }
                }
                if (i + 8 < order.size())
                {
                    // Queueing reads past a small object's first line too.
                    const char* ahead = reinterpret_cast<const char*>(order[i + 8].object);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                    __builtin_prefetch(ahead + 128);
                }
                queue.AddAndRegisterLockHeld(*order[i].object);
            }
            registered = true;
        }
        else
        {
            // Each entry once, taken as its ID first comes up; any the order
            // missed after them.
            size_t taken = 0;
            for (const ThreadedTable::Made& made : m_Threaded->order)
            {
                ThreadedEntry* entry = m_Threaded->Find(made.id);
                if (entry == nullptr || entry->object == nullptr)
                    continue;
                queue.Add(*entry->object);
                entry->object = nullptr;
                ++taken;
            }
            if (taken != m_Threaded->Size())
                m_Threaded->ForEach(
                    [&queue](InstanceID, ThreadedEntry& entry)
                    {
                        if (entry.object != nullptr)
                            queue.Add(*entry.object);
                    });
        }
        m_Threaded->Clear();
    }
    if (!registered)
        queue.RegisterObjectsInIDMap();
    queue.AwakeAll();
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    // The main mutex before the threaded-table mutex: the remaining reads
    // below take it.
    MutexAutoLock lock(m_Mutex);
    for (;;)
    {
        {
            MutexAutoLock threaded(m_ThreadedMutex);
            if (m_Threaded->Empty())
                return;
        }
        LoadRemainingThreadedObjects();
        PostLoadAllThreadedObjects();
    }
}

void PersistentManager::MoveThreadedObjectsToQueue(const InstanceID* ids, int count, AwakeFromLoadQueue& queue)
{
    MutexAutoLock lock(m_ThreadedMutex);
    queue.Reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        ThreadedEntry* entry = m_Threaded->Find(ids[i]);
        if (entry == nullptr)
            continue;
        if (entry->object != nullptr)
            queue.Add(*entry->object);
        m_Threaded->Erase(ids[i], *entry);
    }
}

void PersistentManager::CopyThreadedIDsToIntegrationQueue(ThreadedIDQueue& queue)
{
    MutexAutoLock lock(m_ThreadedMutex);
    m_Threaded->ForEach([&queue](InstanceID id, ThreadedEntry&) { queue.PushInstanceID(id); });
}

bool PersistentManager::TryLockThreadedTable()
{
    return m_ThreadedMutex.TryLock();
}

void PersistentManager::LockThreadedTable()
{
    m_ThreadedMutex.Lock();
}

void PersistentManager::UnlockThreadedTable()
{
    m_ThreadedMutex.Unlock();
}

size_t PersistentManager::GetThreadedObjectCount()
{
    MutexAutoLock lock(m_ThreadedMutex);
    return m_Threaded->Size();
}

// ---------------------------------------------------------------------------
// Naming files by path

PathNamePersistentManager::PathNamePersistentManager(int cacheCount) : PersistentManager(cacheCount) {}

PathNamePersistentManager::~PathNamePersistentManager() = default;

int PathNamePersistentManager::InsertPathName(const std::string& path, bool create)
{
    MutexAutoLock lock(GetMainMutex());
    const std::string lower = ToLower(path).c_str();
    auto it = m_PathToIndex.find(lower);
    if (it != m_PathToIndex.end())
        return it->second;
    if (!create)
        return -1;
    const int index = static_cast<int>(m_PathNames.size());
    m_PathNames.push_back(path);
    m_PathToIndex.emplace(lower, index);
    AddStreamSlot();
    return index;
}

std::string PathNamePersistentManager::FileIndexToPathName(int fileIndex)
{
    MutexAutoLock lock(GetMainMutex());
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_PathNames.size())
        return std::string();
    return m_PathNames[fileIndex];
}

ExternalReference PathNamePersistentManager::FileIndexToExternalReference(int fileIndex)
{
    ExternalReference reference;
    reference.pathName = FileIndexToPathName(fileIndex);
    return reference;
}
