#pragma once
// Jobs on worker threads. Jobs are submitted in groups; a JobSyncPoint names a
// submitted group, and waiting on it runs the group's remaining jobs on the
// waiting thread, so a wait never idles while work for it is queued.
#include <cstdint>

#include "core/threads/LockFreeQueue.h"
#include "core/threads/LockFreeStack.h"
#include "core/threads/Semaphore.h"

class Thread;
struct JobGroup;
struct JobInfo;

typedef void JobFunc(void* userData);
typedef void JobForEachFunc(void* userData, unsigned index);

// A submitted group and the generation its state reaches when complete.
struct JobSyncPoint
{
    JobGroup* group = nullptr;
    int32_t generation = 0;

    bool IsEmpty() const { return group == nullptr; }
};

// One job of a job list.
struct JobListItem
{
    JobFunc* function;
    void* userData;
};

enum JobFlags : int32_t
{
    kJobKickQueued = 0,     // queued for the workers
    kJobKickImmediate = 1,  // handed to the workers at once
    kJobNoDefaultDependency = 2,
    kJobKickMainThread = 4, // run only by the main thread
};

class WorkerJobQueue
{
public:
    // firstProcessor < 0: no pinning. The name is given to every worker.
    WorkerJobQueue(uint32_t workerCount, int32_t firstProcessor, int32_t flags, const char* name);
    ~WorkerJobQueue();
    WorkerJobQueue(const WorkerJobQueue&) = delete;
    WorkerJobQueue& operator=(const WorkerJobQueue&) = delete;

    // Every submission first waits for the group already in syncPoint.
    void SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData, int32_t flags);
    void SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData, const JobSyncPoint& dependency,
                        int32_t flags);
    void SubmitJobList(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count, int32_t flags);
    void SubmitJobListAfter(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count,
                            const JobSyncPoint& dependency, int32_t flags);
    void SubmitJobForRange(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                           JobFunc* completion, int32_t flags);
    void SubmitJobForRangeAfter(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                                const JobSyncPoint& dependency, JobFunc* completion, int32_t flags);

    // Waits (running the group's jobs) and clears the sync point.
    void WaitForJobSyncPoint(JobSyncPoint& syncPoint);
    // Runs one ready job or dispatches one pending group on the calling thread.
    bool ExecuteOneJob();
    // Runs one group of the main-thread queue.
    bool ExecuteMainThreadJobs();

    uint32_t GetWorkerCount() const { return m_WorkerCount; }
    void SetWorkerPriority(int32_t priority);
    const JobSyncPoint& GetDefaultDependency() const { return m_DefaultDependency; }

private:
    friend class JobBatcher;
    struct Impl; // the deques, the main-thread queue and the workers, in JobQueue.cpp

    Impl* m_Impl;
    uint32_t m_WorkerCount;
    JobSyncPoint m_DefaultDependency;
};

// Collects one-job groups and hands them to the workers together.
class JobBatcher
{
public:
    // flags bit 1: no default dependency. maxJobs -2: the worker count (at
    // least 1); -1: no maximum.
    JobBatcher(int32_t flags, int32_t maxJobs);
    ~JobBatcher();
    JobBatcher(const JobBatcher&) = delete;
    JobBatcher& operator=(const JobBatcher&) = delete;

    void SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData, const JobSyncPoint& dependency);
    void SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData)
    {
        SubmitJobAfter(syncPoint, function, userData, JobSyncPoint());
    }
    void Kick();
    int32_t GetPendingJobCount() const { return m_PendingJobs; }

private:
    WorkerJobQueue* m_Queue;
    JobGroup* m_First = nullptr;
    JobGroup* m_Last = nullptr;
    int32_t m_PendingJobs = 0;
    int32_t m_MaxJobs;
    JobSyncPoint m_Dependency;
};

// The process-wide queue with the "VeltoWorker" threads: one fewer than
// the processors the process may run on, or the given count (at most 128;
// benchmarks compare counts).
void CreateWorkerJobQueue();
void CreateWorkerJobQueue(uint32_t workerCount);
void DestroyWorkerJobQueue();
WorkerJobQueue* GetWorkerJobQueue();

// Without a queue these run the jobs on the calling thread at once.
void SubmitJob(JobSyncPoint& syncPoint, JobFunc* function, void* userData, int32_t flags = 0);
void SubmitJobAfter(JobSyncPoint& syncPoint, JobFunc* function, void* userData, const JobSyncPoint& dependency,
                    int32_t flags = 0);
void SubmitJobList(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count, int32_t flags = 0);
void SubmitJobListAfter(JobSyncPoint& syncPoint, const JobListItem* jobs, uint32_t count,
                        const JobSyncPoint& dependency, int32_t flags = 0);
void SubmitJobForRange(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                       JobFunc* completion = nullptr, int32_t flags = 0);
void SubmitJobForRangeAfter(JobSyncPoint& syncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                            const JobSyncPoint& dependency, JobFunc* completion = nullptr, int32_t flags = 0);
void WaitForJobSyncPoint(JobSyncPoint& syncPoint);
bool ExecuteOneJobQueueJob();
bool ExecuteMainThreadJobs();
uint32_t GetJobWorkerCount();

// A sync point that stands for several range groups: Begin stores a list of up
// to `capacity` sync points in it, Add submits a range group and appends it,
// End submits one job that waits for all of them; the sync point then names it.
void BeginJobGroupList(JobSyncPoint& syncPoint, uint32_t capacity);
void AddJobForRangeToList(JobSyncPoint& listSyncPoint, JobForEachFunc* function, void* userData, uint32_t count,
                          const JobSyncPoint& dependency, JobFunc* completion = nullptr, int32_t flags = 0);
void EndJobGroupList(JobSyncPoint& syncPoint, int32_t flags = 0);
