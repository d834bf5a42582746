/*
 * Answers which thread is calling and compares it with one recorded handle, kept in an atomic so
 * threads can read it concurrently.
 */
#include "Runtime/core/threads/CurrentThread.h"

#include <atomic>

namespace
{
std::atomic<pthread_t> gMainThreadId{pthread_self()};
}

ThreadId CurrentThreadId()
{
    return pthread_self();
}

void SetMainThreadId()
{
    gMainThreadId.store(pthread_self(), std::memory_order_release);
}

ThreadId GetMainThreadId()
{
    return gMainThreadId.load(std::memory_order_acquire);
}

bool IsMainThread()
{
    return pthread_equal(pthread_self(), GetMainThreadId()) != 0;
}
