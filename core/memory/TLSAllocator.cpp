/*
 * Counts live TLS allocators, gives each a generation number, and destroys the stack object a
 * thread gives up.
 */
#include "core/memory/TLSAllocator.h"

#include "core/memory/MemoryManager.h"

namespace velto::memory
{
namespace
{
constinit std::atomic<int> gTLSAllocatorInstances{0};
constinit std::atomic<uint32_t> gTLSAllocatorGenerations{0};
} // namespace

uint32_t RegisterTLSAllocatorInstance()
{
    if (gTLSAllocatorInstances.fetch_add(1, std::memory_order_relaxed) > 0)
        ErrorString("Only one instance of the TLS allocator is allowed because of TLS implementation");
    // Adding 1 makes the first generation 1, since 0 marks a thread without a stack.
    return gTLSAllocatorGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

void UnregisterTLSAllocatorInstance()
{
    gTLSAllocatorInstances.fetch_sub(1, std::memory_order_relaxed);
}

void FreeThreadStackObject(BaseAllocator* stack)
{
    // The destructor is virtual, so the concrete stack's cleanup runs before its memory is
    // returned.
    stack->~BaseAllocator();
    FreeWithLabelNoThrow(stack, kMemLabelManager);
}
} // namespace velto::memory
