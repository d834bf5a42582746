#pragma once
// The allocator behind global operator new/delete: the system heap with a
// 16-byte header in front of each block. The header carries the requested
// size and a tag derived from the block's address, so the allocator can tell
// its own blocks from any other pointer without asking the system heap.
#include "core/memory/BaseAllocator.h"

class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, static_cast<size_t>(alignment)); }
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override;
    bool TryDeallocate(void* block) override { return Deallocate(block); }
    bool Contains(const void* block) override { return OwnsBlock(block); }
    size_t GetPtrSize(const void* block) override { return OwnsBlock(block) ? BlockSize(block) : 0; }

    // The block format needs no instance: blocks stay recognisable and can be
    // freed after the allocator object is gone (after the manager's teardown).
    static void* AllocateBlock(size_t size, size_t alignment);
    static bool OwnsBlock(const void* block);
    static size_t BlockSize(const void* block);
    static void FreeBlock(void* block);
};
