#include "Runtime/online/cloud/CloudJobScheduler.h"

#include <chrono>
#include <new>

#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicOps.h"

namespace VeltoEngine::CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::RunNext(Queue& queue)
{
    LockFreeQueueNode* node = queue.jobs.Dequeue();
    if (node == nullptr)
        return false;
    CloudJobFunction* function = reinterpret_cast<CloudJobFunction*>(GetQueuePayload(node, 0));
    void* userData = GetQueuePayload(node, 1);
    VELTO_FREE(kMemThread, node);
    function(userData);
    return true;
}

bool CloudJobScheduler::Linger(const Queue& queue)
{
    // A stream of jobs (events recorded a few microseconds apart) then finds
    // the worker awake and pays no wake-up each.
    constexpr auto kLinger = std::chrono::microseconds(50);
    const auto start = std::chrono::steady_clock::now();
    do
    {
        for (int i = 0; i < 64; ++i)
        {
            if (!queue.jobs.IsEmpty())
                return true;
            CpuYield();
        }
    } while (std::chrono::steady_clock::now() - start < kLinger);
    return false;
}

void* CloudJobScheduler::WorkerMain(void* userData)
{
    Queue& queue = *static_cast<Queue*>(userData);
    queue.worker.store(pthread_self());
    // Below normal for real: the policy's priority range is one value on
    // this system, so the thread's priority setting changes nothing, and
    // the worker's file work took the recording thread's processor.
    SetCurrentThreadBackgroundPriority();
    for (;;)
    {
        while (RunNext(queue))
        {
        }
        if (Linger(queue))
            continue;
        if (queue.quit.load(std::memory_order_acquire))
            return nullptr; // Stop runs what is left
        // Flag, then look again: a job linked in before a scheduler could
        // see the flag is found here, any later one sees it and wakes us.
        // A job still linking in behind an empty front wakes us itself.
        queue.idle.store(true, std::memory_order_relaxed);
        AtomicFullBarrier();
        if (queue.jobs.IsEmpty())
            queue.wake.WaitForSignal();
        queue.idle.store(false, std::memory_order_relaxed);
    }
}

bool CloudJobScheduler::Start()
{
    if (m_Started)
        return false;
    Queue* queue = new Queue();
    queue->thread.SetName(kThreadName);
    m_Queue.store(queue);
    queue->thread.Run(&WorkerMain, queue);
    queue->thread.SetPriority(kBelowNormalPriority);
    m_Started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!m_Started)
        return false;
    Queue* queue = m_Queue.load();
    queue->quit.store(true, std::memory_order_release);
    queue->wake.Signal();
    queue->thread.WaitForExit(0);
    // Jobs that arrived after the worker left run here.
    while (RunNext(*queue))
    {
    }
    m_Queue.store(nullptr);
    delete queue;
    m_Started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(CloudJobFunction* function, void* userData)
{
    Queue* queue = m_Queue.load();
    if (queue == nullptr)
    {
        function(userData);
        return true;
    }
    void* block = VELTO_MALLOC(kMemThread, sizeof(LockFreeQueueNode));
    LockFreeQueueNode* node = new (block) LockFreeQueueNode{nullptr, {nullptr, nullptr, nullptr}};
    SetQueuePayload(node, 0, reinterpret_cast<void*>(function));
    SetQueuePayload(node, 1, userData);
    queue->jobs.Enqueue(node);
    AtomicFullBarrier();
    if (queue->idle.load(std::memory_order_relaxed) && queue->idle.exchange(false))
        queue->wake.Signal();
    return true;
}

bool CloudJobScheduler::IsWorkerThread() const
{
    Queue* queue = m_Queue.load();
    if (queue == nullptr)
        return false;
    return pthread_equal(queue->worker.load(), pthread_self()) != 0;
}
} // namespace VeltoEngine::CloudWebService
