/*
 * Passes nodes from producers to consumers without locks: producers swap the tail and then link
 * their chain behind the previous tail, while consumers advance a tagged head by compare and swap.
 * One dummy node stays at the front, so an empty queue still has a node at both ends.
 */
#include "core/threads/LockFreeQueue.h"

#include <cstring>
#include <new>

#include "core/memory/MemoryManager.h"

LockFreeQueue::LockFreeQueue()
{
    void* block = AllocateWithLabel(sizeof(State), kMemThread, 0, 64, "", __LINE__);
    std::memset(block, 0, sizeof(State));
    m_State = new (block) State;
    void* stubBlock = AllocateWithLabel(sizeof(LockFreeQueueNode), kMemThread, 0, 16, "", __LINE__);
    LockFreeQueueNode* stub = new (stubBlock) LockFreeQueueNode{nullptr, {nullptr, nullptr, nullptr}};
    m_State->head = TaggedPointer{stub, 0};
    m_State->tail = stub;
}

LockFreeQueue::~LockFreeQueue()
{
    // The front need not be the constructor's stub, because Dequeue hands old fronts out; nodes
    // given to Enqueue must therefore be freeable under kMemThread.
    FreeWithLabel(TaggedLoadPointer(&m_State->head), kMemThread);
    FreeWithLabel(m_State, kMemThread);
}

void LockFreeQueue::Enqueue(LockFreeQueueNode* node)
{
    EnqueueList(node, node);
}

void LockFreeQueue::EnqueueList(LockFreeQueueNode* first, LockFreeQueueNode* last)
{
    AtomicStorePointer(&last->next, static_cast<LockFreeQueueNode*>(nullptr));
    // Until the link below is stored, the chain cannot be reached from the head, and Dequeue may
    // answer null although the tail has moved.
    LockFreeQueueNode* previous = __atomic_exchange_n(&m_State->tail, last, __ATOMIC_ACQ_REL);
    AtomicStorePointer(&previous->next, first, __ATOMIC_RELEASE);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    TaggedWord head = TaggedLoad(&m_State->head);
    unsigned delay = 0;
    for (;;)
    {
        LockFreeQueueNode* front = static_cast<LockFreeQueueNode*>(TaggedWordPointer(head));
        LockFreeQueueNode* next = AtomicLoadPointer(&front->next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
        {
            // Confirm against a fresh read: a torn pair may name an old front.
            const TaggedWord now = TaggedLoad(&m_State->head);
            if (now == head)
                return nullptr;
            head = now;
            continue;
        }
        // The copy has to precede the swap: afterwards next is the new dummy, and another consumer
        // may take it and pass it to an owner who refills it.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = GetQueuePayload(next, i);
        if (TaggedCompareAndSwap(&m_State->head, head, MakeTaggedWord(next, TaggedWordGeneration(head) + 1)))
        {
            for (int i = 0; i < 3; ++i)
                SetQueuePayload(front, i, payload[i]);
            return front;
        }
        LockFreeBackOff(delay);
    }
}

bool LockFreeQueue::IsEmpty() const
{
    const LockFreeQueueNode* front = static_cast<const LockFreeQueueNode*>(TaggedLoadPointer(&m_State->head));
    return AtomicLoadPointer(&front->next, __ATOMIC_ACQUIRE) == nullptr;
}
