#pragma once
// The general allocator over the system heap. It knows its own blocks through
// a map of block starts, so a pointer can be tested for ownership.
#include "core/base/Mutex.h"
#include "core/memory/AllocationHeader.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/LowLevelAllocator.h"

#include <atomic>
#include <cstring>

namespace velto::memory
{
constexpr int kMaxBlockStartMaps = 32;
constexpr int kBlockStartLeafShift = 18;
constexpr uintptr_t kBlockStartLeafMask = (uintptr_t(1) << (kBlockStartLeafShift - 4)) - 1;
// Each thread remembers the leaves of the last ranges it touched, one per
// way, by the range's low bits: a live set spread over a few MiB of heap
// finds its markers without walking the tree.
constexpr uintptr_t kNoBlockStartLeaf = ~uintptr_t(0);
constexpr int kBlockStartLeafWays = 64;

// The tag a range of 256 KiB is remembered by; 0 (the zeroed entry) never
// matches one.
inline uintptr_t BlockStartLeafTag(uintptr_t address)
{
    return (address >> kBlockStartLeafShift) + 1;
}
inline int BlockStartLeafWay(uintptr_t address)
{
    return static_cast<int>((address >> kBlockStartLeafShift) & (kBlockStartLeafWays - 1));
}

// Each thread keeps a few freed blocks of up to 4 KiB per allocator, by size
// class (16-byte steps up to 256 bytes, then four classes per power of two),
// and hands their system memory to the next request of that class instead of
// going through the system heap both ways. Off in address sanitizer builds,
// so that a use after free is still caught at once.
constexpr size_t kBlockCacheSmallMaxSize = 256;
constexpr size_t kBlockCacheMaxSize = 4096;
constexpr int kBlockCacheSmallClasses = static_cast<int>(kBlockCacheSmallMaxSize / 16);
constexpr int kBlockCacheClasses = kBlockCacheSmallClasses + 16;
// Eight per class: a thread keeps at most about 220 KiB per allocator, most
// of it in the classes above 256 bytes. Fewer of those leave a batch of mixed
// sizes half in the system heap, where the kept ones keep it from coalescing.
#if defined(VELTO_ASAN) || defined(__SANITIZE_ADDRESS__)
constexpr int32_t kBlockCacheDepth = 0;
#else
constexpr int32_t kBlockCacheDepth = 8;
#endif

// For sizes up to kBlockCacheMaxSize.
inline int BlockCacheClass(size_t size)
{
    if (size <= kBlockCacheSmallMaxSize) [[likely]]
        return static_cast<int>((size + 15) >> 4) - 1 + (size == 0);
    const size_t last = size - 1;
    const int exponent = 63 - __builtin_clzll(last); // 8 to 11
    return kBlockCacheSmallClasses + (exponent - 8) * 4 + static_cast<int>((last >> (exponent - 2)) & 3);
}
// The largest request of a class.
inline size_t BlockCacheClassSize(int sizeClass)
{
    if (sizeClass < kBlockCacheSmallClasses)
        return static_cast<size_t>(sizeClass + 1) * 16;
    const int step = sizeClass - kBlockCacheSmallClasses;
    const int exponent = 8 + step / 4;
    return (size_t(1) << exponent) + (static_cast<size_t>((step & 3) + 1) << (exponent - 2));
}
// System bytes behind every cacheable block of a class: enough for the
// largest request of the class at 16-byte alignment.
inline size_t BlockCacheSystemSize(int sizeClass)
{
    return BlockCacheClassSize(sizeClass) + 15 + kBlockHeaderSize;
}

// Requests of up to 256 bytes at 16-byte alignment come from pages of
// 64 KiB cut into slots of one size class (16-byte steps), inside segments
// of 4 MiB taken from the system. A free finds its page from the pointer
// alone, and never touches the system heap's lists. Each page belongs to one
// thread's counters; frees from other threads go onto the page's remote list,
// which the owner takes back whole when it runs dry. Off in address sanitizer
// builds, like the cache above.
constexpr size_t kSmallMaxSize = 256;
constexpr int kSmallClasses = static_cast<int>(kSmallMaxSize / 16);
constexpr int kSmallSegmentShift = 22;
constexpr size_t kSmallSegmentSize = size_t(1) << kSmallSegmentShift;
constexpr int kSmallPageShift = 16;
constexpr size_t kSmallPageSize = size_t(1) << kSmallPageShift;
constexpr int kSmallPagesPerSegment = static_cast<int>(kSmallSegmentSize / kSmallPageSize);
#if defined(VELTO_ASAN) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSmallPagesEnabled = false;
#else
constexpr bool kSmallPagesEnabled = true;
#endif
// Segment owners, one byte per 4 MiB of the 48-bit address space: the map
// slot of the owning map, 0 for none, kDeadSmallOwner for a segment kept
// after its map went (it still holds live blocks).
constexpr uint8_t kDeadSmallOwner = 0xFF;
// A map without small pages: no segment carries it.
constexpr uint8_t kNoSmallOwner = 0xFE;
extern std::atomic<uint8_t*> gSmallSegmentOwners;

struct BlockStartThreadSlot;

// One page of small slots. A slot is 16 bytes (the usual padding word and
// block header) in front of the block; a freed block's header is 0 and its
// first word links the free list.
struct alignas(64) SmallPage
{
    std::atomic<char*> remoteFree{nullptr};
    std::atomic<BlockStartThreadSlot*> owner{nullptr};
    char* localFree = nullptr; // the owner's
    char* bump = nullptr;      // the first slot never handed out (the owner's)
    char* end = nullptr;       // past the last whole slot
    SmallPage* next = nullptr; // in the owner's list of its class, or of its empty pages
    uint32_t slotSize = 0;     // 0: not in use
    uint32_t reciprocal = 0;   // ceil(2^32 / slotSize): exact division of page offsets
    // Blocks handed out and not yet back on the local list (the owner's):
    // remote frees count until the owner takes them back. 0: the page is
    // empty, and may be cut afresh.
    uint32_t live = 0;
};
static_assert(sizeof(SmallPage) == 64, "small page");

// At the start of every segment, in its first page (which holds no slots).
struct SmallSegment
{
    SmallPage pages[kSmallPagesPerSegment];
    SmallSegment* next;
    int pagesUsed;
};

// The page and block header of a live small block of the map whose owner
// byte is `id`, or false.
inline bool FindSmallBlock(uintptr_t address, uint8_t id, SmallPage** pageOut, uint64_t* headerOut)
{
    const uint8_t* owners = gSmallSegmentOwners.load(std::memory_order_relaxed);
    if (owners == nullptr || (address >> 48) != 0 ||
        __atomic_load_n(&owners[address >> kSmallSegmentShift], __ATOMIC_RELAXED) != id)
        return false;
    SmallSegment* segment = reinterpret_cast<SmallSegment*>(address & ~(kSmallSegmentSize - 1));
    const uintptr_t inSegment = address & (kSmallSegmentSize - 1);
    SmallPage* page = &segment->pages[inSegment >> kSmallPageShift];
    const uint32_t slotSize = page->slotSize;
    const uint32_t offset = static_cast<uint32_t>(inSegment & (kSmallPageSize - 1)) - 16u;
    if (slotSize == 0 || offset >= kSmallPageSize)
        return false;
    const uint32_t index = static_cast<uint32_t>((uint64_t(offset) * page->reciprocal) >> 32);
    if (index * slotSize != offset)
        return false;
    uint64_t header;
    std::memcpy(&header, reinterpret_cast<const char*>(address) - kBlockHeaderSize, sizeof(header));
    if ((header & 1) == 0 || (header >> 1) > kSmallMaxSize)
        return false;
    *pageOut = page;
    *headerOut = header;
    return true;
}

// One thread's counters for one map. Only the owning thread writes them on
// the hot path; readers sum them under the registry mutex.
struct alignas(64) BlockStartThreadSlot
{
    std::atomic<int64_t> used{0};
    std::atomic<int64_t> count{0};
    // Local used figure above which the peak must be looked at again.
    std::atomic<int64_t> mark{0};
    // The leaf of the last 256 KiB range this thread touched.
    std::atomic<uintptr_t> leafKey{kNoBlockStartLeaf};
    std::atomic<uint8_t*> leaf{nullptr};
    // Cached system blocks, one list per class, linked through their first
    // word, and the length of each list: kept here, not in the blocks, so a
    // free need not read the memory of the block it links to.
    std::atomic<char*> cacheHead[kBlockCacheClasses] = {};
    std::atomic<uint8_t> cacheLength[kBlockCacheClasses] = {};
    // The pages this thread's small blocks come from, one list per class,
    // the current page first, and the class's pages found empty, taken
    // before a new one (the last emptied first). Kept when the thread ends:
    // the next thread to take the record takes them over.
    SmallPage* smallHead[kSmallClasses] = {};
    SmallPage* smallTail[kSmallClasses] = {};
    SmallPage* smallEmpty[kSmallClasses] = {};
    // Behind the last one, the leaves of earlier ranges, by way; tag and
    // leaf side by side, so a look-up reads one cache line.
    struct LeafWay
    {
        std::atomic<uintptr_t> tag{0};
        std::atomic<uint8_t*> leaf{nullptr};
    };
    LeafWay leaves[kBlockStartLeafWays] = {};

    // The remembered leaf that covers the address, or null.
    uint8_t* LeafOf(uintptr_t address)
    {
        if (leafKey.load(std::memory_order_relaxed) == address >> kBlockStartLeafShift) [[likely]]
            return leaf.load(std::memory_order_relaxed);
        return WayLeafOf(address);
    }
    uint8_t* WayLeafOf(uintptr_t address)
    {
        LeafWay& way = leaves[BlockStartLeafWay(address)];
        if (way.tag.load(std::memory_order_relaxed) != BlockStartLeafTag(address))
            return nullptr;
        uint8_t* found = way.leaf.load(std::memory_order_relaxed);
        leaf.store(found, std::memory_order_relaxed);
        leafKey.store(address >> kBlockStartLeafShift, std::memory_order_relaxed);
        return found;
    }

    // System bytes held in the lists.
    int64_t CachedBytes() const;
    // Remembers the leaf that covers the address in its way.
    void RememberLeaf(uintptr_t address, uint8_t* found);

    void Reset();
    void ResetSmallPages();
};

struct BlockStartThreadRecord
{
    BlockStartThreadSlot slots[kMaxBlockStartMaps];
    BlockStartThreadRecord* next = nullptr;
    bool live = false;
};

// The calling thread's record. Before the thread attaches, and after it has
// handed its counters back on exit, it points at one of two shared sentinel
// records whose slots never match an address, so the hot path needs only the
// cached-key comparison to fall through to the slow path.
extern thread_local constinit BlockStartThreadRecord* tBlockStartRecord;

// Which 16-byte granules start a live block. Regions of 4 GiB (tagged with
// the upper 32 address bits, as many as the process needs) hold a radix tree
// over address bits 31-25 and 24-18 whose leaves keep one byte per granule of
// bits 17-4. Bytes, not bits, so that marking a block is a plain store: two
// threads never touch the same byte, and the hot path takes no lock.
//
// The usage figures are kept per thread (each thread owns its counters and
// writes them without atomic read-modify-write) and summed on demand, so they
// stay exact. Peak: exact for a single thread; with several threads it is the
// highest total a thread saw when its own figure reached a new high.
class BlockStartMap
{
public:
    BlockStartMap();
    ~BlockStartMap();
    BlockStartMap(const BlockStartMap&) = delete;
    BlockStartMap& operator=(const BlockStartMap&) = delete;

    // The calling thread's counters for this map and the remembered leaf
    // that covers the address; a null leaf sends the caller to the general
    // path. Slot 0 is never handed out: a map without a slot of its own
    // reads it and always misses.
    struct CachedLeaf
    {
        BlockStartThreadSlot* slot;
        uint8_t* leaf;
    };
    CachedLeaf FindLeafCached(uintptr_t address) const
    {
        BlockStartThreadSlot* slot = &tBlockStartRecord->slots[m_CachedSlot];
        return CachedLeaf{slot, slot->LeafOf(address)};
    }

    // One bit a 16-byte granule: a leaf of 2 KiB covers 256 KiB. New ranges
    // of addresses keep coming (the heap's holes taken by the engine's blocks
    // for the first time, mappings at new places), and each takes a leaf for
    // the process's life.
    static uint8_t* MarkerOf(uint8_t* leaf, uintptr_t address)
    {
        return &leaf[((address >> 4) & kBlockStartLeafMask) >> 3];
    }
    static uint8_t MarkerBit(uintptr_t address) { return static_cast<uint8_t>(1u << ((address >> 4) & 7)); }
    static void Mark(uint8_t* leaf, uintptr_t address)
    {
        __atomic_fetch_or(MarkerOf(leaf, address), MarkerBit(address), __ATOMIC_RELAXED);
    }
    static bool IsMarked(const uint8_t* marker, uint8_t bit) { return (__atomic_load_n(marker, __ATOMIC_RELAXED) & bit) != 0; }
    static void Unmark(uint8_t* marker, uint8_t bit)
    {
        __atomic_fetch_and(marker, static_cast<uint8_t>(~bit), __ATOMIC_RELAXED);
    }

    // Marks a new block and counts it; false when the map could not grow.
    bool Add(const void* block, size_t size)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        const CachedLeaf found = FindLeafCached(address);
        if (found.leaf == nullptr) [[unlikely]]
            return AddSlow(block, size);
        BlockStartThreadSlot* slot = found.slot;
        Mark(found.leaf, address);
        const int64_t used = slot->used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        slot->used.store(used, std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (used > slot->mark.load(std::memory_order_relaxed)) [[unlikely]]
            OnLocalHigh(*slot);
        return true;
    }

    struct CachedMarker
    {
        BlockStartThreadSlot* slot;
        uint8_t* marker;
        uint8_t bit = 0;
    };
    // The marker of a live block when the calling thread's cache covers it;
    // a null marker when the block is not marked or the cache misses (the
    // caller then takes the general path).
    CachedMarker FindCached(const void* block) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        const CachedLeaf found = FindLeafCached(address);
        if (found.leaf == nullptr) [[unlikely]]
            return CachedMarker{nullptr, nullptr};
        uint8_t* marker = MarkerOf(found.leaf, address);
        const uint8_t bit = MarkerBit(address);
        if (!IsMarked(marker, bit)) [[unlikely]]
            return CachedMarker{nullptr, nullptr};
        return CachedMarker{found.slot, marker, bit};
    }

    static void RemoveCached(const CachedMarker& found, size_t size)
    {
        Unmark(found.marker, found.bit);
        BlockStartThreadSlot* slot = found.slot;
        slot->used.store(slot->used.load(std::memory_order_relaxed) - static_cast<int64_t>(size),
                         std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    // The start of a cached system block for a request of `size` (at most
    // kBlockCacheMaxSize, 16-byte alignment), or null.
    char* TakeCached(size_t size)
    {
        BlockStartThreadSlot* slot = &tBlockStartRecord->slots[m_CachedSlot];
        const int sizeClass = BlockCacheClass(size);
        char* start = slot->cacheHead[sizeClass].load(std::memory_order_relaxed);
        if (start == nullptr)
            return nullptr;
        char* next;
        std::memcpy(&next, start, sizeof(next));
        slot->cacheHead[sizeClass].store(next, std::memory_order_relaxed);
        slot->cacheLength[sizeClass].store(slot->cacheLength[sizeClass].load(std::memory_order_relaxed) - 1,
                                           std::memory_order_relaxed);
        return start;
    }

    // Keeps the system block of a block just removed through `found` for
    // reuse; false when its class is full (the caller frees it).
    static bool KeepCached(const CachedMarker& found, char* start, size_t size)
    {
        BlockStartThreadSlot* slot = found.slot;
        const int sizeClass = BlockCacheClass(size);
        const uint8_t length = slot->cacheLength[sizeClass].load(std::memory_order_relaxed);
        if (length >= kBlockCacheDepth)
            return false;
        char* head = slot->cacheHead[sizeClass].load(std::memory_order_relaxed);
        std::memcpy(start, &head, sizeof(head));
        slot->cacheHead[sizeClass].store(start, std::memory_order_relaxed);
        slot->cacheLength[sizeClass].store(static_cast<uint8_t>(length + 1), std::memory_order_relaxed);
        return true;
    }

    // The calling thread's counters for this map without attaching: a
    // sentinel slot (no cache, never matching) until the thread attaches.
    BlockStartThreadSlot* CurrentSlot() const { return &tBlockStartRecord->slots[m_CachedSlot]; }

    // Looks at the peak after a thread's own figure rose past its mark, and
    // answers `block`.
    __attribute__((returns_nonnull)) void* NoteLocalHigh(BlockStartThreadSlot& slot, void* block);

    // A small block (size up to kSmallMaxSize, 16-byte aligned) from the
    // calling thread's pages, or null when the map has no small pages or
    // the system refuses a segment (the caller takes the general path).
    void* AllocateSmall(size_t size)
    {
        if (void* block = TryAllocateSmallLocal(size)) [[likely]]
            return block;
        return AllocateSmallSlow(size);
    }

    // The pop of AllocateSmall alone: null (nothing done) when the class's
    // page is spent, with no call made, so that a caller which tail-calls
    // the long way saves no registers.
    [[gnu::always_inline]] void* TryAllocateSmallLocal(size_t size)
    {
        BlockStartThreadSlot* slot = CurrentSlot();
        SmallPage* page = slot->smallHead[size != 0 ? (size - 1) >> 4 : 0];
        char* user = page != nullptr ? page->localFree : nullptr;
        if (user == nullptr) [[unlikely]]
            return nullptr;
        char* next;
        std::memcpy(&next, user, sizeof(next));
        page->localFree = next;
        ++page->live;
        return PlaceSmall(*slot, user, size);
    }

    // The free of FreeSmall for a block of the calling thread's own pages;
    // false (nothing done) for any other pointer, one freed elsewhere's
    // included. Makes no call.
    [[gnu::always_inline]] bool TryFreeSmallLocal(void* block)
    {
        SmallPage* page;
        uint64_t header;
        if (!FindSmallBlock(reinterpret_cast<uintptr_t>(block), m_SmallId, &page, &header))
            return false;
        BlockStartThreadSlot* slot = CurrentSlot();
        if (page->owner.load(std::memory_order_relaxed) != slot) [[unlikely]]
            return false;
        ReleaseSmallLocal(*slot, page, block, static_cast<size_t>(header >> 1));
        return true;
    }

    // Frees one of this map's small blocks; false (nothing done) for any
    // other pointer.
    bool FreeSmall(void* block)
    {
        SmallPage* page;
        uint64_t header;
        if (!FindSmallBlock(reinterpret_cast<uintptr_t>(block), m_SmallId, &page, &header))
            return false;
        const size_t size = static_cast<size_t>(header >> 1);
        BlockStartThreadSlot* slot = CurrentSlot();
        if (page->owner.load(std::memory_order_relaxed) != slot) [[unlikely]]
        {
            FreeSmallRemote(page, block, size);
            return true;
        }
        ReleaseSmallLocal(*slot, page, block, size);
        return true;
    }

    // Whether the block is one of this map's live small blocks, and its size.
    bool FindSmall(const void* block, SmallPage** page, size_t* size) const
    {
        uint64_t header;
        if (!FindSmallBlock(reinterpret_cast<uintptr_t>(block), m_SmallId, page, &header))
            return false;
        *size = static_cast<size_t>(header >> 1);
        return true;
    }
    // Resizes a live small block within its class.
    void ResizeSmall(void* block, size_t oldSize, size_t size);
    // Counts a small block out of the figures (before a move) or back in.
    void UncountSmall(size_t size) { CountSmall(-static_cast<int64_t>(size), -1); }
    void RecountSmall(size_t size) { CountSmall(static_cast<int64_t>(size), 1); }
    // Frees a small block already counted out.
    void ReleaseSmallUncounted(SmallPage* page, void* block);

    // How cached system blocks go back to the system.
    void SetSystemFree(void (*freeBlock)(void*)) { m_SystemFree = freeBlock; }

    // Whether the block is marked.
    bool Contains(const void* block);
    // The marker of a live block through any path (the slot is null when the
    // thread has no counters for this map); a null marker when not marked.
    CachedMarker Find(const void* block);
    // Unmarks and uncounts a block found by Find.
    void Remove(const CachedMarker& found, size_t size);

    struct Totals
    {
        int64_t used;
        int64_t count;
        int64_t cached; // system bytes held in the threads' caches
    };
    Totals GetTotals() const;
    int64_t GetPeak() const;
    int64_t GetNodeBytes() const { return m_NodeBytes.load(std::memory_order_relaxed); }

private:
    struct MidNode;
    struct RootNode;
    struct Region
    {
        uint32_t tag;
        RootNode* root;
    };
    struct RegionArray;

    static void ReleaseSmallLocal(BlockStartThreadSlot& slot, SmallPage* page, void* block, size_t size)
    {
        const uint64_t freed = 0;
        std::memcpy(static_cast<char*>(block) - kBlockHeaderSize, &freed, sizeof(freed));
        std::memcpy(block, &page->localFree, sizeof(char*));
        page->localFree = static_cast<char*>(block);
        --page->live;
        slot.used.store(slot.used.load(std::memory_order_relaxed) - static_cast<int64_t>(size),
                        std::memory_order_relaxed);
        slot.count.store(slot.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    void* PlaceSmall(BlockStartThreadSlot& slot, char* user, size_t size)
    {
        const uint64_t header = (static_cast<uint64_t>(size) << 1) | 1u;
        std::memcpy(user - kBlockHeaderSize, &header, sizeof(header));
        const int64_t used = slot.used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        slot.used.store(used, std::memory_order_relaxed);
        slot.count.store(slot.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (used > slot.mark.load(std::memory_order_relaxed)) [[unlikely]]
            return NoteLocalHigh(slot, user);
        return user;
    }
    [[gnu::noinline]] void* AllocateSmallSlow(size_t size);
    [[gnu::noinline]] void FreeSmallRemote(SmallPage* page, void* block, size_t size);
    void PushRemote(SmallPage* page, void* block);
    char* RefillSmall(SmallPage* page);
    SmallPage* NewSmallPage(BlockStartThreadSlot* slot, int sizeClass);
    void CountSmall(int64_t used, int64_t count);
    void ReleaseSmallSegments();
    BlockStartThreadSlot* ThreadSlot() const;
    bool AddSlow(const void* block, size_t size);
    uint8_t* FindMarker(const void* block, BlockStartThreadSlot** slot, uint8_t* bit);
    uint8_t* LookupLeaf(uintptr_t address, bool create);
    void RemoveShared(size_t size);
    void RaisePeak(int64_t total) const;
    void OnLocalHigh(BlockStartThreadSlot& slot);
    void ReleaseCache(BlockStartThreadSlot& slot) const;

    friend struct BlockStartRegistry;
    int m_Slot;       // index into every thread's counters, -1 = shared counters only
    int m_CachedSlot; // m_Slot, or the never-matching slot 0
    std::atomic<RegionArray*> m_Regions{nullptr};
    RegionArray* m_RetiredArrays = nullptr;
    // Counters of threads that have exited, and of threads without a slot.
    std::atomic<int64_t> m_SharedUsed{0};
    std::atomic<int64_t> m_SharedCount{0};
    mutable std::atomic<int64_t> m_Peak{0};
    std::atomic<int64_t> m_NodeBytes{0};
    void (*m_SystemFree)(void*);
    Mutex m_GrowMutex;
    uint8_t m_SmallId;
    SmallSegment* m_SmallSegments = nullptr;
};
} // namespace velto::memory

template <class LLAllocator> class VeltoDefaultAllocator final : public BaseAllocator
{
public:
    explicit VeltoDefaultAllocator(const char* name);
    ~VeltoDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, alignment); }
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override { return TryDeallocate(block); }
    bool TryDeallocate(void* block) override
    {
        if (m_Map.FreeSmall(block))
            return true;
        void* start = ReleaseBlockCached(block);
        if (start == nullptr)
            start = ReleaseBlock(block);
        if (start == nullptr)
            return false;
        if (start != KeptInCache())
            LLAllocator::Free(start);
        return true;
    }
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) override;
    // Reallocate for a block that may not be this allocator's: false (and
    // nothing done) when it is not; otherwise *result is Reallocate's answer.
    bool ReallocateIfOwned(void* block, size_t size, int alignment, void** result);

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;
    // System bytes the threads keep for reuse; no other figure counts them.
    size_t GetThreadCachedMemorySize() const;

    // A request of 0 to kSmallMaxSize bytes at 16-byte alignment from the
    // thread's small pages; null when AllocateBlock must take the long way.
    void* AllocateSmall(size_t size) { return m_Map.AllocateSmall(size); }
    // Frees a small block of this allocator; false for any other pointer.
    bool FreeSmall(void* block) { return m_Map.FreeSmall(block); }
    // The call-free forms of the two above (BlockStartMap's).
    [[gnu::always_inline]] void* TryAllocateSmallLocal(size_t size) { return m_Map.TryAllocateSmallLocal(size); }
    [[gnu::always_inline]] bool TryFreeSmallLocal(void* block) { return m_Map.TryFreeSmallLocal(block); }

    // A request of 1 to kBlockCacheMaxSize bytes at 16-byte alignment from
    // the calling thread's cache, when the kept block lies in the thread's
    // cached leaf; null otherwise (AllocateBlock then takes the long way).
    [[gnu::always_inline]] void* AllocateFromCache(size_t size)
    {
        using namespace velto::memory;
        BlockStartThreadSlot* slot = m_Map.CurrentSlot();
        const int sizeClass = BlockCacheClass(size);
        char* start = slot->cacheHead[sizeClass].load(std::memory_order_relaxed);
        if (start == nullptr)
            return nullptr;
        char* user = start + 2 * kBlockHeaderSize;
        const uintptr_t address = reinterpret_cast<uintptr_t>(user);
        uint8_t* leaf = slot->LeafOf(address);
        if (leaf == nullptr)
            return nullptr;
        char* next;
        std::memcpy(&next, start, sizeof(next));
        slot->cacheHead[sizeClass].store(next, std::memory_order_relaxed);
        slot->cacheLength[sizeClass].store(slot->cacheLength[sizeClass].load(std::memory_order_relaxed) - 1,
                                           std::memory_order_relaxed);
        WriteBlockHeader(user, size, kBlockHeaderSize);
        BlockStartMap::Mark(leaf, address);
        const int64_t used = slot->used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        slot->used.store(used, std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (used > slot->mark.load(std::memory_order_relaxed)) [[unlikely]]
            return m_Map.NoteLocalHigh(*slot, user);
        return user;
    }

    // The work of Allocate, callable without the virtual call.
    void* AllocateBlock(size_t size, int alignment)
    {
        if (size >= velto::memory::kMaxAllocationSize) [[unlikely]]
            return nullptr;
        // Block starts are tracked per 16-byte granule.
        const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
        if (align == 16 && size <= velto::memory::kSmallMaxSize)
        {
            if (void* block = m_Map.AllocateSmall(size)) [[likely]]
                return block;
        }
        if (align == 16 && size <= velto::memory::kBlockCacheMaxSize)
        {
            if (char* start = m_Map.TakeCached(size))
            {
                char* user = start + 2 * velto::memory::kBlockHeaderSize;
                velto::memory::WriteBlockHeader(user, size, velto::memory::kBlockHeaderSize);
                if (m_Map.Add(user, size)) [[likely]]
                    return user;
                LLAllocator::Free(start);
                return nullptr;
            }
        }
        void* start = LLAllocator::Malloc(SystemSize(size, align));
        if (start == nullptr) [[unlikely]]
            return nullptr;
        char* user = velto::memory::PlaceBlockHeader(start, size, align);
        if (!m_Map.Add(user, size)) [[unlikely]]
        {
            LLAllocator::Free(start);
            return nullptr;
        }
        return user;
    }

    // What ReleaseBlockCached answers when the block's memory was kept in
    // the thread's cache: nothing is left to free.
    static void* KeptInCache() { return reinterpret_cast<void*>(uintptr_t(1)); }

    // Unregisters one of this allocator's blocks when the calling thread's
    // leaf cache covers it. Answers the system block to hand back to
    // LLAllocator::Free, KeptInCache(), or null when that fast path does not
    // apply.
    void* ReleaseBlockCached(void* block)
    {
        if ((reinterpret_cast<uintptr_t>(block) & 15) != 0) [[unlikely]]
            return nullptr;
        const velto::memory::BlockStartMap::CachedMarker found = m_Map.FindCached(block);
        if (found.marker == nullptr) [[unlikely]]
            return nullptr;
        const uint64_t header = velto::memory::ReadBlockHeader(block);
        const size_t size = static_cast<size_t>(header >> 1);
        velto::memory::BlockStartMap::RemoveCached(found, size);
        char* start = static_cast<char*>(StartOf(block, header));
        // Only blocks in the usual layout (8 bytes of padding) are cached.
        if (size <= velto::memory::kBlockCacheMaxSize && start + 2 * velto::memory::kBlockHeaderSize == block &&
            velto::memory::BlockStartMap::KeepCached(found, start, size))
            return KeptInCache();
        return start;
    }

    // The same without the fast-path restriction; null when the block is not ours.
    void* ReleaseBlock(void* block);

    // Bytes of bookkeeping per block (header and alignment slack).
    static constexpr int64_t kBlockOverhead = 23;

private:
    void* ReallocateFound(const velto::memory::BlockStartMap::CachedMarker& found, void* block, size_t size,
                          int alignment);
    // ReallocateFound for 16-byte alignment within the cached sizes, when the
    // thread has counters of its own.
    void* ReallocateCacheable(const velto::memory::BlockStartMap::CachedMarker& found, void* block, size_t size,
                              size_t oldSize);

    // Cacheable blocks get the system size of their whole class, so that
    // any of them can serve any request of the class later.
    static size_t SystemSize(size_t size, size_t align)
    {
        if (size <= velto::memory::kBlockCacheMaxSize)
            size = velto::memory::BlockCacheClassSize(velto::memory::BlockCacheClass(size));
        return velto::memory::HeaderedBlockSystemSize(size, align);
    }

    static void* StartOf(void* block, uint64_t header)
    {
        size_t padding = 0;
        if ((header & 1) != 0)
        {
            int32_t length;
            std::memcpy(&length, static_cast<const char*>(block) - velto::memory::kBlockHeaderSize - sizeof(length),
                        sizeof(length));
            padding = static_cast<size_t>(length);
        }
        return static_cast<char*>(block) - velto::memory::kBlockHeaderSize - padding;
    }

    velto::memory::BlockStartMap m_Map;
};

extern template class VeltoDefaultAllocator<LowLevelAllocator>;
