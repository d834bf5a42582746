#pragma once
// Wakes objects that came into being together in a fixed class order: game
// managers, other non-components, canvases, rect transforms, 2D bodies, 2D
// colliders, game objects with their components, root transforms, animators,
// and script components last. Used by one thread at a time.
#include "core/memory/dynamic_array.h"
#include "Runtime/objects/BaseObject.h"

#include <cstddef>

class AwakeFromLoadQueue
{
public:
    enum : int
    {
        kManagersQueue = 0,
        kAssetQueue = 1,
        kCanvasQueue = 2,
        kRectTransformQueue = 3,
        kRigidbody2DQueue = 4,
        kCollider2DQueue = 5,
        kGameObjectAndComponentQueue = 6,
        kRootTransformQueue = 7,
        kAnimatorQueue = 8,
        kClass156Queue = 9,
        kMonoBehaviourQueue = 10,
        kMaxQueues = 11,
    };

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        ClassID classID;
    };

    explicit AwakeFromLoadQueue(MemoryLabel label);
    ~AwakeFromLoadQueue();
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    static int DetermineQueueIndex(const Object& object);
    // Once the other side is read: a loaded component whose game object does
    // not list it belongs to none, and a loaded game object keeps only the
    // components that name it, once each (a file may say anything).
    static void CheckLoadedMembership(Object& object);

    // Room for count items in each of queues 1 to 10, taken by a queue as its
    // first item comes.
    void Reserve(size_t count);
    void Add(Object& object);
    // Enters every queued object into the instance-ID map under the object lock.
    void RegisterObjectsInIDMap();
    // Add and enter into the instance-ID map in one step, for a whole batch
    // made by AddAndRegisterLockHeld alone; the caller holds the object lock.
    void AddAndRegisterLockHeld(Object& object);
    // Queue by queue, sorted by instance ID: PostLoad with mode 3. First the
    // loaded game objects and components are made to agree on who belongs
    // to whom: every object of the batch is read by then.
    void AwakeAll();
    // Queue by queue in Add order (scripts by execution order): optionally
    // CheckConsistency, then PostLoad with the mode.
    void AwakeAllWithMode(int mode, bool checkConsistency);
    // One queue ahead of the rest (the managers of a first scene): its
    // objects' data is mended, CheckConsistency, before their PostLoad.
    void AwakeQueue(int queue, int mode);
    void ClearQueue(int queue);
    void Clear();

    size_t GetQueueSize(int queue) const { return m_Queues[queue].size(); }
    const Item& GetItem(int queue, size_t index) const { return m_Queues[queue][index]; }
    bool IsEmpty() const;

private:
    void CheckLoadedMemberships();
    void AwakeItems(int queue, int mode, bool checkConsistency);
    // The item's live object as the instance-ID map has it now. The queued
    // pointer while every item entered the map and none has left it since
    // (another object's waking may destroy any of them); a lookup otherwise.
    Object* LiveObject(const Item& item, bool loadIfMissing) const;
    static int DetermineQueueIndex(const Object& object, ClassID classID);
    void Queue(Object& object);
    dynamic_array<Item> m_Queues[kMaxQueues];
    // Per queue, the items with a membership to check as they were queued:
    // components that name a game object, transforms that name none, and
    // game objects. A queue without them is not walked for it.
    size_t m_OwnedComponents[kMaxQueues] = {};
    size_t m_LooseTransforms[kMaxQueues] = {};
    size_t m_GameObjects[kMaxQueues] = {};
    // Room Reserve asked for, per queue from its first item on.
    size_t m_ReservedCount = 0;
    // Items in all queues together.
    size_t m_Queued = 0;
    bool m_AllRegistered = false;
    uint64_t m_RemovalsAtRegistration = 0;
};
