/*
 * Checks that strings and standard containers built on labelled allocation pass the right label to
 * the memory manager, both when they take a buffer and when they free it. The strings are also
 * tried as hash keys and converted into one another through string views.
 */
#include "core/memory/EngineString.h"
#include "tests/core/memory/containers/ContainersAllocationLog.h"

#include <gtest/gtest.h>
#include <unordered_set>
#include <vector>

using containers_test::AllocationLog;
using containers_test::CallKind;

namespace
{
template <typename S> void ExpectHeapBufferUsesLabel(int32_t label)
{
    AllocationLog log;
    const void* buffer = nullptr;
    {
        S s(200, 'x'); // far past any in-object buffer
        buffer = s.data();
    }
    const auto calls = log.CallsFor(buffer);
    // Exactly one allocation and one free, so the string was built without growing in steps.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, CallKind::Allocate);
    // 200 characters and the terminator need 201 bytes; the string may round its capacity up.
    EXPECT_GE(calls[0].size, 201u);
    EXPECT_EQ(calls[0].alignment, 16);
    EXPECT_EQ(calls[0].label, label);
    EXPECT_EQ(calls[0].options, 0);
    EXPECT_EQ(calls[1].kind, CallKind::Free);
    EXPECT_EQ(calls[1].label, label);
}
} // namespace

TEST(ContainersString, EngineStringBufferIsLabelledString)
{
    ExpectHeapBufferUsesLabel<EngineString>(kMemString);
}

TEST(ContainersString, ScratchStringBufferIsLabelledTempAlloc)
{
    ExpectHeapBufferUsesLabel<ScratchString>(kMemTempAlloc);
}

TEST(ContainersString, WorksAsAHashKeyAndConvertsThroughViews)
{
    std::unordered_set<EngineString> names;
    names.insert(EngineString("Main Camera"));
    names.insert(EngineString("Main Camera"));
    names.insert(EngineString("Directional Light"));
    // Equal text hashes and compares equal although each string has its own buffer, so the second
    // insert is refused.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(names.count(EngineString("Main Camera")), 1u);

    const ScratchString scratch("Directional Light");
    const EngineString converted(std::string_view{scratch});
    EXPECT_EQ(names.count(converted), 1u);
    EXPECT_TRUE(std::string_view(converted) == scratch);
    // Equal text must hash alike in both string types, whatever label their buffers carry.
    EXPECT_EQ(std::hash<ScratchString>()(scratch), std::hash<EngineString>()(converted));
}

namespace
{
// A recursive type: its own container is declared while it is incomplete.
struct TreeNode
{
    int value = 0;
    std::vector<TreeNode, LabelledAllocator<TreeNode, kMemLabelUtility>> children;
};
} // namespace

TEST(ContainersString, LabelledAllocatorServesOtherContainers)
{
    AllocationLog log;
    const void* storage = nullptr;
    {
        TreeNode root;
        root.children.resize(3);
        // The grandchildren get a block of their own. The root's storage does not move, and this
        // allocation does not appear among the calls for its address.
        root.children[1].children.resize(2);
        storage = root.children.data();
    }
    const auto calls = log.CallsFor(storage);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].label, kMemUtility);
    EXPECT_EQ(calls[0].size, 3 * sizeof(TreeNode));
    EXPECT_EQ(calls[1].kind, CallKind::Free);
    EXPECT_EQ(calls[1].label, kMemUtility);
}
