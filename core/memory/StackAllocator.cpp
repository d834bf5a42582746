#include "core/memory/StackAllocator.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>

// Its span word (bytes 8-11) is loose, as every sentinel's is.
alignas(16) char StackAllocator::s_NoBlock[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

namespace
{
// Never destroyed: a thread may still hold it while the statics go.
union StandInStorage
{
    constexpr StandInStorage() : stack(StackAllocator::StandIn{}) {}
    ~StandInStorage() {}
    StackAllocator stack;
};
constinit StandInStorage gStandIn;
} // namespace

// The thread's state starts at the stand-in, which no generation names.
thread_local constinit TLSAllocatorThreadState gTLSAllocatorThreadState{&gStandIn.stack, 0};

BaseAllocator* NoThreadTempStack()
{
    return &gStandIn.stack;
}

StackAllocator::StackAllocator(size_t blockSize, const char* name) : BaseAllocator(name)
{
    static_assert(std::endian::native == std::endian::little && offsetof(Record, span) == 8 && kLooseBit == 1,
                  "the no-block sentinel's bytes");
    blockSize = std::max(std::min(blockSize, kMaxBlockSize), sizeof(Record));
    SetBlock(static_cast<char*>(std::malloc(blockSize)), blockSize);
}

StackAllocator::~StackAllocator()
{
    if (m_Block != s_NoBlock)
        std::free(m_Block);
}

void StackAllocator::SetBlock(char* block, size_t size)
{
    if (block == nullptr)
    {
        block = s_NoBlock;
        size = 0;
    }
    else
    {
        *RecordAt(block) = Record{0, kLooseBit, 0};
    }
    m_Block = block;
    m_BlockSize = size;
    m_BlockEnd = block + size;
    m_FreePosition = block + sizeof(Record);
    m_FreedBelow = 0;
    // Open paths take the new end; closed ones stay closed.
    if (m_InlineEnd.load(std::memory_order_relaxed) != nullptr)
        PublishInlinePaths();
    m_TotalReservedSize.store(static_cast<int64_t>(size), std::memory_order_relaxed);
}

bool StackAllocator::InlineGateOpen() const
{
    return m_InlineGeneration != 0 &&
           velto::memory::gEntryGate.tempGeneration.load(std::memory_order_seq_cst) == m_InlineGeneration;
}

char* StackAllocator::InlineEnd() const
{
    // Each allocation's span holds its bytes and a record of 16, and the
    // sentinel's record lies below them all: an allocation that ends within
    // the peak's bytes and two records of the block's start leaves at most
    // the peak's bytes live.
    const uintptr_t peakEnd = reinterpret_cast<uintptr_t>(m_Block) + 2 * sizeof(Record) +
                              static_cast<uintptr_t>(m_PeakFigures.load(std::memory_order_relaxed) >> kCountBits);
    return peakEnd < reinterpret_cast<uintptr_t>(m_BlockEnd) ? reinterpret_cast<char*>(peakEnd) : m_BlockEnd;
}

void StackAllocator::PublishInlinePaths()
{
    // Stored before the gate is read: a close this read misses comes after
    // these stores in the single order of both threads' accesses, and wins.
    m_InlineEnd.store(InlineEnd(), std::memory_order_seq_cst);
    m_TopKey.store(m_FreedBelow == 0 ? kOpenKey : kFreedBelowKey, std::memory_order_seq_cst);
    if (!InlineGateOpen())
        CloseInlinePaths();
}

void StackAllocator::OpenInlinePaths(uint32_t generation)
{
    m_InlineGeneration = generation;
    PublishInlinePaths();
}

void StackAllocator::CloseInlinePaths()
{
    m_InlineEnd.store(nullptr, std::memory_order_seq_cst);
    m_TopKey.store(kClosedKey, std::memory_order_seq_cst);
}

void StackAllocator::ReopenInlinePaths()
{
    if (InlineGateOpen())
        PublishInlinePaths();
}

void StackAllocator::SetFreedBelow(uint32_t count)
{
    m_FreedBelow = count;
    const uint32_t key = count == 0 ? kOpenKey : kFreedBelowKey;
    const uint32_t current = m_TopKey.load(std::memory_order_relaxed);
    // Closed stays closed: reopening takes the count from m_FreedBelow.
    if (current != key && current != kClosedKey)
    {
        m_TopKey.store(key, std::memory_order_seq_cst);
        if (!InlineGateOpen())
            CloseInlinePaths();
    }
}

void* StackAllocator::AllocateInStackRaisingPeak(size_t size)
{
    char* user = m_FreePosition;
    if (!AreInlinePathsOpen() || !EndsBy(user, size, reinterpret_cast<uintptr_t>(m_BlockEnd)))
        return nullptr;
    Place(user, size, 0);
    RaisePeak(m_LiveFigures.load(std::memory_order_relaxed));
    // A peak raised here or by a call since moves the inline end up.
    if (InlineEnd() > m_InlineEnd.load(std::memory_order_relaxed))
        PublishInlinePaths();
    return user;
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
    const int64_t bytes = m_OverflowBytes.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
    m_OverflowBytes.store(bytes, std::memory_order_relaxed);
    if (bytes > m_OverflowPeak.load(std::memory_order_relaxed))
        m_OverflowPeak.store(bytes, std::memory_order_relaxed);
    return block;
}

void StackAllocator::FreeTop(Record* trailer)
{
    Release(SizeOf(StartOf(trailer)));
    m_FreePosition = BaseOf(trailer);
    // Every allocation freed below it goes too.
    for (Record* below = TopTrailer(); m_FreedBelow != 0 && !IsSentinel(below); below = TopTrailer())
    {
        if ((SizeWordOf(StartOf(below)) & kFreedBit) == 0)
            break;
        SetFreedBelow(m_FreedBelow - 1);
        m_FreePosition = BaseOf(below);
    }
    // An empty stack has nothing freed in it.
    if (IsEmpty())
        SetFreedBelow(0);
}

bool StackAllocator::IsLiveBelowTop(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    const Record* top = TopTrailer();
    if (IsSentinel(top) || p < m_Block + sizeof(Record) || p >= StartOf(top) ||
        (reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    // Its trailer lies below the top's and names it.
    const char* trailer = TrailerPosition(p, SizeOf(p));
    return trailer < reinterpret_cast<const char*>(top) &&
           (RecordAt(trailer)->span & ~kLooseBit) == SpanOf(p, RecordAt(trailer));
}

bool StackAllocator::FreeInStack(void* block)
{
    if (TryFreeTopOrBelow(block)) [[likely]]
        return true;
    Record* top = TopTrailer();
    if (IsSentinel(top))
        return false;
    char* topStart = StartOf(top);
    if (block == topStart)
    {
        FreeTop(top);
        return true;
    }
    // The allocation right below the top (a pair freed in swapped order):
    // its room joins the gap below the top, so that freeing the top takes
    // both, with nothing left to pop.
    char* topBase = BaseOf(top);
    Record* belowTop = RecordBelow(topBase);
    if (!IsSentinel(belowTop) && block == StartOf(belowTop))
    {
        Record* sizeRecord = RecordBelow(block);
        if ((sizeRecord->nextSize & kFreedBit) != 0)
            return false; // freed already
        const uint64_t figure = FigureOf(sizeRecord->nextSize);
        char* base = BaseOf(belowTop);
        // Marked, so that freeing it again is refused.
        sizeRecord->nextSize |= kFreedBit;
        SetFigures(Figures() - figure);
        // What freeing something above the top later restores.
        top->figures -= figure;
        RecordBelow(topStart)->span = static_cast<uint32_t>(topStart - base);
        top->span |= kLooseBit;
        return true;
    }
    // A block popped already, a pointer into one or a block freed twice is
    // no live allocation: refused, the figures stay right.
    if (!IsLiveBelowTop(block))
        return false;
    // Popped later, with the allocations above it.
    Record* below = RecordBelow(block);
    if ((below->nextSize & kFreedBit) != 0)
        return false; // freed already
    Release(below->nextSize);
    below->nextSize |= kFreedBit;
    SetFreedBelow(m_FreedBelow + 1);
    return true;
}

bool StackAllocator::FreeOverflow(void* block)
{
    BaseAllocator* overflow = OverflowAllocator();
    if (block == nullptr || overflow == nullptr || !overflow->Contains(block))
        return false;
    AddRelaxed(m_OverflowBytes, -static_cast<int64_t>(overflow->GetPtrSize(block)));
    return overflow->Deallocate(block);
}

void StackAllocator::ShrinkBelowTop(char* block, size_t oldSize, size_t size)
{
    // Every trailer from the top down to this block's carries its bytes.
    Record* trailer = RecordAt(TrailerPosition(block, oldSize));
    Record* above = nullptr;
    for (Record* r = TopTrailer(); r != trailer; r = RecordBelow(BaseOf(r)))
    {
        r->figures -= BytesFigure(oldSize - size);
        above = r;
    }
    trailer->figures -= BytesFigure(oldSize - size);
    RecordBelow(block)->nextSize = static_cast<uint32_t>(size) | (RecordBelow(block)->nextSize & kFreedBit);
    Record* moved = RecordAt(TrailerPosition(block, size));
    if (moved == trailer)
        return;
    // The trailer moves down to the new end. The allocation above no longer
    // begins right after it: the record below that allocation (the old
    // trailer, or its own gap record) becomes a gap record reaching down to
    // the moved trailer.
    *moved = Record{trailer->figures, SpanOf(block, moved) | (trailer->span & kLooseBit), 0};
    char* aboveStart = StartOf(above);
    RecordBelow(aboveStart)->span =
        static_cast<uint32_t>(aboveStart - (reinterpret_cast<char*>(moved) + sizeof(Record)));
    above->span |= kLooseBit;
}

void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!InBlock(block))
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

    Record* top = TopTrailer();
    const bool isTop = !IsSentinel(top) && block == StartOf(top);
    if (!isTop && !IsLiveBelowTop(block))
        return nullptr;
    char* user = static_cast<char*>(block);
    const size_t oldSize = SizeOf(block);
    const uintptr_t align = alignment < 1 ? 1 : static_cast<uintptr_t>(alignment);
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (align - 1)) == 0;
    const bool fits = size <= oldSize || (isTop && size < kMaxStackAllocation &&
                                          reinterpret_cast<uintptr_t>(TrailerPosition(user, size)) + sizeof(Record) <=
                                              reinterpret_cast<uintptr_t>(m_BlockEnd));
    if (aligned && fits)
    {
        const uint64_t figures = Figures() + BytesFigure(size) - BytesFigure(oldSize);
        if (isTop)
        {
            // The trailer moves to the new end.
            RecordBelow(user)->nextSize = static_cast<uint32_t>(size);
            const uint32_t loose = top->span & kLooseBit;
            Record* moved = RecordAt(TrailerPosition(user, size));
            *moved = Record{figures, SpanOf(user, moved) | loose, 0};
            m_FreePosition = reinterpret_cast<char*>(moved) + sizeof(Record);
        }
        else
        {
            ShrinkBelowTop(user, oldSize, size);
        }
        SetFigures(figures);
        RaisePeak(figures);
        return block;
    }
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min(oldSize, size));
    Deallocate(block);
    return fresh;
}

size_t StackAllocator::GetPtrSize(const void* block)
{
    if (Contains(block) && InBlock(block))
        return SizeOf(block);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block) ? overflow->GetPtrSize(block) : 0;
}

size_t StackAllocator::GrownBlockSize(size_t needed)
{
    constexpr size_t kDoublingLimit = size_t(2) << 20;
    constexpr size_t kStep = size_t(1) << 20;
    size_t size = 1;
    while (size < needed)
        size = size < kDoublingLimit ? size * 2 : size + kStep;
    return size;
}

void StackAllocator::FrameMaintenance(bool)
{
    if (!IsEmpty() || m_OverflowBytes.load(std::memory_order_relaxed) != 0)
        return;
    const int64_t overflowPeak = m_OverflowPeak.load(std::memory_order_relaxed);
    if (overflowPeak <= 0)
        return;
    const size_t size = std::min(GrownBlockSize(m_BlockSize + static_cast<size_t>(overflowPeak)), kMaxBlockSize);
    // Take the new block first: if the system refuses, the old one stays.
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return;
    if (m_Block != s_NoBlock)
        std::free(m_Block);
    SetBlock(block, size);
    m_OverflowBytes.store(0, std::memory_order_relaxed);
    m_OverflowPeak.store(0, std::memory_order_relaxed);
}

bool StackAllocator::Resize(size_t size)
{
    if (!IsEmpty() || size < sizeof(Record) || size > kMaxBlockSize)
        return false;
    char* block = static_cast<char*>(std::realloc(m_Block != s_NoBlock ? m_Block : nullptr, size));
    if (block == nullptr)
        return false;
    SetBlock(block, size);
    return true;
}
