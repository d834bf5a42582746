#pragma once
// Object: the root of every engine object. Instance IDs, the instance-ID map
// under the object lock, creation by class ID and the ordered destruction.
#include "core/memory/MemoryManager.h"
#include "Runtime/objects/ClassID.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// The six transfer kinds; the transfer framework defines them.
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrVisitTransfer;
class TypeTreeBuildTransfer;
class SwappedReadTransfer;
class TypeCheckedReadTransfer;

class Object;

typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventCode);

struct EventListenerEntry
{
    void* userData;
    EventListenerEntry* next;
    ObjectEventCallback callback;
};
static_assert(sizeof(EventListenerEntry) == 24, "listener entries are 24-byte pool blocks");

namespace velto::object_detail
{
template <class T> Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode mode);
}

// Declares the class constants and registration of an engine class.
#define VELTO_OBJECT_CLASS(ClassName, BaseName, ID, Name, Abstract)                                                    \
public:                                                                                                                \
    typedef BaseName Super;                                                                                            \
    static constexpr ClassID kClassID = ID;                                                                            \
    static constexpr bool kIsAbstract = Abstract;                                                                      \
    static const char* GetClassStringStatic()                                                                          \
    {                                                                                                                  \
        return Name;                                                                                                   \
    }                                                                                                                  \
    ClassID GetClassID() const override                                                                                \
    {                                                                                                                  \
        return ID;                                                                                                     \
    }                                                                                                                  \
    static void RegisterClass();

// Declares the six transfer operations of a class with its own field
// routine; the serialization code defines them.
#define VELTO_DECLARE_OBJECT_TRANSFERS                                                                                 \
    void TransferBinaryWrite(BinaryWriteTransfer&) override;                                                           \
    void TransferBinaryRead(BinaryReadTransfer&) override;                                                             \
    void TransferPPtrVisit(PPtrVisitTransfer&) override;                                                               \
    void TransferTypeTreeBuild(TypeTreeBuildTransfer&) override;                                                       \
    void TransferSwappedRead(SwappedReadTransfer&) override;                                                           \
    void TransferTypeCheckedRead(TypeCheckedReadTransfer&) override;

// Defines ClassName::RegisterClass: the base first when missing, then the class.
#define VELTO_IMPLEMENT_OBJECT_CLASS(ClassName)                                                                        \
    void ClassName::RegisterClass()                                                                                    \
    {                                                                                                                  \
        velto::object_detail::RegisterObjectClassOf<ClassName>();                                                      \
    }

class Object
{
public:
    typedef void Super;
    static constexpr ClassID kClassID = kClassObject;
    static constexpr bool kIsAbstract = true;
    static const char* GetClassStringStatic() { return "Object"; }
    static void RegisterClass();

    Object(MemoryLabel label, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual ~Object();
    virtual void OnBeforeDestroy() {}
    virtual void PostLoad(int mode) { (void)mode; }
    virtual void PostLoadOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ContextReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    virtual bool ShouldSkipReferenceScan() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetMemoryUsage() const { return 0; }
    virtual ClassID GetClassID() const { return kClassObject; }
    virtual void SetScriptingObject(ScriptingObjectPtr wrapper);
    virtual bool HasVariableLayout() const { return false; }
    virtual void TransferBinaryWrite(BinaryWriteTransfer&) {}
    virtual void TransferBinaryRead(BinaryReadTransfer&) {}
    virtual void TransferPPtrVisit(PPtrVisitTransfer&) {}
    virtual void TransferTypeTreeBuild(TypeTreeBuildTransfer&) {}
    virtual void TransferSwappedRead(SwappedReadTransfer&) {}
    virtual void TransferTypeCheckedRead(TypeCheckedReadTransfer&) {}
    // Whether Reset leaves an object just produced (constructed, never read
    // into or changed) exactly as it is. False unless a class knows it.
    virtual bool IsResetNoOpWhenFresh() const { return false; }

    // Object's own field routine transfers nothing.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { (void)transfer; }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    // Only for the persistent manager and the loading code.
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }

    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Bits & kLabelMask); }
    int GetHideFlags() const { return static_cast<int>((m_Bits >> kHideFlagsShift) & 0x3F); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // The class ID cached in the flags word.
    ClassID GetCachedClassID() const { return static_cast<ClassID>(m_Bits >> kClassIDShift); }
    void CacheClassID() { m_Bits = (m_Bits & ~kClassIDMask) | (static_cast<uint32_t>(GetClassID()) << kClassIDShift); }
    const char* GetClassName() const { return ClassIDToName(GetCachedClassID()); }

    template <class T> bool Is() const { return IsDerivedFrom(GetCachedClassID(), T::kClassID); }
    bool IsDerivedFromClassID(ClassID base) const { return IsDerivedFrom(GetCachedClassID(), base); }

    // Event listeners (main thread).
    void AddEventListener(ObjectEventCallback callback, void* userData);
    void RemoveEventListener(ObjectEventCallback callback, void* userData);
    bool HasEventListener(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventCode);

    // Read without the object-table lock while another thread may link the
    // wrapper under it: the wrapper's fields are set before it is published.
    ScriptingObjectPtr GetScriptingObject() const { return __atomic_load_n(&m_ScriptingObject, __ATOMIC_ACQUIRE); }
    ScriptingGCHandle GetGCHandle() const { return static_cast<ScriptingGCHandle>(m_GCHandle); }

    // Creation and registration.
    static Object* Produce(ClassID classID, InstanceID instanceID, MemoryLabel label, ObjectCreationMode mode);
    static void RegisterWithNewInstanceID(Object* obj);
    static void RegisterWithInstanceID(Object* obj);
    // False when another object already holds the ID (see below).
    static bool RegisterWithInstanceIDLockHeld(Object* obj);
    // Starts fetching the map's buckets for the run of neighbouring IDs that
    // holds id, for a caller about to register such a run (object table lock
    // held).
    static void PrefetchInstanceIDRunLockHeld(InstanceID id);
    // Answers false (and logs) when another object already holds the ID: the
    // newcomer stays out of the map and the holder keeps its entry.
    static bool InsertIntoInstanceIDMap(Object* obj);
    // Steps of destruction up to the destructor; the caller holds the lock.
    static void PrepareDestroy(Object* obj);

    // The live object of an ID, from the map only; no lock (main thread).
    static Object* IDToPointer(InstanceID id);
    // The same under the object lock.
    static Object* IDToPointerThreadSafe(InstanceID id);
    static size_t GetLiveObjectCount();
    // Grows whenever an object leaves the instance-ID map (or the map is
    // made anew): while it stands still, every pointer the map handed out
    // since is still the live object of its ID. Main thread.
    static uint64_t GetInstanceIDMapRemovalCount() { return s_InstanceIDRemovals; }
    // Its count, inline for the draw paths; written by the map's code only.
    static inline uint64_t s_InstanceIDRemovals = 0;

private:
    enum : uint32_t
    {
        kLabelMask = 0xFFFu,
        kHideFlagsShift = 14,
        kHideFlagsMask = 0x3Fu << 14,
        kPersistentBit = 1u << 20,
        kClassIDShift = 21,
        kClassIDMask = 0xFFE00000u,
    };

    InstanceID m_InstanceID;
    uint32_t m_Bits;
    EventListenerEntry* m_EventIndex;
    uintptr_t m_GCHandle;
    ScriptingObjectPtr m_ScriptingObject;

    friend void DestroyObjectMemory(Object* obj);
};

// The object lock: guards the instance-ID map, the run-time ID counter and
// destruction. Recursive.
void LockObjectTable();
void UnlockObjectTable();
bool TryLockObjectTable();

class ObjectTableAutoLock
{
public:
    ObjectTableAutoLock() { LockObjectTable(); }
    ~ObjectTableAutoLock() { UnlockObjectTable(); }
    ObjectTableAutoLock(const ObjectTableAutoLock&) = delete;
    ObjectTableAutoLock& operator=(const ObjectTableAutoLock&) = delete;
};

// Hash of the instance-ID maps. IDs are handed out two apart and a load
// takes a consecutive run of them, so runs of 16 neighbouring IDs keep
// neighbouring buckets (a load and the passes over its sorted objects touch
// each cache line once, not once per object); where a run lands is mixed, so
// patterns in the high bits do not pile up in a few buckets.
struct InstanceIDHash
{
    size_t operator()(InstanceID id) const
    {
        const uint32_t u = static_cast<uint32_t>(id) >> 1;
        // Robert Jenkins' 32-bit integer mix of the run's number.
        uint32_t a = u >> 4;
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return (static_cast<size_t>(a) << 4) | (u & 15u);
    }
};

// Buckets of the instance-ID map (sized for 65536 objects before it grows).
size_t GetInstanceIDMapBucketCount();
// Entries erased since the map last rehashed (for tests).
size_t GetInstanceIDMapErasedCount();
// Makes room in the instance-ID map for that many more objects at once, so
// that registering them later never rehashes it. Any thread; takes the object
// lock. A load calls it on the loading thread before it reads, keeping the
// rehash out of the main thread's integration slices. On the main thread, a
// load large against the map also purges the erased entries first.
void ReserveInstanceIDMap(size_t additionalObjects);

// Moves the run-time counter below the range the persistent manager reserves.
void ReserveRunTimeInstanceIDRange();
// The counter itself, for tests and tools.
InstanceID GetRunTimeInstanceIDCounter();
void SetRunTimeInstanceIDCounter(InstanceID value);

// Destruction.
void DeleteObject(Object* obj);
void DestroyObjectNoPersistentNotify(Object* obj);
void UnloadObjectByInstanceID(InstanceID id);
void DestroySingleObject(Object* obj);
void DestroyObjectMemory(Object* obj);

// Lookups.
Object* LoadPersistentObject(InstanceID id);
// The ordinary dereference: the live object, else loaded from its file.
Object* InstanceIDToObject(InstanceID id);
Object* ResolveInstanceIDForRead(InstanceID id, bool fromLoadingThread);
enum : int
{
    kFindIncludingPendingLoads = 1,
};
Object* FindObjectIncludingPendingLoads(InstanceID id, int flags);
void ClearLiveInstanceIDs(InstanceID* ids, int count);
bool IsInstanceIDLiveOrLoadable(InstanceID id);

void FindAllObjectsDerivedFrom(ClassID classID, std::vector<Object*>& out, bool sorted);
void FindAllObjectIDsDerivedFrom(ClassID classID, std::vector<InstanceID>& out, bool sorted);

// Physics, animation and text code forbid immediate destruction around script
// callbacks.
void SetImmediateDestroyForbidden(int forbidden);
int IsImmediateDestroyForbidden();

template <class T> T* dynamic_instanceid_cast(Object* obj)
{
    return (obj != nullptr && obj->Is<T>()) ? static_cast<T*>(obj) : nullptr;
}

namespace velto::object_detail
{
template <class T> Object* ProduceObjectOfClass(MemoryLabel label, ObjectCreationMode mode)
{
    if constexpr (T::kIsAbstract)
    {
        (void)label;
        (void)mode;
        return nullptr;
    }
    else
    {
        void* memory = AllocateWithLabel(sizeof(T), label, 0, 16, "", __LINE__);
        return new (memory) T(label, mode);
    }
}

template <class T> void RegisterObjectClassOf()
{
    if (GetClassRecord(T::Super::kClassID) == nullptr)
        T::Super::RegisterClass();
    RegisterObjectClass(T::kClassID, T::Super::kClassID, T::GetClassStringStatic(), static_cast<int>(sizeof(T)),
                        &ProduceObjectOfClass<T>, T::kIsAbstract);
}
} // namespace velto::object_detail

// Creates an object of class T registered with a new run-time ID (main thread).
template <class T> T* NewObject(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, label, kCreateObjectDefault));
}

// Thin bases.
class EditorExtension : public Object
{
    VELTO_OBJECT_CLASS(EditorExtension, Object, kClassEditorExtension, "EditorExtension", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    ~EditorExtension() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
};
