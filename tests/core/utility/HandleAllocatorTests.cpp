/*
 * Checks an allocator of 32-bit handles that hold a version in the top 8 bits and an index in the
 * low 24. Indices count up from 1 and are reused once freed, and a reused index comes back with
 * the next version, which is how an old handle to it is told apart. Each test builds its own
 * allocator, so the expected numbers start afresh.
 */
#include "core/utility/HandleAllocator.h"

#include <gtest/gtest.h>
#include <set>

TEST(HandleAllocator, FreshHandlesStartAtIndexOneVersionOne)
{
    HandleAllocator handles(kMemUtility);
    const uint32_t a = handles.AllocateHandle();
    const uint32_t b = handles.AllocateHandle();
    EXPECT_EQ(a, 0x01000001u);
    EXPECT_EQ(b, 0x01000002u);
    // A bare index comes from the same sequence as the handles, so this is 3, without version
    // bits.
    EXPECT_EQ(handles.AllocateIndex(), 3u);
    // Index and version must both match. Among the values below, 0x01000009 names an index never
    // handed out, and 0x02000001 names live index 1 under a version it does not have.
    EXPECT_TRUE(handles.IsValid(a));
    EXPECT_TRUE(handles.IsValid(b));
    // Index 0 and out-of-range indices are never valid.
    for (uint32_t bogus : {0u, 0x00FFFFFFu, 0x01000000u, 0x01000009u, 0x02000001u})
        EXPECT_FALSE(handles.IsValid(bogus)) << std::hex << bogus;
}

TEST(HandleAllocator, ReusedIndexGetsNextVersionAndStaleHandleFails)
{
    HandleAllocator handles(kMemUtility);
    const uint32_t a = handles.AllocateHandle();
    handles.FreeHandle(a);
    EXPECT_FALSE(handles.IsValid(a));
    const uint32_t b = handles.AllocateHandle();
    // Here a is 0x01000001 and b is 0x02000001: same slot, next version.
    EXPECT_EQ(HandleAllocator::GetIndex(b), HandleAllocator::GetIndex(a));
    EXPECT_EQ(HandleAllocator::GetVersion(b), HandleAllocator::GetVersion(a) + 1);
    EXPECT_FALSE(handles.IsValid(a));
    EXPECT_TRUE(handles.IsValid(b));

    // Freeing the stale handle again must not free b's slot.
    handles.FreeHandle(a);
    EXPECT_TRUE(handles.IsValid(b));
    // Nor may a double free hand one index out twice.
    handles.FreeHandle(b);
    handles.FreeHandle(b);
    // A bare index carries no version to compare, so this release has to be refused because the
    // slot is already free.
    handles.FreeIndex(HandleAllocator::GetIndex(b));
    const uint32_t c = handles.AllocateHandle();
    const uint32_t d = handles.AllocateHandle();
    // A slot listed as free twice would give c and d the same index.
    EXPECT_NE(HandleAllocator::GetIndex(c), HandleAllocator::GetIndex(d));
}

TEST(HandleAllocator, VersionWrapsAfter256Reuses)
{
    HandleAllocator handles(kMemUtility);
    uint32_t h = handles.AllocateHandle();
    EXPECT_EQ(HandleAllocator::GetVersion(h), 1u);
    // After n reuses the version is (1 + n) modulo 256: 254 reuses give 255, 255 give 0, and 256
    // give 1 again. One index therefore has 256 distinct versions.
    for (int reuse = 1; reuse <= 256; ++reuse)
    {
        handles.FreeIndex(HandleAllocator::GetIndex(h));
        h = handles.AllocateHandle();
        EXPECT_EQ(HandleAllocator::GetIndex(h), 1u);
        EXPECT_EQ(HandleAllocator::GetVersion(h), static_cast<uint32_t>((1 + reuse) & 0xFF));
    }
    // The 255th reuse came back with version 0.
    EXPECT_EQ(HandleAllocator::GetVersion(h), 1u);
}

TEST(HandleAllocator, FreeAllReleasesLiveHandlesOnly)
{
    HandleAllocator handles(kMemUtility);
    std::vector<uint32_t> live;
    for (int i = 0; i < 10; ++i)
        live.push_back(handles.AllocateHandle());
    // Two slots are already free when FreeAll runs, so it meets both kinds.
    handles.FreeHandle(live[3]);
    handles.FreeHandle(live[7]);

    handles.FreeAll();
    for (uint32_t h : live)
        EXPECT_FALSE(handles.IsValid(h));

    // Every index comes back exactly once, each with its version raised.
    std::set<uint32_t> indices;
    for (int i = 0; i < 10; ++i)
    {
        const uint32_t h = handles.AllocateHandle();
        EXPECT_TRUE(indices.insert(HandleAllocator::GetIndex(h)).second);
        // Indices 4 and 8 were raised by FreeHandle, the other eight by FreeAll. A 3 would mean
        // that FreeAll had also raised slots that were already free.
        EXPECT_EQ(HandleAllocator::GetVersion(h), 2u);
    }
    // Ten distinct indices with lowest 1 and highest 10 can only be 1 to 10, so the next one has
    // to be a fresh 11.
    EXPECT_EQ(*indices.begin(), 1u);
    EXPECT_EQ(*indices.rbegin(), 10u);
    EXPECT_EQ(HandleAllocator::GetIndex(handles.AllocateHandle()), 11u);
}

TEST(HandleAllocator, RefusesTheInvalidIndexWhenFull)
{
    HandleAllocator handles(kMemUtility);
    uint32_t last = 0;
    // Indices start at 1, so kInvalidIndex - 1 allocations use every index below the invalid one.
    // That is over 16 million calls.
    for (uint32_t i = 1; i < HandleAllocator::kInvalidIndex; ++i)
        last = handles.AllocateHandle();
    EXPECT_EQ(HandleAllocator::GetIndex(last), 0x00FFFFFEu);
    // The whole value is compared: a refusal returns the bare invalid index with its version bits
    // 0.
    EXPECT_EQ(handles.AllocateHandle(), static_cast<uint32_t>(HandleAllocator::kInvalidIndex));
    EXPECT_FALSE(handles.IsValid(HandleAllocator::kInvalidIndex));
    // A freed index is still handed out again.
    handles.FreeHandle(last);
    EXPECT_EQ(HandleAllocator::GetIndex(handles.AllocateHandle()), 0x00FFFFFEu);
}
