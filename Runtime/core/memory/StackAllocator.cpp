/*
 * Serves temporary allocations from one block, chaining each header to the allocation below it.
 * Freeing the top moves the free position back, while freeing anything lower only sets a bit that
 * PopFreed acts on once the allocations above are gone. Requests that do not fit go to the
 * allocator behind kMemLabelTempJobAlloc, and their outstanding bytes and peak are counted here.
 * FrameMaintenance turns that peak into a larger block, but only when nothing is live in either
 * place.
 */
#include "Runtime/core/memory/StackAllocator.h"

#include "Runtime/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstdlib>

StackAllocator::StackAllocator(size_t blockSize, const char* name) : BaseAllocator(name)
{
    blockSize = std::min(blockSize, kMaxBlockSize);
    char* block = static_cast<char*>(std::malloc(blockSize));
    // After a failed malloc the size and end are both zero, so no request fits and each one goes
    // to the overflow allocator.
    SetBlock(block, block != nullptr ? blockSize : 0);
}

StackAllocator::~StackAllocator()
{
    std::free(m_Block);
}

BaseAllocator* StackAllocator::OverflowAllocator()
{
    return GetMemoryManager().GetAllocatorForLabel(kMemLabelTempJobAlloc);
}

void* StackAllocator::AllocateOverflow(size_t size, int alignment)
{
    BaseAllocator* overflow = OverflowAllocator();
    if (overflow == nullptr)
        return nullptr;
    void* block = overflow->Allocate(size, alignment < 16 ? 16 : alignment);
    if (block == nullptr)
        return nullptr;
    // A separate load and store is enough because only the owning thread updates these counters.
    const int64_t bytes = m_OverflowBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
    m_OverflowBytes.store(bytes, std::memory_order_relaxed);
    if (bytes > m_OverflowPeak.load(std::memory_order_relaxed))
        m_OverflowPeak.store(bytes, std::memory_order_relaxed);
    return block;
}

void StackAllocator::PopFreed(char* top)
{
    // The caller has already released the old top. With A, B and C stacked and B freed first,
    // freeing C arrives here with B, skips it and makes A the top. B's bytes left the figures when
    // it was marked, so only m_FreedBelow changes.
    while (top != nullptr && (HeaderOf(top)->sizeAndFreed & 1) != 0)
    {
        --m_FreedBelow;
        top = HeaderOf(top)->previousTop;
    }
    // An empty stack has nothing freed in it (a stale free may have counted).
    if (top == nullptr)
        m_FreedBelow = 0;
    SetTop(top);
}

bool StackAllocator::FreeInStack(void* block)
{
    if (block == m_Top && block != nullptr)
    {
        const Header* header = HeaderOf(block);
        Release(SizeField(header->sizeAndFreed));
        PopFreed(header->previousTop);
        return true;
    }
    // Outside blocks are turned away here because DeallocateBelowTop would go on to try the
    // overflow allocator.
    if (m_Top == nullptr || !InBlock(block))
        return false;
    return DeallocateBelowTop(block);
}

bool StackAllocator::DeallocateBelowTop(void* block)
{
    if (m_Top != nullptr && InBlock(block))
    {
        // Popped later, with the allocations above it.
        Header* header = HeaderOf(block);
        // A repeated free of a block still waiting to be popped must not lower the figures twice.
        if ((header->sizeAndFreed & 1) == 0)
        {
            Release(SizeField(header->sizeAndFreed));
            header->sizeAndFreed |= 1;
            ++m_FreedBelow;
        }
        return true;
    }
    BaseAllocator* overflow = OverflowAllocator();
    if (block == nullptr || overflow == nullptr || !overflow->Contains(block))
        return false;
    // The size has to be read before the block is given back.
    AddRelaxed(m_OverflowBytes, -static_cast<int64_t>(overflow->GetPtrSize(block)));
    return overflow->Deallocate(block);
}

void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    // An overflow block stays with the overflow allocator even if the stack now has room. On
    // failure the old block and the counters are left as they were.
    if (m_Top == nullptr || !InBlock(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (overflow == nullptr || !overflow->Contains(block))
            return nullptr;
        const size_t oldSize = overflow->GetPtrSize(block);
        void* fresh = overflow->Reallocate(block, size, alignment < 16 ? 16 : alignment);
        if (fresh != nullptr)
        {
            const int64_t bytes = m_OverflowBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size) -
                                  static_cast<int64_t>(oldSize);
            m_OverflowBytes.store(bytes, std::memory_order_relaxed);
            if (bytes > m_OverflowPeak.load(std::memory_order_relaxed))
                m_OverflowPeak.store(bytes, std::memory_order_relaxed);
        }
        return fresh;
    }

    const size_t oldSize = SizeOf(block);
    const uintptr_t align = alignment < 1 ? 1 : static_cast<uintptr_t>(alignment);
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (align - 1)) == 0;
    // Shrinking works anywhere, but only the top can grow in place, since any other allocation has
    // the next header above it.
    const bool fits = size <= oldSize ||
                      (block == m_Top && size < kMaxStackAllocation && static_cast<char*>(block) + size <= m_BlockEnd);
    if (aligned && fits)
    {
        Header* header = HeaderOf(block);
        // The tight bit describes where the allocation starts, which a resize in place does not
        // move, so it is carried over.
        header->sizeAndFreed = static_cast<uint32_t>(size << 1) | (header->sizeAndFreed & kTightBit);
        if (block == m_Top)
        {
            m_FreePosition = static_cast<char*>(block) + size;
        }
        else
        {
            // The allocation just above remembers where this one ended.
            for (char* p = m_Top; p != nullptr; p = HeaderOf(p)->previousTop)
            {
                if (HeaderOf(p)->previousTop == block)
                {
                    HeaderOf(p)->freeBefore = static_cast<uint32_t>(static_cast<char*>(block) + size - m_Block);
                    HeaderOf(p)->sizeAndFreed &= ~kTightBit;
                    break;
                }
            }
        }
        // Both sizes are shifted past the count bits, so the number of live allocations stays the
        // same.
        AddFigures(static_cast<uint64_t>(size) << kCountBits, static_cast<uint64_t>(oldSize) << kCountBits);
        RaisePeak(Figures());
        return block;
    }
    // The new block is taken before the old one is freed, so the contents survive the copy and a
    // failure leaves the caller's block valid.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min(oldSize, size));
    Deallocate(block);
    return fresh;
}

size_t StackAllocator::GetPtrSize(const void* block)
{
    if (m_Top != nullptr && InBlock(block))
        return SizeOf(block);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block) ? overflow->GetPtrSize(block) : 0;
}

size_t StackAllocator::GrownBlockSize(size_t needed)
{
    constexpr size_t kDoublingLimit = size_t(2) << 20;
    constexpr size_t kStep = size_t(1) << 20;
    // For 300 KiB the doubling stops at 512 KiB; for 2.5 MiB it reaches 2 MiB and then takes one
    // step to 3 MiB.
    size_t size = 1;
    while (size < needed)
        size = size < kDoublingLimit ? size * 2 : size + kStep;
    return size;
}

void StackAllocator::FrameMaintenance(bool)
{
    // Live stack allocations would dangle if the block were replaced, and outstanding overflow
    // bytes would be lost when the counters are reset below.
    if (m_Top != nullptr || m_OverflowBytes.load(std::memory_order_relaxed) != 0)
        return;
    const int64_t overflowPeak = m_OverflowPeak.load(std::memory_order_relaxed);
    if (overflowPeak <= 0)
        return;
    // A 1 MiB block with a 300 KiB overflow peak grows to 2 MiB.
    const size_t size = std::min(GrownBlockSize(m_BlockSize + static_cast<size_t>(overflowPeak)), kMaxBlockSize);
    // Take the new block first: if the system refuses, the old one stays.
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return;
    std::free(m_Block);
    SetBlock(block, size);
    m_OverflowBytes.store(0, std::memory_order_relaxed);
    m_OverflowPeak.store(0, std::memory_order_relaxed);
}

bool StackAllocator::Resize(size_t size)
{
    // realloc may move the block, while headers and callers hold absolute addresses into it, so
    // the stack must be empty. Size zero is refused because realloc could then free the block.
    if (m_Top != nullptr || size == 0 || size > kMaxBlockSize)
        return false;
    char* block = static_cast<char*>(std::realloc(m_Block, size));
    // A failed realloc leaves the old block allocated, and the fields still describe it.
    if (block == nullptr)
        return false;
    SetBlock(block, size);
    return true;
}
