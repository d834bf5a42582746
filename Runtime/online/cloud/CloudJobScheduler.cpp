#include "Runtime/online/cloud/CloudJobScheduler.h"

namespace VeltoEngine::CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

void* CloudJobScheduler::WorkerMain(void* userData)
{
    Queue& queue = *static_cast<Queue*>(userData);
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.worker = pthread_self();
    for (;;)
    {
        queue.wake.wait(lock, [&] { return queue.quit || !queue.jobs.empty(); });
        if (queue.jobs.empty())
            break; // quit with nothing left
        const Job job = queue.jobs.front();
        queue.jobs.pop_front();
        lock.unlock();
        job.function(job.userData);
        lock.lock();
    }
    return nullptr;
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
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->quit = true;
    }
    queue->wake.notify_all();
    queue->thread.WaitForExit(0);
    // Jobs that arrived after the worker left run here.
    while (!queue->jobs.empty())
    {
        const Job job = queue->jobs.front();
        queue->jobs.pop_front();
        job.function(job.userData);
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
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->jobs.push_back(Job{function, userData});
    }
    queue->wake.notify_one();
    return true;
}

bool CloudJobScheduler::IsWorkerThread() const
{
    Queue* queue = m_Queue.load();
    if (queue == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(queue->mutex);
    return pthread_equal(queue->worker, pthread_self()) != 0;
}
} // namespace VeltoEngine::CloudWebService
