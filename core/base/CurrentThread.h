#pragma once
// Who is calling: the calling thread's handle and the recorded main thread.
#include <pthread.h>

#include <atomic>
#include <cstdint>

typedef pthread_t ThreadId;

ThreadId CurrentThreadId();
// Records the calling thread as the main thread. Static initialisation records
// the thread that runs it; engine start-up records it again.
void SetMainThreadId();
ThreadId GetMainThreadId();

namespace threads_detail
{
// Bumped after every SetMainThreadId: a thread's remembered answer is kept
// only while the count it was found under stands.
extern std::atomic<uint32_t> gMainThreadEpoch;
extern __thread uint32_t tMainThreadEpoch; // 0: not asked yet
extern __thread bool tIsMainThread;
bool FindIsMainThread();
} // namespace threads_detail

// Asked on hot paths (every draw): the calling thread keeps its answer.
inline bool IsMainThread()
{
    if (threads_detail::tMainThreadEpoch == threads_detail::gMainThreadEpoch.load(std::memory_order_acquire))
        return threads_detail::tIsMainThread;
    return threads_detail::FindIsMainThread();
}
