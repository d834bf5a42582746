/*
 * Keeps a bitmap of block start addresses in a lock-free-to-read tree, and builds the allocator's
 * ownership test, size queries, reallocation and statistics on it. Threads count bytes and blocks
 * in slots of their own record; totals are the sum of those slots and a map's shared counters, so
 * one slot may be negative. Small sizes come instead from pages cut into equal slots, whose owner
 * is found through a byte table by segment. The registry mutex guards slots and records, while
 * each map's grow mutex guards its tree and its segment list. A map must outlive each call made on
 * it.
 */
#include "core/memory/VeltoDefaultAllocator.h"

#include "core/memory/AllocationHeader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sys/mman.h>

namespace velto::memory
{
namespace
{
constexpr int kMaxMapSlots = kMaxBlockStartMaps;
constexpr int kNodeEntries = 128;
// The leaf index has 14 bits, so a leaf holds 16384 bits in 2048 bytes and covers 256 KiB of
// addresses.
constexpr size_t kLeafBytes = (kBlockStartLeafMask + 1) / 8; // a bit for each granule of address bits 17-4
constexpr int kLeafShift = kBlockStartLeafShift;

// Copies a small block's bytes in 16-byte moves, the last one overlapping.
// Left to itself the compiler copies a size it knows to be this small with
// `rep movsq`, whose start costs some processors more than the whole copy.
inline void CopySmallBlock(void* destination, const void* source, size_t size)
{
    char* out = static_cast<char*>(destination);
    const char* in = static_cast<const char*>(source);
    // The loop stops short of the end and the last move is placed backwards from it. For 40 bytes
    // it copies 0-15 and 16-31, then 24-39; for exactly 16 the loop does nothing.
    if (size >= 16)
    {
        for (size_t at = 0; at + 16 < size; at += 16)
            std::memcpy(out + at, in + at, 16);
        std::memcpy(out + size - 16, in + size - 16, 16);
    }
    else if (size >= 8)
    {
        // Two moves cover 8 to 15 bytes: for 13 they take bytes 0-7 and 5-12.
        std::memcpy(out, in, 8);
        std::memcpy(out + size - 8, in + size - 8, 8);
    }
    else if (size >= 4)
    {
        std::memcpy(out, in, 4);
        std::memcpy(out + size - 4, in + size - 4, 4);
    }
    else
    {
        // At most three bytes are left here, and a size of zero copies nothing.
        for (size_t at = 0; at < size; ++at)
            out[at] = in[at];
    }
}
} // namespace

namespace
{
// These two records are told apart by address alone: the first makes ThreadSlot attach a real
// record, the second makes it return null for a thread whose record has already been given back.
constinit BlockStartThreadRecord gUnattachedRecord;
constinit BlockStartThreadRecord gExitedRecord;
} // namespace

// Starting at the sentinel instead of null lets the pointer be followed before the thread has
// attached.
thread_local constinit BlockStartThreadRecord* tBlockStartRecord = &gUnattachedRecord;

// Drops the cache heads without freeing what they lead to, so ReleaseCache has to run first or the
// kept blocks leak. The small-page lists are left alone: on thread exit they stay with the record
// for the next thread that takes it.
void BlockStartThreadSlot::Reset()
{
    used.store(0, std::memory_order_relaxed);
    count.store(0, std::memory_order_relaxed);
    // With a mark of zero, the first growth of the figure above zero goes to OnLocalHigh, which
    // works out the real headroom.
    mark.store(0, std::memory_order_relaxed);
    leafKey.store(kNoBlockStartLeaf, std::memory_order_relaxed);
    leaf.store(nullptr, std::memory_order_relaxed);
    for (LeafWay& way : leaves)
    {
        way.tag.store(0, std::memory_order_relaxed);
        way.leaf.store(nullptr, std::memory_order_relaxed);
    }
    for (auto& head : cacheHead)
        head.store(nullptr, std::memory_order_relaxed);
    for (auto& length : cacheLength)
        length.store(0, std::memory_order_relaxed);
}

// Forgets the pages without releasing them, which is right only when the slot changes maps, since
// the segments belong to the map and are released by it.
void BlockStartThreadSlot::ResetSmallPages()
{
    for (int c = 0; c < kSmallClasses; ++c)
    {
        smallHead[c] = nullptr;
        smallTail[c] = nullptr;
        smallEmpty[c] = nullptr;
    }
}

// Stores the leaf twice: in the way its address selects, and as the latest leaf used. Leaves are
// freed only with their map, after ReleaseSlot has reset the slots, so a remembered pointer cannot
// outlast its leaf.
void BlockStartThreadSlot::RememberLeaf(uintptr_t address, uint8_t* found)
{
    const int way = BlockStartLeafWay(address);
    leaves[way].leaf.store(found, std::memory_order_relaxed);
    leaves[way].tag.store(BlockStartLeafTag(address), std::memory_order_relaxed);
    leaf.store(found, std::memory_order_relaxed);
    leafKey.store(address >> kBlockStartLeafShift, std::memory_order_relaxed);
}

// Works from the counters and does not walk the chains, because Sum calls it for other threads'
// slots while their owners may be changing the lists.
int64_t BlockStartThreadSlot::CachedBytes() const
{
    int64_t bytes = 0;
    for (int c = 0; c < kBlockCacheClasses; ++c)
        bytes += cacheLength[c].load(std::memory_order_relaxed) * static_cast<int64_t>(BlockCacheSystemSize(c));
    return bytes;
}

namespace
{
// Process-wide registry of thread records and map slots. Everything here is
// constant-initialised: maps exist before static initialisers have run.
constinit pthread_mutex_t gRegistryMutex = PTHREAD_MUTEX_INITIALIZER;
// Indexed by slot number; null marks a free slot. ReleaseCache needs the owner to know how to free
// a slot's kept blocks.
constinit BlockStartMap* gSlotOwners[kMaxMapSlots] = {};
// Records are never freed. One whose thread has ended stays in the list with live false until
// Attach hands it out again.
constinit BlockStartThreadRecord* gRecords = nullptr;
constinit pthread_once_t gKeyOnce = PTHREAD_ONCE_INIT;
constinit pthread_key_t gRecordKey = 0;
// Stays false when the key cannot be created; threads then have no record and count in the shared
// counters.
constinit bool gRecordKeyValid = false;

// The mutex is not recursive: code under this lock must not reach Attach, ClaimSlot, ReleaseSlot
// or Sum, and that includes the system free function ReleaseCache calls.
struct RegistryLock
{
    RegistryLock() { pthread_mutex_lock(&gRegistryMutex); }
    ~RegistryLock() { pthread_mutex_unlock(&gRegistryMutex); }
};
} // namespace

// The functions that touch the owner table or the record list do so under one lock, so a slot
// cannot change owner while a thread is leaving or totals are being added up.
struct BlockStartRegistry
{
    // Moves the thread's figures into the shared counters of each owning map, so the totals stay
    // the same after the thread is gone. A figure may be negative: a thread that frees 100 bytes
    // another one allocated carries -100, and the two cancel in the sum.
    static void OnThreadExit(void* value)
    {
        BlockStartThreadRecord* record = static_cast<BlockStartThreadRecord*>(value);
        {
            RegistryLock lock;
            for (int s = 0; s < kMaxMapSlots; ++s)
            {
                BlockStartThreadSlot& slot = record->slots[s];
                if (BlockStartMap* owner = gSlotOwners[s])
                {
                    owner->m_SharedUsed.fetch_add(slot.used.load(std::memory_order_relaxed), std::memory_order_relaxed);
                    owner->m_SharedCount.fetch_add(slot.count.load(std::memory_order_relaxed),
                                                   std::memory_order_relaxed);
                    // Has to come before Reset, which clears the heads of these chains.
                    owner->ReleaseCache(slot);
                }
                slot.Reset();
            }
            // Set last and under the lock, so Attach cannot hand out a record that is still being
            // emptied.
            record->live = false;
        }
        // Frees made by later thread-exit code go to the shared counters.
        tBlockStartRecord = &gExitedRecord;
    }

    static void CreateKey() { gRecordKeyValid = pthread_key_create(&gRecordKey, &OnThreadExit) == 0; }

    // Takes over a record left by an ended thread, or makes one. On null the thread keeps pointing
    // at the sentinel, so its next call tries again.
    [[gnu::noinline]] static BlockStartThreadRecord* Attach()
    {
        pthread_once(&gKeyOnce, &CreateKey);
        if (!gRecordKeyValid)
            return nullptr;
        BlockStartThreadRecord* record = nullptr;
        {
            RegistryLock lock;
            for (BlockStartThreadRecord* r = gRecords; r != nullptr; r = r->next)
            {
                if (!r->live)
                {
                    record = r;
                    break;
                }
            }
            if (record == nullptr)
            {
                // Comes straight from the system heap, because registering a block in a map would
                // lead back here through ThreadSlot. The size is a multiple of the alignment, as
                // sizeof guarantees.
                void* memory = std::aligned_alloc(alignof(BlockStartThreadRecord), sizeof(BlockStartThreadRecord));
                if (memory == nullptr)
                    return nullptr;
                record = new (memory) BlockStartThreadRecord();
                record->next = gRecords;
                gRecords = record;
            }
            record->live = true;
        }
        // The key's destructor, OnThreadExit, runs only for threads that have stored a non-null
        // value here.
        pthread_setspecific(gRecordKey, record);
        tBlockStartRecord = record;
        return record;
    }

    // Gives the map the first free slot, or -1 when they are all taken; such a map still works,
    // counting through its shared counters. Records created later need no reset here, as they
    // start out fresh.
    static int ClaimSlot(BlockStartMap* map)
    {
        RegistryLock lock;
        // Slot 0 is never given an owner: a map without a slot uses that index as its
        // m_CachedSlot.
        for (int s = 1; s < kMaxMapSlots; ++s)
        {
            if (gSlotOwners[s] == nullptr)
            {
                gSlotOwners[s] = map;
                for (BlockStartThreadRecord* r = gRecords; r != nullptr; r = r->next)
                {
                    r->slots[s].Reset();
                    r->slots[s].ResetSmallPages();
                }
                return s;
            }
        }
        return -1;
    }

    // Empties this slot in the records of all threads, running ones included, so no other thread
    // may still be using the map.
    static void ReleaseSlot(int s)
    {
        if (s < 0)
            return;
        RegistryLock lock;
        for (BlockStartThreadRecord* r = gRecords; r != nullptr; r = r->next)
        {
            gSlotOwners[s]->ReleaseCache(r->slots[s]);
            r->slots[s].Reset();
            r->slots[s].ResetSmallPages();
        }
        // Cleared last, because the loop above frees the kept blocks through this entry.
        gSlotOwners[s] = nullptr;
    }

    // Threads may be counting meanwhile, so the result is exact only when they are idle. The lock
    // does ensure that a leaving thread is counted once, either in its slot or in the shared
    // counters.
    static BlockStartMap::Totals Sum(const BlockStartMap& map)
    {
        RegistryLock lock;
        BlockStartMap::Totals totals{map.m_SharedUsed.load(std::memory_order_relaxed),
                                     map.m_SharedCount.load(std::memory_order_relaxed), 0};
        if (map.m_Slot >= 0)
        {
            for (BlockStartThreadRecord* r = gRecords; r != nullptr; r = r->next)
            {
                totals.used += r->slots[map.m_Slot].used.load(std::memory_order_relaxed);
                totals.count += r->slots[map.m_Slot].count.load(std::memory_order_relaxed);
                totals.cached += r->slots[map.m_Slot].CachedBytes();
            }
        }
        return totals;
    }
};

// Spans 32 MiB, indexed by address bits 24-18, with 256 KiB for each leaf. A null entry means that
// no block has been registered in that range.
struct BlockStartMap::MidNode
{
    std::atomic<uint8_t*> leaves[kNodeEntries];
};

// Spans 4 GiB, indexed by address bits 31-25; the upper 32 bits are the tag that selects the root.
struct BlockStartMap::RootNode
{
    std::atomic<MidNode*> mids[kNodeEntries];
};

// Append-only; a full array is replaced by a larger copy and kept until the
// map is destroyed, so readers never see freed memory.
struct BlockStartMap::RegionArray
{
    uint32_t capacity;
    // Says how many entries are complete. It is raised with release order after an entry is
    // written, so a reader that acquires it can read that many entries without a lock.
    std::atomic<uint32_t> count;
    // Links the replaced arrays under m_RetiredArrays; null in the array in use.
    RegionArray* previous;
    Region* entries;

    static RegionArray* Create(uint32_t capacity)
    {
        void* memory = std::calloc(1, sizeof(RegionArray) + capacity * sizeof(Region));
        if (memory == nullptr)
            return nullptr;
        RegionArray* array = new (memory) RegionArray();
        array->capacity = capacity;
        // The entries follow the structure in the same allocation, so one free releases both.
        array->entries = reinterpret_cast<Region*>(array + 1);
        return array;
    }
};

// The slot number doubles as the byte that marks this map's segments in the owner table. Without a
// slot there is no such byte, so the map serves no small pages.
BlockStartMap::BlockStartMap()
    : m_Slot(BlockStartRegistry::ClaimSlot(this)), m_CachedSlot(m_Slot > 0 ? m_Slot : 0), m_SystemFree(&std::free),
      m_SmallId(kSmallPagesEnabled && m_Slot > 0 ? static_cast<uint8_t>(m_Slot) : kNoSmallOwner)
{
}

// Gives a slot's kept blocks back to the system. It changes plain lists of the slot's thread, so
// that thread must be leaving or no longer using the map.
void BlockStartMap::ReleaseCache(BlockStartThreadSlot& slot) const
{
    for (auto& head : slot.cacheHead)
    {
        char* start = head.load(std::memory_order_relaxed);
        while (start != nullptr)
        {
            char* next;
            // The link lies in the block's own first bytes and has to be read before the block is
            // freed.
            std::memcpy(&next, start, sizeof(next));
            m_SystemFree(start);
            start = next;
        }
        head.store(nullptr, std::memory_order_relaxed);
    }
    for (auto& length : slot.cacheLength)
        length.store(0, std::memory_order_relaxed);
}

// Frees the bookkeeping, not the system blocks still registered in it.
BlockStartMap::~BlockStartMap()
{
    // The segments go before the slot can pass to another map.
    ReleaseSmallSegments();
    BlockStartRegistry::ReleaseSlot(m_Slot);
    // The current array holds a copy of every region added so far, so walking it alone reaches all
    // the roots.
    RegionArray* array = m_Regions.load(std::memory_order_relaxed);
    if (array != nullptr)
    {
        const uint32_t count = array->count.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i)
        {
            RootNode* root = array->entries[i].root;
            for (auto& midEntry : root->mids)
            {
                MidNode* mid = midEntry.load(std::memory_order_relaxed);
                if (mid == nullptr)
                    continue;
                for (auto& leafEntry : mid->leaves)
                    std::free(leafEntry.load(std::memory_order_relaxed));
                std::free(mid);
            }
            std::free(root);
        }
        std::free(array);
    }
    // Retired arrays repeat roots already freed above, so only the arrays themselves are released.
    while (m_RetiredArrays != nullptr)
    {
        RegionArray* previous = m_RetiredArrays->previous;
        std::free(m_RetiredArrays);
        m_RetiredArrays = previous;
    }
}

// Walks region, middle node and leaf. Address 0x7F1234567890 has tag 0x7F12, middle index 26 and
// leaf index 21. Without create it takes no lock and adds nothing; with create, null means memory
// ran out. A leaf that is found does not yet mean the block is registered.
uint8_t* BlockStartMap::LookupLeaf(uintptr_t address, bool create)
{
    const uint32_t tag = static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32);
    RootNode* root = nullptr;
    if (RegionArray* array = m_Regions.load(std::memory_order_acquire))
    {
        const uint32_t count = array->count.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (array->entries[i].tag == tag)
            {
                root = array->entries[i].root;
                break;
            }
        }
    }
    if (root == nullptr)
    {
        if (!create)
            return nullptr;
        MutexAutoLock lock(m_GrowMutex);
        // Searched again under the lock, since another thread may have added the region after the
        // first scan.
        RegionArray* array = m_Regions.load(std::memory_order_relaxed);
        const uint32_t count = array ? array->count.load(std::memory_order_relaxed) : 0;
        for (uint32_t i = 0; i < count && root == nullptr; ++i)
        {
            if (array->entries[i].tag == tag)
                root = array->entries[i].root;
        }
        if (root == nullptr)
        {
            void* memory = std::calloc(1, sizeof(RootNode));
            if (memory == nullptr)
                return nullptr;
            root = new (memory) RootNode();
            if (array == nullptr || count == array->capacity)
            {
                // Capacity runs 8, 16, 32 and so on. The new array is filled completely before the
                // release store makes it visible.
                RegionArray* grown = RegionArray::Create(array ? array->capacity * 2 : 8);
                if (grown == nullptr)
                {
                    std::free(root);
                    return nullptr;
                }
                for (uint32_t i = 0; i < count; ++i)
                    grown->entries[i] = array->entries[i];
                grown->count.store(count, std::memory_order_relaxed);
                if (array != nullptr)
                {
                    // Readers without the lock may still be scanning the old array, so it is set
                    // aside instead of freed.
                    array->previous = m_RetiredArrays;
                    m_RetiredArrays = array;
                }
                m_Regions.store(grown, std::memory_order_release);
                array = grown;
            }
            array->entries[count] = Region{tag, root};
            // The entry must be in place before the count covers it.
            array->count.store(count + 1, std::memory_order_release);
            m_NodeBytes.fetch_add(sizeof(RootNode), std::memory_order_relaxed);
        }
    }

    std::atomic<MidNode*>& midEntry = root->mids[(address >> 25) & (kNodeEntries - 1)];
    MidNode* mid = midEntry.load(std::memory_order_acquire);
    if (mid == nullptr)
    {
        if (!create)
            return nullptr;
        MutexAutoLock lock(m_GrowMutex);
        // Checked again under the lock, or two threads could each install a node and the blocks
        // marked under the first would be lost.
        mid = midEntry.load(std::memory_order_relaxed);
        if (mid == nullptr)
        {
            void* memory = std::calloc(1, sizeof(MidNode));
            if (memory == nullptr)
                return nullptr;
            mid = new (memory) MidNode();
            midEntry.store(mid, std::memory_order_release);
            m_NodeBytes.fetch_add(sizeof(MidNode), std::memory_order_relaxed);
        }
    }

    std::atomic<uint8_t*>& leafEntry = mid->leaves[(address >> kLeafShift) & (kNodeEntries - 1)];
    uint8_t* leaf = leafEntry.load(std::memory_order_acquire);
    if (leaf == nullptr)
    {
        if (!create)
            return nullptr;
        MutexAutoLock lock(m_GrowMutex);
        leaf = leafEntry.load(std::memory_order_relaxed);
        if (leaf == nullptr)
        {
            leaf = static_cast<uint8_t*>(std::calloc(1, kLeafBytes));
            if (leaf == nullptr)
                return nullptr;
            // If this level runs out of memory, the nodes above stay linked and empty, and a later
            // call continues from them.
            leafEntry.store(leaf, std::memory_order_release);
            m_NodeBytes.fetch_add(kLeafBytes, std::memory_order_relaxed);
        }
    }
    return leaf;
}

// Null when the map has no slot, when no record could be made, or after the thread's exit handler
// has run. Callers then fall back to the shared atomic counters.
BlockStartThreadSlot* BlockStartMap::ThreadSlot() const
{
    if (m_Slot < 0)
        return nullptr;
    BlockStartThreadRecord* record = tBlockStartRecord;
    if (record == &gUnattachedRecord)
        record = BlockStartRegistry::Attach();
    if (record == nullptr || record == &gExitedRecord)
        return nullptr;
    return &record->slots[m_Slot];
}

// Registers a block whose leaf may not exist yet. On false nothing has been marked or counted, and
// the caller still has the block to dispose of.
bool BlockStartMap::AddSlow(const void* block, size_t size)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    uint8_t* leaf = LookupLeaf(address, true);
    if (leaf == nullptr)
        return false;
    Mark(leaf, address);
    if (BlockStartThreadSlot* slot = ThreadSlot())
    {
        slot->RememberLeaf(address, leaf);
        // A separate load and store is enough, as only the owning thread adds to its figures; the
        // atomics are there for Sum, which reads them from other threads.
        const int64_t used = slot->used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
        slot->used.store(used, std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (used > slot->mark.load(std::memory_order_relaxed))
            OnLocalHigh(*slot);
        return true;
    }
    m_SharedUsed.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    m_SharedCount.fetch_add(1, std::memory_order_relaxed);
    // Shared counters have no mark to compare with, so each such block pays for a full sum.
    RaisePeak(GetTotals().used);
    return true;
}

// Returns the byte holding the block's bit, or null when the block is not registered. The slot is
// passed out only on success and may be null even then, which tells Remove to use the shared
// counters.
uint8_t* BlockStartMap::FindMarker(const void* block, BlockStartThreadSlot** slotOut, uint8_t* bit)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    *slotOut = nullptr;
    // A bit stands for 16 bytes, so without this test a block's address plus 8 would be taken for
    // the block itself.
    if ((address & 15) != 0 || block == nullptr)
        return nullptr;
    BlockStartThreadSlot* slot = ThreadSlot();
    uint8_t* leaf = slot != nullptr ? slot->LeafOf(address) : nullptr;
    if (leaf == nullptr)
    {
        // Asking about a foreign pointer must not grow the tree, hence no create.
        leaf = LookupLeaf(address, false);
        if (leaf != nullptr && slot != nullptr)
            slot->RememberLeaf(address, leaf);
    }
    if (leaf == nullptr)
        return nullptr;
    uint8_t* marker = MarkerOf(leaf, address);
    *bit = MarkerBit(address);
    if (!IsMarked(marker, *bit))
        return nullptr;
    *slotOut = slot;
    return marker;
}

bool BlockStartMap::Contains(const void* block)
{
    BlockStartThreadSlot* slot;
    uint8_t bit = 0;
    return FindMarker(block, &slot, &bit) != nullptr;
}

BlockStartMap::CachedMarker BlockStartMap::Find(const void* block)
{
    BlockStartThreadSlot* slot;
    uint8_t bit = 0;
    uint8_t* marker = FindMarker(block, &slot, &bit);
    return CachedMarker{marker != nullptr ? slot : nullptr, marker, bit};
}

// Needs the result of a successful look-up, with a marker that is not null, and saves searching
// the tree again.
void BlockStartMap::Remove(const CachedMarker& found, size_t size)
{
    if (found.slot != nullptr)
    {
        RemoveCached(found, size);
        return;
    }
    Unmark(found.marker, found.bit);
    RemoveShared(size);
}

// The block may have been counted in a thread's slot, so these counters can fall below zero; only
// the sum from GetTotals has a meaning.
void BlockStartMap::RemoveShared(size_t size)
{
    m_SharedUsed.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    m_SharedCount.fetch_sub(1, std::memory_order_relaxed);
}

BlockStartMap::Totals BlockStartMap::GetTotals() const
{
    return BlockStartRegistry::Sum(*this);
}

void BlockStartMap::RaisePeak(int64_t total) const
{
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    // A failed exchange reloads the peak, so the loop ends as soon as another thread has stored a
    // value at least as high.
    while (total > peak && !m_Peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
    {
    }
}

void BlockStartMap::OnLocalHigh(BlockStartThreadSlot& slot)
{
    // While the other threads' figures stay put, the total cannot pass the
    // peak before this thread's figure passes the new mark.
    const Totals totals = GetTotals();
    // Raised first, so the peak is not below the total and the headroom is not negative.
    RaisePeak(totals.used);
    const int64_t headroom = m_Peak.load(std::memory_order_relaxed) - totals.used;
    // With a peak of 1000, a total of 900 and 300 in this slot, the headroom is 100 and the mark
    // becomes 400: up to there this thread can allocate without summing all records.
    slot.mark.store(slot.used.load(std::memory_order_relaxed) + headroom, std::memory_order_relaxed);
}

// Hands the block back, so a caller can return the result of this call directly.
void* BlockStartMap::NoteLocalHigh(BlockStartThreadSlot& slot, void* block)
{
    OnLocalHigh(slot);
    return block;
}

// One byte per segment of the address space: zero for no small segment, kDeadSmallOwner for one
// left behind by its map, otherwise the owning map's id. Null until the first small page is asked
// for.
constinit std::atomic<uint8_t*> gSmallSegmentOwners{nullptr};

namespace
{
// One entry for every segment in 48 bits of address.
constexpr size_t kSmallOwnerTableSize = size_t(1) << (48 - kSmallSegmentShift);
constinit pthread_once_t gSmallOwnersOnce = PTHREAD_ONCE_INIT;

void CreateSmallOwnerTable()
{
    // Reserved, not committed: only the few pages covering the heap's
    // segments are ever written.
    void* table = mmap(nullptr, kSmallOwnerTableSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // On failure the pointer stays null, and as pthread_once does not run this again, small pages
    // stay off for the whole process.
    if (table != MAP_FAILED)
        gSmallSegmentOwners.store(static_cast<uint8_t*>(table), std::memory_order_release);
}

uint8_t* SmallOwnerTable()
{
    pthread_once(&gSmallOwnersOnce, &CreateSmallOwnerTable);
    return gSmallSegmentOwners.load(std::memory_order_acquire);
}

// The padding word in front of every small slot's header: four bytes of
// 0xAA and the length 8, as in a block from the system heap.
constexpr uint64_t kSmallPaddingWord = 0x00000008AAAAAAAAull;
// Slots carved from a fresh page at a time.
constexpr int kSmallCarveBatch = 32;

// Where a page's slots begin: its headers sit at the start of its segment.
char* SmallPageStart(const SmallPage* page)
{
    // Segments are aligned to their size, so clearing the low bits of a page header's address
    // gives its segment. The header's index is then the page's index: header 3 describes the
    // memory three page sizes in.
    SmallSegment* segment =
        reinterpret_cast<SmallSegment*>(reinterpret_cast<uintptr_t>(page) & ~(kSmallSegmentSize - 1));
    return reinterpret_cast<char*>(segment) + (static_cast<size_t>(page - segment->pages) << kSmallPageShift);
}

// Counts by following the link in each free block's first bytes; a null list has length zero.
size_t FreeListLength(char* user)
{
    size_t length = 0;
    while (user != nullptr)
    {
        ++length;
        std::memcpy(&user, user, sizeof(user));
    }
    return length;
}
} // namespace

// Takes a free block from the page's own list, then from the blocks other threads returned, and
// last from uncut memory; null means the page is full. Only the owning thread may call it, as
// localFree, live and bump are plain fields. Counting the returned block in live is left to the
// caller.
char* BlockStartMap::RefillSmall(SmallPage* page)
{
    char* user = page->localFree;
    if (user == nullptr)
    {
        // Takes the whole remote list in one step; acquire pairs with the release in PushRemote,
        // so the links are visible.
        user = page->remoteFree.exchange(nullptr, std::memory_order_acquire);
        // Other threads do not touch live, so their frees are subtracted only now. Until then live
        // is too high, never too low.
        page->live -= static_cast<uint32_t>(FreeListLength(user));
    }
    if (user != nullptr)
    {
        char* next;
        std::memcpy(&next, user, sizeof(next));
        page->localFree = next;
        return user;
    }
    if (page->bump >= page->end)
        return nullptr;
    // Fresh memory reads as zero: the headers say "free" already.
    char* slot = page->bump;
    // Each slot begins with the padding word, then the header, then the user bytes. The first
    // block is returned and the others are chained in address order.
    char* first = slot + 2 * kBlockHeaderSize;
    char* previous = nullptr;
    for (int n = 0; n < kSmallCarveBatch && slot < page->end; ++n, slot += page->slotSize)
    {
        std::memcpy(slot, &kSmallPaddingWord, sizeof(kSmallPaddingWord));
        char* current = slot + 2 * kBlockHeaderSize;
        if (previous != nullptr)
            std::memcpy(previous, &current, sizeof(current));
        previous = current;
    }
    char* none = nullptr;
    // Ends the chain, then starts the local list at the second block, or leaves it empty if only
    // one slot was cut.
    std::memcpy(previous, &none, sizeof(none));
    page->bump = slot;
    std::memcpy(&page->localFree, first, sizeof(char*));
    return first;
}

// Gives the slot a page for one size class, opening a new segment when the newest has none left.
// Null when the owner table or the segment cannot be mapped.
SmallPage* BlockStartMap::NewSmallPage(BlockStartThreadSlot* slot, int sizeClass)
{
    uint8_t* owners = SmallOwnerTable();
    if (owners == nullptr)
        return nullptr;
    MutexAutoLock lock(m_GrowMutex);
    SmallSegment* segment = m_SmallSegments;
    if (segment == nullptr || segment->pagesUsed == kSmallPagesPerSegment)
    {
        // Twice the size, trimmed to an aligned segment.
        void* raw = mmap(nullptr, 2 * kSmallSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        // If the mapping starts at 5.25 segment sizes, the base is 6: 0.75 is unmapped in front
        // and 0.25 behind, leaving 6 to 7.
        const uintptr_t base = AlignUp(start, kSmallSegmentSize);
        if (base != start)
            munmap(raw, base - start);
        if (base + kSmallSegmentSize != start + 2 * kSmallSegmentSize)
            munmap(reinterpret_cast<void*>(base + kSmallSegmentSize), start + kSmallSegmentSize - base);
        // An address beyond 48 bits would index past the end of the owner table.
        if ((base >> 48) != 0)
        {
            munmap(reinterpret_cast<void*>(base), kSmallSegmentSize);
            return nullptr;
        }
        segment = new (reinterpret_cast<void*>(base)) SmallSegment();
        segment->next = m_SmallSegments;
        segment->pagesUsed = 1; // the first page holds this header
        m_SmallSegments = segment;
        // Published after the header is built, so a thread that finds the owner byte also finds a
        // valid segment.
        __atomic_store_n(&owners[base >> kSmallSegmentShift], m_SmallId, __ATOMIC_RELEASE);
        m_NodeBytes.fetch_add(sizeof(SmallSegment), std::memory_order_relaxed);
    }
    const int index = segment->pagesUsed++;
    SmallPage* page = &segment->pages[index];
    char* start = SmallPageStart(page);
    // Class 0 has slots of 32 bytes, and class 3, for 49 to 64 bytes, slots of 80: the rounded
    // size plus padding word and header.
    const uint32_t slotSize = static_cast<uint32_t>((sizeClass + 1) * 16 + 2 * kBlockHeaderSize);
    page->slotSize = slotSize;
    // The reciprocal rounded up, so an offset divides by the slot size with a multiplication and a
    // shift. For 80 it is 53687092, and 160 times that, shifted right by 32, gives 2.
    page->reciprocal = static_cast<uint32_t>(((uint64_t(1) << 32) + slotSize - 1) / slotSize);
    page->bump = start;
    // Whole slots only; a remainder shorter than a slot is not used.
    page->end = start + (kSmallPageSize / slotSize) * slotSize;
    page->owner.store(slot, std::memory_order_relaxed);
    return page;
}

// Serves a size of at most kSmallMaxSize from the thread's pages, then from an emptied page, then
// from a new one. Null when the map has no small pages, the thread has no slot or no page can be
// had.
void* BlockStartMap::AllocateSmallSlow(size_t size)
{
    if (m_SmallId == kNoSmallOwner)
        return nullptr;
    BlockStartThreadSlot* slot = ThreadSlot();
    if (slot == nullptr)
        return nullptr;
    // Sizes 1 to 16 give class 0 and 17 to 32 class 1, so 40 gives 39 >> 4 = 2. Zero is caught
    // first because subtracting one would wrap, and shares class 0.
    const int sizeClass = size != 0 ? static_cast<int>((size - 1) >> 4) : 0;
    // Round the class's pages: a spent one goes behind the others, so each
    // is looked at again only after all the rest.
    SmallPage* const first = slot->smallHead[sizeClass];
    SmallPage* page = first;
    char* user = nullptr;
    while (page != nullptr)
    {
        if ((user = RefillSmall(page)) != nullptr)
            break;
        SmallPage* next = page->next;
        if (next == nullptr || next == first)
            break;
        // The spent page moves from head to tail. From the first move on, the starting page is
        // somewhere in the list, so the walk below meets it before it can reach the end or remove
        // the tail.
        slot->smallHead[sizeClass] = next;
        slot->smallTail[sizeClass]->next = page;
        page->next = nullptr;
        slot->smallTail[sizeClass] = page;
        // Pages emptied since the round last passed them leave it: a live
        // set that shrank would otherwise wander over every page the larger
        // one used, each cold, instead of refilling the pages it is in.
        while (next != first && next->live == 0)
        {
            SmallPage* after = next->next;
            slot->smallHead[sizeClass] = after;
            next->next = slot->smallEmpty[sizeClass];
            slot->smallEmpty[sizeClass] = next;
            next = after;
        }
        page = next;
        if (page == first)
            break;
    }
    if (user == nullptr)
    {
        page = slot->smallEmpty[sizeClass];
        if (page != nullptr)
        {
            // Cut afresh: its slots are handed out in address order again.
            slot->smallEmpty[sizeClass] = page->next;
            // A live count of zero also proves that no block waits in remoteFree, since those are
            // still counted. RefillSmall writes no headers and relies on the zero that freeing
            // leaves in them.
            page->localFree = nullptr;
            page->bump = SmallPageStart(page);
        }
        else if ((page = NewSmallPage(slot, sizeClass)) == nullptr)
            return nullptr;
        // Placed at the head, where the next search of this class begins.
        page->next = slot->smallHead[sizeClass];
        slot->smallHead[sizeClass] = page;
        if (slot->smallTail[sizeClass] == nullptr)
            slot->smallTail[sizeClass] = page;
        // Cannot fail: the page has uncut slots.
        user = RefillSmall(page);
    }
    ++page->live;
    return PlaceSmall(*slot, user, size);
}

// Pushes without a lock, rewriting the link in the block whenever another thread changed the head
// first. The owner takes the list as a whole and not block by block, so a head that was removed
// and came back does no harm.
void BlockStartMap::PushRemote(SmallPage* page, void* block)
{
    char* head = page->remoteFree.load(std::memory_order_relaxed);
    do
        std::memcpy(block, &head, sizeof(head));
    while (!page->remoteFree.compare_exchange_weak(head, static_cast<char*>(block), std::memory_order_release,
                                                   std::memory_order_relaxed));
}

void BlockStartMap::FreeSmallRemote(SmallPage* page, void* block, size_t size)
{
    const uint64_t freed = 0;
    // Has to happen before the push: from then on the owner may hand the block out again and write
    // a new header.
    std::memcpy(static_cast<char*>(block) - kBlockHeaderSize, &freed, sizeof(freed));
    CountSmall(-static_cast<int64_t>(size), -1);
    PushRemote(page, block);
}

// For a caller that has already taken the block out of the figures with UncountSmall; counting
// here as well would subtract it twice.
void BlockStartMap::ReleaseSmallUncounted(SmallPage* page, void* block)
{
    const uint64_t freed = 0;
    std::memcpy(static_cast<char*>(block) - kBlockHeaderSize, &freed, sizeof(freed));
    // On the owner's thread the plain list and live can be changed directly; any other thread has
    // to go through the remote list.
    if (page->owner.load(std::memory_order_relaxed) == CurrentSlot())
    {
        std::memcpy(block, &page->localFree, sizeof(char*));
        page->localFree = static_cast<char*>(block);
        --page->live;
        return;
    }
    PushRemote(page, block);
}

void BlockStartMap::ResizeSmall(void* block, size_t oldSize, size_t size)
{
    // Size shifted left by one with the low bit set for a used block: 40 becomes 81. A used block
    // of size zero holds 1 and so differs from a free one, which holds 0.
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | 1u;
    std::memcpy(static_cast<char*>(block) - kBlockHeaderSize, &header, sizeof(header));
    CountSmall(static_cast<int64_t>(size) - static_cast<int64_t>(oldSize), 0);
}

// Applies signed changes to the thread's figures, or to the shared ones if it has no slot.
void BlockStartMap::CountSmall(int64_t used, int64_t count)
{
    if (BlockStartThreadSlot* slot = ThreadSlot())
    {
        const int64_t total = slot->used.load(std::memory_order_relaxed) + used;
        slot->used.store(total, std::memory_order_relaxed);
        slot->count.store(slot->count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
        if (total > slot->mark.load(std::memory_order_relaxed))
            OnLocalHigh(*slot);
        return;
    }
    m_SharedUsed.fetch_add(used, std::memory_order_relaxed);
    m_SharedCount.fetch_add(count, std::memory_order_relaxed);
    // A total that falls cannot set a new peak, so the sum is skipped.
    if (used > 0)
        RaisePeak(GetTotals().used);
}

// Must run when no thread uses the map any more, as it reads the page lists without their owners'
// cooperation.
void BlockStartMap::ReleaseSmallSegments()
{
    uint8_t* owners = gSmallSegmentOwners.load(std::memory_order_acquire);
    SmallSegment* segment = m_SmallSegments;
    m_SmallSegments = nullptr;
    while (segment != nullptr)
    {
        SmallSegment* next = segment->next;
        size_t live = 0;
        // Page 0 is the header. Pages from pagesUsed on have no slot size yet, and dividing by it
        // would fail.
        for (int i = 1; i < segment->pagesUsed; ++i)
        {
            SmallPage& page = segment->pages[i];
            const char* start = SmallPageStart(&page);
            // Slots cut so far less those on either free list: 32 cut, 10 local and 2 remote leave
            // 20 live.
            live += static_cast<size_t>(page.bump - start) / page.slotSize - FreeListLength(page.localFree) -
                    FreeListLength(page.remoteFree.load(std::memory_order_acquire));
        }
        const uintptr_t base = reinterpret_cast<uintptr_t>(segment);
        // A segment with live blocks stays mapped, as blocks from the system
        // heap outlive their allocator; no map owns it any more.
        __atomic_store_n(&owners[base >> kSmallSegmentShift], live == 0 ? uint8_t(0) : kDeadSmallOwner,
                         __ATOMIC_RELEASE);
        // The owner byte is cleared before this, because once unmapped the range may be given to
        // an unrelated mapping.
        if (live == 0)
            munmap(segment, kSmallSegmentSize);
        segment = next;
    }
}

int64_t BlockStartMap::GetPeak() const
{
    // Several threads, each below its own mark, can together have passed the peak, so the current
    // total is taken in first.
    RaisePeak(GetTotals().used);
    return m_Peak.load(std::memory_order_relaxed);
}
} // namespace velto::memory

using velto::memory::BlockHeaderPadding;
using velto::memory::BlockHeaderSize;
using velto::memory::BlockHeaderStart;
using velto::memory::kMaxAllocationSize;

template <class LLAllocator>
VeltoDefaultAllocator<LLAllocator>::VeltoDefaultAllocator(const char* name) : BaseAllocator(name)
{
    // Blocks kept in thread caches must go back through the allocator they came from, so this is
    // set before any block can be kept.
    m_Map.SetSystemFree(&LLAllocator::Free);
}

template <class LLAllocator> VeltoDefaultAllocator<LLAllocator>::~VeltoDefaultAllocator() = default;

// Unregisters a block and returns the address the caller has to give back to the system, null if
// the block is not in the map, or the KeptInCache value if it was kept for reuse.
template <class LLAllocator> void* VeltoDefaultAllocator<LLAllocator>::ReleaseBlock(void* block)
{
    const velto::memory::BlockStartMap::CachedMarker found = m_Map.Find(block);
    if (found.marker == nullptr)
        return nullptr;
    const uint64_t header = velto::memory::ReadBlockHeader(block);
    const size_t size = static_cast<size_t>(header >> 1);
    // The bit goes before the memory does; otherwise another thread could receive the same address
    // and have its new registration wiped.
    m_Map.Remove(found, size);
    // Only small enough blocks whose user bytes start right after one padding word and the header
    // are offered to the cache, so a reused one has the plain 16-byte layout.
    char* start = static_cast<char*>(StartOf(block, header));
    if (found.slot != nullptr && size <= velto::memory::kBlockCacheMaxSize &&
        start + 2 * velto::memory::kBlockHeaderSize == block &&
        velto::memory::BlockStartMap::KeepCached(found, start, size))
        return KeptInCache();
    return start;
}

// Null acts as an allocation. A block that is not owned gives null, just like a failure;
// ReallocateIfOwned tells the two apart.
template <class LLAllocator>
void* VeltoDefaultAllocator<LLAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return AllocateBlock(size, alignment);
    void* fresh = nullptr;
    ReallocateIfOwned(block, size, alignment, &fresh);
    return fresh;
}

// The return value answers only whether the block is owned. True with a null result means that the
// request failed and the old block is still valid.
template <class LLAllocator>
bool VeltoDefaultAllocator<LLAllocator>::ReallocateIfOwned(void* block, size_t size, int alignment, void** result)
{
    *result = nullptr;
    velto::memory::SmallPage* page;
    size_t oldSize;
    if (m_Map.FindSmall(block, &page, &oldSize))
    {
        if (size >= kMaxAllocationSize)
            return true;
        // Within its class a small block stays where it is.
        if (alignment <= 16 && size <= velto::memory::kSmallMaxSize && size != 0 && oldSize != 0 &&
            (size - 1) >> 4 == (oldSize - 1) >> 4)
        {
            // A block of 50 bytes can become 60, as 49 >> 4 and 59 >> 4 are both 3, but 65 gives 4
            // and has to move.
            m_Map.ResizeSmall(block, oldSize, size);
            *result = block;
            return true;
        }
        // The old block leaves the figures first, as in a reallocation in place.
        m_Map.UncountSmall(oldSize);
        // With the old size already out, growing from 100 to 200 bytes raises the total by 100;
        // otherwise the peak would see both blocks.
        void* fresh = AllocateBlock(size, alignment);
        if (fresh == nullptr)
        {
            m_Map.RecountSmall(oldSize);
            return true;
        }
        velto::memory::CopySmallBlock(fresh, block, std::min(oldSize, size));
        m_Map.ReleaseSmallUncounted(page, block);
        *result = fresh;
        return true;
    }
    // One look-up serves the ownership test and the unregistering; the
    // thread's remembered leaves first.
    velto::memory::BlockStartMap::CachedMarker found{nullptr, nullptr};
    if ((reinterpret_cast<uintptr_t>(block) & 15) == 0) [[likely]]
        found = m_Map.FindCached(block);
    // The remembered leaves may simply lack this address, so a miss there proves nothing until the
    // tree has been searched.
    if (found.marker == nullptr)
        found = m_Map.Find(block);
    if (found.marker == nullptr)
        return false;
    if (size >= kMaxAllocationSize)
        return true;
    *result = ReallocateFound(found, block, size, alignment);
    return true;
}

// Chooses between moving by hand, the thread's cache and the system's realloc. The block must be
// registered and the alignment a power of two, as it is used as a mask.
template <class LLAllocator>
void* VeltoDefaultAllocator<LLAllocator>::ReallocateFound(const velto::memory::BlockStartMap::CachedMarker& found,
                                                          void* block, size_t size, int alignment)
{
    const size_t align = alignment < 16 ? 16 : static_cast<size_t>(alignment);
    const size_t oldSize = BlockHeaderSize(block);
    const size_t oldPadding = BlockHeaderPadding(block);
    // A block made for alignment 64 may have 40 bytes of padding, more than the 15 that alignment
    // 16 allows.
    if (oldPadding > align - 1)
    {
        // The data sits further in than the new alignment allows for: the
        // system's realloc could cut it, so move it by hand.
        void* fresh = AllocateBlock(size, alignment);
        if (fresh == nullptr)
            return nullptr;
        std::memcpy(fresh, block, std::min(oldSize, size));
        TryDeallocate(block);
        return fresh;
    }

    if (align == 16 && found.slot != nullptr && size <= velto::memory::kBlockCacheMaxSize &&
        oldSize <= velto::memory::kBlockCacheMaxSize)
        return ReallocateCacheable(found, block, size, oldSize);

    char* oldStart = static_cast<char*>(BlockHeaderStart(block));
    // Unregistered first, since realloc may free the old address and another thread may register
    // it at once.
    m_Map.Remove(found, oldSize);
    char* start = static_cast<char*>(LLAllocator::Realloc(oldStart, SystemSize(size, align)));
    if (start == nullptr)
    {
        // The old block is untouched: register it again.
        m_Map.Add(block, oldSize);
        return nullptr;
    }
    // Fills up so that the user address is aligned after the header: with alignment 64 and a start
    // 16 past a multiple, padding is 40, and 16 + 40 + 8 = 64.
    const size_t padding = (align - 1) & (0 - reinterpret_cast<uintptr_t>(start) - velto::memory::kBlockHeaderSize);
    char* user = start + padding + velto::memory::kBlockHeaderSize;
    // Realloc preserves bytes by their distance from the start, so changed padding means shifting
    // them; the ranges can overlap. The header is written afterwards, because its new place may
    // lie within the old data.
    if (padding != oldPadding)
        std::memmove(user, start + oldPadding + velto::memory::kBlockHeaderSize, std::min(oldSize, size));
    velto::memory::WriteBlockHeader(user, size, padding);
    if (!m_Map.Add(user, size))
    {
        LLAllocator::Free(start);
        return nullptr;
    }
    return user;
}

template <class LLAllocator>
void* VeltoDefaultAllocator<LLAllocator>::ReallocateCacheable(const velto::memory::BlockStartMap::CachedMarker& found,
                                                              void* block, size_t size, size_t oldSize)
{
    using namespace velto::memory;
    // A block of up to 4 KiB has the system size of its whole class (at
    // most 15 bytes of padding): a size of the same class fits where it is.
    if (BlockCacheClass(size) == BlockCacheClass(oldSize))
    {
        // Removing the old size and adding the new one changes the figures by the difference, and
        // the padding stays as it was because the block does not move.
        BlockStartMap::RemoveCached(found, oldSize);
        WriteBlockHeader(static_cast<char*>(block), size, BlockHeaderPadding(block));
        m_Map.Add(block, size);
        return block;
    }
    // Another class: the thread's kept block of that class, or a new one,
    // and the old block is kept in turn. The system's realloc would bypass
    // both its own per-thread caches and this one, and costs more than the
    // copy of at most 4 KiB.
    char* start = m_Map.TakeCached(size);
    if (start == nullptr)
    {
        start = static_cast<char*>(LLAllocator::Malloc(SystemSize(size, 16)));
        if (start == nullptr)
            return nullptr;
    }
    // The old block leaves the figures first, as in a reallocation in place.
    m_Map.Remove(found, oldSize);
    char* user = PlaceBlockHeader(start, size, 16);
    if (!m_Map.Add(user, size))
    {
        // Undoes both steps, so the old block is registered and usable again.
        LLAllocator::Free(start);
        m_Map.Add(block, oldSize);
        return nullptr;
    }
    // The old block is unregistered by now, but its memory is neither kept nor freed until after
    // this copy.
    std::memcpy(user, block, std::min(oldSize, size));
    char* oldStart = static_cast<char*>(BlockHeaderStart(block));
    // A block with other padding does not fit the cache layout, and KeepCached may refuse one that
    // does; either way it goes back to the system.
    if (oldStart + 2 * kBlockHeaderSize != block || !BlockStartMap::KeepCached(found, oldStart, oldSize))
        LLAllocator::Free(oldStart);
    return user;
}

// Both look-ups are needed, as small slots are found by segment and have no bit in the tree.
template <class LLAllocator> bool VeltoDefaultAllocator<LLAllocator>::Contains(const void* block)
{
    velto::memory::SmallPage* page;
    size_t size;
    return m_Map.FindSmall(block, &page, &size) || m_Map.Contains(block);
}

// Gives the size that was asked for, not the rounded one. Zero can mean a foreign pointer or an
// owned block of size zero.
template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetPtrSize(const void* block)
{
    velto::memory::SmallPage* page;
    size_t size;
    if (m_Map.FindSmall(block, &page, &size))
        return size;
    return m_Map.Contains(block) ? BlockHeaderSize(block) : 0;
}

template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetAllocatedMemorySize() const
{
    return static_cast<size_t>(m_Map.GetTotals().used);
}

template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetReservedMemorySize() const
{
    // Size + overhead of the live blocks only: memory the threads keep for
    // reuse belongs to no label's figures.
    const auto totals = m_Map.GetTotals();
    return static_cast<size_t>(totals.used + kBlockOverhead * totals.count);
}

template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetPeakAllocatedMemorySize() const
{
    return static_cast<size_t>(m_Map.GetPeak());
}

// Adds the tree nodes and small segment headers to the overhead of the live blocks.
template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetBookKeepingMemorySize() const
{
    return static_cast<size_t>(kBlockOverhead * m_Map.GetTotals().count + m_Map.GetNodeBytes());
}

template <class LLAllocator> int VeltoDefaultAllocator<LLAllocator>::GetNumberOfAllocations() const
{
    return static_cast<int>(m_Map.GetTotals().count);
}

// Counts each kept block at the system size of its class, as the size once requested is no longer
// known.
template <class LLAllocator> size_t VeltoDefaultAllocator<LLAllocator>::GetThreadCachedMemorySize() const
{
    return static_cast<size_t>(m_Map.GetTotals().cached);
}

// The member bodies are in this source file, so another low-level allocator type needs its own
// instantiation here to link.
template class VeltoDefaultAllocator<LowLevelAllocator>;
