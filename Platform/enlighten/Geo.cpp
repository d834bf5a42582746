// The kit's base layer: the memory stream, the C-library allocator and the
// installed-allocator hooks.
#include "Platform/enlighten/EnlightenGeo.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Geo
{

namespace
{
// Fallback that GetMemoryAllocator hands out while no allocator is installed.
AnsiAllocator g_DefaultAllocator;
// Null means that no allocator is installed. The release store and acquire load let a thread that
// sees the pointer also see the allocator's finished setup.
std::atomic<IGeoMemoryAllocator*> g_Allocator{nullptr};
} // namespace

MemoryStream::MemoryStream(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}

MemoryStream::~MemoryStream()
{
    // Only the buffer grown by Write is freed here. Caller memory is held in m_Data alone and
    // stays with the caller.
    std::free(m_Owned);
}

size_t MemoryStream::Write(const void* data, size_t elementSize, size_t count)
{
    const size_t n = elementSize * count;
    if (n == 0)
        return count;
    if (m_Data && !m_Owned)
    {
        // A stream over caller memory is read-only.
        m_Ok = false;
        return 0;
    }
    const size_t end = static_cast<size_t>(m_Position) + n;
    if (end > m_Capacity)
    {
        size_t capacity = m_Capacity ? m_Capacity : 256;
        // Doubling keeps repeated small writes from reallocating each time: from an empty stream,
        // an end of 700 goes 256, 512, 1024.
        while (capacity < end)
            capacity *= 2;
        // The result goes to a temporary because a failed realloc leaves the old block valid, and
        // m_Owned must still point to it.
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Owned, capacity));
        if (!grown)
        {
            m_Ok = false;
            return 0;
        }
        m_Owned = grown;
        m_Capacity = capacity;
    }
    // A Seek past the end leaves a gap, which is zeroed so that no uninitialised bytes become
    // readable.
    if (m_Position > m_Size)
        std::memset(m_Owned + m_Size, 0, static_cast<size_t>(m_Position) - m_Size);
    std::memcpy(m_Owned + m_Position, data, n);
    // realloc may have moved the block, so the read pointer is set again.
    m_Data = m_Owned;
    m_Position = end;
    if (end > m_Size)
        m_Size = end;
    return count;
}

size_t MemoryStream::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    const size_t available = m_Position < m_Size ? m_Size - static_cast<size_t>(m_Position) : 0;
    const size_t wanted = elementSize * count;
    // The division catches a product that wrapped around before it is compared with the bytes
    // left.
    if (wanted / elementSize != count || wanted > available)
    {
        const size_t whole = available / elementSize;
        m_Ok = false;
        return whole;
    }
    std::memcpy(buffer, m_Data + m_Position, wanted);
    m_Position += wanted;
    return count;
}

bool MemoryStream::Seek(uint64_t position)
{
    m_Position = position;
    return true;
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*, int, const char*)
{
    if (size == 0)
        return nullptr;
    if (alignment < alignof(std::max_align_t))
        alignment = alignof(std::max_align_t);
    // aligned_alloc wants a size that is a multiple of the alignment: 20 bytes at 16 become 32.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block)
        __atomic_add_fetch(&m_LiveBlocks, 1, __ATOMIC_RELAXED);
    return block;
}

void AnsiAllocator::Free(void* pointer, const char*, int, const char*)
{
    if (!pointer)
        return;
    std::free(pointer);
    __atomic_sub_fetch(&m_LiveBlocks, 1, __ATOMIC_RELAXED);
}

int64_t AnsiAllocator::GetLiveBlockCount() const
{
    return __atomic_load_n(&m_LiveBlocks, __ATOMIC_RELAXED);
}

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    // Storing null goes back to the default allocator. AlignedFree uses the allocator installed at
    // the time of the call, so change it only while no blocks are live.
    g_Allocator.store(allocator, std::memory_order_release);
}

IGeoMemoryAllocator* GetMemoryAllocator()
{
    IGeoMemoryAllocator* allocator = g_Allocator.load(std::memory_order_acquire);
    return allocator ? allocator : &g_DefaultAllocator;
}

void* AlignedMalloc(size_t size, size_t alignment, const char* file, int line, const char* description)
{
    if (size == 0)
        return nullptr;
    return GetMemoryAllocator()->Allocate(size, alignment < 8 ? 8 : alignment, file, line, description);
}

void AlignedFree(void* pointer, const char* file, int line, const char* description)
{
    if (pointer)
        GetMemoryAllocator()->Free(pointer, file, line, description);
}

} // namespace Geo
