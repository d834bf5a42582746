/*
 * Pairs a compute buffer ID with the device resource behind it and forwards uploads and counter
 * copies to the device. The constructor needs a device to exist.
 */
#include "Runtime/shaders/ComputeBuffer.h"

#include "Runtime/gfx/GfxDevice.h"

#include <algorithm>

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type)
{
    GfxDevice& device = GetGfxDevice();
    m_BufferID = device.CreateComputeBufferID();
    device.CreateComputeBuffer(m_BufferID, static_cast<size_t>(count), static_cast<size_t>(stride), type);
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_BufferID == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // The resource goes first, while its ID is still reserved, and only then is the ID given back.
    device.DestroyComputeBuffer(m_BufferID);
    device.FreeComputeBufferID(m_BufferID);
    m_BufferID = 0;
}

void ComputeBuffer::SetData(const void* data, size_t size)
{
    if (data == nullptr || size == 0 || m_BufferID == 0)
        return;
    size_t bytes = 0;
    if (m_Stride != 0)
    {
        // Whole elements that fit both the buffer and the data; the product
        // saturates instead of wrapping.
        const uint64_t capacity = m_Count > UINT64_MAX / m_Stride ? UINT64_MAX : m_Count * m_Stride;
        const uint64_t limit = std::min<uint64_t>(capacity, size);
        // With stride 16, count 10 and 100 bytes of data, the limit is 100 and 96 bytes are sent.
        // A stride of 0 sends none.
        bytes = static_cast<size_t>(m_Stride * (limit / m_Stride));
    }
    GetGfxDevice().SetComputeBufferData(m_BufferID, data, bytes);
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->m_BufferID == 0 || destination->m_BufferID == 0)
        return;
    // Only types with bit 2 or 4 set are copied from; for others the call does nothing.
    if ((source->m_Type & (2u | 4u)) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, offset);
}
