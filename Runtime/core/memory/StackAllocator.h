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
    size_t GetAllocatedMemorySize() const override { return static_cast<size_t>(Figures() >> kCountBits); }
    size_t GetPeakAllocatedMemorySize() const override
    {
        return static_cast<size_t>(m_PeakFigures.load(std::memory_order_relaxed) >> kCountBits);
    }
    int GetNumberOfAllocations() const override { return static_cast<int>(Figures() & kCountMask); }
    // Every allocation costs one header.
    size_t GetBookKeepingMemorySize() const override { return sizeof(Header) * (Figures() & kCountMask); }

    // Reallocates the empty block to exactly `size`; false (nothing changes)
    // while allocations are live or the system refuses.
    bool Resize(size_t size);

    // The hot paths of the temporary label: a 16-byte-aligned block that fits
    // in the stack (null otherwise: no overflow is tried), and the free of the
    // top allocation when nothing freed lies below it (false otherwise).
    void* TryAllocateInStack(size_t size);
    bool TryFreeTop(void* block);
    // The rest of Deallocate for blocks inside the stack; false (nothing
    // changes) for a block outside it.
    bool FreeInStack(void* block);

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
        // block: where the free position returns when it is popped. Written
        // for allocations without the tight bit only.
        uint32_t freeBefore;
    };
    static_assert(sizeof(Header) == 16, "stack header");
    static constexpr size_t kMaxStackAllocation = size_t(1) << 30;
    // Offsets into the block fit the header's 32 bits.
    static constexpr size_t kMaxBlockSize = 0xFFFFFFF0u;

    // Used bytes (bits 28 and up) and live allocations (bits 0-27) share one
    // word, so an allocation or a free updates a single figure. A block of at
    // most 4 GiB holds fewer than 2^28 allocations of 17 bytes or more. The
    // peak keeps the highest word: its upper bits are the highest used figure.
    // Only the owning thread writes the word; an allocation checks the peak
    // against the value it stores, without a second load.
    static constexpr int kCountBits = 28;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    static uint64_t FigureOf(size_t size) { return (static_cast<uint64_t>(size) << kCountBits) | 1u; }
    uint64_t Figures() const { return m_LiveFigures.load(std::memory_order_acquire); }
    void AddFigures(uint64_t allocated, uint64_t freed)
    {
        m_LiveFigures.store(m_LiveFigures.load(std::memory_order_relaxed) + allocated - freed,
                            std::memory_order_release);
    }
    void RaisePeak(uint64_t figures)
    {
        if (figures > m_PeakFigures.load(std::memory_order_relaxed))
            m_PeakFigures.store(figures, std::memory_order_relaxed);
    }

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
        if (tight)
        {
            header->sizeAndFreed = static_cast<uint32_t>(size << 1) | kTightBit;
        }
        else
        {
            // Only a loose allocation's free reads where the position was.
            header->sizeAndFreed = static_cast<uint32_t>(size << 1);
            header->freeBefore = static_cast<uint32_t>(m_FreePosition - m_Block);
        }
        m_Top = reinterpret_cast<char*>(user);
        m_FreePosition = reinterpret_cast<char*>(user + size);
        const uint64_t live = m_LiveFigures.load(std::memory_order_relaxed) + FigureOf(size);
        m_LiveFigures.store(live, std::memory_order_release);
        RaisePeak(live);
        return reinterpret_cast<void*>(user);
    }
    void Release(size_t size)
    {
        m_LiveFigures.store(m_LiveFigures.load(std::memory_order_relaxed) - FigureOf(size),
                            std::memory_order_release);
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
    // Allocations freed below the top and not popped yet: while there are
    // none, freeing the top needs no look below it.
    uint32_t m_FreedBelow = 0;
    std::atomic<uint64_t> m_LiveFigures{0};
    std::atomic<uint64_t> m_PeakFigures{0};
};

inline void* StackAllocator::TryAllocateInStack(size_t size)
{
    // The free position rounded up to 16, past a header, in two steps: each
    // allocation waits on the one before through this position.
    const uintptr_t user = (reinterpret_cast<uintptr_t>(m_FreePosition) + (15 + sizeof(Header))) & ~uintptr_t(15);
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
    if (m_FreedBelow != 0) [[unlikely]]
        return false;
    const Header* header = HeaderOf(block);
    const uint32_t word = header->sizeAndFreed;
    Release(SizeField(word));
    m_Top = header->previousTop;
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
