#pragma once
// Multi-producer, multi-consumer intrusive queue. The front node is always a
// dummy: the first real element is front's next. Dequeue answers the old
// front node carrying the dequeued element's payload, so a node's identity
// changes as it passes through; callers keep their data in the payload.
#include "core/threads/AtomicOps.h"

struct LockFreeQueueNode
{
    LockFreeQueueNode* next;
    void* payload[3];
};
static_assert(sizeof(LockFreeQueueNode) == 32, "queue nodes are 32 bytes");

// Payload words go through atomic accesses: a late dequeuer may still copy
// them from a node that its new owner is filling.
inline void* GetQueuePayload(const LockFreeQueueNode* node, int index)
{
    return AtomicLoadPointer(&node->payload[index]);
}

inline void SetQueuePayload(LockFreeQueueNode* node, int index, void* value)
{
    AtomicStorePointer(&node->payload[index], value);
}

class LockFreeQueue
{
public:
    LockFreeQueue();
    ~LockFreeQueue();
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    void Enqueue(LockFreeQueueNode* node);
    // Enqueues the chain first..last (linked through their next fields).
    void EnqueueList(LockFreeQueueNode* first, LockFreeQueueNode* last);
    // Null when empty.
    LockFreeQueueNode* Dequeue();
    // A hint: the answer may be out of date as soon as it is given.
    bool IsEmpty() const;

private:
    struct State
    {
        TaggedPointer head; // (front node, generation)
        char pad[64 - sizeof(TaggedPointer)];
        LockFreeQueueNode* tail; // producers' line
    };
    State* m_State;
};
