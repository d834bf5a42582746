/*
 * Backs vertex and index buffers with pooled GL buffer objects. A DrawBufferGLES borrows a
 * DataBufferGLES from the pool, fills it by Update or by BeginWrite and EndWrite, and can swap it
 * for another while queued draws may still read it. MarkUsed stamps a buffer with the pool's frame
 * number; AdvanceFrame moves that number on, returns parked buffers to the free lists and deletes
 * idle ones.
 */
#include "Runtime/gfx/gles/BuffersGLES.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/gles/CallLayerGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

class VertexDeclaration
{
public:
    explicit VertexDeclaration(const VertexChannelsLayout& l) : layout(l) {}
    virtual ~VertexDeclaration() = default;
    VertexChannelsLayout layout;
};

namespace
{
BufferManagerGLES* gPool = nullptr;

// Needs a current call layer; the DataBufferGLES destructor tests for one first and otherwise
// makes no GL call.
CallLayerGLES& GL()
{
    return *GetCurrentCallLayerGLES();
}

uint32_t GLUsageOf(int usageClass)
{
    switch (usageClass)
    {
        case kBufferStaticVertex: case kBufferStaticIndex: case kBufferUnused:
            return GL_STATIC_DRAW;
        case kBufferStreamOutVertex:
            return GL_STATIC_COPY;
        case kBufferDynamicVertex: case kBufferDynamicIndex: case kBufferComputeConstant: case kBufferCompute:
        case kBufferCounter:
            return GL_DYNAMIC_DRAW;
        default:
            ConsoleProblemPrintf("ERROR: Invalid DataBufferGLES usage: %d\n", usageClass);
            return GL_DYNAMIC_DRAW;
    }
}
} // namespace

VertexDeclaration* CreateVertexDeclarationGLES(const VertexChannelsLayout& layout)
{
    return new VertexDeclaration(layout);
}

void DestroyVertexDeclarationGLES(VertexDeclaration* declaration)
{
    delete declaration;
}

const VertexChannelsLayout& GetVertexDeclarationLayoutGLES(const VertexDeclaration* declaration)
{
    return declaration->layout;
}

// ---- DataBufferGLES ---------------------------------------------------------------------------------
DataBufferGLES::DataBufferGLES(BufferManagerGLES& pool, size_t size, int usageClass)
    : m_Pool(pool), m_Size(size), m_Class(usageClass), m_GLUsage(GLUsageOf(usageClass))
{
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && GetCurrentCallLayerGLES() != nullptr)
        GL().DeleteBuffer(m_Name);
}

// Binding to the copy-write target leaves the array and element-array bindings used for drawing
// alone. A cap can force vertex and index buffers to their own target instead, and without buffer
// copies there is no such target.
int DataBufferGLES::UpdateTarget() const
{
    const GfxCapsGLES& caps = GL().Caps();
    switch (m_Class)
    {
        case kBufferStaticVertex: case kBufferDynamicVertex:
            if (caps.bindBufferToOwnTarget)
                return kGLBufferArray;
            return caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
        case kBufferStaticIndex: case kBufferDynamicIndex:
            return (caps.bindBufferToOwnTarget || !caps.hasCopyBuffer) ? kGLBufferElementArray : kGLBufferCopyWrite;
        default:
            return caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    }
}

// Gives the buffer new storage and drops its old contents; the GL name is made once and kept.
// Without data the write frame stays as it was, since nothing has been written.
void DataBufferGLES::Recreate(size_t size, const void* data)
{
    CallLayerGLES& gl = GL();
    if (m_Name == 0)
    {
        m_Name = gl.CreateBuffer(UpdateTarget(), size, data, m_GLUsage);
        m_Pool.NoteCreated();
    }
    else
        gl.BufferData(m_Name, UpdateTarget(), size, data, m_GLUsage);
    m_Size = size;
    m_Allocated = true;
    m_AllocationFrame = m_Pool.GetFrame();
    if (data != nullptr)
        m_WriteFrame = m_Pool.GetFrame();
}

// Grows and never shrinks the storage; growing loses the contents.
void DataBufferGLES::EnsureStorage(size_t size)
{
    if (!m_Allocated || m_Size < size)
        Recreate(std::max(size, m_Size), nullptr);
}

// A first upload of the exact size creates storage and contents in one call. Otherwise the storage
// is made large enough first and the bytes go in as a sub-range; null data only reserves storage.
void DataBufferGLES::Upload(size_t offset, size_t size, const void* data)
{
    if (!m_Allocated && offset == 0 && size == m_Size)
    {
        Recreate(size, data);
        return;
    }
    EnsureStorage(offset + size);
    if (data != nullptr)
        GL().BufferSubData(m_Name, UpdateTarget(), offset, size, data);
    m_WriteFrame = m_Pool.GetFrame();
}

void* DataBufferGLES::Map(size_t offset, size_t size, uint32_t access)
{
    EnsureStorage(offset + size);
    // Remembered for Unmap, so that a read-only mapping does not count as a write.
    m_ReadOnlyMapping = (access & GL_MAP_WRITE_BIT) == 0;
    return GL().MapBufferRange(m_Name, UpdateTarget(), offset, size, access);
}

void DataBufferGLES::FlushMappedRange(size_t offset, size_t size)
{
    if (GL().Caps().hasMapBufferRange)
        GL().FlushMappedBufferRange(m_Name, UpdateTarget(), offset, size);
}

void DataBufferGLES::Unmap()
{
    GL().UnmapBuffer(m_Name, UpdateTarget());
    if (!m_ReadOnlyMapping)
        m_WriteFrame = m_Pool.GetFrame();
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size)
{
    EnsureStorage(destinationOffset + size);
    GL().CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
    m_WriteFrame = m_Pool.GetFrame();
}

void DataBufferGLES::MarkWritten()
{
    m_WriteFrame = m_Pool.GetFrame();
}

// The use frame is stored plus one, so that 0 means never used.
void DataBufferGLES::MarkUsed()
{
    m_UseFrame = m_Pool.GetFrame() + 1;
}

// A buffer used in frame 100 holds 101, so in frame 102 its age is 102 + 1 - 101 = 2 frames. It is
// in flight while the age is below kBufferFramesInFlight.
bool DataBufferGLES::IsInFlight() const
{
    return m_UseFrame != 0 && m_Pool.GetFrame() + 1 - m_UseFrame < kBufferFramesInFlight;
}

void DataBufferGLES::Release()
{
    m_Pool.ReleaseBuffer(this);
}

// ---- BufferManagerGLES --------------------------------------------------------------------------------
BufferManagerGLES::~BufferManagerGLES()
{
    DestroyAll();
}

// Takes the smallest free buffer that fits, if it is under twice the size: for 1000 bytes, 1000 to
// 1999 will do. The result can be larger than asked and hold old contents; the caller gives it
// back by Release.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(size_t size, int usageClass)
{
    if (usageClass < 0 || usageClass >= kBufferUsageClassCount)
    {
        // Reported, then pooled with the dynamic vertex buffers, whose GL
        // usage the report gives it.
        GLUsageOf(usageClass);
        usageClass = kBufferDynamicVertex;
    }
    std::vector<DataBufferGLES*>& free = m_Free[usageClass];
    auto it = std::lower_bound(free.begin(), free.end(), size,
                               [](const DataBufferGLES* b, size_t wanted) { return b->GetSize() < wanted; });
    if (it != free.end() && (*it)->GetSize() < size * 2)
    {
        DataBufferGLES* buffer = *it;
        free.erase(it);
        return buffer;
    }
    return new DataBufferGLES(*this, size, usageClass);
}

// Keeps the list sorted by size, which the binary search in AcquireBuffer relies on. Equal sizes
// go last, so the one waiting longest is taken first.
void BufferManagerGLES::InsertFree(DataBufferGLES* buffer)
{
    std::vector<DataBufferGLES*>& free = m_Free[buffer->GetUsageClass()];
    auto it = std::upper_bound(free.begin(), free.end(), buffer->GetSize(),
                               [](size_t size, const DataBufferGLES* b) { return size < b->GetSize(); });
    free.insert(it, buffer);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else
        InsertFree(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES* buffer = m_InFlight[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // Order does not matter here, so the last entry fills the gap; i stays, as that entry is
        // still to be checked.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
        InsertFree(buffer);
    }
    if (m_Frame % 10 != 0)
        return;
    // Collect buffers long unused; big ones go sooner.
    for (std::vector<DataBufferGLES*>& free : m_Free)
    {
        size_t kept = 0;
        for (DataBufferGLES* buffer : free)
        {
            // Each full 6000 bytes count as one more idle frame, up to 50: a small buffer is due
            // after 59 frames, one of 300000 bytes after 9. As the sweep runs every tenth frame,
            // that big buffer, last used in frame 100, goes in frame 110.
            const uint32_t idle = m_Frame + 1 - buffer->GetUseFrame();
            const uint32_t sizeTerm = static_cast<uint32_t>(std::min<size_t>(buffer->GetSize() / 6000, 50));
            if (idle + sizeTerm >= 59)
                delete buffer;
            else
                free[kept++] = buffer;
        }
        free.resize(kept);
    }
}

// Deletes only what the pool holds; a buffer still borrowed by a DrawBufferGLES is in neither
// list. Forget has to come before the delete, because the destructor calls DeleteBuffer for a
// nonzero name.
void BufferManagerGLES::DestroyAll(bool contextLost)
{
    for (DataBufferGLES* buffer : m_InFlight)
    {
        if (contextLost)
            buffer->Forget();
        delete buffer;
    }
    m_InFlight.clear();
    for (std::vector<DataBufferGLES*>& free : m_Free)
    {
        for (DataBufferGLES* buffer : free)
        {
            if (contextLost)
                buffer->Forget();
            delete buffer;
        }
        free.clear();
    }
}

size_t BufferManagerGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const auto& free : m_Free)
        count += free.size();
    return count;
}

BufferManagerGLES& GetBufferManagerGLES()
{
    if (gPool == nullptr)
        gPool = new BufferManagerGLES();
    return *gPool;
}

bool HasBufferManagerGLES()
{
    return gPool != nullptr;
}

// Buffers keep a reference to the pool, so borrowed ones have to be released before this.
void DestroyBufferManagerGLES()
{
    delete gPool;
    gPool = nullptr;
}

void DestroyAllBuffersGLES(bool contextLost)
{
    if (gPool != nullptr)
        gPool->DestroyAll(contextLost);
}

void AdvanceBufferFrameGLES()
{
    GetBufferManagerGLES().AdvanceFrame();
}

// ---- DrawBufferGLES ------------------------------------------------------------------------------------------
DrawBufferGLES::~DrawBufferGLES()
{
    if (m_Storage != nullptr)
        m_Storage->Release();
}

// Usage 0 is static; 3 is stream-out for vertices but dynamic for indices, like the remaining
// values.
int DrawBufferGLES::MapUsage(int usage) const
{
    if (m_Index)
        return usage == 0 ? kBufferStaticIndex : kBufferDynamicIndex;
    switch (usage)
    {
        case 0:
            return kBufferStaticVertex;
        case 3:
            return kBufferStreamOutVertex;
        default:
            return kBufferDynamicVertex;
    }
}

void DrawBufferGLES::EnsureStorage(size_t size)
{
    // Never write what the GPU may still read: take another buffer instead.
    if (m_Storage != nullptr && (m_Storage->GetSize() < size || m_Storage->IsInFlight()))
    {
        m_Storage->Release();
        m_Storage = nullptr;
    }
    if (m_Storage == nullptr)
    {
        m_Storage = GetBufferManagerGLES().AcquireBuffer(size, m_Class);
        // Stream-out storage gets its GL allocation at once; the other classes wait for the first
        // upload, map or copy.
        if (m_Class == kBufferStreamOutVertex)
            m_Storage->EnsureStorage(size);
    }
}

void DrawBufferGLES::Update(int usage, int mode, size_t size, const void* data)
{
    m_Mode = mode;
    if (usage != m_Usage)
    {
        m_Usage = usage;
        m_Class = MapUsage(usage);
        // The pool's free lists are kept by class, so storage of the old class goes back.
        if (m_Storage != nullptr)
        {
            m_Storage->Release();
            m_Storage = nullptr;
        }
    }
    m_Size = size;
    EnsureStorage(size);
    m_Storage->Upload(0, size, data);
}

// A write of a part keeps the rest of the buffer: storage the GPU may still
// read is renamed to a copy of itself; without buffer copies the write goes
// to the same storage, which GL orders after the draws that read it.
void DrawBufferGLES::KeepStorageForPart(size_t end)
{
    if (m_Storage == nullptr || m_Storage->GetSize() < end)
    {
        EnsureStorage(end);
        return;
    }
    if (!m_Storage->IsInFlight() || !GL().Caps().hasCopyBuffer)
        return;
    // The old storage is released only after the copy; being in flight, it is parked and not
    // handed out again yet.
    DataBufferGLES* old = m_Storage;
    m_Storage = GetBufferManagerGLES().AcquireBuffer(old->GetSize(), m_Class);
    m_Storage->CopyFrom(*old, 0, 0, old->GetSize());
    old->Release();
}

// Size 0 means m_Size, and EndWrite has to follow. A range from 0 to at least m_Size is a whole
// write and need not keep old contents; with m_Size 100, offset 0 and size 40 is a part.
void* DrawBufferGLES::BeginWrite(size_t offset, size_t size)
{
    if (size == 0)
        size = m_Size;
    m_WritePart = offset != 0 || offset + size < m_Size;
    if (m_WritePart)
        KeepStorageForPart(offset + size);
    if (GL().Caps().hasMapBufferRange)
    {
        if (!m_WritePart)
            EnsureStorage(offset + size);
        m_MappedDirectly = true;
        // A part write may discard only its own range; a whole write discards the entire buffer,
        // so the driver need not preserve or wait for the old contents.
        const uint32_t invalidate = m_WritePart ? GL_MAP_INVALIDATE_RANGE_BIT : GL_MAP_INVALIDATE_BUFFER_BIT;
        return m_Storage->Map(offset, size, GL_MAP_WRITE_BIT | invalidate | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    if (m_Staging.size() < std::max(m_Size, offset + size))
        m_Staging.resize(std::max(m_Size, offset + size));
    m_WriteOffset = offset;
    return m_Staging.data() + offset;
}

void DrawBufferGLES::EndWrite(size_t written)
{
    if (m_MappedDirectly)
    {
        // The mapping asked for explicit flushing, so bytes not flushed may not arrive. The 0
        // counts from the start of the mapping, not of the buffer.
        m_Storage->FlushMappedRange(0, written);
        m_Storage->Unmap();
        m_MappedDirectly = false;
        return;
    }
    if (!m_WritePart)
        EnsureStorage(m_WriteOffset + written);
    m_Storage->Upload(m_WriteOffset, written, m_Staging.data() + m_WriteOffset);
    // Usage 0 gives its staging memory back; other usages keep it for the next write.
    if (m_Usage == 0)
    {
        m_Staging.clear();
        m_Staging.shrink_to_fit();
    }
}
