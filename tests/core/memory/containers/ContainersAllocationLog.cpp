/*
 * Keeps the allocation calls reported by the memory manager's observer in one fixed, process-wide
 * array. The callbacks turn their arguments into a common record, and a log object resets, opens
 * and closes the recording. Readers get copies, in slot order.
 */
#include "tests/core/memory/containers/ContainersAllocationLog.h"

#include "core/memory/MemoryManager.h"

#include <atomic>

namespace
{
using containers_test::Call;
using containers_test::CallKind;

constexpr int kMaxCalls = 4096;
Call g_Calls[kMaxCalls];
std::atomic<int> g_Count{0};
std::atomic<bool> g_Open{false};

void Record(const Call& call)
{
    if (!g_Open.load(std::memory_order_acquire))
        return;
    // The atomic increment gives each calling thread a slot of its own. The counter runs on past
    // the array's end, and calls beyond 4096 are dropped.
    const int slot = g_Count.fetch_add(1, std::memory_order_acq_rel);
    if (slot < kMaxCalls)
        g_Calls[slot] = call;
}

void OnAllocate(void* block, size_t size, int32_t alignment, MemoryLabel label, int32_t options, const char*, int)
{
    Record({CallKind::Allocate, block, nullptr, size, alignment, label, options});
}

void OnReallocate(void* block, void* old, size_t size, int32_t alignment, MemoryLabel label, int32_t options,
                  const char*, int)
{
    Record({CallKind::Reallocate, block, old, size, alignment, label, options});
}

void OnFree(void* block, MemoryLabel label)
{
    Record({CallKind::Free, block, nullptr, 0, 0, label, 0});
}

// AllocateWithLabel is left out: the containers never call it, and what
// VELTO_MALLOC and NewWithLabel allocate around them is not theirs.
constinit const AllocationObserver kRecorder{
    .allocateWithLabel = nullptr,
    .allocateWithLabelOptions = &OnAllocate,
    .reallocateWithLabel = &OnReallocate,
    .freeWithLabel = &OnFree,
    .freeWithLabelNoThrow = &OnFree,
};
} // namespace

namespace containers_test
{
AllocationLog::AllocationLog()
{
    // The count is reset before the log opens, so that the first recorded call lands in slot 0.
    g_Count.store(0);
    SetAllocationObserver(&kRecorder);
    g_Open.store(true, std::memory_order_release);
}

AllocationLog::~AllocationLog()
{
    g_Open.store(false, std::memory_order_release);
    SetAllocationObserver(nullptr);
}

std::vector<Call> AllocationLog::Calls() const
{
    // The counter may exceed the array, so it is clamped: 5000 calls yield 4096 records. The slots
    // are plain data, so threads that allocate should be finished before this reads them.
    const int n = g_Count.load() < kMaxCalls ? g_Count.load() : kMaxCalls;
    return std::vector<Call>(g_Calls, g_Calls + n);
}

// A reallocation that moved is found under both its old and its new address. An address handed out
// again after a free brings in the later calls too.
std::vector<Call> AllocationLog::CallsFor(const void* block) const
{
    std::vector<Call> result;
    for (const Call& c : Calls())
    {
        if (c.block == block || c.oldBlock == block)
            result.push_back(c);
    }
    return result;
}
} // namespace containers_test
