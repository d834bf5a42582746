#pragma once
// One thread's temporary stack: a single system block handed out from the
// bottom up and released from the top down. Requests that do not fit overflow
// to the job-temporary allocator; the next frame's maintenance grows the
// block to absorb them. Used only by its own thread; any thread may close its
// inline paths.
#include "core/memory/BaseAllocator.h"

#include <cstring>

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    // The stand-in that a thread without a stack of its own holds: its
    // inline paths are closed for good over a sentinel with no room, so
    // that they refuse with no null test.
    struct StandIn
    {
    };
    constexpr explicit StackAllocator(StandIn)
        : BaseAllocator("closed temporary stack", 0), m_FreePosition(s_NoBlock + sizeof(Record)), m_Block(s_NoBlock),
          m_BlockEnd(s_NoBlock)
    {
    }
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
    // Every allocation costs one record.
    size_t GetBookKeepingMemorySize() const override { return sizeof(Record) * (Figures() & kCountMask); }

    // Reallocates the empty block to exactly `size`; false (nothing changes)
    // while allocations are live or the system refuses.
    bool Resize(size_t size);

    // The hot paths of the temporary label: a 16-byte-aligned block of 1 byte
    // or more that ends below the inline end (null otherwise: no overflow is
    // tried), and the free of the top allocation when nothing freed lies
    // below it (false otherwise). Both, and the free below the top, serve
    // only while the stack's inline paths are open; closed, they refuse and
    // the caller takes the call.
    void* TryAllocateInStack(size_t size);
    // The call behind the inline allocation: the same request, also past the
    // inline end while it fits in the stack, raising the peak and with it the
    // inline end; null otherwise, and while the inline paths are closed.
    void* AllocateInStackRaisingPeak(size_t size);
    [[gnu::always_inline]] bool TryFreeTop(void* block) { return TryFree<false>(block); }
    // The same, and the free of the live allocation right below the top when
    // both are tight (a pair freed in swapped order); false (nothing
    // changes) otherwise, for any pointer.
    [[gnu::always_inline]] bool TryFreeTopOrBelow(void* block) { return TryFree<true>(block); }
    // The rest of Deallocate for blocks inside the stack; false (nothing
    // changes) for a block outside it.
    bool FreeInStack(void* block);

    // The inline paths are open while the manager routes the temporary label
    // to the TLS allocator that registered this stack (its generation) and no
    // observer watches: the gate lives in the fields those paths read anyway,
    // so they test nothing else. Any thread closes them (the gate's writer,
    // under the TLS allocator's lock); only the owner opens them, on its
    // calls, and it checks the gate after it stores, so that a close it races
    // with is never undone.
    void OpenInlinePaths(uint32_t generation);
    void CloseInlinePaths();
    bool AreInlinePathsOpen() const { return m_InlineEnd.load(std::memory_order_relaxed) != nullptr; }
    void RefreshInlinePaths()
    {
        if (m_InlineEnd.load(std::memory_order_relaxed) == nullptr) [[unlikely]]
            ReopenInlinePaths();
    }

    char* GetBlock() const { return m_Block; }
    size_t GetBlockSize() const { return m_BlockSize; }
    bool IsEmpty() const { return m_FreePosition == m_Block + sizeof(Record); }
    int64_t GetOverflowBytes() const { return m_OverflowBytes.load(std::memory_order_relaxed); }
    int64_t GetOverflowPeak() const { return m_OverflowPeak.load(std::memory_order_relaxed); }

    // The block size maintenance picks to absorb `needed` bytes: 1, 2, 4 ...
    // up to 2 MiB, then in steps of 1 MiB.
    static size_t GrownBlockSize(size_t needed);

private:
    // 16 bytes lie between two allocations (and before the first): the
    // record of the allocation below, its trailer, whose last word is the
    // size word of the allocation above. The top allocation's trailer ends at
    // the free position, so the stack's state is that position alone: freeing
    // the top sets it to the block freed, with nothing loaded on the way.
    //
    //   [sentinel][block 0][pad][trailer 0][block 1][pad][trailer 1] <- free position
    //
    // An allocation aligned to more than 16 bytes may leave a gap below it;
    // the last 16 bytes of the gap are a record too, whose span word gives
    // where the trailer below ends.
    struct Record
    {
        // The live figures with this allocation, when it was placed: while
        // nothing below is freed out of order, they are what freeing the
        // allocation above it leaves.
        uint64_t figures;
        // From the allocation's start to the end of this trailer, with
        // kLooseBit set when the allocation does not begin right after the
        // record below it: that record is then a gap record, whose span word
        // is from where the record below the gap ends to the allocation.
        uint32_t span;
        // The size word of the allocation that follows: its size, with
        // kFreedBit set once it is freed (sizes stay below 2^30).
        uint32_t nextSize;
    };
    static_assert(sizeof(Record) == 16, "stack record");
    static constexpr size_t kMaxStackAllocation = size_t(1) << 30;
    // Set in a size word once its allocation is freed: the size itself is
    // stored as it is, with no shift on the allocation's path.
    static constexpr uint32_t kFreedBit = 0x80000000u;
    // Set in a span word whose allocation sits above a gap. Clear for the
    // common, tight case, so that placing one stores its span as it is.
    static constexpr uint32_t kLooseBit = 1u;
    // The sentinel record of a stack whose block the system refused, and of
    // the stand-in: the fast paths read it and find nothing to free, and
    // nothing fits.
    alignas(16) static char s_NoBlock[16];
    // Spans within the block fit 32 bits.
    static constexpr size_t kMaxBlockSize = 0xFFFFFFF0u;

    // Used bytes (bits 28 and up) and live allocations (bits 0-27) share one
    // word, so an allocation or a free updates a single figure. A block of at
    // most 4 GiB holds fewer than 2^28 allocations of 17 bytes or more. The
    // peak's upper bits are the highest used figure; its count is that of
    // some word with those bytes. Only the owning thread writes the word, and
    // the free of the top stores what the record below it holds, without
    // reading the word.
    static constexpr int kCountBits = 28;
    static constexpr uint64_t kCountMask = (uint64_t(1) << kCountBits) - 1;
    // Added, not or-ed: with the live word it is one shift and one lea.
    static uint64_t FigureOf(size_t size) { return (static_cast<uint64_t>(size) << kCountBits) + 1u; }
    static uint64_t BytesFigure(size_t size) { return static_cast<uint64_t>(size) << kCountBits; }
    uint64_t Figures() const { return m_LiveFigures.load(std::memory_order_acquire); }
    void SetFigures(uint64_t figures) { m_LiveFigures.store(figures, std::memory_order_release); }
    void RaisePeak(uint64_t figures)
    {
        if (figures > m_PeakFigures.load(std::memory_order_relaxed))
            m_PeakFigures.store(figures, std::memory_order_relaxed);
    }

    static Record* RecordAt(const void* position)
    {
        return reinterpret_cast<Record*>(const_cast<char*>(static_cast<const char*>(position)));
    }
    // The record right below an allocation: the trailer below it or a gap record.
    static Record* RecordBelow(const void* user) { return RecordAt(static_cast<const char*>(user) - sizeof(Record)); }
    static uint32_t SizeWordOf(const void* user) { return RecordBelow(user)->nextSize; }
    static size_t SizeOf(const void* user) { return SizeWordOf(user) & ~kFreedBit; }
    static char* TrailerPosition(const void* user, size_t size)
    {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(user) + size + 15) & ~uintptr_t(15));
    }
    bool InBlock(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return p >= m_Block && p < m_Block + m_BlockSize;
    }
    Record* TopTrailer() const { return RecordAt(m_FreePosition - sizeof(Record)); }
    // The allocation a trailer belongs to, and where the trailer below it ends.
    static char* StartOf(const Record* trailer)
    {
        return const_cast<char*>(reinterpret_cast<const char*>(trailer)) + sizeof(Record) -
               (trailer->span & ~kLooseBit);
    }
    static char* BaseOf(const Record* trailer)
    {
        char* start = StartOf(trailer);
        return (trailer->span & kLooseBit) == 0 ? start : start - RecordBelow(start)->span;
    }
    static uint32_t SpanOf(const void* user, const Record* trailer)
    {
        return static_cast<uint32_t>(reinterpret_cast<const char*>(trailer) + sizeof(Record) -
                                     static_cast<const char*>(user));
    }
    bool IsSentinel(const Record* record) const { return reinterpret_cast<const char*>(record) == m_Block; }
    // A live allocation below the top, checked against its trailer.
    bool IsLiveBelowTop(const void* block) const;
    template <bool kBelowTop> [[gnu::always_inline]] bool TryFree(void* block);
    void* AllocateOverflow(size_t size, int alignment);
    bool FreeOverflow(void* block);
    void FreeTop(Record* trailer);
    void ShrinkBelowTop(char* block, size_t oldSize, size_t size);
    void SetBlock(char* block, size_t size);
    // The free position after an allocation of `size` at `user` (16-byte
    // aligned): past its trailer. Each allocation waits on the one before
    // through it, so the rounding is done on the size alone and the position
    // costs one add.
    static size_t SpanFor(size_t size) { return (size + 15 + sizeof(Record)) & ~size_t(15); }
    static uintptr_t NextPosition(const char* user, size_t size)
    {
        return reinterpret_cast<uintptr_t>(user) + SpanFor(size);
    }
    // A tight allocation of 1 byte or more at `user` ends by `end`. Size 0
    // wraps and is refused with the oversized ones in one compare.
    static bool EndsBy(const char* user, size_t size, uintptr_t end)
    {
        return size - 1 < kMaxStackAllocation - 1 && NextPosition(user, size) <= end;
    }
    void* Place(char* user, size_t size, uint32_t loose)
    {
        const size_t span = SpanFor(size);
        char* next = user + span;
        RecordBelow(user)->nextSize = static_cast<uint32_t>(size);
        const uint64_t figures = m_LiveFigures.load(std::memory_order_relaxed) + FigureOf(size);
        // The trailer's last word belongs to the allocation that follows.
        Record* trailer = RecordAt(next - sizeof(Record));
        trailer->figures = figures;
        trailer->span = static_cast<uint32_t>(span) | loose;
        m_FreePosition = next;
        SetFigures(figures);
        return user;
    }
    void Release(size_t size) { SetFigures(Figures() - FigureOf(size)); }
    static BaseAllocator* OverflowAllocator();
    bool InlineGateOpen() const;
    char* InlineEnd() const;
    void PublishInlinePaths();
    void ReopenInlinePaths();
    void SetFreedBelow(uint32_t count);

    // What the inline frees or into the spans they expect. Open: 0 while
    // nothing below is freed. Else bits 0 and 1 are set, and no span has bit
    // 1 (spans are multiples of 16 with kLooseBit): both compares of the free
    // of the top fail and the call pops, and the free below the top, which
    // needs bit 0 clear, refuses too, so that it never meets a block freed
    // by the call. 3 while something below is freed, 7 while closed.
    static constexpr uint32_t kOpenKey = 0;
    static constexpr uint32_t kFreedBelowKey = 3;
    static constexpr uint32_t kClosedKey = 7;

    // What the fast paths touch shares one cache line of its own: each
    // thread's stack is written on every request, and the stacks of
    // different threads are made one after another.
    // The end of the top allocation's trailer (the sentinel's while empty).
    alignas(64) char* m_FreePosition = nullptr;
    // While the inline paths are open, the end below which an allocation
    // cannot raise the peak, so that the inline one has no peak to test (see
    // InlineEnd); null while closed.
    std::atomic<char*> m_InlineEnd{nullptr};
    // Allocations freed below the top and not popped yet: while there are
    // none, freeing the top needs no look below it.
    uint32_t m_FreedBelow = 0;
    std::atomic<uint32_t> m_TopKey{kClosedKey};
    std::atomic<uint64_t> m_LiveFigures{0};
    std::atomic<uint64_t> m_PeakFigures{0};
    char* m_Block = nullptr;
    size_t m_BlockSize = 0;
    char* m_BlockEnd = nullptr;
    std::atomic<int64_t> m_OverflowBytes{0};
    std::atomic<int64_t> m_OverflowPeak{0};
    // The generation whose gate opens the inline paths; 0 (none) until a TLS
    // allocator registers the stack.
    uint32_t m_InlineGeneration = 0;
};

inline void* StackAllocator::TryAllocateInStack(size_t size)
{
    char* user = m_FreePosition;
    if (EndsBy(user, size, reinterpret_cast<uintptr_t>(m_InlineEnd.load(std::memory_order_relaxed)))) [[likely]]
        return Place(user, size, 0);
    return nullptr;
}

inline void* StackAllocator::Allocate(size_t size, int alignment)
{
    const uintptr_t align = alignment < 16 ? 16 : static_cast<uintptr_t>(alignment);
    char* base = m_FreePosition;
    char* user = reinterpret_cast<char*>(velto::memory::AlignUp(reinterpret_cast<uintptr_t>(base), align));
    if (size < kMaxStackAllocation && user >= base &&
        NextPosition(user, size) <= reinterpret_cast<uintptr_t>(m_BlockEnd)) [[likely]]
    {
        uint32_t loose = 0;
        if (user != base)
        {
            // The gap's last 16 bytes say where the trailer below ends.
            RecordBelow(user)->span = static_cast<uint32_t>(user - base);
            loose = kLooseBit;
        }
        Place(user, size, loose);
        RaisePeak(m_LiveFigures.load(std::memory_order_relaxed));
        return user;
    }
    return AllocateOverflow(size, alignment);
}

template <bool kBelowTop> inline bool StackAllocator::TryFree(void* block)
{
    // The top, begun right after the record below it: that record holds the
    // figures below, and the free position goes back to the block itself.
    char* position = m_FreePosition;
    Record* top = RecordAt(position - sizeof(Record));
    const uint32_t topSpan = top->span;
    const uint64_t key = m_TopKey.load(std::memory_order_relaxed);
    const uint64_t span = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(block);
    char* base = static_cast<char*>(block);
    if (topSpan != (span | key)) [[unlikely]]
    {
        if (kBelowTop && (topSpan & kLooseBit) == 0)
        {
            // Right below a tight top, found from the top alone: the record
            // below the top is the trailer of the allocation below, which
            // says where that one begins. Nothing is read through the block
            // before it matches. It must be tight too (the sentinel's span is
            // loose; an aligned one takes the call), and the paths open with
            // nothing freed below (bit 0 of the key clear): a block freed
            // already is then never right below the top with both tight,
            // since its free made the top loose.
            char* topStart = position - topSpan;
            const uint32_t belowSpan = RecordBelow(topStart)->span;
            if (((belowSpan | key) & kLooseBit) != 0 ||
                reinterpret_cast<uintptr_t>(block) + belowSpan != reinterpret_cast<uintptr_t>(topStart))
                return false;
            Record* sizeRecord = RecordBelow(block);
            const uint32_t sizeWord = sizeRecord->nextSize;
            const uint64_t figure = FigureOf(sizeWord);
            // Marked, so that the call refuses freeing it again.
            sizeRecord->nextSize = sizeWord | kFreedBit;
            SetFigures(m_LiveFigures.load(std::memory_order_relaxed) - figure);
            // What freeing something above the top later restores.
            top->figures -= figure;
            // Its trailer, whose span reaches from its own start to the top,
            // becomes the gap record below the top, which the top's free
            // then takes with it.
            top->span = topSpan | kLooseBit;
            return true;
        }
        // The top above a gap (it was aligned, or the allocation below it
        // was freed and joined the gap): the gap record says where the gap
        // begins, and the record below that holds the figures below. The
        // sentinel's span is kLooseBit alone: the free position of an empty
        // stack is no block.
        if (topSpan != (span | key | kLooseBit) || span == 0)
            return false;
        base -= RecordBelow(block)->span;
    }
    // One tail for both, so that the inline form stays small.
    SetFigures(RecordBelow(base)->figures);
    m_FreePosition = base;
    return true;
}

inline bool StackAllocator::Deallocate(void* block)
{
    if (block != nullptr && TryFreeTop(block)) [[likely]]
        return true;
    if (InBlock(block))
        return FreeInStack(block);
    return FreeOverflow(block);
}

inline bool StackAllocator::Contains(const void* block)
{
    const char* p = static_cast<const char*>(block);
    if (p >= m_Block + sizeof(Record) && p < m_FreePosition)
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}
