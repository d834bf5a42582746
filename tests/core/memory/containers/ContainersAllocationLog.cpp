#include "tests/core/memory/containers/ContainersAllocationLog.h"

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
    const int slot = g_Count.fetch_add(1, std::memory_order_acq_rel);
    if (slot < kMaxCalls)
        g_Calls[slot] = call;
}
} // namespace

extern "C"
{
    void* __real__Z24AllocateWithLabelOptionsmiiiPKci(size_t, int32_t, int32_t, int32_t, const char*, int);
    void* __real__Z19ReallocateWithLabelPvmiiiPKci(void*, size_t, int32_t, int32_t, int32_t, const char*, int);
    void __real__Z13FreeWithLabelPvi(void*, int32_t);
    void __real__Z20FreeWithLabelNoThrowPvi(void*, int32_t);

    void* __wrap__Z24AllocateWithLabelOptionsmiiiPKci(size_t size, int32_t alignment, int32_t label, int32_t options,
                                                      const char* file, int line)
    {
        void* block = __real__Z24AllocateWithLabelOptionsmiiiPKci(size, alignment, label, options, file, line);
        Record({CallKind::Allocate, block, nullptr, size, alignment, label, options});
        return block;
    }

    void* __wrap__Z19ReallocateWithLabelPvmiiiPKci(void* old, size_t size, int32_t alignment, int32_t label,
                                                   int32_t options, const char* file, int line)
    {
        void* block = __real__Z19ReallocateWithLabelPvmiiiPKci(old, size, alignment, label, options, file, line);
        Record({CallKind::Reallocate, block, old, size, alignment, label, options});
        return block;
    }

    void __wrap__Z13FreeWithLabelPvi(void* block, int32_t label)
    {
        Record({CallKind::Free, block, nullptr, 0, 0, label, 0});
        __real__Z13FreeWithLabelPvi(block, label);
    }

    void __wrap__Z20FreeWithLabelNoThrowPvi(void* block, int32_t label)
    {
        Record({CallKind::Free, block, nullptr, 0, 0, label, 0});
        __real__Z20FreeWithLabelNoThrowPvi(block, label);
    }
}

namespace containers_test
{
AllocationLog::AllocationLog()
{
    g_Count.store(0);
    g_Open.store(true, std::memory_order_release);
}

AllocationLog::~AllocationLog()
{
    g_Open.store(false, std::memory_order_release);
}

std::vector<Call> AllocationLog::Calls() const
{
    const int n = g_Count.load() < kMaxCalls ? g_Count.load() : kMaxCalls;
    return std::vector<Call>(g_Calls, g_Calls + n);
}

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
