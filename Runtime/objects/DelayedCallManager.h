#pragma once
// Callbacks of engine objects run later: after a delay on one of the game
// clocks, not before a given frame, at chosen points of the frame, once or
// repeatedly. A call belongs to an object by instance ID; when the object is
// gone at the due time the call is dropped and only its cleanup runs.
// Main thread only.
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/PlayerServices.h"

#include <cstdint>
#include <deque>
#include <vector>

typedef void (*DelayedCallFunction)(Object* object, void* userData);
typedef void (*DelayedCallCleanupFunction)(void* userData);
typedef bool (*DelayedCallMatchFunction)(void* callUserData, void* matchData);
// Gives the call's object from its user data, in place of the instance-ID
// lookup: the object while it is in the instance-ID map, null once it left.
typedef Object* (*DelayedCallObjectFunction)(void* userData);

// The functions of a kind of next-frame call (CallDelayedNextFrame), shared
// by all its calls: it must outlive them.
struct DelayedCallKind
{
    DelayedCallFunction call;
    DelayedCallCleanupFunction cleanup;
    DelayedCallObjectFunction objectOf; // may be null: the instance-ID lookup
    // May be null. Runs what objectOf, call and cleanup would in turn, and
    // returns true where the call would have ended by queueing itself again
    // (same kind, object and user data) with CallDelayedNextFrame and the
    // cleanup would then only have dropped what that took: the queue keeps
    // the call for the next frame instead.
    bool (*run)(void* userData);
};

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
    DelayedCallManager(MemoryLabel label, ObjectCreationMode mode);
    ~DelayedCallManager() override;

    // Runs ClearAll before the manager slots forget us.
    void OnBeforeDestroy() override;

    // A call for the next frame with no delay and no repetition (mode
    // kRunDynamicFrameRate | kWaitForNextFrame) is queued as
    // CallDelayedNextFrame queues it, under a kind the manager keeps for its
    // functions.
    void CallDelayed(DelayedCallFunction call, InstanceID object, void* userData, DelayedCallCleanupFunction cleanup,
                     int mode, float delay, float repeatRate);
    // The same, with the object found through objectOf (see its type).
    void CallDelayed(DelayedCallFunction call, InstanceID object, void* userData, DelayedCallCleanupFunction cleanup,
                     int mode, float delay, float repeatRate, DelayedCallObjectFunction objectOf);
    // CallDelayed(kind.call, object, userData, kind.cleanup,
    // kRunDynamicFrameRate | kWaitForNextFrame, 0, 0, kind.objectOf): the call
    // of a wait for the next frame (a coroutine yielding null, say), queued in
    // the same order but kept in a list of its own, which a pass walks
    // without the slot table. A pass fetches the user data and the two
    // addresses (what the call reads besides, or null) a few calls ahead.
    void CallDelayedNextFrame(const DelayedCallKind& kind, InstanceID object, void* userData,
                              const void* reads = nullptr, const void* alsoReads = nullptr);
    void CancelCallDelayed(InstanceID object, DelayedCallFunction call, DelayedCallMatchFunction match,
                           void* matchData);
    void CancelCallDelayedAny(InstanceID object, DelayedCallFunction a, DelayedCallFunction b);
    virtual void Update(int mask);

    // The queue is run-time state only: nothing of it is serialized.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    void ClearAll();

    size_t GetQueuedCount() const { return m_LiveCount; }
    // The queued calls in queue order (due time, then queueing order).
    std::vector<DelayedCall> GetCalls() const;
    int GetPassCount() const { return m_TimeStamp; }

private:
    // The queue is ordered by (due time, queueing sequence): equal due times
    // keep queueing order. Calls live in a slot table; queue entries name a
    // slot and the sequence it held when queued, so a cancelled or re-queued
    // call leaves a stale entry that is dropped when met. Nothing allocates
    // once the tables have grown to the working set.
    struct Entry
    {
        double time;
        uint64_t sequence;
        uint32_t slot;
    };
    struct Slot
    {
        DelayedCall call;
        uint64_t sequence; // 0: free
        DelayedCallObjectFunction objectOf;
    };
    static bool Before(const Entry& a, const Entry& b)
    {
        return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
    }
    struct HeapOrder
    {
        bool operator()(const Entry& a, const Entry& b) const { return Before(b, a); }
    };

    // A next-frame call: its record and its queue key in one. The list of them
    // is in queue order; one run or cancelled has sequence 0.
    struct FrameCall // 64 bytes
    {
        double time;
        uint64_t sequence;
        void* userData;
        const DelayedCallKind* kind;
        const void* reads[2];
        int32_t frame;
        int32_t timeStamp;
        InstanceID object;
    };
    static constexpr int kFrameCallMode = kRunDynamicFrameRate | kWaitForNextFrame;
    static bool Before(const FrameCall& a, const Entry& b)
    {
        return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
    }
    static DelayedCall RecordOf(const FrameCall& f);

    bool IsLive(const Entry& e) const { return m_Slots[e.slot].sequence == e.sequence; }
    // The general queue's CallDelayed.
    void QueueCall(DelayedCallFunction call, InstanceID object, void* userData, DelayedCallCleanupFunction cleanup,
                   int mode, float delay, float repeatRate, DelayedCallObjectFunction objectOf);
    // The kind of next-frame call of these functions, made on first use.
    const DelayedCallKind& KindOf(DelayedCallFunction call, DelayedCallCleanupFunction cleanup,
                                  DelayedCallObjectFunction objectOf);
    uint32_t TakeSlot();
    void FreeSlot(uint32_t slot);
    Entry Enqueue(uint32_t slot);
    void Insert(const Entry& e);
    void FinishPass();
    void PushQueued(const Entry& e);
    bool HasQueued() const { return m_QueuedHead < m_Queued.size(); }
    const Entry& FrontQueued() const { return m_Queued[m_QueuedHead]; }
    void PopQueued();
    void FindNextCall(const Entry& running);
    void DropStaleEntries();
    void FinishFramePass();
    // The first live next-frame call after the key, or null.
    const FrameCall* FrameCallAfter(const Entry& key) const;
    void QueueFrameCall(const DelayedCallKind& kind, InstanceID object, void* userData, const void* reads,
                        const void* alsoReads);
    enum FrameWalk
    {
        kFrameNothing,  // the next call is the general queue's
        kFrameWalked,   // some went by: look at the sources again
        kFramePassOver, // one not yet due, or the pass stopped
    };
    // Visits the next-frame calls that sort before the bound.
    FrameWalk WalkFrameCalls(const Entry& bound, double now, int frame, int32_t pass);
    void RunFrameCall(FrameCall& f);
    template <class Predicate> void RemoveMatching(InstanceID object, Predicate predicate);

    // Calls queued in due order (the common case: a wait queued now for now
    // plus a fixed delay) extend a sorted run in constant time; the others go
    // to a heap. The run's front is m_RunHead.
    std::vector<Entry> m_Run;
    size_t m_RunHead;
    std::vector<Entry> m_Heap;
    std::vector<Slot> m_Slots;
    std::vector<uint32_t> m_FreeSlots;
    size_t m_LiveCount;
    uint64_t m_NextSequence;

    // During a pass: the run position of the next call to look at (run
    // entries before it were visited; those that stay queued are counted in
    // m_RunKept and closed up when the pass ends), the heap calls taken out
    // but staying queued, and the calls queued by the pass itself, which
    // never run in it (those sorting before the running call are set apart).
    // Only a repetition can land behind the running call's position; the
    // position (the queue key of the entry after the running call) is found
    // then, and a repetition that sorts before it waits in m_Behind.
    size_t m_Cursor;
    size_t m_RunKept;
    std::vector<Entry> m_HeapKept;
    std::vector<Entry> m_Behind;
    // The calls queued by the pass: in key order from m_QueuedHead while
    // they arrive in order (the common case, equal delays), else a heap.
    std::vector<Entry> m_Queued;
    size_t m_QueuedHead;
    bool m_QueuedSorted;
    std::vector<Entry> m_QueuedPassed;
    Entry m_NextCall;

    // The next-frame calls in queue order from m_FrameHead; a pass visits them
    // from m_FrameCursor (those it leaves queued before it are counted in
    // m_FrameKept and closed up when the pass ends) and queues new ones in
    // m_FrameQueued. Cancelled ones stay as dead entries (m_FrameDead) until
    // a pass goes by them.
    std::vector<FrameCall> m_Frame;
    size_t m_FrameHead;
    size_t m_FrameCursor;
    size_t m_FrameKept;
    size_t m_FrameDead;
    std::vector<FrameCall> m_FrameQueued;
    double m_FrameLastTime; // of the last one queued: a call before it takes the general queue
    int m_Removing;         // cancellations in progress (one's cleanup may cancel more)

    int m_PassDepth;
    bool m_StopPass;
    GameClock m_PassClock;

    int32_t m_TimeStamp;

    // The kinds of the plain next-frame calls: one per set of functions, kept
    // for the manager's life (calls point at them), the last one used first.
    std::deque<DelayedCallKind> m_Kinds;
    const DelayedCallKind* m_LastKind = nullptr;
    // The object of the last next-frame call found by instance ID, kept
    // while no object leaves the instance-ID map.
    Object* ObjectOfID(InstanceID id);
    InstanceID m_LastObjectID = 0;
    Object* m_LastObject = nullptr;
    uint64_t m_LastObjectRemovals = 0;
};

// Inside a pass (a coroutine's step, say) and in queue order: the common
// case, appended here; anything else out of line.
inline void DelayedCallManager::CallDelayedNextFrame(const DelayedCallKind& kind, InstanceID object, void* userData,
                                                     const void* reads, const void* alsoReads)
{
    const double time = m_PassClock.frameTime;
    if (m_PassDepth > 0 && time >= m_FrameLastTime)
    {
        m_FrameLastTime = time;
        ++m_LiveCount;
        m_FrameQueued.push_back(FrameCall{time, m_NextSequence++, userData, &kind, {reads, alsoReads},
                                          m_PassClock.frameCount + 1, m_TimeStamp, object});
        return;
    }
    QueueFrameCall(kind, object, userData, reads, alsoReads);
}

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object (DestroyObjectImmediate) after the delay; also at
// shut-down when the object still exists.
void DestroyObjectDelayed(Object* object, float delay);
