#pragma once
// One thread's temporary stack: a single system block handed out from the
// bottom up and released from the top down. Requests that do not fit overflow
// to the job-temporary allocator; the next frame's maintenance grows the
// block to absorb them. Used only by its own thread.
#include "Runtime/core/memory/BaseAllocator.h"

#include <cstring>

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override;
    bool TryDeallocate(void* block) override { return Deallocate(block); }
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) override;
    void FrameMaintenance(bool cleanup) override;
    // Every allocation costs one header.
    size_t GetBookKeepingMemorySize() const override
    {
        return sizeof(Header) * static_cast<size_t>(GetNumberOfAllocations());
    }

    // Reallocates the empty block to exactly `size`; false (nothing changes)
    // while allocations are live or the system refuses.
    bool Resize(size_t size);

    // The hot paths of the temporary label: a 16-byte-aligned block that fits
    // in the stack (null otherwise: no overflow is tried), and the free of the
    // top allocation when nothing freed lies below it (false otherwise).
    void* TryAllocateInStack(size_t size);
    bool TryFreeTop(void* block);

    char* GetBlock() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    bool IsEmpty() const { return m_Top == nullptr; }
    int64_t GetOverflowBytes() const { return m_OverflowBytes.load(std::memory_order_relaxed); }
    int64_t GetOverflowPeak() const { return m_OverflowPeak.load(std::memory_order_relaxed); }

    // The block size maintenance picks to absorb `needed` bytes: 1, 2, 4 ...
    // up to 2 MiB, then in steps of 1 MiB.
    static size_t GrownBlockSize(size_t needed);

private:
    // The 16 bytes in front of every allocation on the stack.
    struct Header
    {
        char* previousTop;
        // size << 1, bit 0 = freed; bit 31 = the allocation sits right after
        // the free position rounded up to 16 (see TryFreeTop).
        uint32_t sizeAndFreed;
        // The free position before this allocation, as an offset into the
        // block: where the free position returns when it is popped.
        uint32_t freeBefore;
    };
    static_assert(sizeof(Header) == 16, "stack header");
    static constexpr size_t kMaxStackAllocation = size_t(1) << 30;
    // Offsets into the block fit the header's 32 bits.
    static constexpr size_t kMaxBlockSize = 0xFFFFFFF0u;

    static Header* HeaderOf(const void* user)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user)) - sizeof(Header));
    }
    static constexpr uint32_t kTightBit = 0x80000000u;
    static size_t SizeField(uint32_t word) { return (word & ~kTightBit) >> 1; }
    static size_t SizeOf(const void* user) { return SizeField(HeaderOf(user)->sizeAndFreed); }
    bool InBlock(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    void* AllocateOverflow(size_t size, int alignment);
    bool DeallocateBelowTop(void* block);
    void PopFreed(char* top);
    void SetTop(char* top)
    {
        m_Top = top;
        m_FreePosition = top != nullptr ? top + SizeOf(top) : m_Block;
    }
    void SetBlock(char* block, size_t size)
    {
        m_Block = block;
        m_BlockSize = size;
        m_BlockEnd = block + size;
        m_FreePosition = block;
        m_TotalReservedSize.store(static_cast<int64_t>(size), std::memory_order_relaxed);
    }
    void* Place(uintptr_t user, size_t size, bool tight)
    {
        Header* header = HeaderOf(reinterpret_cast<void*>(user));
        header->previousTop = m_Top;
        header->sizeAndFreed = static_cast<uint32_t>(size << 1) | (tight ? kTightBit : 0u);
        header->freeBefore = static_cast<uint32_t>(m_FreePosition - m_Block);
        m_Top = reinterpret_cast<char*>(user);
        m_FreePosition = reinterpret_cast<char*>(user + size);
        const int64_t used = m_TotalUsedSize.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        m_TotalUsedSize.store(used, std::memory_order_relaxed);
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (used > m_PeakUsedSize.load(std::memory_order_relaxed))
            m_PeakUsedSize.store(used, std::memory_order_relaxed);
        return reinterpret_cast<void*>(user);
    }
    void Release(size_t size)
    {
        AddRelaxed(m_TotalUsedSize, -static_cast<int64_t>(size));
        m_NumAllocations.store(m_NumAllocations.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    static BaseAllocator* OverflowAllocator();

    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    char* m_BlockEnd = nullptr;
    char* m_Top = nullptr;
    // The end of the top allocation (or the block's start).
    char* m_FreePosition = nullptr;
    std::atomic<int64_t> m_OverflowBytes{0};
    std::atomic<int64_t> m_OverflowPeak{0};
};

inline void* StackAllocator::TryAllocateInStack(size_t size)
{
    const uintptr_t user = velto::memory::AlignUp(reinterpret_cast<uintptr_t>(m_FreePosition), 16) + sizeof(Header);
    if (size < kMaxStackAllocation && user + size <= reinterpret_cast<uintptr_t>(m_BlockEnd)) [[likely]]
        return Place(user, size, true);
    return nullptr;
}

inline void* StackAllocator::Allocate(size_t size, int alignment)
{
    const uintptr_t align = alignment < 1 ? 1 : static_cast<uintptr_t>(alignment);
    const uintptr_t headerSpace = align > sizeof(Header) ? align : sizeof(Header);
    const uintptr_t user = velto::memory::AlignUp(reinterpret_cast<uintptr_t>(m_FreePosition), align) + headerSpace;
    if (size < kMaxStackAllocation && user + size <= reinterpret_cast<uintptr_t>(m_BlockEnd)) [[likely]]
        return Place(user, size, headerSpace == sizeof(Header) && align <= 16);
    return AllocateOverflow(size, alignment);
}

inline bool StackAllocator::TryFreeTop(void* block)
{
    if (block != m_Top) [[unlikely]]
        return false;
    const Header* header = HeaderOf(block);
    char* below = header->previousTop;
    if (below != nullptr && (HeaderOf(below)->sizeAndFreed & 1) != 0) [[unlikely]]
        return false;
    const uint32_t word = header->sizeAndFreed;
    Release(SizeField(word));
    m_Top = below;
    // A tight allocation began at the old free position rounded up to 16:
    // every later request (16-byte aligned or more) lands where it would
    // from the exact position, and the new position needs no load.
    if ((word & kTightBit) != 0) [[likely]]
        m_FreePosition = static_cast<char*>(block) - sizeof(Header);
    else
        m_FreePosition = m_Block + header->freeBefore;
    return true;
}

inline bool StackAllocator::Deallocate(void* block)
{
    if (block != nullptr && TryFreeTop(block)) [[likely]]
        return true;
    if (block == m_Top && block != nullptr)
    {
        // The top goes, and every freed allocation below it.
        const Header* header = HeaderOf(block);
        Release(SizeField(header->sizeAndFreed));
        PopFreed(header->previousTop);
        return true;
    }
    return DeallocateBelowTop(block);
}

inline bool StackAllocator::Contains(const void* block)
{
    if (block == m_Top && block != nullptr)
        return true;
    if (m_Top != nullptr && InBlock(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}
