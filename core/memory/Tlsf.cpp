/*
 * Manages one region supplied by the caller, with free blocks filed in lists by two-level size
 * class. CreateWithPool puts the control structure at the front and files the rest as a single
 * free block. Malloc and Memalign round a request up to a class, find a list through the bitmaps,
 * take its first block and file the surplus again; Free merges a block with its free neighbours
 * before filing it. Neighbours are reached through the sizes and back links in the headers, so
 * writing outside a block breaks the walk. Nothing here takes a lock: calls on one control must
 * not overlap.
 */
#include "core/memory/Tlsf.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace velto::tlsf
{
namespace
{
constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kFlIndexMax = 32;
// 5 + 3 = 8: sizes below 256 share first-level class 0 in steps of 8 bytes, and each power of two
// from 256 up has a class of its own, cut into 32 parts.
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

// A block's header. `previousPhysical` lives in the last word of the previous
// block and is only valid while that block is free; the free-list links are
// only valid while this block is free. A used block costs one word: `size`.
struct Block
{
    Block* previousPhysical;
    size_t size; // usable bytes; bit 0: this block is free, bit 1: the previous block is free
    Block* nextFree;
    Block* previousFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPreviousFreeBit = 2;
constexpr size_t kFlagBits = kFreeBit | kPreviousFreeBit;
constexpr size_t kBlockOverhead = sizeof(size_t);
constexpr size_t kUserOffset = offsetof(Block, size) + sizeof(size_t);
// 24 bytes: a free block must hold its two list links and, in its last word, the next block's link
// back to it.
constexpr size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
// The first block's size word and the closing zero-size block.
constexpr size_t kPoolOverhead = 2 * kBlockOverhead;

struct ControlBlock
{
    // Stands in for null in the free lists, so that inserting and removing need no tests; its own
    // links get overwritten and mean nothing.
    Block empty; // every empty free list points here
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    Block* blocks[kFlIndexCount][kSlIndexCount];
};
static_assert(sizeof(ControlBlock) == 6536, "control structure size");
static_assert(kFlIndexCount == 25, "first-level classes");

inline int HighestBit(size_t value)
{
    return 63 - __builtin_clzll(static_cast<unsigned long long>(value));
}
inline int LowestBit(uint32_t value)
{
    return __builtin_ctz(value);
}
inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
inline size_t AlignDown(size_t value, size_t alignment)
{
    return value & ~(alignment - 1);
}

inline size_t SizeOf(const Block* b)
{
    return b->size & ~kFlagBits;
}
inline void SetSize(Block* b, size_t size)
{
    b->size = size | (b->size & kFlagBits);
}
inline bool IsFree(const Block* b)
{
    return (b->size & kFreeBit) != 0;
}
inline void SetFreeBit(Block* b)
{
    b->size |= kFreeBit;
}
inline void ClearFreeBit(Block* b)
{
    b->size &= ~kFreeBit;
}
inline bool IsPreviousFree(const Block* b)
{
    return (b->size & kPreviousFreeBit) != 0;
}
inline void SetPreviousFree(Block* b)
{
    b->size |= kPreviousFreeBit;
}
inline void ClearPreviousFree(Block* b)
{
    b->size &= ~kPreviousFreeBit;
}
inline bool IsLast(const Block* b)
{
    return SizeOf(b) == 0;
}

inline Block* FromUser(const void* user)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(user)) - kUserOffset);
}
inline char* ToUser(const Block* b)
{
    return reinterpret_cast<char*>(const_cast<Block*>(b)) + kUserOffset;
}
inline Block* Offset(const void* p, ptrdiff_t bytes)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) + bytes);
}
// The next block's header starts in this block's last word.
inline Block* NextPhysical(const Block* b)
{
    return Offset(ToUser(b), static_cast<ptrdiff_t>(SizeOf(b) - kBlockOverhead));
}
// The link goes into the last word of b's usable bytes, so b must hold no user data there.
inline Block* LinkNext(Block* b)
{
    Block* next = NextPhysical(b);
    next->previousPhysical = b;
    return next;
}
// The block after must learn that b is free, or freeing that block later would not merge the two.
inline void MarkFree(Block* b)
{
    Block* next = LinkNext(b);
    SetPreviousFree(next);
    SetFreeBit(b);
}
inline void MarkUsed(Block* b)
{
    Block* next = NextPhysical(b);
    ClearPreviousFree(next);
    ClearFreeBit(b);
}

// Size to class, rounding down: where a free block of this size is filed.
inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = static_cast<int>(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        // For 1000 the top bit is 9: 1000 >> 4 is 62, less the leading 32 gives sl 30, and fl is 9
        // - 7 = 2. That class holds 992 to 1007.
        const int top = HighestBit(size);
        *sl = static_cast<int>(size >> (top - kSlIndexCountLog2)) ^ kSlIndexCount;
        *fl = top - (kFlIndexShift - 1);
    }
}

// Size to class, rounding up: the first class whose every block fits.
inline void MappingSearch(size_t size, int* fl, int* sl)
{
    // 1000 becomes 1015 and lands in class (2, 31), which starts at 1008; its own class could
    // offer a block of 992, which is too small.
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (HighestBit(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

Block* FindSuitable(ControlBlock* c, int* fl, int* sl)
{
    // Rounding up near the size limit can give a class past the table.
    if (*fl >= kFlIndexCount)
        return nullptr;
    // Looks first for the same or a larger second-level class in this row; failing that, the
    // lowest non-empty row above serves, where each block is big enough.
    uint32_t slMap = c->slBitmap[*fl] & (~0u << *sl);
    if (slMap == 0)
    {
        const uint32_t flMap = *fl + 1 < 32 ? c->flBitmap & (~0u << (*fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        *fl = LowestBit(flMap);
        slMap = c->slBitmap[*fl];
    }
    *sl = LowestBit(slMap);
    return c->blocks[*fl][*sl];
}

void RemoveFree(ControlBlock* c, Block* b, int fl, int sl)
{
    Block* prev = b->previousFree;
    Block* next = b->nextFree;
    next->previousFree = prev;
    prev->nextFree = next;
    // When the list runs empty its bit must go, and the row's bit with the last of them, because
    // FindSuitable picks lists by these bits alone.
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->empty)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (c->slBitmap[fl] == 0)
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFree(ControlBlock* c, Block* b, int fl, int sl)
{
    Block* head = c->blocks[fl][sl];
    b->nextFree = head;
    b->previousFree = &c->empty;
    head->previousFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

void RemoveBlock(ControlBlock* c, Block* b)
{
    int fl, sl;
    // The class is worked out from the size, so a block must leave its list before its size
    // changes.
    MappingInsert(SizeOf(b), &fl, &sl);
    RemoveFree(c, b, fl, sl);
}

void InsertBlock(ControlBlock* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    InsertFree(c, b, fl, sl);
}

// Whether `b` can give up everything past `size` as a block of its own.
inline bool CanSplit(const Block* b, size_t size)
{
    // The remainder loses 8 bytes to its size word: 32 spare bytes leave just the minimum of 24.
    return SizeOf(b) >= sizeof(Block) + size;
}

// Cuts `b` after `size` usable bytes; the remainder is marked free but not filed.
Block* Split(Block* b, size_t size)
{
    // From 200 bytes cut at 64, 128 remain: the rest starts in b's last word and spends 8 bytes on
    // its size.
    Block* rest = Offset(ToUser(b), static_cast<ptrdiff_t>(size - kBlockOverhead));
    const size_t restSize = SizeOf(b) - (size + kBlockOverhead);
    rest->size = restSize;
    SetSize(b, size);
    MarkFree(rest);
    return rest;
}

// `next` follows `prev` physically; `prev` takes it over.
Block* Absorb(Block* prev, Block* next)
{
    // Adding a multiple of 8 leaves prev's flags alone. Blocks of 64 and 128 bytes join to 200, as
    // the size word between them becomes usable.
    prev->size += SizeOf(next) + kBlockOverhead;
    LinkNext(prev);
    return prev;
}

Block* MergeWithPrevious(ControlBlock* c, Block* b)
{
    if (IsPreviousFree(b))
    {
        Block* prev = b->previousPhysical;
        RemoveBlock(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeWithNext(ControlBlock* c, Block* b)
{
    Block* next = NextPhysical(b);
    if (IsFree(next))
    {
        RemoveBlock(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(ControlBlock* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        // b was free, so the block after it is in use and the rest needs no merge.
        Block* rest = Split(b, size);
        LinkNext(b);
        SetPreviousFree(rest);
        InsertBlock(c, rest);
    }
}

void TrimUsed(ControlBlock* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        ClearPreviousFree(rest);
        // b was in use, so the block after it may be free, and two free neighbours must not stay
        // apart.
        rest = MergeWithNext(c, rest);
        InsertBlock(c, rest);
    }
}

// Gives the first `gap` bytes of free block `b` back as a free block and
// answers the block that starts after them.
Block* TrimFreeLeading(ControlBlock* c, Block* b, size_t gap)
{
    Block* rest = b;
    if (CanSplit(b, gap))
    {
        // The cut lies 8 bytes short of the gap to leave a word for the rest's size, which puts
        // its user pointer exactly `gap` bytes past b's. A gap of 48 leaves b with 40 usable
        // bytes.
        rest = Split(b, gap - kBlockOverhead);
        SetPreviousFree(rest);
        LinkNext(b);
        InsertBlock(c, b);
    }
    return rest;
}

Block* LocateFree(ControlBlock* c, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    Block* b = FindSuitable(c, &fl, &sl);
    if (b == nullptr || b == &c->empty)
        return nullptr;
    RemoveFree(c, b, fl, sl);
    return b;
}

void* PrepareUsed(ControlBlock* c, Block* b, size_t size)
{
    if (b == nullptr)
        return nullptr;
    // The cut must come first: MarkUsed clears the previous-free bit of whatever block then
    // follows b.
    TrimFree(c, b, size);
    MarkUsed(b);
    return ToUser(b);
}

// 0 for requests that cannot be served.
size_t AdjustRequest(size_t size, size_t alignment)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    const size_t aligned = AlignUp(size, alignment);
    // Tested again because rounding can reach the limit. With alignment 8, a request of 1 becomes
    // 24 and one of 100 becomes 104.
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void PrintBlock(void* block, size_t size, bool used, void*)
{
    std::printf("\t%p %s size: %x (%p)\n", block, used ? "used" : "free", static_cast<unsigned>(size),
                static_cast<void*>(FromUser(block)));
}

bool AddPool(ControlBlock* c, void* memory, size_t bytes)
{
    if (bytes < kPoolOverhead)
        return false;
    // 1024 bytes give one free block of 1008; the other 16 go to the first size word and the
    // closing block.
    const size_t poolBytes = AlignDown(bytes - kPoolOverhead, kAlignSize);
    if (poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax)
        return false;
    // The first block's header starts one word before the pool: that word is
    // its previous-block link, which is never used.
    Block* b = Offset(memory, -static_cast<ptrdiff_t>(kBlockOverhead));
    b->size = poolBytes;
    SetFreeBit(b);
    ClearPreviousFree(b);
    InsertBlock(c, b);
    Block* last = LinkNext(b);
    // The closing block has size 0 and is never free, which ends the walks and stops merges at the
    // pool's end.
    last->size = 0;
    ClearFreeBit(last);
    SetPreviousFree(last);
    return true;
}
} // namespace

size_t ControlSize()
{
    return sizeof(ControlBlock);
}

size_t MinimumPoolMemory()
{
    return sizeof(ControlBlock) + kPoolOverhead + kBlockSizeMin;
}

size_t BlockSizeMin()
{
    return kBlockSizeMin;
}

// The control structure lies at the start of the caller's memory and the pool takes the rest, so
// that memory must outlast the control. At least 6536 + 16 + 24 = 6576 bytes are needed.
Control CreateWithPool(void* memory, size_t bytes)
{
    if (memory == nullptr || bytes < MinimumPoolMemory())
    {
        std::printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(MinimumPoolMemory()));
        return nullptr;
    }
    ControlBlock* c = new (memory) ControlBlock();
    c->empty.nextFree = &c->empty;
    c->empty.previousFree = &c->empty;
    c->flBitmap = 0;
    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        c->slBitmap[fl] = 0;
        for (int sl = 0; sl < kSlIndexCount; ++sl)
            c->blocks[fl][sl] = &c->empty;
    }
    if (!AddPool(c, static_cast<char*>(memory) + sizeof(ControlBlock), bytes - sizeof(ControlBlock)))
        return nullptr;
    return c;
}

void* GetPool(Control control)
{
    return static_cast<char*>(control) + sizeof(ControlBlock);
}

void* Malloc(Control control, size_t size)
{
    ControlBlock* c = static_cast<ControlBlock*>(control);
    const size_t adjusted = AdjustRequest(size, kAlignSize);
    return PrepareUsed(c, LocateFree(c, adjusted), adjusted);
}

void* Memalign(Control control, size_t alignment, size_t size)
{
    ControlBlock* c = static_cast<ControlBlock*>(control);
    if (alignment <= kAlignSize)
        return Malloc(control, size);
    const size_t adjusted = AdjustRequest(size, kAlignSize);
    if (adjusted == 0 || adjusted + alignment + sizeof(Block) >= kBlockSizeMax)
        return nullptr;
    // Room for the request, the worst alignment offset and a leading gap large
    // enough to stand as a free block of its own.
    const size_t gapMinimum = sizeof(Block);
    const size_t searchSize = AdjustRequest(adjusted + alignment + gapMinimum, alignment);
    Block* b = LocateFree(c, searchSize);
    if (b == nullptr)
        return nullptr;
    const uintptr_t user = reinterpret_cast<uintptr_t>(ToUser(b));
    uintptr_t aligned = AlignUp(user, alignment);
    size_t gap = aligned - user;
    // A gap too small for a free block moves on by at least one alignment step. With alignment 64
    // and user at 0x1038, the gap of 8 becomes 0x1080 - 0x1038 = 72.
    if (gap != 0 && gap < gapMinimum)
    {
        const size_t shortfall = gapMinimum - gap;
        aligned = AlignUp(aligned + (shortfall > alignment ? shortfall : alignment), alignment);
        gap = aligned - user;
    }
    if (gap != 0)
        b = TrimFreeLeading(c, b, gap);
    return PrepareUsed(c, b, adjusted);
}

void Free(Control control, void* block)
{
    if (block == nullptr)
        return;
    ControlBlock* c = static_cast<ControlBlock*>(control);
    Block* b = FromUser(block);
    MarkFree(b);
    b = MergeWithPrevious(c, b);
    b = MergeWithNext(c, b);
    // Filed last, since the class depends on the merged size.
    InsertBlock(c, b);
}

void* ReallocInPlace(Control control, void* block, size_t size)
{
    ControlBlock* c = static_cast<ControlBlock*>(control);
    Block* b = FromUser(block);
    const size_t adjusted = AdjustRequest(size, kAlignSize);
    if (adjusted == 0)
        return nullptr;
    const size_t current = SizeOf(b);
    if (adjusted > current)
    {
        Block* next = NextPhysical(b);
        // A null answer leaves the block as it was, for the caller to move. A block of 64 followed
        // by a free one of 128 can grow to 200.
        if (!IsFree(next) || adjusted > current + SizeOf(next) + kBlockOverhead)
            return nullptr;
        MergeWithNext(c, b);
        // The block after the absorbed one still has its previous-free bit set; marking b used
        // again clears it.
        MarkUsed(b);
    }
    TrimUsed(c, b, adjusted);
    return block;
}

size_t BlockSize(const void* block)
{
    // These are usable bytes, which may exceed the request through rounding or a remainder too
    // small to split off.
    return block ? SizeOf(FromUser(block)) : 0;
}

bool Check(Control control)
{
    ControlBlock* c = static_cast<ControlBlock*>(control);
    bool sound = true;
    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        for (int sl = 0; sl < kSlIndexCount; ++sl)
        {
            const bool flSet = (c->flBitmap & (1u << fl)) != 0;
            const bool slSet = (c->slBitmap[fl] & (1u << sl)) != 0;
            const Block* b = c->blocks[fl][sl];
            if (!flSet && c->slBitmap[fl] != 0)
                sound = false;
            if (!slSet)
            {
                if (b != &c->empty)
                    sound = false;
                continue;
            }
            if (b == &c->empty)
                sound = false;
            for (int guard = 0; b != &c->empty; b = b->nextFree)
            {
                int mfl, msl;
                MappingInsert(SizeOf(b), &mfl, &msl);
                // A filed block must be free, have used neighbours on both sides, be noted as free
                // by the next block, and sit in the class its size maps to.
                if (!IsFree(b) || IsPreviousFree(b) || IsFree(NextPhysical(b)) || !IsPreviousFree(NextPhysical(b)) ||
                    SizeOf(b) < kBlockSizeMin || mfl != fl || msl != sl)
                    sound = false;
                if (++guard > (1 << 26))
                    return false; // a cycle
            }
        }
    }
    return sound;
}

bool CheckPool(void* pool)
{
    Block* b = Offset(pool, -static_cast<ptrdiff_t>(kBlockOverhead));
    // The first block has no predecessor, so its previous-free bit must be clear.
    bool previousFree = false;
    while (b != nullptr && !IsLast(b))
    {
        if (IsPreviousFree(b) != previousFree)
            return false;
        if (previousFree && IsFree(b))
            return false; // two free neighbours were not merged
        previousFree = IsFree(b);
        Block* next = NextPhysical(b);
        if (IsPreviousFree(next) && next->previousPhysical != b)
            return false;
        b = next;
    }
    return b != nullptr && IsPreviousFree(b) == previousFree;
}

void WalkPool(void* pool, Walker walker, void* user)
{
    if (walker == nullptr)
        walker = &PrintBlock;
    Block* b = Offset(pool, -static_cast<ptrdiff_t>(kBlockOverhead));
    while (b != nullptr && !IsLast(b))
    {
        walker(ToUser(b), SizeOf(b), !IsFree(b), user);
        // The size is read after the walker returns, so the walker must not change the block
        // layout.
        b = NextPhysical(b);
    }
}
} // namespace velto::tlsf
