/*
 * Carves allocations out of malloc'd blocks that threads share. Allocate claims space in the
 * current block by raising two atomic counters, and SwitchBlock picks another block when that one
 * is full. Deallocate does no more than lower the block's live count; the space is usable again
 * once the count is 0 and the block restarts from its beginning. If no block can take a request,
 * AllocateOverflow borrows from another label and marks the header, so that Contains, Deallocate
 * and Reallocate recognise both kinds.
 */
#include "core/memory/ThreadsafeLinearAllocator.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using velto::memory::kMaxAllocationSize;

// A failed malloc leaves no blocks and the index at -1, so requests then go straight to the
// overflow label.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(std::clamp(maxBlocks, 1, kMaxBlockLimit))
{
    // Start with one block so that overflow only begins once blocks run out.
    if (char* memory = static_cast<char*>(std::malloc(m_BlockSize)))
    {
        m_Blocks[0].memory.store(memory, std::memory_order_relaxed);
        m_NumBlocks.store(1, std::memory_order_relaxed);
        m_CurrentBlock.store(0, std::memory_order_relaxed);
    }
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    const int count = m_NumBlocks.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        std::free(m_Blocks[i].memory.load(std::memory_order_relaxed));
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    if (size >= kMaxAllocationSize)
        return nullptr;
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    // Leaves room for the header and the worst alignment shift: the user pointer lands 16 to align
    // + 15 bytes past raw. With size 100 and align 16, total is 131. A raw start 131 bytes past an
    // aligned base gives 131 + 31 = 162, rounded down to 160, so the offset is 29.
    const size_t total = size + align + 15;
    if (total >= m_BlockSize)
        return AllocateOverflow(size, align, total);
    for (;;)
    {
        const int index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return AllocateOverflow(size, align, total);
        Block& block = m_Blocks[index];
        // The live count goes up first, so that the block already counts as busy while its space
        // is being claimed.
        block.live.fetch_add(1, std::memory_order_acq_rel);
        const int64_t used =
            block.used.fetch_add(static_cast<int64_t>(total), std::memory_order_acq_rel) + static_cast<int64_t>(total);
        // `used` is the end of this claim. A claim that runs past the block is not taken back, so
        // later ones fail too until the block is restarted.
        if (used <= static_cast<int64_t>(m_BlockSize))
        {
            char* raw = block.memory.load(std::memory_order_relaxed) + used - static_cast<int64_t>(total);
            char* user =
                reinterpret_cast<char*>(velto::memory::AlignDown(reinterpret_cast<uintptr_t>(raw) + 15 + align, align));
            Header* header = HeaderOf(user);
            header->size = size;
            // The index is at most 63 and fits in bits 1 to 6; the offset starts at bit 9. Offset
            // 29 in block 3 gives 29 * 512 + 6 = 14854.
            header->placement = static_cast<uint32_t>((user - raw) << 9) | static_cast<uint32_t>(index << 1);
            header->marker = kLiveMarker;
            return user;
        }
        // Taking the count back can itself drain the block, if its other allocations were freed
        // meanwhile.
        if (block.live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            OnBlockDrained(index);
        SwitchBlock(index);
    }
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment, size_t total)
{
    char* raw = static_cast<char*>(AllocateWithLabelOptions(total, 16, kMemLabelTempOverflow, 0, "", __LINE__));
    if (raw == nullptr)
        return nullptr;
    // Must rise before the pointer is handed out, since OverflowContains answers no while the
    // count is 0.
    m_OverflowCount.fetch_add(1, std::memory_order_acq_rel);
    size_t known = m_MaxOverflowAlignment.load(std::memory_order_relaxed);
    while (alignment > known && !m_MaxOverflowAlignment.compare_exchange_weak(known, alignment))
    {
    }
    char* user =
        reinterpret_cast<char*>(velto::memory::AlignDown(reinterpret_cast<uintptr_t>(raw) + 15 + alignment, alignment));
    Header* header = HeaderOf(user);
    header->size = size;
    // Bit 0 tells overflow allocations apart. With raw at 0x1010 and alignment 64, the user
    // pointer is 0x1040 and the offset 48.
    header->placement = static_cast<uint32_t>((user - raw) << 9) | 1u;
    header->marker = kLiveMarker;
    return user;
}

void ThreadsafeLinearAllocator::SwitchBlock(int full)
{
    MutexAutoLock lock(m_Mutex);
    // Several threads can fail on the same block: the first one in switches, the others find the
    // index changed and retry.
    if (m_CurrentBlock.load(std::memory_order_acquire) != full)
        return;
    const int count = m_NumBlocks.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        if (i != full && m_Blocks[i].live.load(std::memory_order_acquire) == 0)
        {
            m_Blocks[i].used.store(0, std::memory_order_release);
            m_CurrentBlock.store(i, std::memory_order_release);
            return;
        }
    }
    if (count < m_MaxBlocks)
    {
        if (char* memory = static_cast<char*>(std::malloc(m_BlockSize)))
        {
            m_Blocks[count].used.store(0, std::memory_order_relaxed);
            m_Blocks[count].live.store(0, std::memory_order_relaxed);
            // Memory, count, index, in that order: a thread that reads the new index finds the
            // block's pointer already set.
            m_Blocks[count].memory.store(memory, std::memory_order_release);
            m_NumBlocks.store(count + 1, std::memory_order_release);
            m_CurrentBlock.store(count, std::memory_order_release);
            return;
        }
    }
    // No other block is idle and none could be added: requests overflow until OnBlockDrained names
    // a block again.
    m_CurrentBlock.store(-1, std::memory_order_release);
}

void ThreadsafeLinearAllocator::OnBlockDrained(int index)
{
    if (m_CurrentBlock.load(std::memory_order_acquire) != -1)
        return;
    MutexAutoLock lock(m_Mutex);
    if (m_CurrentBlock.load(std::memory_order_acquire) == -1 &&
        m_Blocks[index].live.load(std::memory_order_acquire) == 0)
    {
        m_Blocks[index].used.store(0, std::memory_order_release);
        m_CurrentBlock.store(index, std::memory_order_release);
    }
}

int ThreadsafeLinearAllocator::BlockIndexOf(const void* block) const
{
    // This is an address test only: a pointer into the middle of an allocation also gives an
    // index.
    const char* p = static_cast<const char*>(block);
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory.load(std::memory_order_acquire);
        if (p >= memory && p < memory + m_BlockSize)
            return i;
    }
    return -1;
}

bool ThreadsafeLinearAllocator::OverflowContains(const void* block)
{
    if (m_OverflowCount.load(std::memory_order_acquire) <= 0 || block == nullptr)
        return false;
    BaseAllocator* overflow = GetMemoryManager().GetAllocatorForLabel(kMemLabelTempOverflow);
    // Asking this allocator about its own label would recurse through Contains.
    if (overflow == nullptr || overflow == this)
        return false;
    // An overflow block's user pointer lies a multiple of 16 bytes, at most
    // the largest alignment used, past the start of a block of label 100.
    const uintptr_t p = reinterpret_cast<uintptr_t>(block);
    if ((p & 15) != 0)
        return false;
    // The offset is not known before the header is found, so candidates are tried 16 bytes apart.
    // If 64 is the largest alignment so far, the limit is 79 and the last offset tried is 64.
    const size_t maxOffset = m_MaxOverflowAlignment.load(std::memory_order_relaxed) + 15;
    for (size_t offset = 16; offset <= maxOffset && offset <= p; offset += 16)
    {
        const void* raw = reinterpret_cast<const void*>(p - offset);
        if (!overflow->Contains(raw))
            continue;
        // The nearest block start below: the pointer is ours only if it lies
        // in that block with our header in front of it.
        if (offset >= overflow->GetPtrSize(raw))
            return false;
        const Header* header = HeaderOf(block);
        return header->marker == kLiveMarker && (header->placement & 1) != 0 && (header->placement >> 9) == offset;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Contains(const void* block)
{
    return BlockIndexOf(block) >= 0 || OverflowContains(block);
}

bool ThreadsafeLinearAllocator::Deallocate(void* block)
{
    const int index = BlockIndexOf(block);
    if (index < 0)
    {
        if (!OverflowContains(block))
            return false;
        Header* header = HeaderOf(block);
        header->marker = kFreedMarker;
        char* raw = static_cast<char*>(block) - (header->placement >> 9);
        m_OverflowCount.fetch_sub(1, std::memory_order_acq_rel);
        FreeWithLabel(raw, kMemLabelTempOverflow);
        return true;
    }
    Header* header = HeaderOf(block);
    if (header->marker != kLiveMarker)
        return false; // freed twice, or not a block start
    // Written before the count drops: at 0 another thread may restart the block and reuse this
    // header's bytes.
    header->marker = kFreedMarker;
    if (m_Blocks[index].live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OnBlockDrained(index);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!Contains(block))
        return nullptr;
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    Header* header = HeaderOf(block);
    // Shrinking stays in place and gives no space back. The header keeps just the new size, so an
    // allocation cut from 200 to 50 bytes moves when it grows to 100. The mask needs the alignment
    // to be a power of two.
    if (header->size >= size && (reinterpret_cast<uintptr_t>(block) & (align - 1)) == 0)
    {
        header->size = size;
        return block;
    }
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min<size_t>(header->size, size));
    Deallocate(block);
    return fresh;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* block)
{
    return Contains(block) ? static_cast<size_t>(HeaderOf(block)->size) : 0;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t used = 0;
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        // Padding and headers count here, overflow allocations do not. Failed claims push `used`
        // past the block's end, hence the cap.
        if (m_Blocks[i].live.load(std::memory_order_relaxed) > 0)
            used +=
                std::min<size_t>(static_cast<size_t>(m_Blocks[i].used.load(std::memory_order_relaxed)), m_BlockSize);
    }
    return used;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize() const
{
    return m_BlockSize * static_cast<size_t>(m_NumBlocks.load(std::memory_order_relaxed));
}

int ThreadsafeLinearAllocator::GetNumberOfAllocations() const
{
    int live = m_OverflowCount.load(std::memory_order_relaxed);
    const int count = m_NumBlocks.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        live += m_Blocks[i].live.load(std::memory_order_relaxed);
    return live;
}
