/*
 * Splits a load in two: a background thread performs it, then the main thread integrates it. An
 * operation enters m_PreloadQueue, moves to m_IntegrationQueue when the thread picks it, and
 * leaves once UpdateSingleStep has integrated it, so integration follows the order of picking.
 * m_QueueMutex guards the two lists, while the operation's state tells the main thread when the
 * background half is done. The queue holds one reference from AddToQueue until the operation is
 * integrated or dropped.
 */
#include "Runtime/player/PreloadManager.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "core/log/CallbackArray.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicOps.h"
#include "core/threads/TimeBase.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <climits>
#include <mutex>

namespace
{
// Atomic so that readers need no lock; the release store in GetPreloadOperationQueue pairs with
// the acquire loads.
std::atomic<PreloadOperationQueue*> gQueue{nullptr};
std::mutex gQueueCreation;
} // namespace

PreloadOperationQueue::PreloadOperationQueue()
    : m_PreloadQueue(kMemDynamicArray), m_IntegrationQueue(kMemDynamicArray)
{
    // The thread is only configured here. It starts when a main-thread step finds work waiting.
    m_Thread.SetName("VeltoPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
    m_WorkSemaphore.Create();
    m_IntegratedSemaphore.Create();
}

PreloadOperationQueue::~PreloadOperationQueue()
{
    // The thread must be gone before the semaphores it waits on are released below.
    Stop();
    // Stop only drops what never ran; a queue destroyed without a main-thread
    // step may still hold operations it took.
    MutexAutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_IntegrationQueue)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_IntegrationQueue.clear_dealloc();
    m_WorkSemaphore.Release();
    m_IntegratedSemaphore.Release();
}

void PreloadOperationQueue::AddToQueue(PreloadManagerOperation* operation)
{
    MutexAutoLock lock(m_QueueMutex);
    // The queue's own reference, taken before the loading thread can see the operation.
    operation->Retain();
    m_PreloadQueue.push_back(operation);
    // One signal per operation. If the thread is not running yet, the count waits in the semaphore
    // until it starts.
    m_WorkSemaphore.Signal();
}

// Priority 3 and values outside 0 to 4 share the budget of priority 1.
int PreloadOperationQueue::GetBudgetForPriority(int priority)
{
    switch (priority)
    {
    case 0: return 2;
    case 1: return 4;
    case 2: return 10;
    case 3: return 4;
    case 4: return 50;
    default: return 4;
    }
}

void PreloadOperationQueue::StartThreadIfNeeded(bool stopping)
{
    if (m_Thread.IsRunning() || stopping)
        return;
    {
        MutexAutoLock lock(m_QueueMutex);
        if (m_PreloadQueue.empty())
            return;
    }
    // The loading thread is joined by Stop; a thread object that ran before
    // is joined here so that it can start again.
    if (m_Thread.HasThread())
        m_Thread.WaitForExit(0);
    // Stored before Run, so the new thread finds the domain when it starts. The thread swaps it
    // for null as it takes it; null means there is nothing to attach to.
    m_ScriptingDomain.store(IsScriptingRuntimeInitialized() ? static_cast<void*>(GetScriptingDomain()) : nullptr);
    m_Thread.Run(&PreloadOperationQueue::LoadingThreadEntry, this, kPreloadThreadStackSize);
}

void* PreloadOperationQueue::LoadingThreadEntry(void* userData)
{
    static_cast<PreloadOperationQueue*>(userData)->RunLoadingThread();
    return nullptr;
}

void PreloadOperationQueue::RunLoadingThread()
{
    GetMemoryManager().ResizeThreadTempStack(kPreloadThreadTempAllocatorSize);
    ScriptingThreadPtr scriptingThread = nullptr;
    if (void* domain = m_ScriptingDomain.exchange(nullptr))
        scriptingThread = ScriptingThreadAttach(static_cast<ScriptingDomainPtr>(domain));
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        GetGlobalCallbacks().loadingThreadWake.Invoke();
        // Tested only after a wake-up, so setting the quit signal is not enough: Stop must signal
        // the semaphore as well.
        if (m_Thread.IsQuitSignaled())
        {
            if (scriptingThread != nullptr)
                ScriptingThreadDetach(scriptingThread);
            return;
        }
        PerformNext();
        GetMemoryManager().ThreadTempMaintenance();
    }
}

PreloadManagerOperation* PreloadOperationQueue::PopHighestPriority()
{
    MutexAutoLock lock(m_QueueMutex);
    if (m_PreloadQueue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_PreloadQueue[0]->GetPriority();
    for (size_t i = 1; i < m_PreloadQueue.size(); ++i)
    {
        const int priority = m_PreloadQueue[i]->GetPriority();
        // Strictly greater, so equal priorities keep their order of arrival: with 1, 5, 5 the
        // entry at index 1 is taken.
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_PreloadQueue[best];
    m_PreloadQueue.erase(m_PreloadQueue.begin() + best);
    // Both lists change under one lock, so HasPendingOperations cannot catch the operation in
    // neither. The queue's reference moves along with it.
    m_IntegrationQueue.push_back(operation);
    return operation;
}

void PreloadOperationQueue::PerformNext()
{
    PreloadManagerOperation* operation = PopHighestPriority();
    // Happens when a wake-up finds the list empty.
    if (operation == nullptr)
        return;
    // Runs without the queue lock, so the main thread can add or inspect loads meanwhile.
    operation->Perform();
    const bool proceed = operation->CanProceedWithoutIntegration();
    // The main thread may integrate and release the operation as soon as it
    // sees the new state: nothing of it is touched after this store.
    operation->SetState(kPreloadPerformed);
    // Holds the thread back from the next load until UpdateSingleStep has integrated this one and
    // signalled.
    if (!proceed)
        m_IntegratedSemaphore.WaitForSignal();
}

bool PreloadOperationQueue::UpdateSingleStep(int flags, int budgetMilliseconds)
{
    const bool stopping = (flags & kPreloadStepStopping) != 0;
    StartThreadIfNeeded(stopping);
    // A load waits for procedural work (IsReadyForIntegration), so the work
    // moves on here too, also while a load is forced to complete.
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && system->IsBusy())
        system->Update(stopping);

    PreloadManagerOperation* head = nullptr;
    {
        MutexAutoLock lock(m_QueueMutex);
        // Only the head is ever considered, so a load that cannot be integrated holds back those
        // behind it.
        if (m_IntegrationQueue.empty())
            return false;
        head = m_IntegrationQueue[0];
    }
    // Read before asking for readiness: a load that finishes in between is
    // integrated on the next step, after it had one more chance to drain.
    const int32_t state = head->GetState();
    if (!head->IsReadyForIntegration(budgetMilliseconds))
        return false;
    const bool allowActivation = head->GetAllowSceneActivation();
    if (state != kPreloadPerformed)
        return false;
    // A load whose activation is held back stays at the head, unless the caller forces completion
    // or is stopping.
    if (!stopping && (flags & kPreloadStepForceCompletion) == 0 && !allowActivation)
        return false;
    {
        MutexAutoLock lock(m_QueueMutex);
        // The loading thread only appends, so the entry at the front is still the head read above.
        m_IntegrationQueue.erase(m_IntegrationQueue.begin());
    }
    // Called without the lock, so integration may itself queue further loads.
    head->IntegrateMainThread();
    if (!head->CanProceedWithoutIntegration())
        m_IntegratedSemaphore.Signal();
    // The state changes before the coroutine resumes, so a script that waited sees a finished
    // load. The release comes last, as it may free the operation.
    head->SetState(kPreloadIntegrated);
    head->InvokeCoroutine();
    head->Release();
    return true;
}

bool PreloadOperationQueue::HasPendingOperations()
{
    MutexAutoLock lock(m_QueueMutex);
    return !m_PreloadQueue.empty() || !m_IntegrationQueue.empty();
}

namespace
{
bool gLoadsCompleteInTheirFrame = false;
// A load the loading thread never finishes must not stop the frame for good.
constexpr double kFrameLoadWaitSeconds = 30.0;
} // namespace

void PreloadOperationQueue::SetLoadsCompleteInTheirFrame(bool on)
{
    gLoadsCompleteInTheirFrame = on;
}

void PreloadOperationQueue::UpdatePreloading()
{
    bool mustComplete = false;
    {
        MutexAutoLock lock(m_QueueMutex);
        // The call stands left of the ||, so every operation is asked even after one has answered
        // yes.
        for (PreloadManagerOperation* operation : m_PreloadQueue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
        for (PreloadManagerOperation* operation : m_IntegrationQueue)
            mustComplete = operation->MustCompleteNextFrame() || mustComplete;
    }
    // A single urgent load forces the whole queue to complete in this frame.
    if (mustComplete)
    {
        WaitForAllToComplete();
        return;
    }
    if (gLoadsCompleteInTheirFrame)
    {
        CompleteActivatableLoads();
        return;
    }
    const int budget = GetIntegrationBudget();
    const uint64_t start = GetMonotonicTicks();
    int remaining = budget;
    for (;;)
    {
        if (!UpdateSingleStep(0, remaining))
            break;
        // Measured from the start of the loop, not per step. With a budget of 10, a first step of
        // 4 ms leaves 6; a second of 7 ms makes 11 elapsed and leaves -1, which ends the loop. The
        // division drops fractions of a millisecond.
        const int64_t elapsed = static_cast<int64_t>(TicksToNanoseconds(GetMonotonicTicks() - start) / 1000000u);
        remaining = budget - static_cast<int>(elapsed);
        if (remaining <= 0)
            break;
    }
}

void PreloadOperationQueue::CompleteActivatableLoads()
{
    const uint64_t start = GetMonotonicTicks();
    for (;;)
    {
        PreloadManagerOperation* head = nullptr;
        bool queued = false;
        {
            MutexAutoLock lock(m_QueueMutex);
            queued = !m_PreloadQueue.empty();
            if (!m_IntegrationQueue.empty())
                head = m_IntegrationQueue[0];
        }
        if (head == nullptr && !queued)
            return;
        // Held back by its script: it waits, and so does what comes after it.
        if (head != nullptr && !head->GetAllowSceneActivation())
            return;
        if (head != nullptr && head->GetState() == kPreloadPerformed)
        {
            // A performed load that is still not ready is left for the next frame rather than
            // polled here.
            if (!UpdateSingleStep(0, INT_MAX))
                return;
            continue;
        }
        StartThreadIfNeeded(false);
        // Tested only while waiting for the loading thread; integrating finished loads is not cut
        // short.
        if (double(TicksToNanoseconds(GetMonotonicTicks() - start)) * 1e-9 > kFrameLoadWaitSeconds)
            return;
        ThreadSleep(0.0005);
    }
}

void PreloadOperationQueue::WaitForAllToComplete()
{
    const int32_t priority = m_Thread.GetPriority();
    // The loading thread is raised while the main thread does nothing but wait for it, and gets
    // its old priority back afterwards.
    m_Thread.SetPriority(kHighPriority);
    // There is no time limit here, unlike CompleteActivatableLoads. Completion is forced, so loads
    // held back by scripts are activated too.
    while (HasPendingOperations())
    {
        UpdateSingleStep(kPreloadStepForceCompletion, INT_MAX);
        SleepForLoadingStep();
        ThreadSleep(0.001);
    }
    m_Thread.SetPriority(priority);
}

void PreloadOperationQueue::Stop()
{
    m_Thread.SignalQuit();
    // Wakes a thread that is waiting for work, so that it reaches its quit test.
    m_WorkSemaphore.Signal();
    for (;;)
    {
        bool integrating;
        {
            MutexAutoLock lock(m_QueueMutex);
            integrating = !m_IntegrationQueue.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Integration must go on while stopping: the thread may be waiting in PerformNext for this
        // very step and could not quit without it.
        UpdateSingleStep(kPreloadStepStopping, INT_MAX);
        // A stopped thread leaves nothing more to integrate: stop polling.
        if (!m_Thread.IsRunning() && !integrating)
            break;
        if (!m_Thread.IsRunning())
        {
            // The thread quit with taken operations never performed; they
            // cannot complete any more.
            MutexAutoLock lock(m_QueueMutex);
            if (!m_IntegrationQueue.empty() && m_IntegrationQueue[0]->GetState() == kPreloadQueued)
                break;
        }
        SleepForLoadingStep();
    }
    m_Thread.WaitForExit(1);
    // Clears signals left over from operations that are dropped below without having run.
    m_WorkSemaphore.Reset();
    MutexAutoLock lock(m_QueueMutex);
    for (PreloadManagerOperation* operation : m_PreloadQueue)
    {
        // These loads never ran, so their coroutines are cleaned up, not resumed.
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_PreloadQueue.clear_dealloc();
    m_ScriptingDomain.store(nullptr);
}

size_t PreloadOperationQueue::GetQueuedCount()
{
    MutexAutoLock lock(m_QueueMutex);
    return m_PreloadQueue.size() + m_IntegrationQueue.size();
}

// Counts through the waiting loads first, then the taken ones: with 2 waiting and 1 taken, index 2
// is the taken one and index 3 gives null. No reference is added, so the pointer holds only until
// the queue releases the operation.
PreloadManagerOperation* PreloadOperationQueue::GetQueuedOperation(size_t index)
{
    MutexAutoLock lock(m_QueueMutex);
    if (index < m_PreloadQueue.size())
        return m_PreloadQueue[index];
    index -= m_PreloadQueue.size();
    return index < m_IntegrationQueue.size() ? m_IntegrationQueue[index] : nullptr;
}

PreloadOperationQueue* GetPreloadOperationQueue()
{
    PreloadOperationQueue* queue = gQueue.load(std::memory_order_acquire);
    if (queue != nullptr)
        return queue;
    std::lock_guard<std::mutex> lock(gQueueCreation);
    // Looked at again under the lock, since another thread may have created the queue between the
    // first load and here.
    queue = gQueue.load(std::memory_order_acquire);
    if (queue == nullptr)
    {
        queue = new PreloadOperationQueue();
        gQueue.store(queue, std::memory_order_release);
    }
    return queue;
}

PreloadOperationQueue& GetPreloadManager()
{
    return *GetPreloadOperationQueue();
}

// Unlike GetPreloadOperationQueue this does not create a queue, so stopping at quit does not bring
// one into being.
PreloadOperationQueue* GetPreloadOperationQueueIfExists()
{
    return gQueue.load(std::memory_order_acquire);
}

void StopPreloadOperationQueue()
{
    if (PreloadOperationQueue* queue = GetPreloadOperationQueueIfExists())
        queue->Stop();
}

void ReleasePreloadOperationQueue()
{
    std::lock_guard<std::mutex> lock(gQueueCreation);
    // The pointer is cleared before the deletion, so GetPreloadOperationQueueIfExists stops
    // handing the queue out. A later GetPreloadOperationQueue makes a new one.
    PreloadOperationQueue* queue = gQueue.exchange(nullptr);
    delete queue;
}

void AddToQueue(PreloadManagerOperation* operation)
{
    // The first load to be added creates the queue.
    GetPreloadOperationQueue()->AddToQueue(operation);
}

void UpdatePreloading()
{
    GetPreloadOperationQueue()->UpdatePreloading();
}

void WaitForAllToComplete()
{
    GetPreloadOperationQueue()->WaitForAllToComplete();
}
