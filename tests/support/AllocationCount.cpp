/*
 * Counts allocations by installing one shared observer, whose callback raises a process-wide
 * atomic that each new counter sets back to zero.
 */
#include "tests/support/AllocationCount.h"

#include "core/memory/MemoryManager.h"

#include <atomic>

namespace velto::test
{
namespace
{
std::atomic<long> gAllocations{0};

void CountAllocation(void*, size_t, int32_t, int32_t, int32_t, const char*, int)
{
    // Allocations may come from several threads. Only the total matters, so the increment needs to
    // be atomic but not ordered.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

constinit const AllocationObserver kAllocationCounter{
    .allocateWithLabel = &CountAllocation,
    .allocateWithLabelOptions = &CountAllocation,
};
} // namespace

AllocationCount::AllocationCount(Begin begin)
{
    gAllocations = 0;
    if (begin == Begin::kNow)
        Start();
}

AllocationCount::~AllocationCount()
{
    Stop();
}

void AllocationCount::Start()
{
    SetAllocationObserver(&kAllocationCounter);
}

void AllocationCount::Stop()
{
    SetAllocationObserver(nullptr);
}

long AllocationCount::Count() const
{
    return gAllocations.load();
}
} // namespace velto::test
