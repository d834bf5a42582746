#include "core/memory/BaseAllocator.h"
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TLSAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
MemoryManager& Manager()
{
    return GetMemoryManager();
}

const char* OwnerName(const void* block)
{
    BaseAllocator* owner = Manager().FindOwner(block);
    return owner != nullptr ? owner->GetName() : "none";
}

BaseAllocator* Named(const char* name)
{
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
    {
        if (std::strcmp(Manager().GetAllocator(i)->GetName(), name) == 0)
            return Manager().GetAllocator(i);
    }
    return nullptr;
}

bool IsAligned(const void* block, uintptr_t alignment)
{
    return (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0;
}

// Runs `body` on a thread of its own, with or without a temporary stack.
template <class Body> void OnThread(bool withStack, Body body)
{
    std::thread thread(
        [&]
        {
            if (withStack)
                Manager().ThreadInitialize(0);
            body();
            if (withStack)
                Manager().ThreadCleanup();
        });
    thread.join();
}
} // namespace

TEST(MemoryManager, BuildsTheAllocatorsInOrderAndRoutesEachLabel)
{
    ASSERT_TRUE(Manager().IsActive());
    const char* const expectedList[] = {"ALLOC_DEFAULT",    "ALLOC_TEMP_JOB", "IOS new_delete",
                                        "ALLOC_GAMEOBJECT", "ALLOC_GFX",      "ALLOC_PROFILER"};
    ASSERT_EQ(Manager().GetAllocatorCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(Manager().GetAllocator(i)->GetName(), expectedList[i]);

    struct Route
    {
        MemoryLabel label;
        const char* allocator;
        bool strict;
    };
    const Route routes[] = {
        {kMemDefault, "ALLOC_DEFAULT", false},
        {kMemNewDelete, "IOS new_delete", false},
        {kMemDynamicGeometry, "ALLOC_GFX", false},
        {kMemVertexData, "ALLOC_GFX", false},
        {kMemImmediateGeometry, "ALLOC_GFX", false},
        {kMemGeometry, "ALLOC_GFX", false},
        {kMemBatchedGeometry, "ALLOC_GFX", false},
        {kMemTexture, "ALLOC_GFX", false},
        {kMemParticles, "ALLOC_DEFAULT", false},
        {kMemBaseObject, "ALLOC_GAMEOBJECT", false},
        {kMemProfiler, "ALLOC_PROFILER", false},
        {kMemMemoryProfiler, "ALLOC_PROFILER", false},
        {kMemMemoryProfilerString, "ALLOC_PROFILER", false},
        {kMemTempAlloc, "ALLOC_TEMP_THREAD", true},
        {kMemTempJobAlloc, "ALLOC_TEMP_JOB", true},
        {kMemTempOverflow, "ALLOC_DEFAULT", true},
        {kMemSketchUp, "ALLOC_DEFAULT", false},
        {kMemString, "ALLOC_DEFAULT", false},
    };
    for (const Route& route : routes)
    {
        SCOPED_TRACE(GetMemoryLabelName(route.label));
        EXPECT_STREQ(Manager().GetAllocatorForLabel(route.label)->GetName(), route.allocator);
        EXPECT_EQ(Manager().IsStrictLabel(route.label), route.strict);
    }
    // Custom labels have no allocator of their own here.
    EXPECT_STREQ(Manager().GetAllocatorForLabel(kBuiltinMemoryLabelCount + 3)->GetName(), "ALLOC_DEFAULT");
}

TEST(MemoryManager, SizeZeroGivesDistinctBlocksAndNullFreesNothing)
{
    for (MemoryLabel label : {kMemDefault, kMemTempAlloc})
    {
        SCOPED_TRACE(label);
        BaseAllocator* allocator = Manager().GetAllocatorForLabel(label);
        void* a = AllocateWithLabel(0, label, 0, 16, "", __LINE__);
        void* b = AllocateWithLabel(0, label, 0, 16, "", __LINE__);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        EXPECT_EQ(allocator->GetPtrSize(a), 1u);
        EXPECT_EQ(allocator->GetPtrSize(b), 1u);
        FreeWithLabel(b, label);
        FreeWithLabel(a, label);
    }
    for (MemoryLabel label :
         {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, MemoryLabel(500), MemoryLabel(-3)})
        FreeWithLabel(nullptr, label);
}

TEST(MemoryManager, AlignsEveryBlockToAtLeastSixteen)
{
    struct Case
    {
        int requested;
        uintptr_t expected;
    };
    const Case cases[] = {{0, 16},  {1, 16},  {4, 16},  {8, 16},  {16, 16},
                          {17, 32}, {32, 32}, {48, 64}, {64, 64}, {4096, 4096}};
    for (MemoryLabel label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << GetMemoryLabelName(label) << " alignment " << c.requested);
            void* block = AllocateWithLabel(40, label, 0, c.requested, "", __LINE__);
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(IsAligned(block, c.expected));
            std::memset(block, 0x5c, 40);
            FreeWithLabel(block, label);
        }
    }
}

TEST(MemoryManager, FreeWithAnotherLabelFindsTheOwner)
{
    BaseAllocator* defaultAllocator = Named("ALLOC_DEFAULT");
    BaseAllocator* gfx = Named("ALLOC_GFX");
    const int defaultCount = defaultAllocator->GetNumberOfAllocations();
    const int gfxCount = gfx->GetNumberOfAllocations();

    void* block = AllocateWithLabel(64, kMemDefault, 0, 16, "", __LINE__);
    EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");
    FreeWithLabel(block, kMemTexture);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), defaultCount);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);

    // The other way round, and into the strict overflow label.
    block = AllocateWithLabel(64, kMemGeometry, 0, 16, "", __LINE__);
    EXPECT_STREQ(OwnerName(block), "ALLOC_GFX");
    FreeWithLabel(block, kMemTempOverflow);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxCount);
}

TEST(MemoryManager, TempLabelComesFromTheThreadStackOrFallsBackToDefault)
{
    void* onMain = AllocateWithLabel(128, kMemTempAlloc, 0, 16, "", __LINE__);
    EXPECT_STREQ(OwnerName(onMain), "ALLOC_TEMP_THREAD");
    FreeWithLabel(onMain, kMemTempAlloc);

    BaseAllocator* defaultAllocator = Named("ALLOC_DEFAULT");
    OnThread(false,
             [&]
             {
                 const int before = defaultAllocator->GetNumberOfAllocations();
                 void* block = AllocateWithLabel(128, kMemTempAlloc, 0, 16, "", __LINE__);
                 ASSERT_NE(block, nullptr);
                 EXPECT_STREQ(OwnerName(block), "ALLOC_DEFAULT");
                 EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), before + 1);
                 FreeWithLabel(block, kMemTempAlloc);
                 EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), before);
             });

    OnThread(true,
             [&]
             {
                 EXPECT_EQ(Manager().GetTemporaryAllocator()->GetCurrentStack()->GetBlockSize(), size_t(64) << 10);
                 void* block = AllocateWithLabel(128, kMemTempAlloc, 0, 16, "", __LINE__);
                 EXPECT_STREQ(OwnerName(block), "ALLOC_TEMP_THREAD");
                 FreeWithLabel(block, kMemTempAlloc);
             });
    EXPECT_EQ(Manager().GetTemporaryAllocator()->GetCurrentStack()->GetBlockSize(), size_t(1) << 20);
}

namespace
{
int gObservedTempAllocations = 0;
int gObservedTempFrees = 0;
void CountTempAllocation(void* block, size_t, MemoryLabel label, int32_t, int32_t, const char*, int)
{
    if (block != nullptr && label == kMemTempAlloc)
        ++gObservedTempAllocations;
}
void CountTempFree(void*, MemoryLabel label)
{
    if (label == kMemTempAlloc)
        ++gObservedTempFrees;
}
constinit const AllocationObserver kTempCounter{&CountTempAllocation, nullptr, nullptr, &CountTempFree, nullptr};
} // namespace

TEST(MemoryManager, TempBlocksFreedInAnyOrderThroughTheEntryPointsEmptyTheStack)
{
    StackAllocator* stack = Manager().GetTemporaryAllocator()->GetCurrentStack();
    ASSERT_NE(stack, nullptr);
    const int liveBefore = stack->GetNumberOfAllocations();
    const size_t usedBefore = stack->GetAllocatedMemorySize();
    // Free orders over four blocks: newest first, oldest first, and the
    // middle ones before the ends (frees below the top, then a top whose
    // neighbours are already freed).
    const int orders[][4] = {{3, 2, 1, 0}, {0, 1, 2, 3}, {1, 2, 0, 3}, {2, 1, 3, 0}};
    for (const auto& order : orders)
    {
        void* blocks[4];
        for (int i = 0; i < 4; ++i)
        {
            blocks[i] = AllocateWithLabel(40 + 24 * i, kMemTempAlloc, 0, 16, "", __LINE__);
            ASSERT_STREQ(OwnerName(blocks[i]), "ALLOC_TEMP_THREAD");
            std::memset(blocks[i], i + 1, 40 + 24 * i);
        }
        EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore + 4);
        for (int k = 0; k < 4; ++k)
        {
            // What is still live keeps its bytes while others around it go.
            for (int j = k; j < 4; ++j)
                ASSERT_EQ(static_cast<unsigned char*>(blocks[order[j]])[0], order[j] + 1);
            FreeWithLabel(blocks[order[k]], kMemTempAlloc);
        }
        EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore);
        EXPECT_EQ(stack->GetAllocatedMemorySize(), usedBefore);
        if (liveBefore == 0)
        {
            EXPECT_TRUE(stack->IsEmpty());
        }
    }

    // An installed observer sees the temporary label's requests too.
    gObservedTempAllocations = gObservedTempFrees = 0;
    SetAllocationObserver(&kTempCounter);
    void* watched = AllocateWithLabel(64, kMemTempAlloc, 0, 16, "", __LINE__);
    FreeWithLabel(watched, kMemTempAlloc);
    SetAllocationObserver(nullptr);
    EXPECT_EQ(gObservedTempAllocations, 1);
    EXPECT_EQ(gObservedTempFrees, 1);
    EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore);
}

namespace
{
int gObservedTempNoThrowFrees = 0;
void CountTempNoThrowFree(void*, MemoryLabel label)
{
    if (label == kMemTempAlloc)
        ++gObservedTempNoThrowFrees;
}
constinit const AllocationObserver kTempFreeCounter{nullptr, nullptr, nullptr, &CountTempFree, &CountTempNoThrowFree};

// Both free entry points, with the temporary label known at compile time or
// read from its label variable.
enum class TempFree
{
    kConstant,
    kConstantNoThrow,
    kVariable,
    kVariableNoThrow,
};
void FreeTemp(void* block, TempFree how)
{
    switch (how)
    {
        case TempFree::kConstant:
            return FreeWithLabel(block, kMemLabelTempAlloc);
        case TempFree::kConstantNoThrow:
            return FreeWithLabelNoThrow(block, kMemLabelTempAlloc);
        case TempFree::kVariable:
            return FreeWithLabel(block, kMemTempAlloc);
        case TempFree::kVariableNoThrow:
            return FreeWithLabelNoThrow(block, kMemTempAlloc);
    }
}
constexpr TempFree kTempFrees[] = {TempFree::kConstant, TempFree::kConstantNoThrow, TempFree::kVariable,
                                   TempFree::kVariableNoThrow};
bool IsNoThrow(TempFree how)
{
    return how == TempFree::kConstantNoThrow || how == TempFree::kVariableNoThrow;
}
} // namespace

// Temporary frees through either entry point, the label known where they are
// called or not: pairs freed in swapped order (tight, the lower one aligned, the
// top aligned) and a block freed deep below the top. After every step the
// stack's figures are exact, also once a block placed above is freed again;
// a second free of a block while the top above it lives is refused and
// changes nothing; once all are freed the next block starts where the first
// did.
TEST(MemoryManager, TempFreesAtAnyDepthThroughTheEntryPointsKeepTheFiguresExact)
{
    StackAllocator* stack = Manager().GetTemporaryAllocator()->GetCurrentStack();
    ASSERT_NE(stack, nullptr);
    // Unwatched, the entry points' inline paths serve the thread's stack.
    ASSERT_EQ(velto::memory::CurrentTempStackUnobserved(), stack);
    const int liveBefore = stack->GetNumberOfAllocations();
    const size_t usedBefore = stack->GetAllocatedMemorySize();
    const size_t sizes[3] = {40, 72, 24};
    const struct
    {
        const char* name;
        int align[3];
        int order[3];
        int freedAgain; // freed a second time right after its first free
    } cases[] = {
        {"a swapped pair", {16, 16, 16}, {1, 2, 0}, 1},
        {"a swapped pair, the lower one aligned", {16, 64, 16}, {1, 2, 0}, 1},
        {"a swapped pair, the top aligned", {16, 16, 128}, {1, 2, 0}, 1},
        {"deep below the top", {16, 16, 16}, {0, 2, 1}, 0},
        {"newest first", {16, 16, 16}, {2, 1, 0}, -1},
    };
    for (const TempFree how : kTempFrees)
    {
        for (const auto& row : cases)
        {
            SCOPED_TRACE(std::string(row.name) + ", entry form " + std::to_string(static_cast<int>(how)));
            char* blocks[3];
            bool live[3] = {true, true, true};
            for (int i = 0; i < 3; ++i)
            {
                blocks[i] =
                    static_cast<char*>(AllocateWithLabel(sizes[i], kMemTempAlloc, 0, row.align[i], "", __LINE__));
                ASSERT_STREQ(OwnerName(blocks[i]), "ALLOC_TEMP_THREAD");
                ASSERT_TRUE(IsAligned(blocks[i], row.align[i]));
            }
            for (int k = 0; k < 3; ++k)
            {
                const int freed = row.order[k];
                FreeTemp(blocks[freed], how);
                live[freed] = false;
                if (freed == row.freedAgain)
                    FreeTemp(blocks[freed], how);
                int count = 0;
                size_t used = 0;
                for (int i = 0; i < 3; ++i)
                {
                    count += live[i] ? 1 : 0;
                    used += live[i] ? sizes[i] : 0;
                }
                ASSERT_EQ(stack->GetNumberOfAllocations(), liveBefore + count) << "after freeing " << freed;
                ASSERT_EQ(stack->GetAllocatedMemorySize(), usedBefore + used) << "after freeing " << freed;
                // A block placed on top and freed again restores what its
                // trailer below says.
                void* above = AllocateWithLabel(56, kMemTempAlloc, 0, 16, "", __LINE__);
                ASSERT_EQ(stack->GetAllocatedMemorySize(), usedBefore + used + 56) << "after freeing " << freed;
                FreeTemp(above, how);
                ASSERT_EQ(stack->GetNumberOfAllocations(), liveBefore + count) << "after freeing " << freed;
                ASSERT_EQ(stack->GetAllocatedMemorySize(), usedBefore + used) << "after freeing " << freed;
            }
            void* again = AllocateWithLabel(sizes[0], kMemTempAlloc, 0, 16, "", __LINE__);
            EXPECT_EQ(again, blocks[0]);
            FreeTemp(again, how);
        }
    }

    // Watched, each entry point reports its own frees.
    gObservedTempFrees = gObservedTempNoThrowFrees = 0;
    SetAllocationObserver(&kTempFreeCounter);
    int noThrowFrees = 0;
    for (const TempFree how : kTempFrees)
    {
        void* lower = AllocateWithLabel(32, kMemTempAlloc, 0, 16, "", __LINE__);
        void* top = AllocateWithLabel(32, kMemTempAlloc, 0, 16, "", __LINE__);
        FreeTemp(lower, how);
        FreeTemp(top, how);
        noThrowFrees += IsNoThrow(how) ? 2 : 0;
    }
    SetAllocationObserver(nullptr);
    EXPECT_EQ(gObservedTempFrees, 8 - noThrowFrees);
    EXPECT_EQ(gObservedTempNoThrowFrees, noThrowFrees);
    EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore);
    EXPECT_EQ(stack->GetAllocatedMemorySize(), usedBefore);
}

// The inline allocation tests no peak: it serves only below an end that the
// peak sets, and what passes that end takes the call, which raises the peak
// and moves the end. Over nested scopes of mixed sizes, an aligned request
// (the call's own path) among them, the peak stays the highest live total.
TEST(MemoryManager, TempPeakThroughTheEntryPointsIsTheHighestLiveTotal)
{
    OnThread(true,
             []
             {
                 StackAllocator* stack = Manager().GetTemporaryAllocator()->GetCurrentStack();
                 ASSERT_NE(stack, nullptr);
                 ASSERT_EQ(velto::memory::CurrentTempStackUnobserved(), stack);
                 unsigned seed = 99u;
                 auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
                 size_t live = 0;
                 size_t peak = 0;
                 for (int round = 0; round < 400; ++round)
                 {
                     void* blocks[24];
                     size_t sizes[24];
                     // Deeper and larger rounds now and then, so that the peak
                     // rises long after the first rounds.
                     const int count = round % 40 == 39 ? 1 : 1 + int(next() % (round % 50 == 49 ? 24 : 12));
                     for (int k = 0; k < count; ++k)
                     {
                         sizes[k] = 1 + next() % (round % 97 == 96 ? 900 : 300);
                         // A single block just past the peak: the end is as
                         // tight as the records allow.
                         if (round % 40 == 39)
                             sizes[k] = peak + 1 + next() % 32;
                         const int align = k == 3 && round % 7 == 0 ? 64 : 16;
                         blocks[k] = AllocateWithLabel(sizes[k], kMemTempAlloc, 0, align, "", __LINE__);
                         ASSERT_TRUE(stack->Contains(blocks[k]));
                         live += sizes[k];
                         peak = std::max(peak, live);
                         ASSERT_EQ(stack->GetAllocatedMemorySize(), live) << "round " << round << ", block " << k;
                         ASSERT_EQ(stack->GetPeakAllocatedMemorySize(), peak) << "round " << round << ", block " << k;
                     }
                     // Newest first; every fifth round frees its top pair swapped.
                     const bool swapped = round % 5 == 0 && count >= 2;
                     for (int step = 0; step < count; ++step)
                     {
                         int freed = count - 1 - step;
                         if (swapped && step < 2)
                             freed = count - 2 + step;
                         FreeWithLabel(blocks[freed], kMemTempAlloc);
                         live -= sizes[freed];
                     }
                     ASSERT_EQ(stack->GetAllocatedMemorySize(), 0u);
                     ASSERT_TRUE(stack->IsEmpty());
                 }
                 EXPECT_EQ(stack->GetPeakAllocatedMemorySize(), peak);
             });
}

// The observer's setter, on one thread, closes the inline paths of every
// thread's stack: a worker's requests right after are all seen, also a pair
// freed in swapped order, and its figures stay exact through the calls that
// serve it then. Once the observer goes, the worker's next call reopens its
// paths and nothing more is seen.
TEST(MemoryManager, AnObserverSetOnOneThreadSeesTheTempRequestsOfEveryThread)
{
    StackAllocator* mainStack = Manager().GetTemporaryAllocator()->GetCurrentStack();
    ASSERT_NE(mainStack, nullptr);
    std::atomic<int> phase{0};
    auto waitFor = [&](int value)
    {
        while (phase.load(std::memory_order_acquire) != value)
            std::this_thread::yield();
    };
    gObservedTempAllocations = gObservedTempFrees = 0;
    std::thread worker(
        [&]
        {
            Manager().ThreadInitialize(0);
            StackAllocator* stack = Manager().GetTemporaryAllocator()->GetCurrentStack();
            const int liveBefore = stack->GetNumberOfAllocations();
            FreeWithLabel(AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__), kMemTempAlloc);
            EXPECT_TRUE(stack->AreInlinePathsOpen());
            phase.store(1, std::memory_order_release);
            waitFor(2);

            EXPECT_FALSE(stack->AreInlinePathsOpen());
            void* lower = AllocateWithLabel(40, kMemTempAlloc, 0, 16, "", __LINE__);
            void* top = AllocateWithLabel(72, kMemTempAlloc, 0, 16, "", __LINE__);
            EXPECT_EQ(stack->GetAllocatedMemorySize(), 112u);
            FreeWithLabel(lower, kMemTempAlloc);
            EXPECT_EQ(stack->GetAllocatedMemorySize(), 72u);
            FreeWithLabel(top, kMemTempAlloc);
            void* single = AllocateWithLabel(24, kMemTempAlloc, 0, 16, "", __LINE__);
            EXPECT_EQ(single, lower);
            FreeWithLabel(single, kMemTempAlloc);
            EXPECT_FALSE(stack->AreInlinePathsOpen());
            EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore);
            EXPECT_TRUE(stack->IsEmpty());
            phase.store(3, std::memory_order_release);
            waitFor(4);

            void* again = AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__);
            EXPECT_TRUE(stack->AreInlinePathsOpen());
            void* inlineServed = AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__);
            FreeWithLabel(inlineServed, kMemTempAlloc);
            FreeWithLabel(again, kMemTempAlloc);
            EXPECT_EQ(stack->GetNumberOfAllocations(), liveBefore);
            Manager().ThreadCleanup();
        });
    waitFor(1);
    SetAllocationObserver(&kTempCounter);
    EXPECT_FALSE(mainStack->AreInlinePathsOpen());
    phase.store(2, std::memory_order_release);
    waitFor(3);
    SetAllocationObserver(nullptr);
    phase.store(4, std::memory_order_release);
    worker.join();
    EXPECT_EQ(gObservedTempAllocations, 3);
    EXPECT_EQ(gObservedTempFrees, 3);
    // The main thread's paths reopen on its own next call.
    FreeWithLabel(AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__), kMemTempAlloc);
    EXPECT_TRUE(mainStack->AreInlinePathsOpen());
}

TEST(MemoryManager, ReallocateAllocatesFreesAndMovesBetweenAllocators)
{
    BaseAllocator* defaultAllocator = Named("ALLOC_DEFAULT");
    const int before = defaultAllocator->GetNumberOfAllocations();
    char* block = static_cast<char*>(ReallocateWithLabel(nullptr, 100, 16, kMemDefault, 0, "", __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), before + 1);
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<char>(i);

    block = static_cast<char*>(ReallocateWithLabel(block, 5000, 16, kMemDefault, 0, "", __LINE__));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], static_cast<char>(i));

    // A label whose allocator does not hold the block: copied into a new one.
    char* moved = static_cast<char*>(ReallocateWithLabel(block, 200, 16, kMemTexture, 0, "", __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(OwnerName(moved), "ALLOC_GFX");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], static_cast<char>(i));
    EXPECT_EQ(defaultAllocator->GetNumberOfAllocations(), before);

    EXPECT_EQ(ReallocateWithLabel(moved, 0, 16, kMemTexture, 0, "", __LINE__), nullptr);
    EXPECT_EQ(Manager().FindOwner(moved), nullptr);
}

TEST(MemoryManager, TempReallocationBeyondTheStackKeepsTheData)
{
    char* block = static_cast<char*>(AllocateWithLabel(64, kMemTempAlloc, 0, 16, "", __LINE__));
    std::memset(block, 0x3e, 64);
    // Larger than the main thread's whole stack: served by the overflow.
    char* grown = static_cast<char*>(ReallocateWithLabel(block, size_t(3) << 20, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(grown[i], 0x3e);
    grown[(size_t(3) << 20) - 1] = 1;
    FreeWithLabel(grown, kMemTempAlloc);
    EXPECT_TRUE(Manager().GetTemporaryAllocator()->GetCurrentStack()->IsEmpty());
}

TEST(MemoryManager, OutOfMemoryWithOptionOneAnswersNullSilently)
{
    const size_t impossible = size_t(1) << 52;
    for (MemoryLabel label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemBaseObject})
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(AllocateWithLabelOptions(impossible, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__),
                  nullptr);
        void* block = AllocateWithLabel(16, label, 0, 16, "", __LINE__);
        EXPECT_EQ(
            ReallocateWithLabel(block, impossible, 16, label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__),
            nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << GetMemoryLabelName(label);
        FreeWithLabel(block, label);
    }
}

TEST(MemoryManager, OutOfMemoryWithOptionZeroReportsThenAnswersNull)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(AllocateWithLabelOptions(size_t(1) << 52, 8, kMemTexture, 0, "", 4321), nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string head = "Could not allocate memory: System out of memory!\n"
                             "Trying to allocate: 4503599627370496B with 16 alignment. MemoryLabel: Texture\n"
                             "Allocation happend at: Line:4321 in \n"
                             "Memory overview\n\n"
                             "[ ALLOC_DEFAULT ] used: ";
    // On the console (the log entry's own console form is the log's business).
    ASSERT_NE(output.find(head), std::string::npos) << output;
    EXPECT_NE(output.find("[ ALLOC_PROFILER ] used: "), std::string::npos);
}

TEST(MemoryManager, OutOfMemoryReportText)
{
    char text[4096];
    const size_t length =
        Manager().BuildOutOfMemoryReport(text, sizeof(text), 1234, 32, MemoryLabel(200), 77, "Overloaded New");
    std::string expected = "Could not allocate memory: System out of memory!\n"
                           "Trying to allocate: 1234B with 32 alignment. MemoryLabel: Custom\n"
                           "Allocation happend at: Line:77 in Overloaded New\n"
                           "Memory overview\n\n";
    for (int i = 0; i < Manager().GetAllocatorCount(); ++i)
    {
        const BaseAllocator* a = Manager().GetAllocator(i);
        char line[256];
        std::snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", a->GetName(),
                      a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
        expected += line;
    }
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(length, expected.size());

    // A short buffer is cut but terminated and the full length is answered;
    // each line is cut at 10239 characters.
    char shortText[10];
    EXPECT_EQ(Manager().BuildOutOfMemoryReport(shortText, sizeof(shortText), 1234, 32, MemoryLabel(200), 77,
                                               "Overloaded New"),
              expected.size());
    EXPECT_STREQ(shortText, "Could not");
    const std::string longFile(20000, 'f');
    std::string big(40000, '\0');
    const size_t bigLength =
        Manager().BuildOutOfMemoryReport(big.data(), big.size(), 1, 16, kMemDefault, 5, longFile.c_str());
    big.resize(bigLength);
    const size_t lineStart = big.find("Allocation happend at: ");
    ASSERT_NE(lineStart, std::string::npos);
    EXPECT_EQ(big.find("Memory overview"), lineStart + 10239);
}

TEST(MemoryManager, FreeThatNoAllocatorOwnsIsReportedOnceAndLeftAlone)
{
    void* foreign = std::malloc(64);
    std::memset(foreign, 0x11, 64);
    testing::internal::CaptureStdout();
    FreeWithLabel(foreign, kMemDefault);
    FreeWithLabel(foreign, kMemString);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("no allocator owns"), std::string::npos) << output;
    EXPECT_EQ(output.find("no allocator owns"), output.rfind("no allocator owns"));
    // Untouched and still the system's: freeing it here must succeed.
    EXPECT_EQ(static_cast<unsigned char*>(foreign)[63], 0x11);
    std::free(foreign);

    // A temporary block freed by another thread than its own is not the
    // freeing thread's; it stays on its stack.
    StackAllocator* mainStack = Manager().GetTemporaryAllocator()->GetCurrentStack();
    void* temp = AllocateWithLabel(32, kMemTempAlloc, 0, 16, "", __LINE__);
    OnThread(true, [&] { FreeWithLabel(temp, kMemTempAlloc); });
    EXPECT_FALSE(mainStack->IsEmpty());
    FreeWithLabel(temp, kMemTempAlloc);
    EXPECT_TRUE(mainStack->IsEmpty());
}

TEST(MemoryManager, FrameMaintenanceGrowsTheStackAfterOverflowAndResizeIsExact)
{
    OnThread(true,
             []
             {
                 StackAllocator* stack = Manager().GetTemporaryAllocator()->GetCurrentStack();
                 void* big = AllocateWithLabel(size_t(100) << 10, kMemTempAlloc, 0, 16, "", __LINE__);
                 EXPECT_STREQ(OwnerName(big), "ALLOC_TEMP_JOB"); // the overflow
                 EXPECT_EQ(stack->GetOverflowBytes(), int64_t(100) << 10);
                 Manager().ThreadTempMaintenance(); // still outstanding: no change
                 EXPECT_EQ(stack->GetBlockSize(), size_t(64) << 10);
                 FreeWithLabel(big, kMemTempAlloc);
                 Manager().ThreadTempMaintenance();
                 EXPECT_EQ(stack->GetBlockSize(), size_t(256) << 10);

                 Manager().ResizeThreadTempStack(100000);
                 EXPECT_EQ(stack->GetBlockSize(), 100000u);
                 void* held = AllocateWithLabel(16, kMemTempAlloc, 0, 16, "", __LINE__);
                 testing::internal::CaptureStdout();
                 Manager().ResizeThreadTempStack(50000);
                 EXPECT_NE(testing::internal::GetCapturedStdout().find("ResizeThreadTempStack"), std::string::npos);
                 EXPECT_EQ(stack->GetBlockSize(), 100000u);
                 FreeWithLabel(held, kMemTempAlloc);
             });
}

TEST(MemoryManager, WorkerThreadsRegisterTheirStacksAndReleaseThem)
{
    TLSAllocator<StackAllocator>* temp = Manager().GetTemporaryAllocator();
    const int threads = temp->GetRegisteredThreadCount();
    const size_t reserved = temp->GetReservedMemorySize();
    OnThread(true,
             [&]
             {
                 EXPECT_TRUE(temp->IsAssigned());
                 EXPECT_EQ(temp->GetRegisteredThreadCount(), threads + 1);
                 EXPECT_EQ(temp->GetReservedMemorySize(), reserved + (size_t(64) << 10));
                 void* block = AllocateWithLabel(1000, kMemTempAlloc, 0, 16, "", __LINE__);
                 EXPECT_GE(temp->GetAllocatedMemorySize(), 1000u);
                 FreeWithLabel(block, kMemTempAlloc);
                 // A second call keeps the stack the thread has.
                 StackAllocator* stack = temp->GetCurrentStack();
                 Manager().ThreadInitialize(4096);
                 EXPECT_EQ(temp->GetCurrentStack(), stack);
             });
    EXPECT_EQ(temp->GetRegisteredThreadCount(), threads);
    EXPECT_EQ(temp->GetReservedMemorySize(), reserved);
    OnThread(false, [&] { EXPECT_FALSE(temp->IsAssigned()); });
}

// A worker's stack from before a teardown serves nothing after it, not even
// once the manager is set up again: its inline paths stay closed and its
// requests go where a thread without a stack's go.
TEST(MemoryManagerDeathTest, AStackFromBeforeATeardownServesNothingAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MemoryManager& m = GetMemoryManager();
            std::atomic<int> phase{0};
            bool ok = true;
            std::thread worker(
                [&]
                {
                    m.ThreadInitialize(0);
                    StackAllocator* stale = m.GetTemporaryAllocator()->GetCurrentStack();
                    FreeWithLabel(AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__), kMemTempAlloc);
                    ok = ok && stale->AreInlinePathsOpen();
                    phase.store(1, std::memory_order_release);
                    while (phase.load(std::memory_order_acquire) != 2)
                        std::this_thread::yield();
                    ok = ok && !stale->AreInlinePathsOpen();
                    void* block = AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__);
                    ok = ok && block != nullptr && !stale->Contains(block) &&
                         std::strcmp(m.FindOwner(block)->GetName(), "ALLOC_DEFAULT") == 0;
                    FreeWithLabel(block, kMemTempAlloc);
                    ok = ok && stale->IsEmpty() && !stale->AreInlinePathsOpen();
                });
            while (phase.load(std::memory_order_acquire) != 1)
                std::this_thread::yield();
            m.ThreadCleanup(); // main thread: teardown
            m.ThreadInitialize(0);
            phase.store(2, std::memory_order_release);
            worker.join();
            std::fflush(stdout);
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Teardown and set-up change process-wide state: they run in a child process.
TEST(MemoryManagerDeathTest, TeardownFallsBackAndSetUpServesAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MemoryManager& m = GetMemoryManager();
            void* defaultBlock = AllocateWithLabel(48, kMemDefault, 0, 16, "", __LINE__);
            void* newDeleteBlock = AllocateWithLabel(48, kMemNewDelete, 0, 16, "", __LINE__);
            m.ThreadCleanup(); // main thread: teardown
            bool ok = !m.IsActive() && !m.IsInitialized() && m.GetAllocatorCount() == 0 &&
                      m.GetTemporaryAllocator() == nullptr &&
                      m.GetAllocatorForLabel(kMemDefault) == m.GetFallbackAllocator() &&
                      !m.IsStrictLabel(kMemTempAlloc);

            // Everything now comes from the fallback allocator, temp included.
            const int fallbackCount = m.GetFallbackAllocator()->GetNumberOfAllocations();
            void* early = AllocateWithLabel(48, kMemDefault, 0, 16, "", __LINE__);
            void* earlyTemp = AllocateWithLabel(48, kMemTempAlloc, 0, 16, "", __LINE__);
            ok = ok && m.FindOwner(early) == m.GetFallbackAllocator() &&
                 m.FindOwner(earlyTemp) == m.GetFallbackAllocator();
            early = ReallocateWithLabel(early, 5000, 16, kMemDefault, 0, "", __LINE__);
            ok = ok && m.FindOwner(early) == m.GetFallbackAllocator();

            // A global new/delete block outlives its allocator; a block of a
            // torn-down allocator is left alone, silently.
            ok = ok && IphoneNewLabelAllocator::OwnsBlock(newDeleteBlock);
            FreeWithLabel(newDeleteBlock, kMemNewDelete);
            ok = ok && !IphoneNewLabelAllocator::OwnsBlock(newDeleteBlock);
            FreeWithLabel(defaultBlock, kMemDefault);

            m.ThreadInitialize(0);
            ok = ok && m.IsActive() && m.GetAllocatorCount() == 6 &&
                 m.GetTemporaryAllocator()->GetCurrentStack()->GetBlockSize() == (size_t(1) << 20);
            // Blocks from before set-up are freed by the fallback allocator.
            FreeWithLabel(early, kMemDefault);
            FreeWithLabel(earlyTemp, kMemTempAlloc);
            ok = ok && m.GetFallbackAllocator()->GetNumberOfAllocations() == fallbackCount;
            void* after = AllocateWithLabel(48, kMemDefault, 0, 16, "", __LINE__);
            ok = ok && std::strcmp(m.FindOwner(after)->GetName(), "ALLOC_DEFAULT") == 0;
            FreeWithLabel(after, kMemDefault);
            std::fflush(stdout);
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

#if defined(__GLIBC__) && !defined(VELTO_SANITIZER_BUILD)
#include <malloc.h>

// A large system block (a load's buffer, over the manager's fixed mapping
// size) freed is unmapped, and the next one of its size is a mapping again:
// such buffers never stay resident in the heap after the load, and never
// leave room there that the next load's blocks take. A scene's font file
// (0.7 MB) is one. The heap may already hold free room of that size (other
// tests of this process leave some), which serves such a block and takes it
// back: what must never happen is room the freed block adds.
TEST(MemoryManagerSystemHeap, LargeBlocksStayMappingsAfterOneIsFreed)
{
    (void)Manager();
    for (const size_t size : {size_t(600) << 10, size_t(3) << 20})
        for (int round = 0; round < 3; ++round)
        {
            const struct mallinfo2 before = mallinfo2();
            void* block = std::malloc(size);
            ASSERT_NE(block, nullptr);
            std::memset(block, 1, size);
            const struct mallinfo2 held = mallinfo2();
            std::free(block);
            const struct mallinfo2 after = mallinfo2();
            // Taken from free room, or a mapping of its own: the heap did not grow for it.
            EXPECT_TRUE(held.hblks == before.hblks + 1 || held.fordblks + size <= before.fordblks)
                << size << " bytes, round " << round;
            EXPECT_EQ(after.hblks, before.hblks) << size << " bytes, round " << round;
            EXPECT_LE(after.fordblks, before.fordblks + (size_t(64) << 10)) << size << " bytes, round " << round;
        }
}
#endif
