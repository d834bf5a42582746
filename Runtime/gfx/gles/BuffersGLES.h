#pragma once
// GL buffer storage with a pool that renames instead of waiting: no buffer a
// draw of the last four frames used is written by the CPU again.
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

class BufferManagerGLES;

enum BufferUsageClassGLES : int32_t
{
    kBufferStaticVertex = 0,
    kBufferDynamicVertex = 1,
    kBufferStreamOutVertex = 2,
    kBufferStaticIndex = 3,
    kBufferDynamicIndex = 4,
    kBufferUnused = 5,
    kBufferComputeConstant = 6,
    kBufferCompute = 7,
    kBufferCounter = 8,
    kBufferUsageClassCount = 9,
};

enum : uint32_t
{
    kBufferFramesInFlight = 4,
};

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& pool, size_t size, int usageClass);
    ~DataBufferGLES();

    void Recreate(size_t size, const void* data);
    void EnsureStorage(size_t size);
    void Upload(size_t offset, size_t size, const void* data);
    void* Map(size_t offset, size_t size, uint32_t access);
    void FlushMappedRange(size_t offset, size_t size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size);
    void MarkWritten();
    void MarkUsed();
    void Release();
    bool IsInFlight() const;
    // Forgets the GL object without deleting it (the context died).
    void Forget() { m_Name = 0; m_Allocated = false; }

    uint32_t GetName() const { return m_Name; }
    size_t GetSize() const { return m_Size; }
    int GetUsageClass() const { return m_Class; }
    uint32_t GetUseFrame() const { return m_UseFrame; }

private:
    int UpdateTarget() const;

    BufferManagerGLES& m_Pool;
    uint32_t m_Name = 0;
    size_t m_Size;
    int m_Class;
    uint32_t m_GLUsage;
    bool m_Allocated = false;
    bool m_ReadOnlyMapping = false;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_WriteFrame = 0;
    uint32_t m_UseFrame = 0;
};

class BufferManagerGLES
{
public:
    ~BufferManagerGLES();
    DataBufferGLES* AcquireBuffer(size_t size, int usageClass);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    // Deletes the GL objects too unless the context is gone.
    void DestroyAll(bool contextLost = false);
    uint32_t GetFrame() const { return m_Frame; }
    size_t GetFreeCount() const;
    size_t GetInFlightCount() const { return m_InFlight.size(); }
    // GL buffer objects created by the pool's buffers since the start.
    uint64_t GetCreatedCount() const { return m_Created; }
    void NoteCreated() { ++m_Created; }

private:
    uint32_t m_Frame = 0;
    uint64_t m_Created = 0;
    std::vector<DataBufferGLES*> m_InFlight;
    // Per class, ordered by size; vectors so that steady churn allocates
    // nothing once they have grown.
    std::vector<DataBufferGLES*> m_Free[kBufferUsageClassCount];
    void InsertFree(DataBufferGLES* buffer);
};

// The process-wide pool, created on first use.
BufferManagerGLES& GetBufferManagerGLES();
bool HasBufferManagerGLES();
void DestroyBufferManagerGLES();
void DestroyAllBuffersGLES(bool contextLost);
void AdvanceBufferFrameGLES();

// Index and vertex buffers of the device interface over the pool.
class DrawBufferGLES
{
public:
    explicit DrawBufferGLES(bool index) : m_Index(index), m_Class(index ? kBufferStaticIndex : kBufferStaticVertex) {}
    ~DrawBufferGLES();
    void Update(int usage, int mode, size_t size, const void* data);
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t written);
    DataBufferGLES* GetStorage() const { return m_Storage; }
    size_t GetSize() const { return m_Size; }

private:
    void EnsureStorage(size_t size);
    void KeepStorageForPart(size_t end);
    int MapUsage(int usage) const;

    bool m_Index;
    int m_Usage = 0;
    int m_Mode = 0;
    size_t m_Size = 0;
    DataBufferGLES* m_Storage = nullptr;
    int m_Class;
    std::vector<uint8_t> m_Staging;
    bool m_MappedDirectly = false;
    bool m_WritePart = false; // the write covers a part and keeps the rest
    size_t m_WriteOffset = 0;
};

class IndexBufferGLES final : public IndexBuffer
{
public:
    DrawBufferGLES impl{true};
};
class VertexBufferGLES final : public VertexBuffer
{
public:
    DrawBufferGLES impl{false};
};

// The pool side of one of this device's buffers; null for a buffer of
// another kind. The classes are final, so their exact type is the test: a
// compare of the type, where a dynamic_cast walks the hierarchy on every
// draw's buffers.
inline DrawBufferGLES* DrawBufferOfGLES(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    const std::type_info& type = typeid(*buffer);
    if (type == typeid(VertexBufferGLES))
        return &static_cast<VertexBufferGLES*>(buffer)->impl;
    if (type == typeid(IndexBufferGLES))
        return &static_cast<IndexBufferGLES*>(buffer)->impl;
    return nullptr;
}

VertexDeclaration* CreateVertexDeclarationGLES(const VertexChannelsLayout& layout);
void DestroyVertexDeclarationGLES(VertexDeclaration* declaration);
const VertexChannelsLayout& GetVertexDeclarationLayoutGLES(const VertexDeclaration* declaration);
