#pragma once
// The render-thread half of the threaded device: owns the real device, runs
// "VeltoGfxDeviceWorker" and replays the client's command stream on it. The
// same worker serves an unthreaded client by replaying display lists on the
// calling thread.
//
// Main thread: construction, Startup, the Wait operations, GetLastFrameStats,
// destruction. Render thread: Run and RunCommand.
#include "core/base/Mutex.h"
#include "core/memory/dynamic_array.h"
#include "core/threads/ProducerConsumerStream.h"
#include "core/threads/Semaphore.h"
#include "Runtime/gfx/DynamicVBO.h"
#include "Runtime/gfx/GfxDeviceStats.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class Thread;
class ThreadedDisplayList;

enum GfxWorkerSemaphore : int32_t
{
    kGfxWorkerPresentSemaphore = 0,
    kGfxWorkerFenceSemaphore = 2,
    kGfxWorkerSemaphoreCount = 3,
};

class GfxDeviceWorker
{
public:
    GfxDeviceWorker(int levelCount, ProducerConsumerStream* ring);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Creates the real device for the renderer on the calling thread (null
    // when that fails, and no thread starts); threaded: hands it to a new
    // render thread.
    GfxDevice* Startup(int renderer, bool threaded);

    // Replays until the quit command.
    void Run();
    // Reads and replays one command through the handler table; false when
    // the reader's buffer turned out corrupt (the rest of it is dropped).
    bool RunCommand(ProducerConsumerStream& reader);
    // Replays a list on the calling thread (no render thread).
    void CallImmediate(ThreadedDisplayList* list);

    void WaitForSignal() { m_Reply.WaitForSignal(); }
    void WaitOnSemaphore(int index) { m_Semaphores[index].WaitForSignal(); }
    // Returns once the worker has executed the fence (signed wrap-around).
    void WaitOnCPUFence(uint32_t fence);
    int32_t GetExecutedFences() const { return m_ExecutedFences.load(std::memory_order_acquire); }
    void GetLastFrameStats(GfxDeviceStats& out);
    void SetExecutedFencesForTests(int32_t value) { m_ExecutedFences.store(value, std::memory_order_release); }

    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    bool IsThreaded() const { return m_Thread != nullptr; }
    int GetDepth() const { return m_Depth; }
    size_t GetScratchCapacity() const { return m_Scratch.capacity(); }

    virtual void ReportUnhandledCommand(uint32_t id, uint32_t lastId, ProducerConsumerStream& reader);
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }

    // Bulk data in the form the writer chose from the same flag and size.
    const void* ReadBulkData(ProducerConsumerStream& reader, size_t size, bool byReference);

private:
    // The command handlers (GfxDeviceWorker.cpp), one per row of the table.
    friend struct GfxWorkerCommands;

    static void* ThreadEntry(void* userData);
    void PushList(ThreadedDisplayList* list);
    void PopList();
    // Drops what is left of the corrupt buffer: the list levels, or on the
    // ring everything published so far.
    void AbandonReader(ProducerConsumerStream& reader);
    ProducerConsumerStream& CurrentReader() { return m_Depth > 0 ? m_LevelReaders[m_Depth - 1] : *m_Ring; }

    dynamic_array<uint8_t> m_Scratch;
    Semaphore m_Semaphores[kGfxWorkerSemaphoreCount];
    Semaphore m_Reply;
    Mutex m_StatsLock;
    GfxDeviceStats m_StatsSnapshot;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    ProducerConsumerStream* m_Ring;
    ProducerConsumerStream* m_LevelReaders;
    ThreadedDisplayList** m_LevelLists;
    int32_t m_Depth = 0;
    int32_t m_LevelCount;
    std::atomic<int32_t> m_ExecutedFences{0};
    bool m_Quit = false;
    // The chunk the last shipped geometry went into, drawn by the next draws.
    DynamicVBOChunk m_LastChunk;
    // Reader-side waiting time at the last BeginFrameStats.
    double m_ReaderBlockedAtStatsStart = 0.0;
};
