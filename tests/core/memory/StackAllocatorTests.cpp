/*
 * Pins down how a StackAllocator places, frees, resizes and accounts for blocks, using stacks
 * built inside the tests, and ends with the one-instance rule of TLSAllocator. Blocks are stacked
 * upwards; a block freed below the top leaves the figures at once, but its place is taken again
 * only after the frees above have reached it. That is why many checks compare a new block's
 * address with an earlier one. The scripted test and the one on refused pointers run with the
 * inline paths closed and then open, and both runs must give the same answers.
 */
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
constexpr size_t kStack = size_t(64) << 10;

// The range is half open: the address one past the last byte is outside. Contains also answers
// true for blocks served from overflow memory, so a test that cares where a block lies needs this
// check.
bool InBlock(const StackAllocator& stack, const void* block)
{
    const char* p = static_cast<const char*>(block);
    return p >= stack.GetBlock() && p < stack.GetBlock() + stack.GetBlockSize();
}

// A stack of its own serves its requests with its inline paths closed, as an
// observed stack does; opened under the routed allocator's gate, its frees
// take the paths the entry points inline.
void OpenInlinePathsIf(StackAllocator& stack, bool open)
{
    // The generation is read from the manager's temporary allocator. With `open` false nothing is
    // called, and the check below shows that a new stack starts with its paths closed.
    if (open)
        stack.OpenInlinePaths(GetMemoryManager().GetTemporaryAllocator()->GetGeneration());
    ASSERT_EQ(stack.AreInlinePathsOpen(), open);
}
} // namespace

TEST(StackAllocator, FreesInAnyOrderAndEmptiesWhenTheLastGoes)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
    // Each of the three live blocks costs 16 bytes of bookkeeping, 3 * 16 = 48, which the
    // allocated size of 100 + 200 + 300 leaves out.
    EXPECT_EQ(stack.GetBookKeepingMemorySize(), 48u);

    EXPECT_TRUE(stack.Deallocate(b));
    EXPECT_TRUE(stack.Deallocate(a));
    // `c` on top still holds the stack: 600 - 200 - 100 leaves 300 bytes in use, although both
    // blocks below it are freed.
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 300u);
    EXPECT_TRUE(stack.Contains(c));
    EXPECT_TRUE(stack.Deallocate(c));
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 600u);
    EXPECT_EQ(stack.GetReservedMemorySize(), kStack);
    // Everything popped: the next block starts where the first did.
    EXPECT_EQ(stack.Allocate(10, 16), a);
}

// A block freed deep below the top is popped once the frees reach it, and
// the stack then frees its top as usual again.
TEST(StackAllocator, ABlockFreedDeepBelowIsPoppedWhenTheFreesReachIt)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    void* a = stack.Allocate(64, 16);
    void* b = stack.Allocate(64, 16);
    void* c = stack.Allocate(64, 16);
    void* d = stack.Allocate(64, 16);
    EXPECT_TRUE(stack.Deallocate(b));
    // `d` is on top and is popped alone, as `c` is still live below it, while `b` stays behind as
    // a freed hole. The count of 2 covers `a` and `c`.
    EXPECT_TRUE(stack.Deallocate(d));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 2);
    // Freeing c pops b with it: the next block starts where b did.
    EXPECT_TRUE(stack.Deallocate(c));
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
    void* again = stack.Allocate(64, 16);
    EXPECT_EQ(again, b);
    EXPECT_TRUE(stack.Deallocate(again));
    EXPECT_TRUE(stack.Deallocate(a));
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
    // Two rounds show that the emptied stack restarts from the same place and that freeing the top
    // `y` gives its exact address back while `x` lives. A round reaches 32 + 48 = 80 bytes, so the
    // peak remains the 4 * 64 = 256 from before.
    for (int round = 0; round < 2; ++round)
    {
        void* x = stack.Allocate(32, 16);
        void* y = stack.Allocate(48, 16);
        EXPECT_EQ(x, a);
        EXPECT_TRUE(stack.Deallocate(y));
        EXPECT_EQ(stack.Allocate(48, 16), y);
        EXPECT_TRUE(stack.Deallocate(y));
        EXPECT_TRUE(stack.Deallocate(x));
        EXPECT_TRUE(stack.IsEmpty());
    }
    EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 256u);
}

// Scripts of allocations, frees and reallocations in orders where the
// bookkeeping of a free from the top goes stale if it is wrong: after every
// step the figures, each live block's size and bytes follow what is live, a
// freed place is taken again where a script says so, a block freed twice is
// refused, and the stack empties at the end.
TEST(StackAllocator, FiguresAndPlacesFollowWhatIsLiveInEveryOrder)
{
    enum Op
    {
        kAlloc,     // slot = Allocate(size, align); at the place `slot` had if `again`
        kFree,      // Deallocate(slot) succeeds
        kRealloc,   // Reallocate(slot, size, 16) stays in place
        kFreeAgain, // Deallocate of the slot's freed pointer is refused
    };
    struct Step
    {
        Op op;
        int slot;
        size_t size = 0;
        int align = 16;
        // Needs an earlier kFree of the same slot, whose address is the one compared. False makes
        // no claim about the place.
        bool again = false;
    };
    struct Script
    {
        const char* name;
        std::vector<Step> steps;
    };
    // Slots run from 0 to 3, the size of the arrays below, and a script must free whatever it
    // allocates, as the stack has to end empty. In the second one, slot 1 is freed under slot 2,
    // then slot 3 comes and goes on top; freeing slot 2 must pop slot 1 as well, which the next
    // kAlloc proves by landing at slot 1's old address.
    const Script scripts[] = {
        {"a pair after a pop",
         {{kAlloc, 0, 40},
          {kAlloc, 1, 72},
          {kAlloc, 2, 24},
          {kFree, 1},
          {kFree, 2},
          {kAlloc, 1, 72, 16, true},
          {kFree, 1},
          {kAlloc, 1, 72, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"the one below the top, then more on top",
         {{kAlloc, 0, 48},
          {kAlloc, 1, 20},
          {kAlloc, 2, 90},
          {kFree, 1},
          {kFreeAgain, 1},
          {kAlloc, 3, 30},
          {kFree, 3},
          {kAlloc, 3, 30, 16, true},
          {kFree, 3},
          {kFree, 2},
          {kAlloc, 1, 20, 16, true},
          {kFree, 0},
          {kFree, 1}}},
        {"the one below an aligned top",
         {{kAlloc, 0, 48},
          {kAlloc, 1, 20},
          {kAlloc, 2, 90, 256},
          {kFree, 1},
          {kAlloc, 3, 30},
          {kFree, 3},
          {kFree, 2},
          {kAlloc, 1, 20, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"freed below, then more on top",
         {{kAlloc, 0, 16},
          {kAlloc, 1, 200},
          {kFree, 0},
          {kAlloc, 2, 33},
          {kAlloc, 3, 8},
          {kFree, 3},
          {kFree, 2},
          {kAlloc, 2, 33, 16, true},
          {kFree, 2},
          {kFree, 1}}},
        {"aligned between tight",
         {{kAlloc, 0, 24},
          {kAlloc, 1, 24, 64},
          {kAlloc, 2, 24},
          {kAlloc, 3, 8, 4096},
          {kFree, 3},
          {kFree, 2},
          {kAlloc, 2, 24, 16, true},
          {kFree, 2},
          {kFree, 1},
          {kFree, 0}}},
        {"below the top shrinks within its last 16 bytes",
         {{kAlloc, 0, 100},
          {kAlloc, 1, 30},
          {kRealloc, 0, 97},
          {kFree, 1},
          {kAlloc, 1, 30, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"below the top shrinks past them",
         {{kAlloc, 0, 1000},
          {kAlloc, 1, 30},
          {kAlloc, 2, 50},
          {kRealloc, 0, 10},
          {kFree, 2},
          {kAlloc, 2, 50, 16, true},
          {kFree, 2},
          {kFree, 1},
          {kAlloc, 1, 30},
          {kFree, 1},
          {kFree, 0}}},
        {"below the top shrinks under an aligned one",
         {{kAlloc, 0, 1000},
          {kAlloc, 1, 24, 64},
          {kAlloc, 2, 40},
          {kRealloc, 0, 10},
          {kFree, 2},
          {kFree, 1},
          {kAlloc, 1, 24},
          {kFree, 1},
          {kFree, 0}}},
        {"the top grows and shrinks",
         {{kAlloc, 0, 64},
          {kAlloc, 1, 10},
          {kRealloc, 1, 5000},
          {kRealloc, 1, 3},
          {kAlloc, 2, 16},
          {kFree, 2},
          {kAlloc, 2, 16, 16, true},
          {kFree, 2},
          {kFree, 1},
          {kFree, 0}}},
        {"freed twice",
         {{kAlloc, 0, 64},
          {kAlloc, 1, 64},
          {kFree, 1},
          {kFreeAgain, 1},
          {kAlloc, 2, 64},
          {kFree, 2},
          {kFreeAgain, 2},
          {kAlloc, 1, 64, 16, true},
          {kFree, 0},
          {kFreeAgain, 0},
          {kFree, 1}}},
        {"freed twice, the stack empty between",
         {{kAlloc, 0, 64}, {kFree, 0}, {kFreeAgain, 0}, {kAlloc, 0, 64, 16, true}, {kFree, 0}, {kFreeAgain, 0}}},
        {"an aligned top freed twice",
         {{kAlloc, 0, 40},
          {kAlloc, 1, 24, 256},
          {kFree, 1},
          {kFreeAgain, 1},
          {kAlloc, 1, 24, 256, true},
          {kFree, 1},
          {kFree, 0}}},
        {"swapped pairs joined twice under an aligned top",
         {{kAlloc, 0, 30},
          {kAlloc, 1, 50},
          {kAlloc, 2, 70},
          {kAlloc, 3, 20, 128},
          {kFree, 2},
          {kFree, 1},
          {kFreeAgain, 2},
          {kFree, 3},
          {kFreeAgain, 3},
          {kAlloc, 1, 50, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"freed out of order, then right below a tight top, freed again",
         {{kAlloc, 0, 30},
          {kAlloc, 1, 50},
          {kAlloc, 2, 70},
          {kAlloc, 3, 20},
          {kFree, 1},
          {kFree, 3},
          {kFreeAgain, 1},
          {kFree, 2},
          {kAlloc, 1, 50, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"a swapped pair above one freed out of order",
         {{kAlloc, 0, 30},
          {kAlloc, 1, 50},
          {kAlloc, 2, 70},
          {kAlloc, 3, 20},
          {kFree, 0},
          {kFree, 2},
          {kFreeAgain, 2},
          {kFree, 3},
          {kAlloc, 2, 70, 16, true},
          {kFree, 2},
          {kFree, 1}}},
        {"a swapped pair whose lower one was aligned",
         {{kAlloc, 0, 24},
          {kAlloc, 1, 24, 64},
          {kAlloc, 2, 40},
          {kFree, 1},
          {kFreeAgain, 1},
          {kFree, 2},
          {kFreeAgain, 2},
          {kAlloc, 1, 24, 64, true},
          {kFree, 1},
          {kFree, 0}}},
        {"a swapped pair over one freed out of order",
         {{kAlloc, 0, 30},
          {kAlloc, 1, 50},
          {kAlloc, 2, 70},
          {kAlloc, 3, 20},
          {kFree, 1},
          {kFree, 2},
          {kFreeAgain, 2},
          {kFree, 3},
          {kAlloc, 1, 50, 16, true},
          {kFree, 1},
          {kFree, 0}}},
        {"a gap top over one freed out of order",
         {{kAlloc, 0, 30},
          {kAlloc, 1, 50},
          {kAlloc, 2, 70},
          {kAlloc, 3, 20, 128},
          {kFree, 1},
          {kFree, 3},
          {kFreeAgain, 1},
          {kFree, 2},
          {kAlloc, 1, 50, 16, true},
          {kFree, 1},
          {kFree, 0}}},
    };
    for (const bool open : {false, true})
        for (const Script& script : scripts)
        {
            SCOPED_TRACE(std::string(script.name) + (open ? ", inline paths open" : ", inline paths closed"));
            StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
            OpenInlinePathsIf(stack, open);
            // `live` holds a slot's current address or null, and `was` the address at its last
            // free, kept for kFreeAgain and `again`. `first` is where the script's first block
            // lay.
            char* live[4] = {};
            char* was[4] = {};
            size_t sizes[4] = {};
            char* first = nullptr;
            for (size_t k = 0; k < script.steps.size(); ++k)
            {
                const Step& step = script.steps[k];
                SCOPED_TRACE(k);
                const int i = step.slot;
                switch (step.op)
                {
                    case kAlloc:
                        live[i] = static_cast<char*>(stack.Allocate(step.size, step.align));
                        // The scripts' requests fit in the block, so landing in overflow memory is
                        // a failure. The fatal form also keeps a null pointer from the memset
                        // below.
                        ASSERT_TRUE(InBlock(stack, live[i]));
                        EXPECT_EQ(reinterpret_cast<uintptr_t>(live[i]) % step.align, 0u);
                        if (step.again)
                        {
                            EXPECT_EQ(live[i], was[i]);
                        }
                        if (first == nullptr)
                            first = live[i];
                        sizes[i] = step.size;
                        // A letter per slot, 'a' for slot 0 up to 'd' for slot 3, reveals
                        // bookkeeping or a neighbour writing over the ends of a live block.
                        std::memset(live[i], 'a' + i, step.size);
                        break;
                    case kFree:
                        EXPECT_TRUE(stack.Deallocate(live[i]));
                        was[i] = live[i];
                        live[i] = nullptr;
                        break;
                    case kRealloc:
                        // Scripts reallocate just where staying in place is due: the top may grow,
                        // as from 10 to 5000 bytes, while a lower block shrinks. A moved block
                        // would leave `live[i]` stale, hence the fatal check.
                        ASSERT_EQ(stack.Reallocate(live[i], step.size, 16), live[i]);
                        // Growth refills the whole block so that its new last byte holds the
                        // letter; after a shrink the remaining bytes are left alone and must have
                        // survived.
                        if (step.size > sizes[i])
                            std::memset(live[i], 'a' + i, step.size);
                        sizes[i] = step.size;
                        break;
                    case kFreeAgain:
                        EXPECT_FALSE(stack.Deallocate(was[i]));
                        break;
                }
                // The expected figures are rebuilt from the live slots after each step, refused
                // frees included, so a freed block no longer counts even while it is buried. In
                // "freed below, then more on top", once slot 2 is allocated, slots 1 and 2 are
                // live: 200 + 33 = 233 bytes in 2 allocations.
                size_t used = 0;
                int count = 0;
                for (int j = 0; j < 4; ++j)
                {
                    if (live[j] == nullptr)
                        continue;
                    used += sizes[j];
                    ++count;
                    EXPECT_EQ(stack.GetPtrSize(live[j]), sizes[j]) << j;
                    EXPECT_EQ(live[j][0], 'a' + j) << j;
                    EXPECT_EQ(live[j][sizes[j] - 1], 'a' + j) << j;
                }
                EXPECT_EQ(stack.GetAllocatedMemorySize(), used);
                EXPECT_EQ(stack.GetNumberOfAllocations(), count);
            }
            EXPECT_TRUE(stack.IsEmpty());
            // The scripts open with a 16-byte aligned block, so the emptied stack has to serve
            // this request, aligned alike, at that very address.
            void* next = stack.Allocate(16, 16);
            EXPECT_EQ(next, first);
            stack.Deallocate(next);
        }
}

TEST(StackAllocator, HonoursAlignmentWithHeaderRoom)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    // The blocks stay live, so each alignment has to be met from wherever the previous block
    // ended. The distance of at least 16 from the start of the stack's memory leaves room for a
    // header in front of even the first block.
    for (int alignment : {1, 8, 16, 32, 64, 256, 4096})
    {
        void* block = stack.Allocate(24, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        EXPECT_GE(static_cast<char*>(block) - stack.GetBlock(), 16);
        EXPECT_EQ(stack.GetPtrSize(block), 24u);
    }
}

TEST(StackAllocator, ReallocatesInPlaceWhenItCan)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(a, 'a', 100);
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    std::memset(b, 'b', 100);

    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);                    // the top grows
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a);                      // anything shrinks
    char* moved = static_cast<char*>(stack.Reallocate(a, 500, 16)); // below the top: moves
    ASSERT_NE(moved, a);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(moved[i], 'a');
    // 1000 for `b` plus 500 for the moved block; the 50 bytes that `a` had shrunk to were released
    // by the move.
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 1500u);

    // A block that is not aligned for the new alignment moves.
    char* c = static_cast<char*>(stack.Allocate(8, 16));
    // 8 bytes round up to 16 and take a 16-byte header, so successive blocks are 32 bytes apart:
    // if the first happens to lie on a multiple of 64, the second cannot.
    if (reinterpret_cast<uintptr_t>(c) % 64 == 0)
        c = static_cast<char*>(stack.Allocate(8, 16));
    ASSERT_NE(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    std::memcpy(c, "stacked", 8);
    char* realigned = static_cast<char*>(stack.Reallocate(c, 8, 64));
    ASSERT_NE(realigned, c);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(realigned) % 64, 0u);
    EXPECT_STREQ(realigned, "stacked");
}

TEST(StackAllocator, AShrunkBlockLeavesTheRightFreePosition)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    char* a = static_cast<char*>(stack.Allocate(1000, 16));
    void* b = stack.Allocate(16, 16);
    // Until now `b` starts at a + 1008 + 16. Once it is popped, the free position has to follow
    // the present size of `a`: 100 rounds up to 112, and a 16-byte header puts the next block at a
    // + 128.
    ASSERT_EQ(stack.Reallocate(a, 100, 16), a);
    stack.Deallocate(b);
    // The free position is the end of `a` as it is now.
    EXPECT_EQ(stack.Allocate(16, 16), a + 112 + 16);
}

TEST(StackAllocator, OverflowsAndGrowsAtTheNextFrame)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    // 102400 bytes do not fit in a block of 65536, so the overflow allocator serves them. The
    // stack still answers for the pointer in Contains, GetPtrSize and Deallocate.
    void* big = stack.Allocate(100 << 10, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(InBlock(stack, big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetPtrSize(big), size_t(100) << 10);
    EXPECT_EQ(stack.GetOverflowBytes(), int64_t(100) << 10);
    EXPECT_EQ(stack.GetAllocatedMemorySize(), 0u); // counted by the overflow allocator

    stack.FrameMaintenance(false); // still outstanding
    EXPECT_EQ(stack.GetBlockSize(), kStack);
    EXPECT_TRUE(stack.Deallocate(big));
    EXPECT_EQ(stack.GetOverflowBytes(), 0);
    // The peak outlives the free and is cleared by the maintenance that grows the block. Adding it
    // to the old size gives 65536 + 102400 = 167936 bytes, which round up to the power of two
    // 262144, or 256 KiB.
    EXPECT_EQ(stack.GetOverflowPeak(), int64_t(100) << 10);
    stack.FrameMaintenance(false);
    EXPECT_EQ(stack.GetBlockSize(), size_t(256) << 10);
    EXPECT_EQ(stack.GetReservedMemorySize(), size_t(256) << 10);
    EXPECT_EQ(stack.GetOverflowPeak(), 0);
    void* fits = stack.Allocate(100 << 10, 16);
    EXPECT_TRUE(InBlock(stack, fits));
    stack.Deallocate(fits);
}

TEST(StackAllocator, GrownSizesDoubleThenStepByAMebibyte)
{
    struct Case
    {
        size_t needed;
        size_t size;
    };
    // Up to 2 MiB the result is the next power of two, with 1 staying 1; above that it is the next
    // whole MiB. One byte over 2 MiB thus gives 3 MiB and not 4, and 5.5 MiB gives 6.
    const Case cases[] = {{1, 1},
                          {3, 4},
                          {65536 + 102400, 262144},
                          {(2 << 20) - 1, 2 << 20},
                          {(2 << 20) + 1, 3 << 20},
                          {(5 << 20) + (1 << 19), 6 << 20}};
    for (const Case& c : cases)
        EXPECT_EQ(StackAllocator::GrownBlockSize(c.needed), c.size) << c.needed;
}

TEST(StackAllocator, ResizeOnlyWhenEmpty)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    void* block = stack.Allocate(10, 16);
    // Replacing the memory would leave `block` dangling, so a stack with a live block refuses and
    // returns false.
    EXPECT_FALSE(stack.Resize(4096));
    stack.Deallocate(block);
    EXPECT_TRUE(stack.Resize(4096));
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    EXPECT_EQ(stack.GetReservedMemorySize(), 4096u);
}

// Freeing the block right below the top is found from the top; a pointer
// near it that is no block start is refused and changes nothing.
TEST(StackAllocator, RefusesPointersNearTheBlockBelowTheTop)
{
    for (const bool open : {false, true})
    {
        SCOPED_TRACE(open ? "inline paths open" : "inline paths closed");
        StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
        OpenInlinePathsIf(stack, open);
        char* a = static_cast<char*>(stack.Allocate(40, 16));
        char* b = static_cast<char*>(stack.Allocate(40, 16));
        char* top = static_cast<char*>(stack.Allocate(40, 16));
        // 40 bytes round up to 48 and take a 16-byte header, so `b` is a + 64 and `top` is b + 64.
        // The refused offsets are multiples of 16, so alignment alone cannot tell them from block
        // starts, and top + 64 is where the next block would begin.
        const struct
        {
            const char* name;
            char* pointer;
        } refused[] = {
            {"inside the block below", b + 16}, {"its trailer", top - 16},  {"the block under it, inside", a + 16},
            {"inside the top", top + 16},       {"past the top", top + 64},
        };
        for (const auto& row : refused)
        {
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(stack.Deallocate(row.pointer));
            EXPECT_EQ(stack.GetNumberOfAllocations(), 3);
            EXPECT_EQ(stack.GetAllocatedMemorySize(), 120u);
        }
        // Freed under `top`, `b` leaves the figures at once, 120 - 40 = 80, and a second free is
        // refused even though its place has not been popped yet.
        EXPECT_TRUE(stack.Deallocate(b));
        EXPECT_FALSE(stack.Deallocate(b));
        EXPECT_EQ(stack.GetAllocatedMemorySize(), 80u);
        EXPECT_TRUE(stack.Deallocate(top));
        EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
        // Both went: the next block starts where b did.
        EXPECT_EQ(stack.Allocate(40, 16), b);
        EXPECT_EQ(stack.GetPeakAllocatedMemorySize(), 120u);
    }
}

TEST(StackAllocator, RefusesBlocksOfOthers)
{
    StackAllocator stack(kStack, "ALLOC_TEMP_THREAD");
    StackAllocator other(kStack, "ALLOC_TEMP_THREAD");
    void* mine = stack.Allocate(32, 16);
    void* theirs = other.Allocate(32, 16);
    // Both stacks have the same name and size, so nothing but the address tells whose block this
    // is. Reallocate answers null for it, and the count of 1 shows that no block was made in its
    // stead.
    EXPECT_FALSE(stack.Contains(theirs));
    EXPECT_FALSE(stack.Deallocate(theirs));
    EXPECT_EQ(stack.Reallocate(theirs, 64, 16), nullptr);
    EXPECT_EQ(stack.GetNumberOfAllocations(), 1);
    stack.Deallocate(mine);
    other.Deallocate(theirs);
}

TEST(TLSAllocator, OnlyOneInstanceIsAllowed)
{
    // The capture has to start before the second instance exists, and the inner scope ends that
    // instance's life before the text is read, so output from its constructor or its destructor is
    // caught.
    testing::internal::CaptureStdout();
    {
        TLSAllocator<StackAllocator> second("second");
        EXPECT_FALSE(second.IsAssigned()); // the manager's stacks are not its own
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Only one instance of the TLS allocator is allowed because of TLS implementation"),
              std::string::npos)
        << output;
    // The manager's instance is unaffected.
    EXPECT_TRUE(GetMemoryManager().GetTemporaryAllocator()->IsAssigned());
    // Going through the label shows that routed requests still end at the manager's instance after
    // the second one is gone.
    void* block = AllocateWithLabel(16, kMemTempAlloc, 0, 16, "", __LINE__);
    EXPECT_TRUE(GetMemoryManager().GetTemporaryAllocator()->Contains(block));
    FreeWithLabel(block, kMemTempAlloc);
}
