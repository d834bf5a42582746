#pragma once
// A cloud service handler's own job queue: one below-normal worker thread,
// "CloudJobScheduler::FileSystemJobQueue", that runs the jobs one at a time
// in the order they were scheduled, so the handler's file work and
// dispatching steps never overlap. Scheduling takes no lock: the worker runs
// below normal priority, and a lock it held when preempted stopped the
// scheduling thread (the main thread, recording an event) for milliseconds.
// Nor does it make a system call while the worker is awake: only a job that
// finds it asleep wakes it.
#include "core/threads/LockFreeQueue.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

#include <atomic>

namespace VeltoEngine::CloudWebService
{
typedef void CloudJobFunction(void* userData);

class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(CloudJobFunction* function, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;

    // False when already started.
    bool Start() override;
    // Runs every queued job (also those queued meanwhile), then joins the
    // worker; false when not started.
    bool Stop() override;
    // A stopped scheduler runs the job at once on the calling thread.
    bool ScheduleJob(CloudJobFunction* function, void* userData) override;

    bool IsStarted() const { return m_Started; }
    // True when called on the worker (tests, checks).
    bool IsWorkerThread() const;

    static constexpr const char* kThreadName = "CloudJobScheduler::FileSystemJobQueue";

private:
    // A job is a queue node: payload 0 the function, 1 its user data.
    struct Queue
    {
        LockFreeQueue jobs;
        Semaphore wake; // a job found the worker asleep, or quit
        std::atomic<bool> quit{false};
        // Set by the worker before it sleeps; the job that clears it wakes it.
        std::atomic<bool> idle{false};
        std::atomic<pthread_t> worker{};
        Thread thread;
    };
    static void* WorkerMain(void* queue);
    // Runs and frees the next job; false when none is linked in yet.
    static bool RunNext(Queue& queue);
    // Whether a job arrived within a short wait after the queue ran dry.
    static bool Linger(const Queue& queue);

    bool m_Started = false;
    // Set from Start until the worker has been joined.
    std::atomic<Queue*> m_Queue{nullptr};
};
} // namespace VeltoEngine::CloudWebService
