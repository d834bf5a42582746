/*
 * Covers a reference-counted base class, a sorted set of integers and temporary buffers and
 * vectors. The shared objects count their destructions in a global that each test resets first,
 * while the allocation log shows which address was freed and under which label.
 */
#include "core/memory/ScopedLabelledBuffer.h"
#include "core/memory/SortedIntSet.h"
#include "core/memory/ThreadSharedObject.h"
#include "tests/core/memory/containers/ContainersAllocationLog.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using containers_test::AllocationLog;
using containers_test::CallKind;

namespace
{
std::atomic<int> g_Destroyed{0};

struct Payload
{
    virtual ~Payload() = default;
    char bytes[24] = {};
};

// The shared base is not first, so the base pointer is not the block start.
struct SharedData : Payload, ThreadSharedObject
{
    ~SharedData() override { g_Destroyed.fetch_add(1); }
};
} // namespace

TEST(ContainersThreadSharedObject, LastReleaseDestroysOnceAndFreesTheWholeBlock)
{
    for (int round = 0; round < 50; ++round)
    {
        g_Destroyed = 0;
        SharedData* data = velto::NewWithLabel<SharedData>(kMemGeometry);
        ThreadSharedObject* base = data;
        // Guards the premise of the test: if both pointers were equal, freeing through the base
        // pointer would go unnoticed.
        ASSERT_NE(static_cast<void*>(base), static_cast<void*>(data));
        EXPECT_EQ(base->GetRefCount(), 1);
        // The object starts with one reference, so this makes two, one for each releasing thread.
        base->AddRef();

        // Opened after the object was allocated, so the only call expected for its address is the
        // free.
        AllocationLog log;
        std::atomic<bool> go{false};
        auto release = [&]
        {
            // Holds both threads until the flag is set, so that their releases are likely to
            // overlap.
            while (!go.load())
                std::this_thread::yield();
            base->Release(kMemGeometry);
        };
        std::thread a(release);
        std::thread b(release);
        go = true;
        a.join();
        b.join();

        EXPECT_EQ(g_Destroyed.load(), 1);
        // Looks for the address of the complete object, not of its base; a free at the base's
        // offset would not be found here.
        const auto frees = log.CallsFor(data);
        ASSERT_EQ(frees.size(), 1u);
        EXPECT_EQ(frees[0].kind, CallKind::Free);
        EXPECT_EQ(frees[0].label, kMemGeometry);
    }
}

TEST(ContainersThreadSharedObject, ReleaseAboveZeroKeepsTheObject)
{
    g_Destroyed = 0;
    SharedData* data = velto::NewWithLabel<SharedData>(kMemGeometry);
    data->AddRef();
    data->AddRef();
    data->Release(kMemGeometry);
    // The count went from 1 to 3 with the two added references, and one release leaves 2.
    EXPECT_EQ(data->GetRefCount(), 2);
    EXPECT_EQ(g_Destroyed.load(), 0);
    data->Release(kMemGeometry);
    data->Release(kMemGeometry);
    EXPECT_EQ(g_Destroyed.load(), 1);
}

TEST(ContainersSortedIntSet, InsertKeepsAscendingOrderAndRefusesDuplicates)
{
    SortedIntSet set;
    for (int v : {5, -3, 12, 0, 7})
        EXPECT_TRUE(set.Insert(v).second);
    const std::vector<int> sorted = {-3, 0, 5, 7, 12};
    EXPECT_EQ(set.GetValues(), sorted);

    auto [position, inserted] = set.Insert(7);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(*position, 7);
    // In -3, 0, 5, 7, 12 the value 7 sits at index 3, so a refused insert still answers the
    // position of the existing element.
    EXPECT_EQ(position - set.begin(), 3);
    EXPECT_EQ(set.GetValues(), sorted);

    auto first = set.Insert(-10);
    EXPECT_TRUE(first.second);
    EXPECT_EQ(first.first, set.begin());
    EXPECT_TRUE(set.Insert(100).second);
    EXPECT_EQ(set[set.size() - 1], 100);

    EXPECT_TRUE(set.Contains(0));
    EXPECT_FALSE(set.Contains(1));
}

TEST(ContainersScopedLabelledBuffer, TemporaryBlocksAreLabelledTempAlloc)
{
    AllocationLog log;
    const void* block = nullptr;
    const void* replaced = nullptr;
    {
        ScopedLabelledBuffer buffer(64);
        replaced = buffer.Get();
        ASSERT_NE(replaced, nullptr);
        std::memset(buffer.As<char>(), 1, 64);
        block = buffer.Allocate(128); // the old block goes first
        // A size of zero is accepted and yields a null pointer rather than a block.
        ScopedLabelledBuffer empty(0);
        EXPECT_EQ(empty.Get(), nullptr);
    }
    for (const void* p : {replaced, block})
    {
        const auto calls = log.CallsFor(p);
        // At least two rather than exactly two, because a freed address may be handed out again.
        // The first two calls are still the allocation and its free.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[0].kind, CallKind::Allocate);
        EXPECT_EQ(calls[0].label, kMemTempAlloc);
        EXPECT_EQ(calls[1].kind, CallKind::Free);
        EXPECT_EQ(calls[1].label, kMemTempAlloc);
    }

    const void* storage = nullptr;
    {
        ScopedLabelledVector<int> v;
        v.assign(100, 3);
        // The pointer is kept only as an address to search the log for; it is not followed once
        // the vector is gone.
        storage = v.data();
    }
    const auto calls = log.CallsFor(storage);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().label, kMemTempAlloc);
    EXPECT_EQ(calls.back().kind, CallKind::Free);
    EXPECT_EQ(calls.back().label, kMemTempAlloc);
}
