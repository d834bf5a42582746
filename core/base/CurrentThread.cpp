#include "core/base/CurrentThread.h"

namespace
{
std::atomic<pthread_t> gMainThreadId{pthread_self()};
}

namespace threads_detail
{
std::atomic<uint32_t> gMainThreadEpoch{1};
__thread uint32_t tMainThreadEpoch = 0;
__thread bool tIsMainThread = false;

bool FindIsMainThread()
{
    // The count first: a main thread recorded after it was read bumps it
    // again, so the answer found here is asked anew next time.
    const uint32_t epoch = gMainThreadEpoch.load(std::memory_order_acquire);
    const bool main = pthread_equal(pthread_self(), gMainThreadId.load(std::memory_order_acquire)) != 0;
    tIsMainThread = main;
    tMainThreadEpoch = epoch;
    return main;
}
} // namespace threads_detail

ThreadId CurrentThreadId()
{
    return pthread_self();
}

void SetMainThreadId()
{
    gMainThreadId.store(pthread_self(), std::memory_order_release);
    threads_detail::gMainThreadEpoch.fetch_add(1, std::memory_order_acq_rel);
}

ThreadId GetMainThreadId()
{
    return gMainThreadId.load(std::memory_order_acquire);
}
