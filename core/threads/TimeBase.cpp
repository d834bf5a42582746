/*
 * Reads the monotonic clock as a nanosecond count and scales ticks by a cached fraction. The cache
 * is one 64-bit atomic, so a reader cannot see a numerator from one time base with the denominator
 * of another.
 */
#include "core/threads/TimeBase.h"

#include <atomic>
#include <ctime>

namespace
{
// Packed numerator (high half) and denominator (low half); 0 = not fetched.
std::atomic<uint64_t> gTimeBase{0};

uint64_t FetchTimeBase()
{
    // CLOCK_MONOTONIC counts nanoseconds: the time base is 1/1.
    return (uint64_t(1) << 32) | 1u;
}
}

uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    uint64_t base = gTimeBase.load(std::memory_order_acquire);
    if (base == 0)
    {
        base = FetchTimeBase();
        gTimeBase.store(base, std::memory_order_release);
    }
    const uint32_t numerator = uint32_t(base >> 32);
    const uint32_t denominator = uint32_t(base);
    if (denominator == 0)
        return 0;
    // The 128-bit product keeps large tick counts from overflowing before the division. With a
    // base of 125/3, 30 ticks give 3750 / 3 = 1250.
    return uint64_t((unsigned __int128)ticks * numerator / denominator);
}

void SetTimeBaseForTests(uint32_t numerator, uint32_t denominator)
{
    const uint64_t base = (uint64_t(numerator) << 32) | denominator;
    gTimeBase.store(base, std::memory_order_release);
}
