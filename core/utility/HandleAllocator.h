#pragma once
// Hands out 32-bit handles: a 24-bit index and an 8-bit version. A freed index
// comes back with the next version, so stale handles stop being valid.
#include "core/memory/dynamic_array.h"

#include <cstdint>

class HandleAllocator
{
public:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFFu,
        kInvalidIndex = 0x00FFFFFFu,
        kVersionShift = 24,
    };

    explicit HandleAllocator(MemoryLabel label);
    ~HandleAllocator();

    HandleAllocator(const HandleAllocator&) = delete;
    HandleAllocator& operator=(const HandleAllocator&) = delete;

    // Answers kInvalidIndex (and logs) once all 2^24 - 2 indices are in use.
    uint32_t AllocateHandle();
    uint32_t AllocateIndex() { return AllocateHandle() & kIndexMask; }
    // Freeing a handle that is not live (stale, already freed, out of range)
    // does nothing.
    void FreeHandle(uint32_t handle);
    void FreeIndex(uint32_t index);
    bool IsValid(uint32_t handle) const;
    // Frees every live handle; versions are kept.
    void FreeAll();

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetVersion(uint32_t handle) { return handle >> kVersionShift; }

private:
    bool IsAllocatedIndex(uint32_t index) const
    {
        return index != 0 && index < m_Elements.size() && (m_Elements[index] & kIndexMask) == index;
    }
    void PushFree(uint32_t index);

    dynamic_array<uint32_t> m_Elements;
    uint32_t m_NextFree;
};
