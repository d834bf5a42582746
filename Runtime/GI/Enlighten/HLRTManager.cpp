// The GI kit's update manager as the engine makes it, and the worker
// threads that run the kit's parallel tasks.
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/GI/RenderSettings.h"
#include "core/base/CurrentThread.h"
#include "core/log/LogAssert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <new>

namespace
{
// Atomic because the factory may be set on one thread and read on another; the release store pairs
// with the acquire load in CreateSystem.
std::atomic<HLRTManager::SystemFactory> g_SystemFactory{nullptr};
} // namespace

// The handoff between the group and one worker. RunTasks writes task and signals start; the worker
// runs it, clears it and signals done. Between start and done the record's task belongs to the
// worker.
struct EnlightenWorkerData
{
    Thread* thread = nullptr;
    // Written before the start signal, cleared by the thread after its task.
    Enlighten::ThreadGroupTask* task = nullptr;
    Semaphore start;
    Semaphore done;
};

void HLRTManager::SetSystemFactory(SystemFactory factory)
{
    g_SystemFactory.store(factory, std::memory_order_release);
}

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties)
    : Enlighten::MultithreadCpuUpdateManager(properties)
{
}

void HLRTManager::Update()
{
    Enlighten::MultithreadCpuUpdateManager::Update();
}

Enlighten::CpuSystem* HLRTManager::CreateSystem()
{
    if (SystemFactory factory = g_SystemFactory.load(std::memory_order_acquire))
        return factory();
    return Enlighten::MultithreadCpuUpdateManager::CreateSystem();
}

HLRTManager* CreateHLRTManager(const Enlighten::UpdateManagerProperties& properties)
{
    void* block = Geo::AlignedMalloc(sizeof(HLRTManager), alignof(HLRTManager), "Runtime/GI/Enlighten/HLRTManager",
                                     __LINE__, "HLRTManager (properties)");
    if (block == nullptr)
    {
        // The manager would have owned the thread group: none does now.
        if (properties.m_ThreadGroup != nullptr)
            properties.m_ThreadGroup->Release();
        return nullptr;
    }
    return new (block) HLRTManager(properties);
}

int32_t CalculateWorkerThreadCountForUsage(int32_t processorCount, int32_t usagePercent)
{
    // The percentage is clamped to 0..100 before use. With 8 processors, 25 gives 2 threads and
    // 150 gives 8; with 2 processors, 25 gives 0.5, truncated to 0 and raised to 1 below.
    float fraction = static_cast<float>(usagePercent) / 100.0f;
    if (fraction < 0.0f)
        fraction = 0.0f;
    if (fraction > 1.0f)
        fraction = 1.0f;
    int32_t n = static_cast<int32_t>(static_cast<float>(processorCount) * fraction);
    if (n > processorCount)
        n = processorCount;
    return n > 1 ? n : 1;
}

int32_t CalculateWorkerThreadCount(int32_t processorCount)
{
    const LightmapSettings* settings = GetLightmapSettingsPointer();
    return CalculateWorkerThreadCountForUsage(processorCount, settings ? settings->GetRuntimeCPUUsage() : 25);
}

// ---- HLRTThreadGroup ------------------------------------------------------

namespace
{

// While the record says more work remains and no limiter asks to stop.
void RunEnlightenTask(const Enlighten::ThreadGroupTask& task)
{
    // The limiter is asked only after a step, so a task gets at least one step even if the limiter
    // wants to stop from the beginning. Without a limiter the loop runs until no work remains.
    while (Enlighten::ExecuteTaskStep(task.m_Processor, task.m_ThreadIndex))
    {
        if (task.m_Limiter && task.m_Limiter->ShouldStop())
            break;
    }
}

// Sleeps on start between batches, so an idle worker costs no processor time. The quit flag is
// tested again after each wake because DestroyThreads uses the same signal to wake a worker that
// has no task.
void* EnlightenWorkerMain(void* userData)
{
    EnlightenWorkerData* data = static_cast<EnlightenWorkerData*>(userData);
    Thread* thread = data->thread;
    // CreateThreads set it before the start: Run still reads the Thread's
    // fields while this thread begins, so writing them here would race.
    if (thread->GetPriority() != kBelowNormalPriority)
        thread->SetPriority(kBelowNormalPriority);
    ConsolePrintf("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(CurrentThreadId()),
                  thread->GetPriority());
    while (!thread->IsQuitSignaled())
    {
        data->start.WaitForSignal();
        if (thread->IsQuitSignaled())
            break;
        if (data->task)
            RunEnlightenTask(*data->task);
        data->task = nullptr;
        // Must come before done is signalled: once RunTasks sees done it may return and the next
        // batch may signal start, and a reset after that would erase the new signal and leave the
        // worker asleep.
        data->start.Reset();
        data->done.Signal();
    }
    return nullptr;
}

} // namespace

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    void* block = VELTO_MALLOC_ALIGNED(kMemGI, sizeof(HLRTThreadGroup), alignof(HLRTThreadGroup));
    return new (block) HLRTThreadGroup(threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount)
    : m_ThreadCount(threadCount), m_Threads(kMemDynamicArray), m_WorkerData(kMemDynamicArray)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyThreads();
}

// Undoes Create by hand: the object was built by placement new in a kMemGI block, so it is
// destroyed explicitly and its block goes back to the same label. The object must not be used
// afterwards.
void HLRTThreadGroup::Release()
{
    this->~HLRTThreadGroup();
    VELTO_FREE(kMemGI, this);
}

// Stops and frees existing workers first, so a repeated call replaces them. A thread count of zero
// or less leaves both arrays empty.
void HLRTThreadGroup::CreateThreads()
{
    DestroyThreads();
    const size_t count = m_ThreadCount > 0 ? static_cast<size_t>(m_ThreadCount) : 0;
    m_Threads.resize_initialized(count, nullptr);
    m_WorkerData.resize_initialized(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = velto::NewWithLabel<Thread>(kMemGI);
        m_WorkerData[i] = velto::NewWithLabel<EnlightenWorkerData>(kMemGI);
    }
    ConsolePrintf("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        EnlightenWorkerData* data = m_WorkerData[i];
        data->task = nullptr;
        // Everything the worker reads must be in place before Run, since the new thread may begin
        // at once and takes its Thread from this record.
        data->thread = m_Threads[i];
        data->start.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&EnlightenWorkerMain, data, 0, -1);
    }
}

// May be called repeatedly: both arrays end empty, so a second call finds nothing to do.
// CreateThreads and the destructor rely on this.
void HLRTThreadGroup::DestroyThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (!m_Threads[i])
            continue;
        // Quit is set before the wake-up; in the other order a worker could wake, see no quit and
        // go back to waiting.
        m_Threads[i]->SignalQuit();
        m_WorkerData[i]->start.Signal();
        m_Threads[i]->WaitForExit(1);
    }
    // Freed in a second loop, after the exit waits, because workers use their Thread and
    // semaphores until they leave their main function.
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        velto::DeleteWithLabel(m_Threads[i], kMemGI);
        velto::DeleteWithLabel(m_WorkerData[i], kMemGI);
        m_Threads[i] = nullptr;
        m_WorkerData[i] = nullptr;
    }
    m_Threads.clear_dealloc();
    m_WorkerData.clear_dealloc();
}

// tasks must hold at least one entry per worker, and entry i goes to worker i. The tasks are used
// by address, so they must stay alive until this returns.
void HLRTThreadGroup::RunTasks(Enlighten::ThreadGroupTask* tasks, const char*)
{
    for (size_t i = 0; i < m_WorkerData.size(); ++i)
    {
        m_WorkerData[i]->task = tasks + i;
        // Cleared before start is signalled; clearing it later could wipe out the completion of a
        // quick worker, and the wait below would never end.
        m_WorkerData[i]->done.Reset();
        m_WorkerData[i]->start.Signal();
    }
    for (size_t i = 0; i < m_WorkerData.size(); ++i)
        m_WorkerData[i]->done.WaitForSignal();
}
