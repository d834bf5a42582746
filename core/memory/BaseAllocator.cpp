/*
 * Supplies the default behaviour allocators inherit: identifier numbering, statistics getters, and
 * thread and frame hooks that do nothing. Each getter reads a single counter with relaxed
 * ordering, so figures fetched one after another may belong to different moments. The peak is kept
 * separately and moves only when UpdatePeak runs.
 */
#include "core/memory/BaseAllocator.h"

namespace
{
// Constant-initialised: allocators may be built before static initialisers run.
constinit std::atomic<int32_t> gAllocatorIdentifierCounter{0};
} // namespace

// fetch_add returns the old value, so the first allocator built this way gets 1, and 0 stays free
// for the constexpr constructor.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocatorIdentifier(gAllocatorIdentifierCounter.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* block)
{
    // Ownership is tested first, so a foreign block never reaches Deallocate.
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

size_t BaseAllocator::GetAllocatedMemorySize() const
{
    return static_cast<size_t>(m_TotalUsedSize.load(std::memory_order_relaxed));
}

size_t BaseAllocator::GetReservedMemorySize() const
{
    return static_cast<size_t>(m_TotalReservedSize.load(std::memory_order_relaxed));
}

size_t BaseAllocator::GetPeakAllocatedMemorySize() const
{
    return static_cast<size_t>(m_PeakUsedSize.load(std::memory_order_relaxed));
}

size_t BaseAllocator::GetBookKeepingMemorySize() const
{
    return static_cast<size_t>(m_BookKeepingSize.load(std::memory_order_relaxed));
}

int BaseAllocator::GetNumberOfAllocations() const
{
    return m_NumAllocations.load(std::memory_order_relaxed);
}

void BaseAllocator::ThreadInitialize(BaseAllocator*) {}

void BaseAllocator::FrameMaintenance(bool) {}

void BaseAllocator::UpdatePeak()
{
    const int64_t used = m_TotalUsedSize.load(std::memory_order_relaxed);
    int64_t peak = m_PeakUsedSize.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once used is stored or another thread has
    // recorded a peak at least as high. Growth must be added to the used size before this call to
    // be counted.
    while (used > peak && !m_PeakUsedSize.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
}
