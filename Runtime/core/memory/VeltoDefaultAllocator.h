#pragma once
// The general allocator over the system heap. It knows its own blocks through
// a map of block starts, so a pointer can be tested for ownership.
#include <atomic>
#include <cstring>

#include "Runtime/core/memory/AllocationHeader.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/threads/Mutex.h"

namespace velto::memory
{
constexpr int kMaxBlockStartMaps = 32;
constexpr int kBlockStartLeafShift = 18;
constexpr uintptr_t kBlockStartLeafMask = (uintptr_t(1) << (kBlockStartLeafShift - 4)) - 1;
constexpr uintptr_t kNoBlockStartLeaf = ~uintptr_t(0);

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

    void Reset();
};

struct BlockStartThreadRecord
{
    BlockStartThreadSlot slots[kMaxBlockStartMaps];
    BlockStartThreadRecord* next = nullptr;
    bool live = false;
};

// null: not attached yet; 1: the thread is exiting and has handed its
// counters back.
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

    // The calling thread's counters for this map, when its cached leaf covers
    // the address; null sends the caller to the general path.
    BlockStartThreadSlot* CachedSlot(uintptr_t address) const
    {
        BlockStartThreadRecord* record = tBlockStartRecord;
        if (reinterpret_cast<uintptr_t>(record) <= 1 || m_Slot < 0) [[unlikely]]
            return nullptr;
        BlockStartThreadSlot* slot = &record->slots[m_Slot];
        if (slot->leafKey.load(std::memory_order_relaxed) != address >> kBlockStartLeafShift) [[unlikely]]
            return nullptr;
        return slot;
    }

    static uint8_t* MarkerOf(BlockStartThreadSlot* slot, uintptr_t address)
    {
        return &slot->leaf.load(std::memory_order_relaxed)[(address >> 4) & kBlockStartLeafMask];
    }

    // Marks a new block and counts it; false when the map could not grow.
    bool Add(const void* block, size_t size)
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        BlockStartThreadSlot* slot = CachedSlot(address);
        if (slot == nullptr) [[unlikely]]
            return AddSlow(block, size);
        __atomic_store_n(MarkerOf(slot, address), uint8_t(1), __ATOMIC_RELAXED);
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
    };
    // The marker of a live block when the calling thread's cache covers it;
    // a null marker when the block is not marked or the cache misses (the
    // caller then takes the general path).
    CachedMarker FindCached(const void* block) const
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(block);
        BlockStartThreadSlot* slot = CachedSlot(address);
        if (slot == nullptr) [[unlikely]]
            return CachedMarker{nullptr, nullptr};
        uint8_t* marker = MarkerOf(slot, address);
        if (__atomic_load_n(marker, __ATOMIC_RELAXED) == 0) [[unlikely]]
            return CachedMarker{nullptr, nullptr};
        return CachedMarker{slot, marker};
    }

    static void RemoveCached(const CachedMarker& found, size_t size)
    {
        __atomic_store_n(found.marker, uint8_t(0), __ATOMIC_RELAXED);
        BlockStartThreadSlot* slot = found.slot;
        slot->used.store(slot->used.load(std::memory_order_relaxed) - static_cast<int64_t>(size),
                         std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    // Whether the block is marked.
    bool Contains(const void* block);
    // Unmarks and uncounts a marked block; false when it is not marked.
    bool Remove(const void* block, size_t size);

    struct Totals
    {
        int64_t used;
        int64_t count;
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

    BlockStartThreadSlot* ThreadSlot() const;
    bool AddSlow(const void* block, size_t size);
    uint8_t* FindMarker(const void* block, BlockStartThreadSlot** slot);
    uint8_t* LookupLeaf(uintptr_t address, bool create);
    void RemoveShared(size_t size);
    void RaisePeak(int64_t total) const;
    void OnLocalHigh(BlockStartThreadSlot& slot);

    friend struct BlockStartRegistry;
    int m_Slot; // index into every thread's counters, -1 = shared counters only
    std::atomic<RegionArray*> m_Regions{nullptr};
    RegionArray* m_RetiredArrays = nullptr;
    // Counters of threads that have exited, and of threads without a slot.
    std::atomic<int64_t> m_SharedUsed{0};
    std::atomic<int64_t> m_SharedCount{0};
    mutable std::atomic<int64_t> m_Peak{0};
    std::atomic<int64_t> m_NodeBytes{0};
    Mutex m_GrowMutex;
};
}

template <class LLAllocator>
class VeltoDefaultAllocator final : public BaseAllocator
{
public:
    explicit VeltoDefaultAllocator(const char* name);
    ~VeltoDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override { return AllocateBlock(size, alignment); }
    void* Reallocate(void* block, size_t size, int alignment) override;
    bool Deallocate(void* block) override { return TryDeallocate(block); }
    bool TryDeallocate(void* block) override
    {
        void* start = ReleaseBlockCached(block);
        if (start == nullptr)
            start = ReleaseBlock(block);
        if (start == nullptr)
            return false;
        LLAllocator::Free(start);
        return true;
    }
    bool Contains(const void* block) override;
    size_t GetPtrSize(const void* block) override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    // The work of Allocate, callable without the virtual call.
    void* AllocateBlock(size_t size, int alignment)
    {
        if (size >= velto::memory::kMaxAllocationSize) [[unlikely]]
            return nullptr;
        // Block starts are tracked per 16-byte granule.
        const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
        void* start = LLAllocator::Malloc(velto::memory::HeaderedBlockSystemSize(size, align));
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

    // Unregisters one of this allocator's blocks when the calling thread's
    // cache covers it, and answers the system block to hand back to
    // LLAllocator::Free; null when that fast path does not apply.
    void* ReleaseBlockCached(void* block)
    {
        if ((reinterpret_cast<uintptr_t>(block) & 15) != 0) [[unlikely]]
            return nullptr;
        const velto::memory::BlockStartMap::CachedMarker found = m_Map.FindCached(block);
        if (found.marker == nullptr) [[unlikely]]
            return nullptr;
        const uint64_t header = velto::memory::ReadBlockHeader(block);
        velto::memory::BlockStartMap::RemoveCached(found, static_cast<size_t>(header >> 1));
        return StartOf(block, header);
    }

    // The same without the fast-path restriction; null when the block is not ours.
    void* ReleaseBlock(void* block);

    // Bytes of bookkeeping per block (header and alignment slack).
    static constexpr int64_t kBlockOverhead = 23;

private:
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
