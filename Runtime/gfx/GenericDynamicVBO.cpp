/*
 * Lends vertex and index memory to writers out of device buffers that are kept from frame to
 * frame, and tracks each loan in a pooled record found by handle. GetChunk finds or takes a
 * record, picks a buffer slot and opens the writes; ReleaseChunk trims the counts, splits quads if
 * needed, closes the writes and moves the positions on; the draw calls read the record; EndFrame
 * frees stamped records and rewinds the slots. Records, in-flight list and frame counter are
 * shared by all instances under one lock. Buffer slots, positions and quad scratch belong to an
 * instance and have no lock of their own.
 */
#include "Runtime/gfx/GenericDynamicVBO.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"

#include <atomic>
#include <cstring>

namespace
{
constexpr int kRecordsPerBlock = 255;
// Marks a record that was taken but not filled yet. EndFrame keeps the frame counter from landing
// on this value, so a real stamp cannot be mistaken for it.
constexpr uint32_t kUnstamped = 0xFFFFFFFFu;

// 255 records, then the chain link, then a one-byte free-list head and a
// one-byte free count.
struct PoolBlock
{
    DynamicVBOChunkRecord records[kRecordsPerBlock];
    PoolBlock* next;
    // Index of the first free record, 0 to 254. It means nothing while freeCount is 0, so test the
    // count before following it.
    uint8_t freeHead;
    uint8_t freeCount;
    uint32_t index; // position in the chain, for handles
};

// Blocks are neither moved nor freed while the pool lives, so a record pointer stays good after
// the lock is dropped; only the byIndex table may be reallocated. allocateFrom and freeInto are
// just the last blocks used, kept to skip a search.
struct RecordPool
{
    PoolBlock* first = nullptr;
    PoolBlock* allocateFrom = nullptr;
    PoolBlock* freeInto = nullptr;
    uint32_t blockCount = 0;
    dynamic_array<PoolBlock*> byIndex{kMemGfxDevice};
};

// The lock: an atomic counter with a semaphore, so the uncontended case is
// one atomic operation each way.
struct PoolLock
{
    std::atomic<int> count{0};
    Semaphore semaphore;
    void Lock()
    {
        // The first to arrive raises the count to 1 and goes straight in. A second raises it to 2
        // and sleeps; the holder's Unlock then brings it down to 1, sees someone waiting and
        // signals once. The lock is not recursive: taking it again on the same thread would wait
        // forever.
        if (count.fetch_add(1, std::memory_order_acquire) + 1 != 1)
            semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (count.fetch_sub(1, std::memory_order_release) - 1 != 0)
            semaphore.Signal();
    }
};

PoolLock& Lock()
{
    // Built on first use, so it is ready even if another static object needs it during start-up.
    static PoolLock lock;
    return lock;
}

struct AutoLock
{
    AutoLock() { Lock().Lock(); }
    ~AutoLock() { Lock().Unlock(); }
};

RecordPool* gPool = nullptr;
int gPoolUsers = 0;
// Head of the list of taken records from every instance. EndFrame or a destructor on one instance
// therefore also handles records taken through another.
DynamicVBOChunkRecord* gInFlight = nullptr;
uint32_t gFrameCounter = 0;

// While a record is free, its first byte holds the index of the next free record in the block.
// Taking the record wipes that byte, so the link must be read first.
uint8_t& NextOf(DynamicVBOChunkRecord& record)
{
    return *reinterpret_cast<uint8_t*>(&record);
}

PoolBlock* NewBlock(RecordPool& pool)
{
    PoolBlock* block = static_cast<PoolBlock*>(AllocateWithLabel(sizeof(PoolBlock), kMemGfxDevice, 0, 16, "", __LINE__));
    std::memset(static_cast<void*>(block), 0, sizeof(PoolBlock));
    // Links record 0 to 1, 1 to 2 and so on up to 254. The last link stays 0 from the memset, and
    // freeCount, not the link, tells when the block is used up.
    for (int i = 0; i < kRecordsPerBlock - 1; ++i)
        NextOf(block->records[i]) = static_cast<uint8_t>(i + 1);
    block->freeHead = 0;
    block->freeCount = kRecordsPerBlock;
    // The index must equal the block's position in byIndex, because handles are decoded through
    // that table. Both grow together here and nowhere else.
    block->index = pool.blockCount++;
    pool.byIndex.push_back(block);
    PoolBlock** tail = &pool.first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = block;
    return block;
}

// Under the lock.
DynamicVBOChunkRecord* PoolAllocate(RecordPool& pool)
{
    PoolBlock* block = pool.allocateFrom;
    if (block == nullptr || block->freeCount == 0)
    {
        block = nullptr;
        // The cached block is full or absent, so take the first block in the chain with room, and
        // grow the pool only when there is none.
        for (PoolBlock* b = pool.first; b != nullptr; b = b->next)
            if (b->freeCount != 0)
            {
                block = b;
                break;
            }
        if (block == nullptr)
            block = NewBlock(pool);
        pool.allocateFrom = block;
    }
    const uint8_t head = block->freeHead;
    DynamicVBOChunkRecord* record = &block->records[head];
    block->freeHead = NextOf(*record);
    --block->freeCount;
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->topology = -1;
    record->frameStamp = kUnstamped;
    // The added 1 keeps handle 0 free to mean no handle. Slot 10 of block 2 gives 2 * 255 + 10 + 1
    // = 521; taking 1 off again, 520 / 255 is 2 and 520 % 255 is 10.
    record->handle = block->index * kRecordsPerBlock + head + 1;
    return record;
}

// Call under the lock, with the record already unlinked from the in-flight list or the whole list
// being dropped. Clearing the handle makes RecordOf refuse it, but the same value returns when the
// slot is taken again, so a handle must not be kept past the EndFrame that frees it.
void PoolFree(RecordPool& pool, DynamicVBOChunkRecord* record)
{
    const uint32_t handle = record->handle - 1;
    PoolBlock* block = pool.freeInto;
    if (block == nullptr || handle / kRecordsPerBlock != block->index)
        block = pool.byIndex[handle / kRecordsPerBlock];
    pool.freeInto = block;
    const uint8_t number = static_cast<uint8_t>(handle % kRecordsPerBlock);
    record->handle = 0;
    NextOf(*record) = block->freeHead;
    block->freeHead = number;
    ++block->freeCount;
}

uint32_t NextPowerOfTwoAtLeast(uint32_t v)
{
    uint32_t p = 1;
    // Stops at the top bit, since one more shift would give 0 and loop forever. Larger values are
    // returned unchanged.
    while (p < v && p != 0x80000000u)
        p <<= 1;
    return p < v ? v : p;
}

// Moves to the buffer slot the next allocation of `bytes` goes into: a new
// slot per chunk unless sub-allocating, else the current one while it has
// room past the stride-aligned position.
void AdvanceSlot(int mode, uint32_t stride, uint32_t bytes, int64_t& current, uint32_t& position,
                 const dynamic_array<uint32_t>& sizes)
{
    if (mode != kDynamicVBOSubAllocate)
    {
        ++current;
        position = 0;
    }
    else if (current == -1)
        current = 0;
    else
    {
        stride = stride ? stride : 1;
        // Rounds up by division because a stride need not be a power of two: position 100 with
        // stride 24 becomes 120. The draw can then express the offset as a whole number of
        // vertices.
        position = (position + stride - 1) / stride * stride;
        // The sum is taken in 64 bits so it cannot wrap. A chunk that would end exactly at the
        // slot's end also moves to the next slot.
        if (uint64_t(position) + bytes >= sizes[size_t(current)])
        {
            ++current;
            position = 0;
        }
    }
}

// Whether a slot of `size` bytes must be given a new size for `wanted`
// bytes, and which.
bool ResizedSlot(int mode, uint32_t size, uint32_t wanted, uint32_t& newSize)
{
    // One buffer per chunk is sized to fit exactly, so it may shrink as well as grow. In the other
    // modes a slot only grows, to a power of two: 5000 wanted bytes give 8192, and a later request
    // for 3000 leaves it alone.
    if (mode == kDynamicVBOBufferPerChunk)
        newSize = wanted;
    else
        newSize = size < wanted ? NextPowerOfTwoAtLeast(wanted) : size;
    return newSize != size;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, uint32_t minVertexBytes, uint32_t minIndexBytes)
    : m_Device(device), m_Mode(mode), m_VertexBuffers(kMemDefault), m_IndexBuffers(kMemDefault),
      m_VertexSizes(kMemDefault), m_IndexSizes(kMemDefault), m_MinVertexBytes(minVertexBytes),
      m_MinIndexBytes(minIndexBytes), m_QuadScratch(kMemTempAlloc)
{
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    m_VertexSizes.reserve(8);
    m_IndexSizes.reserve(8);
    AutoLock lock;
    if (gPool == nullptr)
        gPool = new RecordPool();
    ++gPoolUsers;
}

// The device must outlive this object, as the buffers are handed back to it. Records go back to
// the pool before the user count drops, because PoolFree still needs the blocks that the last user
// then frees.
GenericDynamicVBO::~GenericDynamicVBO()
{
    for (VertexBuffer* b : m_VertexBuffers)
        m_Device.DeleteVertexBuffer(b);
    for (IndexBuffer* b : m_IndexBuffers)
        m_Device.DeleteIndexBuffer(b);
    AutoLock lock;
    for (DynamicVBOChunkRecord* r = gInFlight; r != nullptr;)
    {
        DynamicVBOChunkRecord* next = r->next;
        PoolFree(*gPool, r);
        r = next;
    }
    gInFlight = nullptr;
    if (--gPoolUsers == 0)
    {
        for (PoolBlock* b = gPool->first; b != nullptr;)
        {
            PoolBlock* next = b->next;
            FreeWithLabel(b, kMemGfxDevice);
            b = next;
        }
        delete gPool;
        gPool = nullptr;
    }
}

// The new record is linked in flight but left unstamped, so it survives any number of EndFrame
// calls until GetChunk fills it.
uint32_t GenericDynamicVBO::AllocateChunkHandle()
{
    AutoLock lock;
    DynamicVBOChunkRecord* record = PoolAllocate(*gPool);
    record->next = gInFlight;
    gInFlight = record;
    return record->handle;
}

// Returns null for 0, for a handle beyond the block table and for a slot whose stored handle
// differs, such as a freed one. It takes the lock itself, so it must not be called with the lock
// held.
DynamicVBOChunkRecord* GenericDynamicVBO::RecordOf(uint32_t handle) const
{
    if (handle == 0)
        return nullptr;
    // The render-thread client takes records on the main thread, which may
    // grow the block table while the render thread looks a record up.
    AutoLock lock;
    if (gPool == nullptr)
        return nullptr;
    const uint32_t h = handle - 1;
    if (h / kRecordsPerBlock >= gPool->byIndex.size())
        return nullptr;
    DynamicVBOChunkRecord* record = &gPool->byIndex[h / kRecordsPerBlock]->records[h % kRecordsPerBlock];
    return record->handle == handle ? record : nullptr;
}

const DynamicVBOChunkRecord* GenericDynamicVBO::GetRecord(uint32_t handle) const
{
    return RecordOf(handle);
}

// Release each chunk before getting the next: the positions move on only at release, and the quad
// scratch is shared, so two open chunks could be given the same memory. A handle taken earlier is
// filled in place; otherwise a new one is stored in the chunk.
bool GenericDynamicVBO::GetChunk(DynamicVBOChunk& chunk, uint32_t stride, uint32_t maxVertices, uint32_t maxIndices,
                                 GfxPrimitiveType topology)
{
    DynamicVBOChunkRecord* record = RecordOf(chunk.handle);
    if (record == nullptr)
    {
        chunk.handle = AllocateChunkHandle();
        record = RecordOf(chunk.handle);
    }
    if (record == nullptr)
    {
        chunk.vertices = nullptr;
        chunk.indices = nullptr;
        return false;
    }
    record->stride = stride;
    record->topology = topology;
    record->indexed = maxIndices != 0;
    record->vertexCount = maxVertices;
    record->indexCount = maxIndices;
    record->vertexBuffer = nullptr;
    record->indexBuffer = nullptr;
    chunk.stride = stride;
    chunk.topology = topology;
    // Multiplied in 64 bits, because 65536 vertices of 65536 bytes would wrap to 0 in 32. The
    // limit below also makes the later casts to uint32_t lossless.
    uint64_t vertexBytes = uint64_t(maxVertices) * stride;
    uint64_t indexBytes = uint64_t(maxIndices) * 2;
    bool ok = vertexBytes <= 0x7FFFFFFFu && indexBytes <= 0x7FFFFFFFu;
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
    if (ok && topology == kPrimitiveQuads && !GetGfxCaps().hasNativeQuads)
    {
        // Quad indices are collected here and converted at release.
        m_QuadScratch.resize_uninitialized(maxIndices);
        chunk.indices = maxIndices ? m_QuadScratch.data() : nullptr;
        // Asks for no index buffer space yet. ReleaseChunk reserves it once the number of quads
        // really written is known.
        indexBytes = 0;
        ok = maxIndices == 0 || m_QuadScratch.data() != nullptr;
    }
    if (ok && vertexBytes != 0)
    {
        chunk.vertices = static_cast<uint8_t*>(AllocateVertexSpace(uint32_t(vertexBytes), *record));
        ok = chunk.vertices != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        chunk.indices = static_cast<uint16_t*>(AllocateIndexSpace(uint32_t(indexBytes), *record));
        ok = chunk.indices != nullptr;
    }
    if (!ok)
    {
        // Ends any write already opened, with zero bytes, and leaves both positions where they
        // were.
        ReleaseChunkInternal(*record, 0, 0);
        chunk.vertices = nullptr;
        chunk.indices = nullptr;
        m_LastChunkSucceeded = false;
        return false;
    }
    m_LastChunkSucceeded = true;
    {
        AutoLock lock;
        // From here the next EndFrame may free the record, so the chunk has to be released and
        // drawn before that.
        record->frameStamp = gFrameCounter;
    }
    return true;
}

void* GenericDynamicVBO::AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkRecord& record)
{
    AdvanceSlot(m_Mode, record.stride, bytes, m_CurrentVertexBuffer, m_VertexPosition, m_VertexSizes);
    // Slots are created the first time they are reached and reused in later frames. The size
    // starts at 0, which makes the check below give the new buffer its storage.
    if (size_t(m_CurrentVertexBuffer) >= m_VertexBuffers.size())
    {
        VertexBuffer* buffer = m_Device.CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
        m_VertexBuffers.push_back(buffer);
        m_VertexSizes.push_back(0);
    }
    const size_t index = size_t(m_CurrentVertexBuffer);
    VertexBuffer* buffer = m_VertexBuffers[index];
    const uint32_t wanted = bytes > m_MinVertexBytes ? bytes : m_MinVertexBytes;
    if (uint32_t size = 0; ResizedSlot(m_Mode, m_VertexSizes[index], wanted, size))
    {
        m_Device.UpdateVertexBuffer(buffer, m_Mode, 1, size, nullptr, 0);
        m_VertexSizes[index] = size;
    }
    if (m_VertexSizes[index] < wanted || uint64_t(m_VertexPosition) + bytes > m_VertexSizes[index])
        return nullptr;
    record.vertexBuffer = buffer;
    return m_Device.BeginVertexBufferWrite(buffer, m_VertexPosition, bytes);
}

void* GenericDynamicVBO::AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkRecord& record)
{
    // Aligned to the vertex stride, as the device expects.
    AdvanceSlot(m_Mode, record.stride, bytes, m_CurrentIndexBuffer, m_IndexPosition, m_IndexSizes);
    if (size_t(m_CurrentIndexBuffer) >= m_IndexBuffers.size())
    {
        IndexBuffer* buffer = m_Device.CreateIndexBuffer();
        if (buffer == nullptr)
            return nullptr;
        m_IndexBuffers.push_back(buffer);
        m_IndexSizes.push_back(0);
    }
    const size_t index = size_t(m_CurrentIndexBuffer);
    IndexBuffer* buffer = m_IndexBuffers[index];
    const uint32_t wanted = bytes > m_MinIndexBytes ? bytes : m_MinIndexBytes;
    if (uint32_t size = 0; ResizedSlot(m_Mode, m_IndexSizes[index], wanted, size))
    {
        m_Device.UpdateIndexBuffer(buffer, m_Mode, 1, size, nullptr, 0);
        m_IndexSizes[index] = size;
    }
    if (m_IndexSizes[index] < wanted || uint64_t(m_IndexPosition) + bytes > m_IndexSizes[index])
        return nullptr;
    record.indexBuffer = buffer;
    return m_Device.BeginIndexBufferWrite(buffer, m_IndexPosition, bytes);
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunkRecord* record = RecordOf(chunk.handle);
    if (record == nullptr)
        return;
    // Keeps the writer's counts within what was lent, so the positions cannot run past the
    // reserved space.
    record->vertexCount = vertices < record->vertexCount ? vertices : record->vertexCount;
    record->indexCount = indices < record->indexCount ? indices : record->indexCount;
    if (record->topology == kPrimitiveQuads && !GetGfxCaps().hasNativeQuads)
    {
        const uint32_t c = record->indexed ? record->indexCount : record->vertexCount;
        // Vertices beyond the last full quad are dropped: 10 give 2 quads, which need 12 indices
        // or 24 bytes. An indexed chunk with fewer than 4 indices ends with a count of 0, and the
        // draw skips it.
        const uint32_t quads = c / 4;
        if (c != 0 && quads > 0)
        {
            uint16_t* out = static_cast<uint16_t*>(AllocateIndexSpace(12 * quads, *record));
            chunk.indices = out;
            if (out != nullptr)
            {
                for (uint32_t k = 0; k < quads; ++k)
                {
                    uint16_t q[4];
                    // Without indices the corners are numbered in order, so quad 1 is 4, 5, 6, 7
                    // and becomes triangles 4, 5, 6 and 4, 6, 7. The numbers count from the
                    // chunk's own first vertex; baseVertex shifts them at draw time.
                    for (uint32_t i = 0; i < 4; ++i)
                        q[i] = record->indexed ? m_QuadScratch[4 * k + i] : static_cast<uint16_t>(4 * k + i);
                    const uint16_t tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
                    std::memcpy(out + 6 * k, tri, sizeof(tri));
                }
                record->indexed = true;
                record->topology = kPrimitiveTriangles;
                record->indexCount = 6 * quads;
            }
            else
                record->indexCount = 0;
        }
        else if (record->indexed)
            record->indexCount = 0;
        // Storage stays for the next quad chunk: no allocation per chunk.
        m_QuadScratch.clear();
    }
    chunk.vertexCount = record->vertexCount;
    chunk.indexCount = record->indexCount;
    chunk.topology = record->topology;
    ReleaseChunkInternal(*record, record->vertexCount, record->indexCount);
}

void GenericDynamicVBO::ReleaseChunkInternal(DynamicVBOChunkRecord& record, uint32_t vertices, uint32_t indices)
{
    // The offset is stored before the position moves, as it marks where this chunk starts. Only
    // the written part is used up: 10 vertices of 16 bytes at 48 move the position to 208, however
    // many were asked for.
    record.vertexByteOffset = m_VertexPosition;
    m_VertexPosition += record.stride * vertices;
    record.indexByteOffset = m_IndexPosition;
    m_IndexPosition += 2 * indices;
    if (record.vertexBuffer != nullptr)
        m_Device.EndVertexBufferWrite(record.vertexBuffer, size_t(record.stride) * vertices);
    if (record.indexBuffer != nullptr)
        m_Device.EndIndexBufferWrite(record.indexBuffer, size_t(2) * indices);
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                                  VertexDeclaration* declaration)
{
    DrawChunkRange(chunk, bindings, declaration, 0, 0, 0, 0, 0);
}

// A zero stride, vertexCount or indexCount stands for the value in the record, so DrawChunk's
// zeros draw the whole chunk. first and firstIndexByte are byte offsets from the chunk's start.
void GenericDynamicVBO::DrawChunkRange(const DynamicVBOChunk& chunk, const VertexChannelBindings& bindings,
                                       VertexDeclaration* declaration, uint32_t stride, uint32_t first,
                                       uint32_t vertexCount, uint32_t firstIndexByte, uint32_t indexCount)
{
    DynamicVBOChunkRecord* record = RecordOf(chunk.handle);
    if (record == nullptr || (record->indexed && record->indexCount == 0) || record->vertexCount == 0)
        return;
    if (stride == 0)
        stride = record->stride;
    if (vertexCount == 0)
        vertexCount = record->vertexCount;
    if (indexCount == 0)
        indexCount = record->indexCount;
    DrawBuffersRange range;
    range.topology = record->topology;
    range.vertexCount = vertexCount;
    if (record->indexed)
    {
        range.firstIndexByte = firstIndexByte + record->indexByteOffset;
        range.indexCount = indexCount;
        // Turns the byte offset into a vertex number, rounding up to a whole vertex: offset 4096
        // with stride 32 gives 128. Binding the buffer from its start lets chunks in one buffer
        // share the same stream.
        range.baseVertex = (record->vertexByteOffset + first + stride - 1) / stride;
    }
    else
        range.firstVertex = (record->vertexByteOffset + first + stride - 1) / stride;
    const VertexStreamSource stream = {record->vertexBuffer, stride};
    m_Device.DrawBuffers(record->indexed ? record->indexBuffer : nullptr, &stream, 1, &range, 1, declaration, bindings);
}

void GenericDynamicVBO::EndFrame()
{
    AutoLock lock;
    DynamicVBOChunkRecord** link = &gInFlight;
    while (*link != nullptr)
    {
        DynamicVBOChunkRecord* record = *link;
        // Unstamped records (taken but not yet filled) stay.
        if (record->frameStamp != kUnstamped && record->frameStamp <= gFrameCounter)
        {
            *link = record->next;
            PoolFree(*gPool, record);
        }
        else
            link = &record->next;
    }
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = m_Mode == kDynamicVBOSubAllocate ? 0 : -1;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = m_Mode == kDynamicVBOSubAllocate ? 0 : -1;
    m_VertexPosition = m_IndexPosition = 0;
    gFrameCounter = gFrameCounter + 1 == kUnstamped ? 0 : gFrameCounter + 1;
}

uint32_t GenericDynamicVBO::GetFrameCounter()
{
    AutoLock lock;
    return gFrameCounter;
}

// Setting the counter below existing stamps keeps those records in flight until it catches up. The
// unstamped mark must not be passed in, or filled records would look unfilled.
void GenericDynamicVBO::SetFrameCounter(uint32_t value)
{
    AutoLock lock;
    gFrameCounter = value;
}

size_t GenericDynamicVBO::GetInFlightRecordCount()
{
    AutoLock lock;
    size_t n = 0;
    for (DynamicVBOChunkRecord* r = gInFlight; r != nullptr; r = r->next)
        ++n;
    return n;
}
