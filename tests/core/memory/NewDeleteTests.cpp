/*
 * Checks that an IphoneNewLabelAllocator recognises its own blocks from a bare pointer and keeps
 * their contents through reallocation. When VELTO_OVERRIDE_NEW is defined, further tests call the
 * global new and delete, then ask the memory manager which allocator owns the result.
 */
#include "core/memory/IphoneNewLabelAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/VeltoDefaultAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>

TEST(IphoneNewLabelAllocator, KnowsItsOwnBlocksOnly)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    VeltoDefaultAllocator<LowLevelAllocator> other("other");
    void* mine = allocator.Allocate(40, 16);
    void* pageAligned = allocator.Allocate(40, 4096);
    void* system = std::malloc(40);
    void* systemPage = std::aligned_alloc(4096, 4096);
    void* theirs = other.Allocate(40, 16);
    alignas(16) char local[64] = {};

    ASSERT_NE(mine, nullptr);
    ASSERT_NE(pageAligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pageAligned) % 4096, 0u);
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_TRUE(allocator.Contains(pageAligned));
    EXPECT_EQ(allocator.GetPtrSize(mine), 40u);
    EXPECT_EQ(allocator.GetPtrSize(pageAligned), 40u);
    // Contains must refuse the start of a system page, whose preceding bytes lie on another page,
    // the middle of a local array, and an address 16 bytes inside a live block of the allocator
    // itself. A refusal must leave `mine` intact, as its Deallocate below still has to succeed.
    const void* strangers[] = {system, systemPage, theirs, local + 32, static_cast<char*>(mine) + 16, nullptr};
    for (const void* p : strangers)
    {
        EXPECT_FALSE(allocator.Contains(p)) << p;
        EXPECT_FALSE(allocator.Deallocate(const_cast<void*>(p)));
    }
    EXPECT_TRUE(allocator.Deallocate(mine));
    EXPECT_TRUE(allocator.Deallocate(pageAligned));
    EXPECT_FALSE(allocator.Contains(pageAligned));
    other.Deallocate(theirs);
    std::free(system);
    std::free(systemPage);
}

TEST(IphoneNewLabelAllocator, ReallocateKeepsDataAndAlignment)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    char* block = static_cast<char*>(allocator.Reallocate(nullptr, 10, 16));
    // Ten characters without a terminator fill the block exactly, hence memcmp below and no string
    // comparison.
    std::memcpy(block, "new/delete", 10);
    block = static_cast<char*>(allocator.Reallocate(block, 100000, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(std::memcmp(block, "new/delete", 10), 0);
    block = static_cast<char*>(allocator.Reallocate(block, 4, 16));
    EXPECT_EQ(std::memcmp(block, "new/", 4), 0);
    EXPECT_EQ(allocator.GetPtrSize(block), 4u);
    // A new size of 0 yields null, and `block` is not used after it.
    EXPECT_EQ(allocator.Reallocate(block, 0, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(size_t(1) << 52, 16), nullptr);
}

#if defined(VELTO_OVERRIDE_NEW)
namespace
{
struct alignas(64) Wide
{
    char bytes[64];
};

const char* OwnerName(const void* block)
{
    BaseAllocator* owner = GetMemoryManager().FindOwner(block);
    return owner ? owner->GetName() : "none";
}
} // namespace

TEST(GlobalNewDelete, GoesThroughTheNewDeleteLabel)
{
    void* zero = ::operator new(0);
    EXPECT_STREQ(OwnerName(zero), "IOS new_delete");
    // Even a request for zero bytes needs a non-null pointer; its block reports 4 bytes.
    EXPECT_EQ(IphoneNewLabelAllocator::BlockSize(zero), 4u);
    ::operator delete(zero);

    int* array = new int[3];
    EXPECT_STREQ(OwnerName(array), "IOS new_delete");
    delete[] array;

    // Alignment 64 exceeds the usual default of operator new, so since C++17 this expression picks
    // the overload taking std::align_val_t.
    Wide* wide = new Wide();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_STREQ(OwnerName(wide), "IOS new_delete");
    delete wide;

    std::string text(1000, 'x');
    EXPECT_STREQ(OwnerName(text.data()), "IOS new_delete");
}

TEST(GlobalNewDelete, AnswersNullInsteadOfThrowing)
{
    // Runs before the capture starts, so the text checked below comes from the other form alone.
    EXPECT_EQ(::operator new(size_t(1) << 52, std::nothrow), nullptr);
    testing::internal::CaptureStdout();
    void* failed = nullptr;
    EXPECT_NO_THROW(failed = ::operator new(size_t(1) << 52));
    EXPECT_EQ(failed, nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("MemoryLabel: NewDelete"), std::string::npos) << output;
    EXPECT_NE(output.find("Allocation happend at: Line:0 in Overloaded New\n"), std::string::npos);
}
#endif
