/*
 * Checks a growable array on two sides: its contents and capacity after each operation, and the
 * labelled allocation calls it makes, seen through an allocation log. Much of it concerns the
 * difference between storage the array owns and external memory it merely wraps, which must not be
 * freed or reallocated.
 */
#include "core/memory/dynamic_array.h"
#include "tests/core/memory/containers/ContainersAllocationLog.h"

#include <cstring>
#include <gtest/gtest.h>

using containers_test::AllocationLog;
using containers_test::CallKind;

namespace
{
struct Vec3 // a 12-byte element aligned to 4, like the math vectors
{
    float x, y, z;
};

size_t CountFrees(const AllocationLog& log)
{
    size_t n = 0;
    for (const auto& c : log.Calls())
        n += c.kind == CallKind::Free ? 1 : 0;
    return n;
}
} // namespace

TEST(ContainersDynamicArray, PushBackGrowsByDoublingFromOne)
{
    dynamic_array<int> a(kMemUtility);
    // Capacity after each push: a full array doubles, so pushes 3, 5 and 9 grow it to 4, 8 and 16.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    {
        a.push_back(static_cast<int>(i) * 10);
        EXPECT_EQ(a.capacity(), expected[i]) << "after push " << i + 1;
    }
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], static_cast<int>(i) * 10);
}

TEST(ContainersDynamicArray, StorageCarriesTheLabelAndElementAlignment)
{
    // The log is opened before the inner scope and outlives it, so the free made by the array's
    // destructor is recorded as well.
    AllocationLog log;
    {
        dynamic_array<Vec3> a(kMemGeometry);
        a.reserve(3);
        // Fits the three reserved elements and therefore adds no allocation call.
        a.push_back({1, 2, 3});
        a.reserve(10);
        EXPECT_EQ(a.capacity(), 10u);
        EXPECT_TRUE(a.owns_data());
    }
    const auto calls = log.Calls();
    // One call for each reserve and one for the destructor: 36 bytes, then 120 bytes, then the
    // free.
    ASSERT_EQ(calls.size(), 3u);
    // Owned storage always grows by reallocation, the first time from null.
    EXPECT_EQ(calls[0].kind, CallKind::Reallocate);
    EXPECT_EQ(calls[0].oldBlock, nullptr);
    EXPECT_EQ(calls[0].size, 3 * sizeof(Vec3));
    EXPECT_EQ(calls[0].alignment, 4);
    EXPECT_EQ(calls[0].label, kMemGeometry);
    EXPECT_EQ(calls[0].options, 0);
    EXPECT_EQ(calls[1].kind, CallKind::Reallocate);
    EXPECT_EQ(calls[1].size, 10 * sizeof(Vec3));
    EXPECT_EQ(calls[1].alignment, 4);
    EXPECT_EQ(calls[1].label, kMemGeometry);
    EXPECT_EQ(calls[2].kind, CallKind::Free);
    EXPECT_EQ(calls[2].block, calls[1].block);
    EXPECT_EQ(calls[2].label, kMemGeometry);
}

TEST(ContainersDynamicArray, WrappedMemoryIsNeverFreedOrWrittenByGrowth)
{
    // Lives on the stack, so handing it to the memory manager for freeing or reallocation would be
    // an error.
    int foreign[3] = {7, 8, 9};
    AllocationLog log;
    {
        dynamic_array<int> a(kMemUtility);
        a.assign_external(foreign, foreign + 3);
        EXPECT_FALSE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        EXPECT_EQ(a.data(), foreign);
    }
    EXPECT_EQ(CountFrees(log), 0u);

    {
        dynamic_array<int> a(kMemUtility);
        a.assign_external(foreign, foreign + 3);
        // Growing past the wrapped three elements moves the array to storage of its own, at
        // exactly the requested capacity, with the elements copied.
        a.reserve(5);
        EXPECT_TRUE(a.owns_data());
        EXPECT_NE(a.data(), foreign);
        EXPECT_EQ(a.capacity(), 5u);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_EQ(a[0], 7);
        EXPECT_EQ(a[2], 9);
        // Written to the copy; the check after the scope shows that the wrapped memory kept its 7.
        a[0] = 70;
    }
    EXPECT_EQ(foreign[0], 7);

    {
        dynamic_array<int> a(kMemUtility);
        a.assign_external(foreign, foreign + 3);
        a.push_back(10); // first growth copies into owned storage
        EXPECT_TRUE(a.owns_data());
        // Doubling starts from the wrapped capacity: 3 becomes 6.
        EXPECT_EQ(a.capacity(), 6u);
        EXPECT_EQ(a[3], 10);
    }
    EXPECT_EQ(foreign[2], 9);

    {
        dynamic_array<int> a(kMemUtility);
        a.assign_external(foreign, foreign + 3);
        a.clear_dealloc();
        // Dropping wrapped memory leaves the array in the empty owning state, with a null pointer
        // and no capacity.
        EXPECT_TRUE(a.owns_data());
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.capacity(), 0u);
        EXPECT_EQ(a.data(), nullptr);
    }
    for (const auto& c : log.Calls())
    {
        if (c.kind == CallKind::Free || c.kind == CallKind::Reallocate)
        {
            // For a free the block itself matters, for a reallocation the block passed in; neither
            // may be the wrapped array.
            EXPECT_NE(c.kind == CallKind::Free ? c.block : c.oldBlock, static_cast<const void*>(foreign));
        }
    }
}

TEST(ContainersDynamicArray, AssignCopiesAndGrowsOnlyToTheCount)
{
    const int source[] = {1, 2, 3, 4, 5};
    dynamic_array<int> a(kMemUtility);
    a.assign(source, source + 5);
    EXPECT_EQ(a.size(), 5u);
    // Unlike a push, assign grows to the exact count: 5, not the next power of two.
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(std::memcmp(a.data(), source, sizeof(source)), 0);

    a.assign(source, source + 2); // smaller: storage kept
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.capacity(), 5u);

    // An empty range clears the elements without giving up the storage, so the address must stay
    // the same.
    const int* storage = a.data();
    a.assign(source, source); // empty range
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_EQ(a.data(), storage);

    a.assign(source, source + 5);
    // Source and destination overlap: elements 1 to 3, holding 2, 3 and 4, move to the front.
    // Clearing or overwriting the array before reading them would lose values.
    a.assign(a.begin() + 1, a.begin() + 4); // a range inside the array itself
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[2], 4);
}

TEST(ContainersDynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<int> a(kMemUtility);
    a.push_back(41);
    a.push_back(42);
    // Size and capacity are both 2 here, which guarantees that the next push reallocates. Without
    // this the test would pass without reaching the case it is about.
    ASSERT_EQ(a.size(), a.capacity());
    a.push_back(a[1]); // the reference points into storage that moves
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], 42);
}

TEST(ContainersDynamicArray, CopyMoveEraseAndResize)
{
    dynamic_array<int> a(kMemUtility);
    for (int i = 0; i < 6; ++i)
        a.push_back(i);

    dynamic_array<int> copy(a);
    EXPECT_NE(copy.data(), a.data());
    EXPECT_EQ(copy.get_memory_label(), kMemUtility);
    ASSERT_EQ(copy.size(), 6u);

    // The end is exclusive: positions 1 and 2 go, and the later elements close the gap.
    copy.erase(copy.begin() + 1, copy.begin() + 3);
    const int afterErase[] = {0, 3, 4, 5};
    ASSERT_EQ(copy.size(), 4u);
    EXPECT_EQ(std::memcmp(copy.data(), afterErase, sizeof(afterErase)), 0);
    copy.erase(copy.end() - 1);
    EXPECT_EQ(copy.back(), 4);

    dynamic_array<int> moved(std::move(a));
    EXPECT_EQ(moved.size(), 6u);
    // The move takes over the storage, leaving the source empty with a null pointer.
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.data(), nullptr);

    auto& same = moved;
    moved = same; // self-assignment keeps the elements
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_EQ(moved[5], 5);

    // Only the added positions 6 and 7 receive the fill value; existing elements are kept.
    moved.resize_initialized(8, -1);
    EXPECT_EQ(moved[5], 5);
    EXPECT_EQ(moved[6], -1);
    EXPECT_EQ(moved[7], -1);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    // Clearing keeps the capacity, which has to be at least the 8 elements held before.
    EXPECT_GE(moved.capacity(), 8u);
}
