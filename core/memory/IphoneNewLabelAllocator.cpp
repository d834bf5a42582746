/*
 * Hands out system-heap blocks with a 16-byte header directly in front of the caller's pointer and
 * later recognises them from that header. Allocation writes the size, the offset back to the
 * system block and an address-derived tag; the ownership test compares the tag, and freeing clears
 * it before the system block goes back. Blocks that start on a 4,096-byte page boundary are
 * recognised through a mutex-guarded hash table of addresses instead, filled on allocation and
 * cleared on free. Resizing copies into a fresh block and frees the old one afterwards.
 */
#include "core/memory/IphoneNewLabelAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

#if defined(VELTO_ASAN) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELTO_NEW_DELETE_ASAN 1
#endif

namespace
{
static_assert(alignof(std::max_align_t) >= 16, "malloc must give 16-byte alignment");

constexpr uintptr_t kTagKey = 0x5a17c0de9e3779b9ull;
constexpr uintptr_t kPageMask = 4095;

struct Header
{
    // Example: 100 bytes at alignment 64 store 100 << 8 | 6 = 25606, since the offset 64 is 1 <<
    // 6.
    uint64_t sizeAndOffset; // size << 8 | log2(offset from the system block)
    uint64_t tag;           // address ^ kTagKey
};
static_assert(sizeof(Header) == 16, "new/delete header");

Header* HeaderOf(const void* block)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

// A block whose address starts a page may have its header on a page nobody
// else maps, so reading in front of a stranger's page-aligned pointer is not
// safe. Those few blocks are listed here instead.
class PageAlignedBlocks
{
public:
    bool Insert(uintptr_t block)
    {
        Lock lock;
        // Keeps the table at most half used, tombstones included, so that a probe meets an empty
        // slot and Find ends. With 64 slots the 33rd use grows it: (32 + 1) * 2 = 66 > 64. A
        // capacity of 0 grows on the first insert.
        if ((m_Used + 1) * 2 > m_Capacity && !Grow())
            return false;
        size_t i = Slot(block, m_Capacity);
        // Live addresses are above kTombstone, so the probe stops at the first empty or erased
        // slot. An erased slot is already counted in m_Used, hence the test below.
        while (m_Table[i] > kTombstone)
            i = (i + 1) & (m_Capacity - 1);
        if (m_Table[i] == kEmpty)
            ++m_Used;
        m_Table[i] = block;
        return true;
    }
    bool Contains(uintptr_t block)
    {
        Lock lock;
        return Find(block) != nullptr;
    }
    void Erase(uintptr_t block)
    {
        Lock lock;
        // The slot must not become empty: Find stops at an empty slot and would miss entries that
        // had been pushed past this one.
        if (uintptr_t* entry = Find(block))
            *entry = kTombstone;
    }

private:
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kTombstone = 1;
    struct Lock
    {
        Lock() { pthread_mutex_lock(&gMutex); }
        ~Lock() { pthread_mutex_unlock(&gMutex); }
    };
    static size_t Slot(uintptr_t block, size_t capacity)
    {
        // The twelve low bits of a page-aligned address are zero and are shifted out before
        // hashing. The mask needs a capacity that is a power of two, which Grow keeps by doubling
        // from 64.
        return static_cast<size_t>(((block >> 12) * 0x9E3779B97F4A7C15ull) >> 20) & (capacity - 1);
    }
    uintptr_t* Find(uintptr_t block)
    {
        if (m_Capacity == 0)
            return nullptr;
        for (size_t i = Slot(block, m_Capacity);; i = (i + 1) & (m_Capacity - 1))
        {
            if (m_Table[i] == block)
                return &m_Table[i];
            if (m_Table[i] == kEmpty)
                return nullptr;
        }
    }
    bool Grow()
    {
        const size_t capacity = m_Capacity ? m_Capacity * 2 : 64;
        // calloc's zeroed slots read as kEmpty. Going through operator new instead could lead back
        // into this table while its lock is held.
        uintptr_t* table = static_cast<uintptr_t*>(std::calloc(capacity, sizeof(uintptr_t)));
        if (table == nullptr)
            return false;
        size_t used = 0;
        for (size_t i = 0; i < m_Capacity; ++i)
        {
            const uintptr_t block = m_Table[i];
            // Tombstones are left behind, so the rebuilt table's m_Used counts live entries alone.
            if (block <= kTombstone)
                continue;
            size_t j = Slot(block, capacity);
            while (table[j] != kEmpty)
                j = (j + 1) & (capacity - 1);
            table[j] = block;
            ++used;
        }
        std::free(m_Table);
        m_Table = table;
        m_Capacity = capacity;
        m_Used = used;
        return true;
    }

    static pthread_mutex_t gMutex;
    uintptr_t* m_Table = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0; // live entries and tombstones
};

constinit pthread_mutex_t PageAlignedBlocks::gMutex = PTHREAD_MUTEX_INITIALIZER;
// Constant-initialised and never destroyed: in use before and after main.
constinit PageAlignedBlocks gPageAligned;

bool IsPageAligned(uintptr_t block)
{
    return (block & kPageMask) == 0;
}

// Reads the tag word in front of any pointer, ours or not. For a stranger's
// pointer that word may be another allocator's header, a freed block or a
// redzone: the value is only compared, so the sanitizers are told not to
// check this one read.
__attribute__((no_sanitize("address", "thread"), noinline)) uint64_t ReadTag(const uint64_t* tag)
{
    return *static_cast<const volatile uint64_t*>(tag);
}
} // namespace

void* IphoneNewLabelAllocator::AllocateBlock(size_t size, size_t alignment)
{
    if (size >= velto::memory::kMaxAllocationSize)
        return nullptr;
    // The offset has room for the header and keeps the requested alignment. At alignment 64 the
    // header fills the last 16 of the 64 leading bytes.
    const size_t offset = alignment > 16 ? alignment : 16;
    void* raw = nullptr;
    if (offset == 16)
        raw = std::malloc(size + offset);
    else if (posix_memalign(&raw, offset, size + offset) != 0)
        raw = nullptr;
    if (raw == nullptr)
        return nullptr;
    char* block = static_cast<char*>(raw) + offset;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // OwnsBlock consults the table alone for such a block, so an unlisted one could not be freed.
    // The allocation fails instead.
    if (IsPageAligned(address) && !gPageAligned.Insert(address))
    {
        std::free(raw);
        return nullptr;
    }
    Header* header = HeaderOf(block);
    header->sizeAndOffset = (static_cast<uint64_t>(size) << 8) | static_cast<uint64_t>(__builtin_ctzll(offset));
    // An ownership test on another thread may read this word at the same moment, hence the atomic
    // store.
    __atomic_store_n(&header->tag, address ^ kTagKey, __ATOMIC_RELAXED);
    return block;
}

bool IphoneNewLabelAllocator::OwnsBlock(const void* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Null, other first-page addresses and pointers off the 16-byte grid are refused before any
    // memory is read.
    if (address < 4096 || (address & 15) != 0)
        return false;
    if (IsPageAligned(address))
        return gPageAligned.Contains(address);
    // An aligned address that does not start a page is at least 16 bytes into it, so the header
    // lies on the block's own page.
    const uint64_t* tag = &HeaderOf(block)->tag;
#if defined(VELTO_NEW_DELETE_ASAN)
    // A stranger's block may be preceded by a redzone.
    if (__asan_region_is_poisoned(const_cast<uint64_t*>(tag), sizeof(*tag)) != nullptr)
        return false;
#endif
    return ReadTag(tag) == (address ^ kTagKey);
}

// The block must be an owned one, as the header is read unchecked. The result is the size
// requested, not what the system heap rounded it to.
size_t IphoneNewLabelAllocator::BlockSize(const void* block)
{
    return static_cast<size_t>(HeaderOf(block)->sizeAndOffset >> 8);
}

void IphoneNewLabelAllocator::FreeBlock(void* block)
{
    Header* header = HeaderOf(block);
    // Leads back to the system block: a stored 6 gives 64, so that block starts 64 bytes earlier.
    const size_t offset = size_t(1) << (header->sizeAndOffset & 0xff);
    __atomic_store_n(&header->tag, uint64_t(0), __ATOMIC_RELAXED);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Must precede the free: afterwards another thread may be given the same address and list it,
    // and a late Erase would drop that entry.
    if (IsPageAligned(address))
        gPageAligned.Erase(address);
    std::free(static_cast<char*>(block) - offset);
}

bool IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (!OwnsBlock(block))
        return false;
    FreeBlock(block);
    return true;
}

// Null is returned in three cases: size 0, after freeing the block; a block that is not owned; and
// a failed allocation. In the last two the old block is untouched.
void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return AllocateBlock(size, static_cast<size_t>(alignment));
    if (!OwnsBlock(block))
        return nullptr;
    if (size == 0)
    {
        FreeBlock(block);
        return nullptr;
    }
    void* fresh = AllocateBlock(size, static_cast<size_t>(alignment));
    if (fresh == nullptr)
        return nullptr;
    std::memcpy(fresh, block, std::min(size, BlockSize(block)));
    FreeBlock(block);
    return fresh;
}
