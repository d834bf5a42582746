#pragma once
// A Treiber stack whose generation counter defeats reuse of a node between
// the read and the swap. Nodes are any structure whose first field is the
// pointer to the next node; they must stay valid while the stack is in use
// (a late reader may still look at a popped node's link).
#include "core/threads/AtomicOps.h"

struct LockFreeNode
{
    LockFreeNode* next;
};

inline LockFreeNode* GetNodeNext(const void* node)
{
    return AtomicLoadPointer(&static_cast<const LockFreeNode*>(node)->next);
}

inline void SetNodeNext(void* node, void* next)
{
    AtomicStorePointer(&static_cast<LockFreeNode*>(node)->next, static_cast<LockFreeNode*>(next));
}

class LockFreeStack
{
public:
    LockFreeStack();
    ~LockFreeStack();
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    void Push(void* node);
    // Pushes the chain first..last (already linked through their next fields).
    void PushList(void* first, void* last);
    // Null when empty.
    void* Pop();
    // Detaches the whole list and answers its first node.
    void* PopAll();
    bool IsEmpty() const { return TaggedLoadPointer(m_Top) == nullptr; }

private:
    TaggedPointer* m_Top;
};
