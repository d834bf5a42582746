#pragma once
// Instance IDs of objects read on the loading thread that wait for their
// main-thread integration. One producer (the loading thread), one consumer
// (the main thread); a chain of ring chunks that grows geometrically, so a
// push never copies queued data, and chunks read through are freed while
// loading goes on.
#include "core/memory/MemoryLabels.h"
#include "Runtime/objects/ObjectDefines.h"

#include <atomic>
#include <cstdint>

struct LoadedObjectChunk
{
    uint8_t* storage = nullptr;
    bool ownsStorage = true;
    MemoryLabel label = kMemSerialization;
    uint32_t size = 0; // a power of two; positions are taken modulo it
    std::atomic<uint32_t> readPosition{0};
    std::atomic<uint32_t> writePosition{0};
    std::atomic<LoadedObjectChunk*> next{nullptr};
};

// What the consumer integrates through: the persistent manager's
// integration mutex (try-locked, never waited for) and its hand-over of one
// threaded-loaded object.
class ThreadedObjectIntegrator
{
public:
    virtual ~ThreadedObjectIntegrator() = default;
    virtual bool TryLockIntegration() = 0;
    // Called with the integration mutex held; releases it. An ID that is not
    // (or not completely) loaded is skipped.
    virtual void IntegrateThreadedObject(InstanceID id) = 0;
};

class LoadedObjectQueue
{
public:
    explicit LoadedObjectQueue(int32_t initialChunkSize = 4096, MemoryLabel label = kMemSerialization);
    ~LoadedObjectQueue();
    LoadedObjectQueue(const LoadedObjectQueue&) = delete;
    LoadedObjectQueue& operator=(const LoadedObjectQueue&) = delete;

    // Producer. False when the ID was not stored (only with a byte limit).
    bool Push(InstanceID id);
    // Consumer: integrates queued IDs one at a time until the budget is
    // spent. True when nothing is left queued; false as well when the
    // integration mutex was busy.
    bool IntegrateWithinBudget(int budgetMilliseconds, ThreadedObjectIntegrator& integrator);
    // Consumer: pops one ID without integrating it; false when none is
    // readable.
    bool TryPop(InstanceID& id);
    // Frees every chunk and leaves the queue empty (no chunk). Not while the
    // producer pushes.
    void FreeAllChunks();

    void SetMaximumBytes(int32_t maximum) { m_MaximumBytes = maximum; }
    int32_t GetQueuedBytes() const { return m_QueuedBytes.load(std::memory_order_acquire); }
    int32_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    int GetChunkCount() const;

private:
    LoadedObjectChunk* NewChunk(uint32_t size);
    void FreeChunk(LoadedObjectChunk* chunk);
    bool ReadHead(InstanceID& id);
    void AdvanceHead(LoadedObjectChunk* head);

    int32_t m_MaximumBytes = -1;
    int32_t m_InitialChunkSize;
    MemoryLabel m_Label;
    std::atomic<int32_t> m_Capacity{0};
    std::atomic<int32_t> m_QueuedBytes{0};
    LoadedObjectChunk* m_Head = nullptr; // consumer side
    LoadedObjectChunk* m_Tail = nullptr; // producer side
};
