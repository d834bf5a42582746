#pragma once
// Callbacks of engine objects run later: after a delay on one of the game
// clocks, not before a given frame, at chosen points of the frame, once or
// repeatedly. A call belongs to an object by instance ID; when the object is
// gone at the due time the call is dropped and only its cleanup runs.
// Main thread only.
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <set>

typedef void (*DelayedCallFunction)(Object* object, void* userData);
typedef void (*DelayedCallCleanupFunction)(void* userData);
typedef bool (*DelayedCallMatchFunction)(void* callUserData, void* matchData);

enum DelayedCallMode : int
{
    kRunFixedFrameRate = 0x1,
    kRunDynamicFrameRate = 0x2,
    kRunStartupFrame = 0x4,
    kWaitForNextFrame = 0x8,
    kAfterLoadingCompleted = 0x10,
    kEndOfFrame = 0x20,
    kCallOnClearAll = 0x40,
};

struct DelayedCall
{
    double time;
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallFunction call;
    DelayedCallCleanupFunction cleanup;
    InstanceID object;
    int32_t mode;
    int32_t timeStamp;

    bool operator<(const DelayedCall& other) const { return time < other.time; }
};

class DelayedCallManager : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, kClassDelayedCallManager, "DelayedCallManager", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    typedef std::multiset<DelayedCall> Container;

    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll before the manager slots forget us.
    void OnBeforeDestroy() override;

    void CallDelayed(DelayedCallFunction call, InstanceID object, void* userData, DelayedCallCleanupFunction cleanup,
                     int mode, float delay, float repeatRate);
    void CancelCallDelayed(InstanceID object, DelayedCallFunction call, DelayedCallMatchFunction match,
                           void* matchData);
    void CancelCallDelayedAny(InstanceID object, DelayedCallFunction a, DelayedCallFunction b);
    virtual void Update(int mask);

    // The queue is run-time state only: nothing of it is serialized.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    void ClearAll();

    size_t GetQueuedCount() const { return m_CallObjects.size(); }
    const Container& GetCalls() const { return m_CallObjects; }
    int GetPassCount() const { return m_TimeStamp; }

private:
    template <class Predicate> void RemoveMatching(InstanceID object, Predicate predicate);

    Container m_CallObjects;
    Container::iterator m_NextIterator;
    int32_t m_TimeStamp;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object (DestroyObjectImmediate) after the delay; also at
// shut-down when the object still exists.
void DestroyObjectDelayed(Object* object, float delay);
