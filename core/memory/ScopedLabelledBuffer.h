#pragma once
// Owners of temporary memory (label TempAlloc, the calling thread's stack):
// scratch space that lives for one scope and is freed on the thread that took
// it.
#include "core/memory/EngineString.h"
#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <vector>

class ScopedLabelledBuffer
{
public:
    ScopedLabelledBuffer() noexcept = default;
    // A size of 0 allocates nothing.
    explicit ScopedLabelledBuffer(size_t size, int32_t alignment = 16) { Allocate(size, alignment); }
    ~ScopedLabelledBuffer() { Free(); }

    ScopedLabelledBuffer(const ScopedLabelledBuffer&) = delete;
    ScopedLabelledBuffer& operator=(const ScopedLabelledBuffer&) = delete;

    // Replaces the held block with a new one of the given size.
    void* Allocate(size_t size, int32_t alignment = 16)
    {
        Free();
        if (size != 0)
            m_Block = AllocateWithLabelOptions(size, alignment, kMemLabelTempAlloc, 0, "", __LINE__);
        return m_Block;
    }

    void* Get() const noexcept { return m_Block; }
    template <typename T> T* As() const noexcept { return static_cast<T*>(m_Block); }

private:
    void Free() noexcept
    {
        if (m_Block != nullptr)
            FreeWithLabelNoThrow(m_Block, kMemLabelTempAlloc);
        m_Block = nullptr;
    }

    void* m_Block = nullptr;
};

// The vector form: its storage comes from the temporary stack and is freed
// there when the vector dies.
template <typename T> using ScopedLabelledVector = std::vector<T, LabelledAllocator<T, kMemLabelTempAlloc>>;
