#pragma once
// The single queue of the loading thread "VeltoPreload". The loading thread
// takes the highest-priority queued operation and performs its first half;
// the main thread integrates performed operations strictly in the order they
// were taken, within a per-frame time budget. The queue mutex guards only
// the two arrays and is never held while an operation runs.
#include "core/base/Mutex.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "Runtime/objects/AsyncOperation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

enum PreloadStepFlags : int
{
    kPreloadStepStopping = 1 << 0,
    kPreloadStepForceCompletion = 1 << 1,
};

enum : uint32_t
{
    kPreloadThreadStackSize = 128 * 1024,
    kPreloadThreadTempAllocatorSize = 256 * 1024,
};

class PreloadOperationQueue
{
public:
    PreloadOperationQueue();
    ~PreloadOperationQueue(); // stops first
    PreloadOperationQueue(const PreloadOperationQueue&) = delete;
    PreloadOperationQueue& operator=(const PreloadOperationQueue&) = delete;

    // Any thread: takes a reference for the queue. The loading thread starts
    // on the next main-thread step.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread, once per frame.
    void UpdatePreloading();
    // With it on (a run on a fixed clock), each frame's update waits for the
    // loading thread and integrates every load that may activate, so that a
    // load takes the same frames however fast the machine reads; a load
    // whose activation is held back is left as it is.
    static void SetLoadsCompleteInTheirFrame(bool on);
    // Main thread: completes everything queued, activation flags or not.
    void WaitForAllToComplete();
    // Main thread. True when something was integrated.
    bool UpdateSingleStep(int flags, int budgetMilliseconds);
    bool HasPendingOperations();
    // Main thread: finishes what the loading thread took, joins it and drops
    // the operations it never reached (their coroutines are not resumed).
    void Stop();

    // The integration budget of a loading-thread priority.
    static int GetBudgetForPriority(int priority);
    int GetIntegrationBudget() const { return GetBudgetForPriority(m_Thread.GetPriority()); }
    Thread& GetThread() { return m_Thread; }

    // Operations waiting for the loading thread, then those taken by it.
    size_t GetQueuedCount();
    // In the same order; null past the end. No reference is taken.
    PreloadManagerOperation* GetQueuedOperation(size_t index);

    // Former names.
    void QueueOperation(PreloadManagerOperation* operation) { AddToQueue(operation); }
    void CompleteAllOperations() { WaitForAllToComplete(); }

private:
    static void* LoadingThreadEntry(void* userData);
    void StartThreadIfNeeded(bool stopping);
    void PerformNext();
    void CompleteActivatableLoads();
    PreloadManagerOperation* PopHighestPriority();
    void RunLoadingThread();

    Thread m_Thread;
    PlatformSemaphore m_WorkSemaphore;
    PlatformSemaphore m_IntegratedSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_PreloadQueue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationQueue;
    std::atomic<void*> m_ScriptingDomain{nullptr};
};

typedef PreloadOperationQueue PreloadManager;

// Created on first use (the thread is not started).
PreloadOperationQueue* GetPreloadOperationQueue();
PreloadOperationQueue& GetPreloadManager();
// Null before the first use or after release.
PreloadOperationQueue* GetPreloadOperationQueueIfExists();
void StopPreloadOperationQueue();
void ReleasePreloadOperationQueue();

void AddToQueue(PreloadManagerOperation* operation);
void UpdatePreloading();
void WaitForAllToComplete();
