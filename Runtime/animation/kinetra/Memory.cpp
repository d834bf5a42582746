/*
 * Hands out raw storage through four allocators behind one interface. The arena carves requests
 * from the last block of a chain and gives memory back only as a whole, while the forwarder makes
 * one engine allocation per call. The recycler sits on another allocator and keeps returned blocks
 * on lists by size, finding a block's list again through a header in front of the pointer. The
 * last one moves a cursor through a caller's buffer. Requests too large to serve get null.
 */
#include "Runtime/animation/kinetra/Memory.h"

#include "core/memory/MemoryManager.h"

namespace kinetra::memory
{
namespace
{
constexpr uint64_t kBlockHeaderBytes = 24;
// Header plus the most padding needed to reach a 16-aligned data start.
constexpr uint64_t kBlockOverhead = kBlockHeaderBytes + 15;
// Larger requests cannot be real and would wrap the size arithmetic.
constexpr uint64_t kLargestRequest = uint64_t(1) << 62;

inline uint8_t* AlignUp(uint8_t* p, uint64_t alignment)
{
    // Holds only for a power of two: with 16 the mask is 15, so address 40 becomes (40 + 15) & ~15
    // = 48, while 48 stays 48.
    const uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + mask) & ~mask);
}
} // namespace

ChainedAllocator::ChainedAllocator(uint64_t blockSize) : m_BlockSize(blockSize) {}

ChainedAllocator::~ChainedAllocator()
{
    Reset();
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(uint64_t capacity)
{
    // The overhead covers the header and the worst padding, so capacity bytes remain behind
    // dataStart. From a 16-aligned address the data starts at byte 32.
    void* memory = AllocateWithLabel(static_cast<size_t>(capacity + kBlockOverhead), kMemAnimation, 0, 16, __FILE__,
                                     __LINE__);
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->dataStart = AlignUp(static_cast<uint8_t*>(memory) + kBlockHeaderBytes, 16);
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Tail)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    // Allocate looks only at the tail, so bytes left over in the previous block stay unused until
    // Reset.
    m_Cursor = block->dataStart;
}

void* ChainedAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (size > kLargestRequest || alignment > kLargestRequest)
        return nullptr;
    if (m_Head == nullptr)
        Append(NewBlock(m_BlockSize));
    // The aligned block itself must fit (not size + alignment - 1), so that a
    // blob reserved with its exact size fills its block to the last byte.
    const uint8_t* end = m_Tail->dataStart + m_Tail->capacity;
    uint8_t* p = AlignUp(m_Cursor, alignment);
    // Aligning can step past the end; without the first test end - p would be negative and turn
    // into a huge unsigned room.
    if (p > end || static_cast<uint64_t>(end - p) < size)
    {
        // Block data is only 16-aligned, so the worst alignment gap is added: 100 bytes at 64 ask
        // for 163, and the second AlignUp still leaves room for them.
        const uint64_t need = size + alignment - 1;
        Append(NewBlock(need > m_BlockSize ? need : m_BlockSize));
        p = AlignUp(m_Cursor, alignment);
    }
    m_Cursor = p + size;
    return p;
}

void ChainedAllocator::Reserve(uint64_t length)
{
    if (length == 0 || length > kLargestRequest)
        return;
    // The first block gets exactly length, even below the block size; later ones never fall below
    // it. With a block size of 4096, Reserve(100) makes 100 bytes on an empty chain and 4096
    // afterwards.
    const uint64_t capacity = m_Head == nullptr ? length : (length > m_BlockSize ? length : m_BlockSize);
    Append(NewBlock(capacity));
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

uint64_t ChainedAllocator::GetCapacity() const
{
    uint64_t total = 0;
    for (const Block* b = m_Head; b; b = b->next)
        total += b->capacity;
    return total;
}

uint32_t ChainedAllocator::GetBlockCount() const
{
    uint32_t n = 0;
    for (const Block* b = m_Head; b; b = b->next)
        ++n;
    return n;
}

void* KinetraAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    if (size > kLargestRequest)
        return nullptr;
    return AllocateWithLabelOptions(static_cast<size_t>(size), static_cast<int32_t>(alignment ? alignment : 1), m_Label,
                                    kAllocateOptionNone, __FILE__, __LINE__);
}

void KinetraAllocator::Deallocate(void* pointer)
{
    if (pointer)
        FreeWithLabel(pointer, m_Label);
}

namespace
{
// The 16 bytes in front of every block of the recycling allocator: its size
// list (or none) and its distance from the source's block.
constexpr uint64_t kRecycledHeader = 16;
// Lies above every list index, so the range test in Deallocate sends such blocks back to the
// source.
constexpr uint32_t kNotRecycled = ~0u;

struct RecycledHeader
{
    uint32_t list;
    uint32_t offset;
};

RecycledHeader& HeaderOf(void* pointer)
{
    return *reinterpret_cast<RecycledHeader*>(static_cast<uint8_t*>(pointer) - kRecycledHeader);
}
} // namespace

RecyclingAllocator::~RecyclingAllocator()
{
    for (SizeList& list : m_Lists)
        while (FreeBlock* b = list.head)
        {
            list.head = b->next;
            // Listed blocks all have the 16-byte offset; those with larger alignments never enter
            // a list.
            m_Source.Deallocate(reinterpret_cast<uint8_t*>(b) - kRecycledHeader);
        }
}

void* RecyclingAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    // Half the limit each, so that size + alignment below stays within the limit the sources apply
    // themselves.
    if (size > kLargestRequest / 2 || alignment > kLargestRequest / 2)
        return nullptr;
    if (alignment > kRecycledHeader)
    {
        // Rare: served by the source each time, the header still in front.
        uint8_t* block = static_cast<uint8_t*>(m_Source.Allocate(size + alignment, alignment));
        if (block == nullptr)
            return nullptr;
        // Skipping one whole alignment step keeps the result aligned and leaves room for the
        // header: at 64 the caller gets block + 64, the header sits at block + 48, and offset 64
        // leads back to the block.
        HeaderOf(block + alignment) = {kNotRecycled, uint32_t(alignment)};
        return block + alignment;
    }
    // A returned block stores the list link in its own bytes and must hold a pointer. This also
    // keeps size 0 from matching an unused list.
    if (size < sizeof(FreeBlock))
        size = sizeof(FreeBlock);
    uint32_t list = kNotRecycled;
    for (uint32_t i = 0; i < kSizeCount; ++i)
    {
        if (m_Lists[i].size == size)
        {
            list = i;
            break;
        }
        // Lists are claimed in order and never released, so the first unused one ends the search.
        // Once all are taken, a new size keeps kNotRecycled and is not listed when freed.
        if (m_Lists[i].size == 0)
        {
            m_Lists[i].size = size;
            list = i;
            break;
        }
    }
    if (list != kNotRecycled && m_Lists[list].head)
    {
        FreeBlock* b = m_Lists[list].head;
        m_Lists[list].head = b->next;
        return b;
    }
    uint8_t* block = static_cast<uint8_t*>(m_Source.Allocate(size + kRecycledHeader, kRecycledHeader));
    if (block == nullptr)
        return nullptr;
    HeaderOf(block + kRecycledHeader) = {list, uint32_t(kRecycledHeader)};
    return block + kRecycledHeader;
}

void RecyclingAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    const RecycledHeader header = HeaderOf(pointer);
    if (header.list >= kSizeCount)
    {
        m_Source.Deallocate(static_cast<uint8_t*>(pointer) - header.offset);
        return;
    }
    const uint32_t list = header.list;
    // The link overwrites the caller's bytes but not the header in front, which is why Allocate
    // can hand the block out again without rewriting it.
    m_Lists[list].head = new (pointer) FreeBlock{m_Lists[list].head};
}

uint32_t RecyclingAllocator::GetFreeCount() const
{
    uint32_t n = 0;
    for (const SizeList& list : m_Lists)
        for (const FreeBlock* b = list.head; b; b = b->next)
            ++n;
    return n;
}

void* InPlaceAllocator::Allocate(uint64_t size, uint64_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    uint8_t* p = AlignUp(m_Cursor, alignment);
    // Compared as distances so that a size near the top cannot wrap.
    const uint64_t offset = static_cast<uint64_t>(p - m_Start);
    // The first test catches an address that wrapped while aligning, the second keeps m_Size -
    // offset from going below zero. With 90 of 100 bytes used from a 16-aligned start, a
    // 16-aligned request begins at 96 and can have 4 bytes. A refusal leaves the cursor where it
    // was.
    if (p < m_Cursor || offset > m_Size || size > m_Size - offset)
        return nullptr;
    m_Cursor = p + size;
    return p;
}
} // namespace kinetra::memory
