/*
 * Passes instance IDs from one producer thread to one consumer thread without a lock, through a
 * linked chain of ring buffers. Push writes to the tail chunk and links a new one when that fills
 * up; ReadHead and AdvanceHead work on the head chunk and free it once it is drained and has a
 * successor. The producer alone moves the tail and the consumer alone moves the head, until
 * FreeAllChunks resets both, which requires that neither side is active. IntegrateWithinBudget is
 * the consumer loop that hands the IDs to an integrator.
 */
#include "Runtime/player/LoadedObjectQueue.h"

#include "core/memory/MemoryManager.h"
#include "core/threads/TimeBase.h"

#include <algorithm>
#include <cstring>

namespace
{
// Gives 64 for 127, and 1 for 0. Comparing with half the value keeps the shift from overflowing.
uint32_t LargestPowerOfTwoNotAbove(uint32_t value)
{
    uint32_t result = 1;
    while (result <= value / 2)
        result <<= 1;
    return result;
}
} // namespace

LoadedObjectQueue::LoadedObjectQueue(int32_t initialChunkSize, MemoryLabel label)
    : m_InitialChunkSize(initialChunkSize), m_Label(label)
{
    // The size has to be a power of two, because positions are turned into offsets by masking with
    // size - 1, and at least 4 to hold one ID.
    LoadedObjectChunk* first = NewChunk(static_cast<uint32_t>(initialChunkSize));
    m_Head = m_Tail = first;
    m_Capacity.store(initialChunkSize);
}

LoadedObjectQueue::~LoadedObjectQueue()
{
    FreeAllChunks();
}

LoadedObjectChunk* LoadedObjectQueue::NewChunk(uint32_t size)
{
    LoadedObjectChunk* chunk = new LoadedObjectChunk();
    chunk->label = m_Label;
    chunk->size = size;
    chunk->storage = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(m_Label, size, 16));
    return chunk;
}

void LoadedObjectQueue::FreeChunk(LoadedObjectChunk* chunk)
{
    if (chunk->ownsStorage && chunk->storage != nullptr)
        VELTO_FREE(chunk->label, chunk->storage);
    delete chunk;
}

void LoadedObjectQueue::FreeAllChunks()
{
    LoadedObjectChunk* chunk = m_Head;
    while (chunk != nullptr)
    {
        LoadedObjectChunk* next = chunk->next.load(std::memory_order_acquire);
        FreeChunk(chunk);
        chunk = next;
    }
    // With both ends null, Push and ReadHead return false, and a second call, such as the
    // destructor's, finds nothing to free.
    m_Head = m_Tail = nullptr;
    m_Capacity.store(0);
    m_QueuedBytes.store(0);
}

int LoadedObjectQueue::GetChunkCount() const
{
    int count = 0;
    for (LoadedObjectChunk* chunk = m_Head; chunk != nullptr; chunk = chunk->next.load(std::memory_order_acquire))
        ++count;
    return count;
}

bool LoadedObjectQueue::Push(InstanceID id)
{
    LoadedObjectChunk* tail = m_Tail;
    if (tail == nullptr)
        return false;
    const uint32_t write = tail->writePosition.load(std::memory_order_relaxed);
    const uint32_t read = tail->readPosition.load(std::memory_order_acquire);
    // Positions only grow and are masked on use; the unsigned difference write - read stays right
    // even when they wrap around. With size 64, write 68 and read 8, the offset is 4, 60 bytes are
    // contiguous and 4 are free, so one more ID fits.
    const uint32_t offset = write & (tail->size - 1);
    const uint32_t contiguous = tail->size - offset;
    const uint32_t freeBytes = tail->size - (write - read);
    const uint32_t room = std::min(contiguous, freeBytes);
    const uint32_t allowance =
        std::min<uint32_t>(4u, static_cast<uint32_t>(m_MaximumBytes) - static_cast<uint32_t>(GetQueuedBytes()));
    // Refuses the ID when the chunk is full or the byte limit is reached. Nothing has been changed
    // by then.
    if (std::min(room, allowance) != 4)
        return false;

    std::memcpy(tail->storage + offset, &id, sizeof(id));
    // The ID is in place before the consumer can see the new position.
    tail->writePosition.fetch_add(4, std::memory_order_release);
    const int32_t queued = m_QueuedBytes.fetch_add(4, std::memory_order_acq_rel) + 4;

    const uint32_t used = write + 4 - tail->readPosition.load(std::memory_order_acquire);
    // The next chunk is added as soon as this push fills the tail, so the following push finds
    // room. A capacity of 64 asks for at most 127 and gets another 64. At the byte limit no chunk
    // is added, and the ring is reused once the consumer has made room.
    if (used == tail->size && queued != m_MaximumBytes)
    {
        const uint32_t capacity = static_cast<uint32_t>(GetCapacity());
        LoadedObjectChunk* chunk = NewChunk(LargestPowerOfTwoNotAbove(2 * capacity - 1));
        m_Tail = chunk;
        m_Capacity.fetch_add(static_cast<int32_t>(chunk->size), std::memory_order_acq_rel);
        // Linking comes last: the consumer may move on and free the old tail right after this
        // store, so the capacity is already counted and the old chunk is not touched again.
        tail->next.store(chunk, std::memory_order_release);
    }
    return true;
}

// Copies the oldest ID but leaves it in the queue; AdvanceHead removes it. The caller can
// therefore give up in between without losing the ID.
bool LoadedObjectQueue::ReadHead(InstanceID& id)
{
    LoadedObjectChunk* head = m_Head;
    if (head == nullptr)
        return false;
    // The producer links the next chunk only after its last push into this
    // one, so the pop that emptied it may have seen no next chunk yet: move
    // on here, or the head would stay on an empty chunk for good.
    LoadedObjectChunk* next = head->next.load(std::memory_order_acquire);
    if (next != nullptr &&
        head->readPosition.load(std::memory_order_relaxed) == head->writePosition.load(std::memory_order_acquire))
    {
        m_Capacity.fetch_sub(static_cast<int32_t>(head->size), std::memory_order_acq_rel);
        m_Head = next;
        FreeChunk(head);
        head = next;
    }
    const uint32_t read = head->readPosition.load(std::memory_order_relaxed);
    const uint32_t write = head->writePosition.load(std::memory_order_acquire);
    const uint32_t readable = std::min(head->size - (read & (head->size - 1)), write - read);
    if (readable < 4)
        return false;
    std::memcpy(&id, head->storage + (read & (head->size - 1)), sizeof(id));
    return true;
}

void LoadedObjectQueue::AdvanceHead(LoadedObjectChunk* head)
{
    head->readPosition.fetch_add(4, std::memory_order_release);
    m_QueuedBytes.fetch_sub(4, std::memory_order_acq_rel);
    // Only a chunk read through and followed by another is freed: the
    // producer never comes back to it. The tail is never freed here.
    LoadedObjectChunk* next = head->next.load(std::memory_order_acquire);
    if (next != nullptr &&
        head->readPosition.load(std::memory_order_relaxed) == head->writePosition.load(std::memory_order_acquire))
    {
        m_Capacity.fetch_sub(static_cast<int32_t>(head->size), std::memory_order_acq_rel);
        m_Head = next;
        FreeChunk(head);
    }
}

bool LoadedObjectQueue::TryPop(InstanceID& id)
{
    if (!ReadHead(id))
        return false;
    // m_Head is read afresh because ReadHead may have moved to the next chunk.
    AdvanceHead(m_Head);
    return true;
}

bool LoadedObjectQueue::IntegrateWithinBudget(int budgetMilliseconds, ThreadedObjectIntegrator& integrator)
{
    if (GetQueuedBytes() == 0)
        return true;
    const uint64_t start = GetMonotonicTicks();
    // Time is checked before each object and cut to whole milliseconds, so a slice can overrun:
    // with a budget of 5, 4.9 ms counts as 4 and one more object starts. A budget of 0 integrates
    // nothing.
    while (static_cast<int64_t>(TicksToNanoseconds(GetMonotonicTicks() - start) / 1000000u) < budgetMilliseconds)
    {
        InstanceID id = 0;
        if (!ReadHead(id))
            break;
        // The ID is still at the head, so the next slice starts with it again.
        if (!integrator.TryLockIntegration())
            return false;
        integrator.IntegrateThreadedObject(id);
        AdvanceHead(m_Head);
    }
    return GetQueuedBytes() == 0;
}
