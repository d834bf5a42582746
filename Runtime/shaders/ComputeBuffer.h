/*
 * Declares an owner for one device compute buffer, created in the constructor and released in the
 * destructor, with its count, stride and type fixed for life.
 */
#pragma once
// The native side of script compute buffers over the device's compute-buffer
// operations.
#include "Runtime/gfx/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class ComputeBuffer
{
public:
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type);
    ~ComputeBuffer();
    // Not copyable, since two owners would release the same ID twice.
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    void SetData(const void* data, size_t size);
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }

private:
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Type;
    // 0 means no buffer; the methods that use the ID then do nothing.
    ComputeBufferID m_BufferID = 0;
};
