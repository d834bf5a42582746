#pragma once
// Routes every call to the calling thread's own stack allocator, found through
// one process-wide thread-local slot (hence a single instance).
#include "core/base/Mutex.h"
#include "core/log/LogAssert.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/TempStackState.h"

namespace velto::memory
{
// Counts live instances (for the single-instance message) and hands out
// generations.
uint32_t RegisterTLSAllocatorInstance();
void UnregisterTLSAllocatorInstance();
void FreeThreadStackObject(BaseAllocator* stack);
} // namespace velto::memory

template <class Stack> class TLSAllocator final : public BaseAllocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name)
        : BaseAllocator(name), m_Generation(velto::memory::RegisterTLSAllocatorInstance())
    {
        for (Stack*& slot : m_Stacks)
            slot = nullptr;
    }

    ~TLSAllocator() override { velto::memory::UnregisterTLSAllocatorInstance(); }

    uint32_t GetGeneration() const { return m_Generation; }

    Stack* GetCurrentStack() const
    {
        // A copy, not a reference: g++ 12's null check of a reference to a
        // thread-local can branch on stale flags in sanitizer builds.
        const TLSAllocatorThreadState state = gTLSAllocatorThreadState;
        return state.generation == m_Generation ? static_cast<Stack*>(state.stack) : nullptr;
    }

    // The requests the inline paths hand over reopen them once the gate is
    // open again.
    void* Allocate(size_t size, int alignment) override
    {
        Stack* stack = GetCurrentStack();
        if (stack == nullptr)
            return nullptr;
        stack->RefreshInlinePaths();
        return stack->Stack::Allocate(size, alignment);
    }
    void* Reallocate(void* block, size_t size, int alignment) override
    {
        Stack* stack = GetCurrentStack();
        return stack != nullptr ? stack->Stack::Reallocate(block, size, alignment) : nullptr;
    }
    bool Deallocate(void* block) override
    {
        Stack* stack = GetCurrentStack();
        if (stack == nullptr)
            return false;
        stack->RefreshInlinePaths();
        return stack->Stack::Deallocate(block);
    }
    bool TryDeallocate(void* block) override
    {
        // The stack's Deallocate refuses blocks that are not its own.
        return Deallocate(block);
    }
    bool Contains(const void* block) override
    {
        Stack* stack = GetCurrentStack();
        return stack != nullptr && stack->Stack::Contains(block);
    }
    size_t GetPtrSize(const void* block) override
    {
        Stack* stack = GetCurrentStack();
        return stack != nullptr ? stack->Stack::GetPtrSize(block) : 0;
    }
    bool IsAssigned() const override { return GetCurrentStack() != nullptr; }
    void FrameMaintenance(bool cleanup) override
    {
        if (Stack* stack = GetCurrentStack())
            stack->Stack::FrameMaintenance(cleanup);
    }

    void ThreadInitialize(BaseAllocator* stack) override
    {
        // No stack, no generation: a live generation comes only with a stack.
        gTLSAllocatorThreadState = stack != nullptr ? TLSAllocatorThreadState{stack, m_Generation}
                                                    : TLSAllocatorThreadState{NoThreadTempStack(), 0u};
        if (stack == nullptr)
            return;
        MutexAutoLock lock(m_StacksMutex);
        for (Stack*& slot : m_Stacks)
        {
            if (slot == nullptr)
            {
                slot = static_cast<Stack*>(stack);
                // Registered, so that closing the gate reaches it.
                slot->OpenInlinePaths(m_Generation);
                return;
            }
        }
        // More threads than slots: the stack works but is left out of the
        // sums, and its inline paths stay closed, out of the gate's reach.
    }

    void ThreadCleanup() override
    {
        Stack* stack = GetCurrentStack();
        if (stack == nullptr)
            return;
        gTLSAllocatorThreadState = TLSAllocatorThreadState{NoThreadTempStack(), 0u};
        {
            MutexAutoLock lock(m_StacksMutex);
            for (Stack*& slot : m_Stacks)
            {
                if (slot == stack)
                    slot = nullptr;
            }
        }
        velto::memory::FreeThreadStackObject(stack);
    }

    size_t GetAllocatedMemorySize() const override { return Sum(&Stack::GetAllocatedMemorySize); }
    size_t GetReservedMemorySize() const override { return Sum(&Stack::GetReservedMemorySize); }
    size_t GetBookKeepingMemorySize() const override { return Sum(&Stack::GetBookKeepingMemorySize); }

    // Closes the inline paths of every registered stack; each owner reopens
    // its own on its next call while the gate is open.
    void CloseInlinePaths()
    {
        MutexAutoLock lock(m_StacksMutex);
        for (Stack* slot : m_Stacks)
        {
            if (slot != nullptr)
                slot->CloseInlinePaths();
        }
    }

    int GetRegisteredThreadCount() const
    {
        MutexAutoLock lock(m_StacksMutex);
        int count = 0;
        for (Stack* slot : m_Stacks)
            count += slot != nullptr;
        return count;
    }

private:
    size_t Sum(size_t (Stack::*figure)() const) const
    {
        MutexAutoLock lock(m_StacksMutex);
        size_t total = 0;
        for (Stack* slot : m_Stacks)
        {
            if (slot != nullptr)
                total += (slot->*figure)();
        }
        return total;
    }

    uint32_t m_Generation;
    mutable Mutex m_StacksMutex;
    Stack* m_Stacks[kMaxThreads];
};
