// Kinetra memory: the self-relative pointer, the allocators, and a blob that
// moves as one block.
#include "Runtime/animation/kinetra/Memory.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace kinetra;
using namespace kinetra::memory;

TEST(KinetraOffsetPtr, StoresTheDistanceToItsPointeeAndZeroForNull)
{
    // The 16-byte alignment lets the test build pointer objects in this array by placement new, at
    // bytes 0 and 32. The pointee addresses are then known distances inside one array, so each
    // expected offset can be worked out by hand.
    alignas(16) uint8_t buffer[64] = {};
    auto* p = new (buffer) OffsetPtr<int32_t>();
    EXPECT_TRUE(p->IsNull());
    EXPECT_EQ(p->Get(), nullptr);
    // A pointee right after the 16-byte pointer is 16 bytes away.
    int32_t* after = reinterpret_cast<int32_t*>(buffer + 16);
    p->Set(after);
    EXPECT_EQ(p->GetOffset(), 16);
    EXPECT_EQ(p->Get(), after);
    // A pointee before the pointer has a negative offset.
    auto* q = new (buffer + 32) OffsetPtr<int32_t>();
    // The distance runs from the pointer object to its pointee: q sits at byte 32 and the pointee
    // at byte 0, so 0 - 32 = -32. The stored value has to be signed for this to work.
    q->Set(reinterpret_cast<int32_t*>(buffer));
    EXPECT_EQ(q->GetOffset(), -32);
    // Null is stored as distance zero, which also means a pointer can't be told to refer to its
    // own address.
    p->Set(nullptr);
    EXPECT_EQ(p->GetOffset(), 0);
    EXPECT_EQ(p->Get(), nullptr);
}

// Constant blobs are shared by every job that evaluates them: resolving a
// pointer must not write into the blob (a copied blob's cached addresses stay
// what the copy holds).
TEST(KinetraOffsetPtr, ResolvingACopiedBlobLeavesEveryByteAsItWas)
{
    KinetraAllocator allocator(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(4, 2, allocator);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The nodes form a chain with parents -1, 0, 1, 2, so every node holds a different value
        // and a pointer that resolves to the wrong element shows up in the checks below.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID[i] = 100 + i;
    }
    dynamic_array<uint8_t> image(kMemTempAlloc);
    blob::BuildBlobImage(*skeleton, image);
    // The source goes away before anything is read back, so from here on the image has to carry
    // all the data itself.
    DestroySkeleton(skeleton, allocator);

    // A copy at another address resolves inside the copy.
    std::vector<uint8_t> copy(image.size() + 16);
    // Rounds the start up to the next multiple of 16. An address with remainder 8 moves on by 8,
    // and for remainder 0 the outer modulo turns 16 into 0. At most 15 bytes are skipped, so the
    // 16 spare bytes are enough.
    uint8_t* at = copy.data() + (16 - reinterpret_cast<uintptr_t>(copy.data()) % 16) % 16;
    std::memcpy(at, image.data(), image.size());
    // The snapshot must be taken before the first pointer is resolved, or a write made by
    // resolving would be in both sides of the final comparison.
    const std::vector<uint8_t> before(at, at + image.size());
    const Skeleton& moved = *reinterpret_cast<const Skeleton*>(at);
    ASSERT_EQ(moved.m_Count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint8_t* node = reinterpret_cast<const uint8_t*>(&moved.m_Node[i]);
        // These bounds prove that the node pointer lands in the copied bytes and not at the place
        // where the image was first built.
        EXPECT_GE(node, at);
        EXPECT_LT(node, at + image.size());
        EXPECT_EQ(moved.m_Node[i].m_ParentId, int32_t(i) - 1);
        EXPECT_EQ(moved.m_ID[i], 100 + i);
    }
    EXPECT_EQ(moved.m_AxesCount, 2u);
    // The test never sets m_Type, so 3 is the value CreateSkeleton leaves there, and it has to
    // survive the trip through the image.
    EXPECT_EQ(moved.m_AxesArray[1].m_Type, 3u);
    EXPECT_EQ(std::memcmp(before.data(), at, image.size()), 0) << "resolving wrote into the shared blob";
}

TEST(KinetraOffsetPtr, ManyThreadsResolveOneBlobAtOnce)
{
    KinetraAllocator allocator(kMemAnimation);
    Skeleton* skeleton = CreateSkeleton(64, 0, allocator);
    // All writes to the skeleton end here, before the first thread starts. The threads only read
    // it, which is why they share it without a lock.
    for (uint32_t i = 0; i < 64; ++i)
        skeleton->m_ID[i] = i * 7;
    std::vector<std::thread> threads;
    // Sized up front so that each thread writes its own element and the vector never reallocates
    // while they run.
    std::vector<uint64_t> sums(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each round adds 7 * (0 + ... + 63) = 14112 from the identifiers. The + 1 turns a
            // root's parent of -1 into 0 before the unsigned conversion.
            uint64_t sum = 0;
            for (int round = 0; round < 200; ++round)
                for (uint32_t i = 0; i < skeleton->m_Count; ++i)
                    sum += skeleton->m_ID[i] + uint32_t(skeleton->m_Node[i].m_ParentId + 1);
            sums[t] = sum;
        });
    // The threads must be joined before the sums are read and before the skeleton they hold by
    // reference is destroyed.
    for (auto& th : threads)
        th.join();
    for (uint64_t s : sums)
        EXPECT_EQ(s, sums[0]);
    DestroySkeleton(skeleton, allocator);
}

TEST(KinetraChainedAllocator, FillsABlockThenChainsAnother)
{
    // The argument is the size of an ordinary block. Constructing the arena allocates nothing, so
    // the count stays 0 until the first request.
    ChainedAllocator arena(256);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    void* a = arena.Allocate(100, 16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    // Offset 100 is already a multiple of 4, so no padding goes between the two and 200 of the 256
    // bytes are used.
    void* b = arena.Allocate(100, 4);
    EXPECT_EQ(static_cast<uint8_t*>(b), static_cast<uint8_t*>(a) + 100);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    // 56 bytes left: a request of 60 starts a second block.
    void* c = arena.Allocate(60, 1);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_NE(c, nullptr);
    // Reset drops the blocks and not just the cursor, so a, b and c must not be used after it.
    arena.Reset();
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    EXPECT_EQ(arena.GetCapacity(), 0u);
}

TEST(KinetraChainedAllocator, ALargeRequestGetsItsOwnBlockAndSmallOnesContinueThere)
{
    ChainedAllocator arena(128);
    // This makes the ordinary 128-byte block and leaves 120 bytes in it, far too few for the next
    // request.
    arena.Allocate(8, 8);
    uint8_t* big = static_cast<uint8_t*>(arena.Allocate(1000, 16));
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_GE(arena.GetCapacity(), 128u + 1000u);
    // The big block was made with room for 1015 (size + alignment - 1).
    uint8_t* small = static_cast<uint8_t*>(arena.Allocate(8, 1));
    // The 8 bytes come from the newest block, although the first one still has 120 free. With no
    // padding in front of the big request, 15 of its 1015 bytes remain.
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(small, big + 1000);
}

TEST(KinetraChainedAllocator, ReserveStartsAFreshBlockSoTheNextBlobIsContiguous)
{
    ChainedAllocator arena(4096);
    arena.Reserve(0);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    // On an empty chain the first block has exactly the reserved capacity.
    arena.Reserve(300);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetCapacity(), 300u);
    uint8_t* first = static_cast<uint8_t*>(arena.Allocate(100, 16));
    // 100 + 200 uses up the reserved 300 exactly, so the count stays at 1 only if neither request
    // costs any padding.
    uint8_t* second = static_cast<uint8_t*>(arena.Allocate(200, 1));
    EXPECT_EQ(second, first + 100);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    // Later reserves start a block even though the current one has room.
    arena.Reserve(10);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    // With a block already in the chain, a reserve of 10 still gets a block of the arena's
    // ordinary 4096 bytes.
    EXPECT_EQ(arena.GetCapacity(), 300u + 4096u);
}

TEST(KinetraInPlaceAllocator, ServesExactlyItsBufferWithPaddingCounted)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator bump(buffer, sizeof(buffer));
    // Leaves the cursor at 3, so the next request needs 13 bytes of padding to reach a multiple of
    // 16.
    EXPECT_EQ(bump.Allocate(3, 1), buffer);
    // Padding up to 16 counts: 16 + 40 = 56 of 64.
    EXPECT_EQ(bump.Allocate(40, 16), buffer + 16);
    EXPECT_EQ(bump.Allocate(9, 1), nullptr) << "56 + 9 > 64";
    EXPECT_EQ(bump.GetUsed(), 56u) << "a refused request leaves the cursor";
    EXPECT_EQ(bump.Allocate(8, 1), buffer + 56);
    EXPECT_EQ(bump.Allocate(1, 1), nullptr);
    // The cursor is at 64 here. Adding 2^64 - 1 to it wraps round to 63, which a plain check of
    // cursor + size against 64 would let through.
    EXPECT_EQ(bump.Allocate(~uint64_t(0), 1), nullptr) << "a size that would wrap is refused";
}

TEST(KinetraKinetraAllocator, AllocatesAlignedBlocksWithItsLabel)
{
    KinetraAllocator allocator(kMemAnimation);
    EXPECT_EQ(allocator.GetLabel(), kMemAnimation);
    void* p = allocator.Allocate(48, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    allocator.Deallocate(p);
    allocator.Deallocate(nullptr);
}

namespace
{
// Counts what reaches the engine allocator behind it.
class CountingSource final : public Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        ++allocated;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* p) override
    {
        // Null is passed on but not counted, so that freed equals allocated exactly when every
        // block has come back.
        if (p)
            ++freed;
        m_Heap.Deallocate(p);
    }
    int allocated = 0, freed = 0;

private:
    KinetraAllocator m_Heap{kMemAnimation};
};
} // namespace

TEST(KinetraRecyclingAllocator, ServesAFreedSizeAgainFromItsListsAndGivesEverythingBackAtTheEnd)
{
    // Declared outside the inner scope because the recycler returns its blocks here when it is
    // destroyed, and the counters are read after that.
    CountingSource source;
    {
        RecyclingAllocator recycler(source);
        void* a = recycler.Allocate(72, 8);
        void* b = recycler.Allocate(200, 16);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        std::memset(b, 0xAB, 200); // the header in front survives the block's use
        recycler.Deallocate(a);
        recycler.Deallocate(b);
        EXPECT_EQ(recycler.GetFreeCount(), 2u);
        const int before = source.allocated;
        struct Case
        {
            uint64_t size, alignment;
            void* expect; // the recycled block, or null for a fresh one
        };
        // The order of the rows matters: the second row takes the only free 72-byte block, so that
        // the third, with the same size, finds nothing left.
        const Case cases[] = {
            {200, 16, b},
            {72, 8, a},
            {72, 8, nullptr}, // the list is empty again
            {73, 8, nullptr}, // sizes match exactly
            {64, 64, nullptr}, // wide alignments go to the source
        };
        std::vector<void*> taken;
        for (const Case& c : cases)
        {
            void* p = recycler.Allocate(c.size, c.alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.size;
            if (c.expect)
                EXPECT_EQ(p, c.expect) << c.size;
            else
                EXPECT_TRUE(p != a && p != b) << c.size;
            taken.push_back(p);
        }
        // The three rows without an expected block reach the source: the second 72, the 73 and the
        // one aligned to 64.
        EXPECT_EQ(source.allocated - before, 3);
        const int freedBefore = source.freed;
        for (void* p : taken)
            recycler.Deallocate(p);
        EXPECT_EQ(source.freed - freedBefore, 1) << "only the widely aligned block goes straight back";
        recycler.Deallocate(nullptr);
    }
    EXPECT_EQ(source.freed, source.allocated) << "the lists go back to the source with the allocator";
}

TEST(KinetraRecords, CreateAndDestroyGiveBackEveryBlockAndEmptyArraysAreNull)
{
    kinetra_test::CountingAllocator counting;
    Skeleton* skeleton = CreateSkeleton(3, 0, counting);
    EXPECT_TRUE(skeleton->m_AxesArray.IsNull());
    EXPECT_EQ(skeleton->m_Node[2].m_ParentId, -1);
    EXPECT_EQ(skeleton->m_Node[2].m_AxesId, -1);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, counting);
    // Three blocks for the skeleton (record, nodes, identifiers) and two for the pose (record,
    // transforms). The empty axes array takes none.
    EXPECT_EQ(counting.Live(), 5u);
    DestroySkeletonPose(pose, counting);
    DestroySkeleton(skeleton, counting);
    DestroySkeleton(nullptr, counting);
    EXPECT_EQ(counting.Live(), 0u);

    Skeleton* empty = CreateSkeleton(0, 0, counting);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_ID.IsNull());
    SkeletonPose* none = CreateSkeletonPose(empty, counting);
    EXPECT_EQ(none->m_Count, 0u);
    EXPECT_TRUE(none->m_X.IsNull());
    // Only the two records themselves are allocated when every array is empty.
    EXPECT_EQ(counting.Live(), 2u);
    DestroySkeletonPose(none, counting);
    DestroySkeleton(empty, counting);
}

TEST(KinetraPacking, APackedMemoryIsOneBlockAndAReplacementReusesItWhenItFits)
{
    KinetraAllocator allocator(kMemAnimation);
    Skeleton* big = CreateSkeleton(8, 0, allocator);
    Skeleton* small = CreateSkeleton(2, 0, allocator);
    small->m_ID[1] = 42;
    uint32_t size = 0;
    Skeleton* packed = blob::PackIntoBlock(*big, allocator, size);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(size, blob::ComputeBlobSize(*big));
    EXPECT_EQ(packed->m_Count, 8u);

    // The size goes in as the size of the old block's image and comes back as that of the new one,
    // so the same variable must stay with the block from call to call.
    Skeleton* replaced = blob::ReplacePackedBlock(packed, size, *small, allocator);
    EXPECT_EQ(replaced, packed) << "the smaller image fits the old block";
    EXPECT_EQ(size, blob::ComputeBlobSize(*small));
    EXPECT_EQ(replaced->m_ID[1], 42u);

    // The block may move when the image grows, so only the returned pointer is used and freed from
    // here on.
    Skeleton* grown = blob::ReplacePackedBlock(replaced, size, *big, allocator);
    EXPECT_EQ(grown->m_Count, 8u);
    EXPECT_EQ(size, blob::ComputeBlobSize(*big));
    // One call frees the whole packed skeleton, because its arrays lie in the same block. The two
    // source skeletons were built from separate blocks and need DestroySkeleton.
    allocator.Deallocate(grown);
    DestroySkeleton(big, allocator);
    DestroySkeleton(small, allocator);
}
