#include "Runtime/objects/BaseObject.h"

#include "core/base/CurrentThread.h"
#include "core/base/Mutex.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/memory/FixedBlockPool.h"
#include "core/memory/dynamic_array.h"
#include "core/memory/LabelledGlobalObject.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/ObjectPersistence.h"
#include "Runtime/objects/ScriptingObjects.h"

#include <algorithm>
#include <cstdio>
#include <sparsehash/dense_hash_map>

namespace
{
// A live object and its slot in the list of live objects. Packed so that a
// bucket stays 16 bytes (the ID, then these 12), as with a bare pointer.
struct __attribute__((packed, aligned(4))) LiveEntry
{
    Object* object;
    uint32_t slot;
};
static_assert(sizeof(std::pair<const InstanceID, LiveEntry>) == 16, "an instance-ID bucket is 16 bytes");
typedef google::dense_hash_map<InstanceID, LiveEntry, InstanceIDHash> InstanceIDMap;

InstanceIDMap* gInstanceIDMap = nullptr;

// Every registered object in a dense list, for the searches of all objects:
// the map has at least 131,072 buckets, and a walk of them costs as much with
// a few hundred objects as with 65,536. A destroyed object leaves a hole that
// the next registration fills; the list is packed again when the holes
// outnumber the objects. Changed under the object lock, as the map.
struct LiveObject
{
    InstanceID id;
    Object* object;
};
struct LiveObjectList
{
    dynamic_array<LiveObject> slots{kMemBaseObject};
    dynamic_array<uint32_t> holes{kMemBaseObject};
};
LiveObjectList* gLiveObjects = nullptr;
// Entries erased since the map last rehashed: they still count against its
// growth threshold (a rehash purges them). Under the object lock, as the map.
size_t gErasedInstanceIDs = 0;
constexpr size_t kInstanceIDMapStartupObjects = 65535;

void PrepareInstanceIDMap(InstanceIDMap& map)
{
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    // Never shrink below the start-up size: a scene that empties and refills
    // must not pay for rehashing.
    map.min_load_factor(0.0f);
}

// Packs the live list again: one walk of the map, which renumbers every slot.
void RepackLiveObjects(InstanceIDMap& map, LiveObjectList& live)
{
    live.slots.resize_uninitialized(0);
    live.holes.resize_uninitialized(0);
    for (auto& entry : map)
    {
        entry.second.slot = static_cast<uint32_t>(live.slots.size());
        live.slots.push_back(LiveObject{entry.first, entry.second.object});
    }
}

uint32_t AddLiveObject(InstanceID id, Object* obj)
{
    LiveObjectList& live = *gLiveObjects;
    if (live.holes.empty())
    {
        live.slots.push_back(LiveObject{id, obj});
        return static_cast<uint32_t>(live.slots.size() - 1);
    }
    const uint32_t slot = live.holes.back();
    live.holes.pop_back();
    live.slots[slot] = LiveObject{id, obj};
    return slot;
}

void RemoveLiveObject(InstanceIDMap& map, uint32_t slot)
{
    LiveObjectList& live = *gLiveObjects;
    live.slots[slot] = LiveObject{0, nullptr};
    live.holes.push_back(slot);
    if (live.holes.size() > 1024 && live.holes.size() > live.slots.size() / 2)
        RepackLiveObjects(map, live);
}

InstanceID gLowestRunTimeInstanceID = -10;
int gImmediateDestroyForbidden = 0;
inline PersistentObjectProvider* Persistence()
{
    return Service<PersistentObjectProvider>::Get();
}

Mutex& ObjectLock()
{
    static Mutex lock;
    return lock;
}

InstanceIDMap& GetInstanceIDMap()
{
    if (gInstanceIDMap == nullptr)
        InitializeObjectModel();
    return *gInstanceIDMap;
}

InstanceID DrawRunTimeInstanceID()
{
    gLowestRunTimeInstanceID -= 2;
    return gLowestRunTimeInstanceID;
}

// Listener entries: 24-byte blocks in 4096-byte bubbles, main thread only.
struct EventManagerPool
{
    FixedBlockPool pool{false, "EventManager", sizeof(EventListenerEntry), 4096, kMemPoolAlloc, 16};
};

LabelledGlobalObject<EventManagerPool> gEventManagerPool("EventManager", "Objects", kMemManager, 16,
                                                         kLabelledGlobalCreateAtStartup, 0);

FixedBlockPool& ListenerPool()
{
    // Objects made before the start-up table ran still get their pool.
    return gEventManagerPool.GetOrCreate()->pool;
}

EventListenerEntry* AllocateListenerEntry()
{
    return static_cast<EventListenerEntry*>(ListenerPool().Allocate());
}

void FreeListenerEntry(EventListenerEntry* entry)
{
    ListenerPool().Deallocate(entry);
}
} // namespace

void InitializeInstanceIDMap()
{
    if (gInstanceIDMap != nullptr)
        return;
    // 131072 buckets: 65536 live objects before the first rehash.
    gInstanceIDMap = velto::NewWithLabel<InstanceIDMap>(kMemBaseObject, kInstanceIDMapStartupObjects);
    PrepareInstanceIDMap(*gInstanceIDMap);
    gLiveObjects = velto::NewWithLabel<LiveObjectList>(kMemBaseObject);
    gErasedInstanceIDs = 0;
    ++Object::s_InstanceIDRemovals;
}

void CleanupInstanceIDMap()
{
    velto::DeleteWithLabel(gInstanceIDMap, kMemBaseObject);
    gInstanceIDMap = nullptr;
    velto::DeleteWithLabel(gLiveObjects, kMemBaseObject);
    gLiveObjects = nullptr;
    ++Object::s_InstanceIDRemovals;
}

size_t GetInstanceIDMapBucketCount()
{
    return GetInstanceIDMap().bucket_count();
}

size_t GetInstanceIDMapErasedCount()
{
    MutexAutoLock lock(ObjectLock());
    return gErasedInstanceIDs;
}

void ReserveInstanceIDMap(size_t additionalObjects)
{
    MutexAutoLock lock(ObjectLock());
    InstanceIDMap& map = GetInstanceIDMap();
    const size_t wanted = map.size() + additionalObjects;
    // Erased entries also lengthen every probe that passes them: a load big
    // against the table that would register among many of them purges them
    // first. Only on the main thread, whose lookups take no lock.
    const bool purge = additionalObjects >= map.bucket_count() / 16 && gErasedInstanceIDs >= additionalObjects / 2 &&
                       IsMainThread();
    if (!purge && wanted + gErasedInstanceIDs < static_cast<size_t>(map.bucket_count() * map.max_load_factor()))
        return;
    // Rebuilt rather than resized: resizing counts the erased entries as
    // live, so the table would still rehash partway through the load.
    InstanceIDMap rebuilt(std::max(wanted, kInstanceIDMapStartupObjects));
    PrepareInstanceIDMap(rebuilt);
    rebuilt.insert(map.begin(), map.end());
    map.swap(rebuilt);
    gErasedInstanceIDs = 0;
}


LocalObjectID InstanceIDToFileAndPathID(InstanceID id)
{
    if (Persistence() == nullptr)
        return LocalObjectID{0, 0};
    return Persistence()->InstanceIDToFileAndPathID(id);
}

InstanceID FileAndPathIDToInstanceID(const LocalObjectID& id)
{
    if (Persistence() == nullptr)
        return 0;
    return Persistence()->FileAndPathIDToInstanceID(id);
}

void LockObjectTable()
{
    ObjectLock().Lock();
}

void UnlockObjectTable()
{
    ObjectLock().Unlock();
}

bool TryLockObjectTable()
{
    return ObjectLock().TryLock();
}

void Object::RegisterClass()
{
    RegisterObjectClass(kClassObject, -1, "Object", static_cast<int>(sizeof(Object)), nullptr, true);
}

Object::Object(MemoryLabel label, ObjectCreationMode mode)
    : m_InstanceID(0), m_Bits(static_cast<uint32_t>(label) & kLabelMask), m_EventIndex(nullptr), m_GCHandle(0),
      m_ScriptingObject(nullptr)
{
    (void)mode;
}

Object::~Object() {}

void Object::SetHideFlags(int flags)
{
    m_Bits = (m_Bits & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) & 0x3Fu) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

void Object::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        m_GCHandle = ScriptingObjects().NewGCHandle(wrapper);
        __atomic_store_n(&m_ScriptingObject, wrapper, __ATOMIC_RELEASE);
        return;
    }
    if (m_ScriptingObject == nullptr)
        return;
    IScriptingObjects& scripting = ScriptingObjects();
    scripting.SetWrapperCachedPtr(m_ScriptingObject, nullptr);
    scripting.FreeGCHandle(static_cast<ScriptingGCHandle>(m_GCHandle));
    m_GCHandle = 0;
    __atomic_store_n(&m_ScriptingObject, nullptr, __ATOMIC_RELEASE);
}

void Object::AddEventListener(ObjectEventCallback callback, void* userData)
{
    EventListenerEntry* entry = AllocateListenerEntry();
    entry->userData = userData;
    entry->callback = callback;
    entry->next = m_EventIndex;
    m_EventIndex = entry;
}

void Object::RemoveEventListener(ObjectEventCallback callback, void* userData)
{
    for (EventListenerEntry** link = &m_EventIndex; *link != nullptr; link = &(*link)->next)
    {
        EventListenerEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            FreeListenerEntry(entry);
            return;
        }
    }
}

bool Object::HasEventListener(ObjectEventCallback callback, void* userData) const
{
    for (const EventListenerEntry* entry = m_EventIndex; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventCode)
{
    EventListenerEntry* entry = m_EventIndex;
    while (entry != nullptr)
    {
        // Read the link first: the listener may remove itself.
        EventListenerEntry* next = entry->next;
        entry->callback(entry->userData, this, eventCode);
        entry = next;
    }
}

Object* Object::Produce(ClassID classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = GetClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* obj = record->factory(label, mode);
    if (obj == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        obj->m_InstanceID = instanceID;
        obj->CacheClassID();
        if (mode == kCreateObjectDefault)
            RegisterWithInstanceID(obj);
        else if (mode == kCreateObjectLockHeld)
            InsertIntoInstanceIDMap(obj);
    }
    else if (mode == kCreateObjectLockHeld)
    {
        obj->m_InstanceID = DrawRunTimeInstanceID();
        obj->CacheClassID();
        InsertIntoInstanceIDMap(obj);
    }
    else
    {
        RegisterWithNewInstanceID(obj);
    }
    return obj;
}

void Object::RegisterWithNewInstanceID(Object* obj)
{
    MutexAutoLock lock(ObjectLock());
    obj->m_InstanceID = DrawRunTimeInstanceID();
    obj->CacheClassID();
    InsertIntoInstanceIDMap(obj);
}

void Object::RegisterWithInstanceID(Object* obj)
{
    MutexAutoLock lock(ObjectLock());
    InsertIntoInstanceIDMap(obj);
}

bool Object::RegisterWithInstanceIDLockHeld(Object* obj)
{
    // Produced with its ID, a loaded object has its class cached already.
    if (obj->GetCachedClassID() == kClassObject)
        obj->CacheClassID();
    return InsertIntoInstanceIDMap(obj);
}

void Object::PrefetchInstanceIDRunLockHeld(InstanceID id)
{
    const InstanceIDMap& map = GetInstanceIDMap();
    const size_t buckets = map.bucket_count();
    if (buckets < 16)
        return;
    // The hash keeps a run of 16 IDs in 16 neighbouring buckets, 4 lines; the
    // map's end lies one past its last bucket.
    const InstanceIDMap::value_type* table = map.end().pos - buckets;
    const char* run = reinterpret_cast<const char*>(table + (InstanceIDHash()(id) & (buckets - 1) & ~size_t(15)));
    for (int line = 0; line < 4; ++line)
        __builtin_prefetch(run + 64 * line, 1);
}

bool Object::InsertIntoInstanceIDMap(Object* obj)
{
    InstanceIDMap& map = GetInstanceIDMap();
    const size_t buckets = map.bucket_count();
    auto result = map.insert(InstanceIDMap::value_type(obj->m_InstanceID, LiveEntry{obj, 0}));
    if (map.bucket_count() != buckets)
        gErasedInstanceIDs = 0;
    if (result.second)
        result.first->second.slot = AddLiveObject(obj->m_InstanceID, obj);
    VELTO_FAIL_IF_MODE_V(!result.second && result.first->second.object != obj,
                         FormatString("Instance ID %d is already held by another object; the new %s was not "
                                      "registered.",
                                      obj->m_InstanceID, ClassIDToName(obj->GetClassID())),
                         kLogModeError, obj->m_InstanceID, false);
    return true;
}

void Object::PrepareDestroy(Object* obj)
{
    if (obj->m_EventIndex != nullptr)
    {
        obj->InvokeEvent(kObjectEventDestroy);
        EventListenerEntry* entry = obj->m_EventIndex;
        obj->m_EventIndex = nullptr;
        while (entry != nullptr)
        {
            EventListenerEntry* next = entry->next;
            FreeListenerEntry(entry);
            entry = next;
        }
    }

    // Erase only our own entry: a refused duplicate must not remove the holder.
    {
        MutexAutoLock lock(ObjectLock());
        InstanceIDMap& map = GetInstanceIDMap();
        auto it = map.find(obj->m_InstanceID);
        if (it != map.end() && it->second.object == obj)
        {
            const uint32_t slot = it->second.slot;
            map.erase(it);
            RemoveLiveObject(map, slot);
            ++gErasedInstanceIDs;
            ++Object::s_InstanceIDRemovals;
        }
    }

    obj->OnBeforeDestroy();
    obj->m_InstanceID = 0;

    if (obj->m_ScriptingObject != nullptr)
    {
        ScriptingObjects().SetWrapperInstanceID(obj->m_ScriptingObject, 0);
        obj->SetScriptingObject(nullptr);
    }
}

Object* Object::IDToPointer(InstanceID id)
{
    if (id == 0 || gInstanceIDMap == nullptr)
        return nullptr;
    // Every change to the map is made under the object lock, on the main
    // thread; so the main thread reads without it and any other thread (a
    // PPtr followed on the loading thread) reads under it.
    if (!IsMainThread())
    {
        MutexAutoLock lock(ObjectLock());
        auto it = gInstanceIDMap->find(id);
        return it == gInstanceIDMap->end() ? nullptr : it->second.object;
    }
    auto it = gInstanceIDMap->find(id);
    return it == gInstanceIDMap->end() ? nullptr : it->second.object;
}

Object* Object::IDToPointerThreadSafe(InstanceID id)
{
    MutexAutoLock lock(ObjectLock());
    return IDToPointer(id);
}

size_t Object::GetLiveObjectCount()
{
    return gInstanceIDMap ? gInstanceIDMap->size() : 0;
}

void ReserveRunTimeInstanceIDRange()
{
    MutexAutoLock lock(ObjectLock());
    if (gLowestRunTimeInstanceID >= -9999)
        gLowestRunTimeInstanceID = -10000;
}

InstanceID GetRunTimeInstanceIDCounter()
{
    return gLowestRunTimeInstanceID;
}

void SetRunTimeInstanceIDCounter(InstanceID value)
{
    MutexAutoLock lock(ObjectLock());
    gLowestRunTimeInstanceID = value;
}

void DestroyObjectMemory(Object* obj)
{
    const MemoryLabel label = obj->GetMemoryLabel();
    obj->~Object();
    FreeWithLabel(obj, label);
}

void DestroySingleObject(Object* obj)
{
    Object::PrepareDestroy(obj);
    DestroyObjectMemory(obj);
}

void DeleteObject(Object* obj)
{
    if (obj == nullptr)
        return;
    if (obj->IsPersistent())
    {
        // The manager finishes and releases its own lock before ours is taken.
        if (Persistence() != nullptr)
            Persistence()->MakeObjectUnpersistent(obj->GetInstanceID(), true);
        obj->SetIsPersistent(false);
    }
    MutexAutoLock lock(ObjectLock());
    DestroySingleObject(obj);
}

void DestroyObjectNoPersistentNotify(Object* obj)
{
    if (obj == nullptr)
        return;
    MutexAutoLock lock(ObjectLock());
    DestroySingleObject(obj);
}

void UnloadObjectByInstanceID(InstanceID id)
{
    if (Persistence() != nullptr)
        Persistence()->MakeObjectUnpersistent(id, false);
    if (Object* obj = Object::IDToPointer(id))
        DestroyObjectNoPersistentNotify(obj);
}

Object* LoadPersistentObject(InstanceID id)
{
    if (id <= 0 || Persistence() == nullptr)
        return nullptr;
    return Persistence()->LoadObject(id);
}

Object* InstanceIDToObject(InstanceID id)
{
    if (id == 0)
        return nullptr;
    if (Object* obj = Object::IDToPointer(id))
        return obj;
    return LoadPersistentObject(id);
}

Object* ResolveInstanceIDForRead(InstanceID id, bool fromLoadingThread)
{
    if (!fromLoadingThread)
        return InstanceIDToObject(id);
    if (id == 0 || Persistence() == nullptr)
        return nullptr;
    return Persistence()->GetOrProduceObject(id);
}

Object* FindObjectIncludingPendingLoads(InstanceID id, int flags)
{
    if ((flags & kFindIncludingPendingLoads) == 0)
        return InstanceIDToObject(id);
    if (id == 0)
        return nullptr;
    {
        MutexAutoLock lock(ObjectLock());
        if (Object* obj = Object::IDToPointer(id))
            return obj;
    }
    return Persistence() ? Persistence()->FindCompletedThreadedObject(id) : nullptr;
}

void ClearLiveInstanceIDs(InstanceID* ids, int count)
{
    // A whole file's IDs at a time: the map is read under one hold of the
    // lock (on any thread, as IDToPointer does) rather than one per ID.
    if (gInstanceIDMap == nullptr)
        return;
    MutexAutoLock lock(ObjectLock());
    for (int i = 0; i < count; ++i)
    {
        if (ids[i] != 0 && gInstanceIDMap->find(ids[i]) != gInstanceIDMap->end())
            ids[i] = 0;
    }
}

bool IsInstanceIDLiveOrLoadable(InstanceID id)
{
    if (Object::IDToPointer(id) != nullptr)
        return true;
    if (id == 0 || Persistence() == nullptr)
        return false;
    ClassID classID = -1;
    if (!Persistence()->GetStoredClassID(id, classID))
        return false;
    const ClassRecord* record = GetClassRecord(classID);
    return record != nullptr && !record->isAbstract;
}

void FindAllObjectsDerivedFrom(ClassID classID, std::vector<Object*>& out, bool sorted)
{
    if (gInstanceIDMap == nullptr)
        return;
    const size_t first = out.size();
    for (const LiveObject& entry : gLiveObjects->slots)
    {
        if (entry.object != nullptr && entry.object->IsDerivedFromClassID(classID))
            out.push_back(entry.object);
    }
    if (sorted)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void FindAllObjectIDsDerivedFrom(ClassID classID, std::vector<InstanceID>& out, bool sorted)
{
    if (gInstanceIDMap == nullptr)
        return;
    const size_t first = out.size();
    for (const LiveObject& entry : gLiveObjects->slots)
    {
        if (entry.object != nullptr && entry.object->IsDerivedFromClassID(classID))
            out.push_back(entry.id);
    }
    if (sorted)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

void SetImmediateDestroyForbidden(int forbidden)
{
    gImmediateDestroyForbidden = forbidden;
}

int IsImmediateDestroyForbidden()
{
    return gImmediateDestroyForbidden;
}

VELTO_IMPLEMENT_OBJECT_CLASS(EditorExtension)

EditorExtension::~EditorExtension() {}
