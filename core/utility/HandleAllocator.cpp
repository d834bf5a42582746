/*
 * Keeps one element per index, which holds the full handle while the index is live and a link to
 * the next free index otherwise; the top 8 bits keep the version in both states. Allocation takes
 * the head of that list, and freeing puts an index back at the head, so the last one freed is
 * reused first.
 */
#include "core/utility/HandleAllocator.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"

HandleAllocator::HandleAllocator(MemoryLabel label) : m_Elements(label), m_NextFree(1)
{
    // Index 0 is never handed out.
    m_Elements.push_back(kInvalidIndex);
}

HandleAllocator::~HandleAllocator()
{
    m_Elements.clear_dealloc();
    m_NextFree = 0xFFFFFFFFu;
}

uint32_t HandleAllocator::AllocateHandle()
{
    const uint32_t count = static_cast<uint32_t>(m_Elements.size());
    if (m_NextFree == count)
    {
        // The last index would be the invalid one.
        VELTO_FAIL_IF_V(count >= kInvalidIndex, "HandleAllocator: all handles are in use", kInvalidIndex);
        // The new element links to the index after it, the next end of the array. The first call
        // stores 2 at index 1 and returns 0x01000001; freed and allocated again, index 1 gives
        // 0x02000001. Versions wrap from 255 to 0.
        m_Elements.push_back((count + 1) & kIndexMask);
    }
    const uint32_t index = m_NextFree;
    VELTO_ASSERT(index != 0 && index < m_Elements.size());
    const uint32_t element = m_Elements[index];
    m_NextFree = element & kIndexMask;
    const uint32_t version = ((element >> kVersionShift) + 1) & 0xFFu;
    const uint32_t handle = index | (version << kVersionShift);
    m_Elements[index] = handle;
    return handle;
}

void HandleAllocator::PushFree(uint32_t index)
{
    VELTO_ASSERT(IsAllocatedIndex(index));
    m_Elements[index] = (m_Elements[index] & ~static_cast<uint32_t>(kIndexMask)) | (m_NextFree & kIndexMask);
    m_NextFree = index;
}

void HandleAllocator::FreeHandle(uint32_t handle)
{
    if (IsValid(handle))
        PushFree(handle & kIndexMask);
}

void HandleAllocator::FreeIndex(uint32_t index)
{
    if (IsAllocatedIndex(index))
        PushFree(index);
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Elements.size() && m_Elements[index] == handle;
}

void HandleAllocator::FreeAll()
{
    const uint32_t count = static_cast<uint32_t>(m_Elements.size());
    for (uint32_t index = 1; index < count; ++index)
    {
        // A free element never links to itself, so low bits equal to the index mark a live one.
        if ((m_Elements[index] & kIndexMask) == index)
            PushFree(index);
    }
}
