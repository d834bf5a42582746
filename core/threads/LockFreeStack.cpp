/*
 * Keeps a linked list of caller-owned nodes whose top pointer and generation are swapped together.
 * Each successful push or pop raises the generation by one, so a swap based on an outdated top
 * fails even when the same node is back on top.
 */
#include "core/threads/LockFreeStack.h"

#include <new>

#include "core/memory/MemoryManager.h"

LockFreeStack::LockFreeStack()
{
    // A cache line of its own: the job stacks are hit by every worker.
    void* block = AllocateWithLabel(64, kMemThread, 0, 64, "", __LINE__);
    m_Top = new (block) TaggedPointer{nullptr, 0};
}

LockFreeStack::~LockFreeStack()
{
    FreeWithLabel(m_Top, kMemThread);
}

void LockFreeStack::Push(void* node)
{
    PushList(node, node);
}

void LockFreeStack::PushList(void* first, void* last)
{
    TaggedWord top = TaggedLoad(m_Top);
    unsigned delay = 0;
    for (;;)
    {
        // Relinked on each attempt, since the top may have changed when a swap fails.
        SetNodeNext(last, TaggedWordPointer(top));
        if (TaggedCompareAndSwap(m_Top, top, MakeTaggedWord(first, TaggedWordGeneration(top) + 1)))
            return;
        LockFreeBackOff(delay);
    }
}

void* LockFreeStack::Pop()
{
    TaggedWord top = TaggedLoad(m_Top);
    unsigned delay = 0;
    for (;;)
    {
        void* node = TaggedWordPointer(top);
        if (node == nullptr)
            return nullptr;
        // Another thread may have popped node already, which makes this link stale; the generation
        // then makes the swap fail.
        void* next = GetNodeNext(node);
        if (TaggedCompareAndSwap(m_Top, top, MakeTaggedWord(next, TaggedWordGeneration(top) + 1)))
            return node;
        LockFreeBackOff(delay);
    }
}

void* LockFreeStack::PopAll()
{
    TaggedWord top = TaggedLoad(m_Top);
    for (;;)
    {
        if (TaggedWordPointer(top) == nullptr)
            return nullptr;
        if (TaggedCompareAndSwap(m_Top, top, MakeTaggedWord(nullptr, TaggedWordGeneration(top) + 1)))
            return TaggedWordPointer(top);
    }
}
