#include "Runtime/objects/AwakeFromLoadQueue.h"

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/ScriptComponentServices.h"

#include <algorithm>

namespace
{
// Each pass touches every object of a load once, in queue order, and a load
// is too large for the cache: the object a few items on is fetched while this
// one is worked on, its first three lines (a small object's fields that the
// passes read lie past its first line). A prefetch of an object destroyed
// meanwhile is harmless.
constexpr size_t kFetchAhead = 20;

inline void FetchAhead(const dynamic_array<AwakeFromLoadQueue::Item>& queue, size_t index)
{
    if (index + kFetchAhead < queue.size())
    {
        const char* object = reinterpret_cast<const char*>(queue[index + kFetchAhead].object);
        __builtin_prefetch(object);
        __builtin_prefetch(object + 64);
        __builtin_prefetch(object + 128);
    }
}
} // namespace

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (auto& queue : m_Queues)
        queue = dynamic_array<Item>(label);
}

AwakeFromLoadQueue::~AwakeFromLoadQueue()
{
    Clear();
}

namespace
{
// The class cached in the object (set once it has an ID) saves a virtual call
// per queued object.
ClassID ClassOf(const Object& object)
{
    const ClassID cached = object.GetCachedClassID();
    return cached != kClassObject ? cached : object.GetClassID();
}
} // namespace

int AwakeFromLoadQueue::DetermineQueueIndex(const Object& object)
{
    return DetermineQueueIndex(object, ClassOf(object));
}

int AwakeFromLoadQueue::DetermineQueueIndex(const Object& object, ClassID classID)
{
    if (classID == kClassAnimator)
        return kAnimatorQueue;
    if (classID == kClassMonoBehaviour)
        return kMonoBehaviourQueue;
    if (classID == kClassLateAwakeObject)
        return kClass156Queue;
    if (classID == kClassRigidbody2D || classID == kClassRigidbody)
        return kRigidbody2DQueue;
    if (IsDerivedFrom(classID, kClassCollider2D))
        return kCollider2DQueue;
    if (classID == kClassCanvas)
        return kCanvasQueue;
    if (classID == kClassRectTransform)
        return kRectTransformQueue;
    if (IsDerivedFrom(classID, kClassTransform) && static_cast<const Transform&>(object).GetParent() == nullptr)
        return kRootTransformQueue;
    if (classID == kClassGameObject || IsDerivedFrom(classID, kClassComponent))
        return kGameObjectAndComponentQueue;
    if (IsDerivedFrom(classID, kClassGameManager))
        return kManagersQueue;
    return kAssetQueue;
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // A queue takes its room when its first item comes: a load fills a few
    // queues, and room for every object in each was memory nobody touched.
    m_ReservedCount = std::max(m_ReservedCount, count);
}

void AwakeFromLoadQueue::Queue(Object& object)
{
    Item item = {&object, object.GetInstanceID(), ClassOf(object)};
    const int index = DetermineQueueIndex(object, item.classID);
    if (m_Queues[index].capacity() < m_ReservedCount && index != kManagersQueue)
        m_Queues[index].reserve(m_ReservedCount);
    m_Queues[index].push_back(item);
    ++m_Queued;
    if (item.classID == kClassGameObject)
        ++m_GameObjects[index];
    else if (IsDerivedFrom(item.classID, kClassComponent) &&
             static_cast<Velto::Component&>(object).GetGameObjectPtr() != nullptr)
        ++m_OwnedComponents[index];
    else if (IsDerivedFrom(item.classID, kClassTransform))
        ++m_LooseTransforms[index];
}

void AwakeFromLoadQueue::Add(Object& object)
{
    m_AllRegistered = false;
    Queue(object);
}

void AwakeFromLoadQueue::AddAndRegisterLockHeld(Object& object)
{
    const uint64_t removals = Object::GetInstanceIDMapRemovalCount();
    if (m_Queued == 0)
    {
        m_AllRegistered = true;
        m_RemovalsAtRegistration = removals;
    }
    const InstanceID id = object.GetInstanceID();
    const bool registered = Object::RegisterWithInstanceIDLockHeld(&object) && object.GetInstanceID() == id;
    m_AllRegistered = m_AllRegistered && registered && removals == m_RemovalsAtRegistration;
    Queue(object);
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    return m_Queued == 0;
}

void AwakeFromLoadQueue::RegisterObjectsInIDMap()
{
    ObjectTableAutoLock lock;
    bool all = true;
    for (auto& queue : m_Queues)
    {
        for (const Item& item : queue)
            all &=
                Object::RegisterWithInstanceIDLockHeld(item.object) && item.object->GetInstanceID() == item.instanceID;
    }
    m_AllRegistered = all;
    m_RemovalsAtRegistration = Object::GetInstanceIDMapRemovalCount();
}

Object* AwakeFromLoadQueue::LiveObject(const Item& item, bool loadIfMissing) const
{
    if (m_AllRegistered && Object::GetInstanceIDMapRemovalCount() == m_RemovalsAtRegistration)
        return item.object;
    return loadIfMissing ? InstanceIDToObject(item.instanceID) : Object::IDToPointer(item.instanceID);
}

void AwakeFromLoadQueue::AwakeItems(int queueIndex, int mode, bool checkConsistency)
{
    dynamic_array<Item>& queue = m_Queues[queueIndex];
    // Waking may queue more work elsewhere but never into this queue; index
    // rather than iterate all the same.
    if (checkConsistency)
    {
        for (size_t i = 0; i < queue.size(); ++i)
        {
            FetchAhead(queue, i);
            if (Object* obj = LiveObject(queue[i], true))
                obj->CheckConsistency();
        }
    }
    for (size_t i = 0; i < queue.size(); ++i)
    {
        FetchAhead(queue, i);
        if (Object* obj = LiveObject(queue[i], true))
            obj->PostLoad(mode);
    }
}

void AwakeFromLoadQueue::CheckLoadedMembership(Object& object)
{
    if (object.IsDerivedFromClassID(kClassComponent))
        static_cast<Velto::Component&>(object).CheckLoadedGameObject();
    else if (object.GetClassID() == kClassGameObject)
        static_cast<Velto::GameObject&>(object).CheckLoadedComponents();
}

void AwakeFromLoadQueue::CheckLoadedMemberships()
{
    // Components first: one that loses its game object here may be taken
    // back by a game object that lists it.
    for (const bool components : {true, false})
    {
        for (int q = 0; q < kMaxQueues; ++q)
        {
            if ((components ? m_OwnedComponents[q] + m_LooseTransforms[q] : m_GameObjects[q]) == 0)
                continue;
            const dynamic_array<Item>& queue = m_Queues[q];
            for (size_t i = 0; i < queue.size(); ++i)
            {
                const Item& item = queue[i];
                // Only components and game objects have a membership to check.
                if (components ? !IsDerivedFrom(item.classID, kClassComponent) : item.classID != kClassGameObject)
                    continue;
                FetchAhead(queue, i);
                Object* obj = LiveObject(item, false);
                if (obj != nullptr && obj->IsDerivedFromClassID(kClassComponent) == components)
                    CheckLoadedMembership(*obj);
            }
        }
    }
}

void AwakeFromLoadQueue::AwakeAll()
{
    CheckLoadedMemberships();
    const auto byID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
    for (int i = 0; i < kMaxQueues; ++i)
        if (!std::is_sorted(m_Queues[i].begin(), m_Queues[i].end(), byID))
            std::sort(m_Queues[i].begin(), m_Queues[i].end(), byID);
    // Damaged or out-of-range data is mended before anything wakes: every
    // object of the load is there by now, so a transform can drop the
    // children that did not load before its game object walks them.
    for (int i = 0; i < kMaxQueues; ++i)
    {
        for (size_t j = 0; j < m_Queues[i].size(); ++j)
        {
            FetchAhead(m_Queues[i], j);
            if (Object* obj = LiveObject(m_Queues[i][j], true))
                obj->CheckConsistency();
        }
    }
    for (int i = 0; i < kMaxQueues; ++i)
        AwakeItems(i, kPostLoadFromFile, false);
}

void AwakeFromLoadQueue::AwakeAllWithMode(int mode, bool checkConsistency)
{
    dynamic_array<Item>& scripts = m_Queues[kMonoBehaviourQueue];
    if (scripts.size() > 1)
    {
        struct Keyed
        {
            int order;
            Item item;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(scripts.size());
        for (const Item& item : scripts)
            keyed.push_back(Keyed{ScriptComponents().GetScriptExecutionOrder(item.instanceID), item});
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b)
                         {
                             if (a.order != b.order)
                                 return a.order < b.order;
                             return a.item.instanceID > b.item.instanceID;
                         });
        for (size_t i = 0; i < keyed.size(); ++i)
            scripts[i] = keyed[i].item;
    }
    for (int i = 0; i < kMaxQueues; ++i)
        AwakeItems(i, mode, checkConsistency);
}

void AwakeFromLoadQueue::AwakeQueue(int queue, int mode)
{
    AwakeItems(queue, mode, true);
}

void AwakeFromLoadQueue::ClearQueue(int queue)
{
    m_AllRegistered = false;
    m_Queued -= m_Queues[queue].size();
    m_Queues[queue].clear_dealloc();
    m_OwnedComponents[queue] = 0;
    m_GameObjects[queue] = 0;
    m_LooseTransforms[queue] = 0;
}

void AwakeFromLoadQueue::Clear()
{
    m_AllRegistered = false;
    m_Queued = 0;
    m_ReservedCount = 0;
    for (auto& queue : m_Queues)
        queue.clear_dealloc();
    for (int q = 0; q < kMaxQueues; ++q)
        m_OwnedComponents[q] = m_GameObjects[q] = m_LooseTransforms[q] = 0;
}
