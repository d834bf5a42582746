// Global operator new and delete, routed through the memory manager under the
// "NewDelete" label. Built only when VELTO_OVERRIDE_NEW is set (sanitizer
// builds leave them to the system). No form throws: after an out-of-memory
// report they answer null.
#if defined(VELTO_OVERRIDE_NEW)

#include "core/memory/MemoryManager.h"

#include <cstddef>
#include <new>

namespace
{
constexpr const char* kNewTag = "Overloaded New";
constexpr const char* kNewArrayTag = "Overloaded New[]";

inline void* NewBlock(size_t size, size_t alignment, const char* tag)
{
    // Tested before the cast below: 1 << 30 still fits an int32_t, while 1 << 31 would turn
    // negative.
    if (alignment > (size_t(1) << 30))
        return nullptr; // no block can be aligned like that
    // Alignments below 16 are raised, so 8 becomes 16 while 64 stays 64.
    return AllocateWithLabelOptions(size, alignment < 16 ? 16 : static_cast<int32_t>(alignment), kMemLabelNewDelete,
                                    kAllocateOptionNone, tag, 0);
}

inline void DeleteBlock(void* block) noexcept
{
    // The label must be the one NewBlock allocates under, since the block is released by pointer
    // and label alone.
    FreeWithLabelNoThrow(block, kMemLabelNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    // A request for 0 bytes becomes one for 4, so it still asks for a real block.
    return NewBlock(size == 0 ? 4 : size, 16, kNewTag);
}

void* operator new[](size_t size)
{
    return NewBlock(size == 0 ? 4 : size, 16, kNewArrayTag);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Size 0 is passed on unchanged here, unlike in the forms without nothrow.
    return NewBlock(size, 16, kNewTag);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, 16, kNewArrayTag);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    // Chosen by the compiler for over-aligned types: an alignas(64) type arrives here with 64.
    return NewBlock(size == 0 ? 4 : size, static_cast<size_t>(alignment), kNewTag);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewBlock(size == 0 ? 4 : size, static_cast<size_t>(alignment), kNewArrayTag);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(alignment), kNewTag);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(alignment), kNewArrayTag);
}

void operator delete(void* block) noexcept
{
    DeleteBlock(block);
}

void operator delete[](void* block) noexcept
{
    DeleteBlock(block);
}

// A nothrow new expression calls this form when the constructor throws.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    DeleteBlock(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    DeleteBlock(block);
}

void operator delete(void* block, size_t) noexcept
{
    // The size is ignored; it need not match the block anyway, as a request for 0 bytes was raised
    // to 4.
    DeleteBlock(block);
}

void operator delete[](void* block, size_t) noexcept
{
    DeleteBlock(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    // The alignment is not needed either, so aligned and ordinary blocks take the same path.
    DeleteBlock(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    DeleteBlock(block);
}

void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    DeleteBlock(block);
}

void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    DeleteBlock(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(block);
}

#endif
