// The blob builder: offset pointer encoding per target, block layout of a
// structure graph, and the sharing of equal pointees.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/objects/serialize/BlobBuildTransfer.h"

namespace
{
// A self-relative pointer as blob structures hold it: the offset from the
// field to the pointee (0 for none), then a cached pointer the blob leaves 0.
template <class T>
struct TestOffsetPtr
{
    typedef T value_type;
    // Counted from this field's own address, so 0 would mean the field itself and is free to stand
    // for null.
    int64_t offset = 0;
    // Get never reads this, so a built blob resolves through the offset alone; the member still
    // counts towards the 16 bytes.
    T* cached = nullptr;

    // The result depends on where this object sits. A pointer copied out of its structure on its
    // own resolves to the wrong place; the structure and its pointee have to move together.
    T* Get() const
    {
        return offset == 0 ? nullptr : reinterpret_cast<T*>(const_cast<char*>(reinterpret_cast<const char*>(this)) + offset);
    }
    // Call this on the field in its final place, since the offset is measured from there.
    void Set(T* target)
    {
        offset = target ? reinterpret_cast<char*>(target) - reinterpret_cast<char*>(this) : 0;
        cached = target;
    }
};
static_assert(sizeof(TestOffsetPtr<int>) == 16, "blob pointers are 16 bytes on the running platform");

struct Leaf
{
    float value = 0;
    uint32_t id = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(value);
        t.Transfer(id);
    }
};

// The pointers need 8-byte alignment, so count is at 0, values at 8, leaf at 24 and flag at 40,
// with padding up to 48 bytes. The tests read the blob at these positions.
struct Node
{
    uint32_t count = 0;
    TestOffsetPtr<float> values;
    TestOffsetPtr<Leaf> leaf;
    uint8_t flag = 0;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(count);
        t.TransferOffsetPtrArray(values, count);
        t.TransferOffsetPtr(leaf);
        t.Transfer(flag);
    }
};

// One count sizes both arrays. The structure takes 40 bytes, with first at 8 and second at 24.
struct TwoArrays
{
    uint32_t count = 0;
    TestOffsetPtr<int32_t> first;
    TestOffsetPtr<int32_t> second;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(count);
        t.TransferOffsetPtrArray(first, count);
        t.TransferOffsetPtrArray(second, count);
    }
};

struct Holder
{
    TestOffsetPtr<Leaf> leaf;
    template <class TF>
    void Transfer(TF& t)
    {
        t.TransferOffsetPtr(leaf);
    }
};

// The order of the fields matters to the sharing test: x and y are transferred before the holders
// whose leaves equal theirs, so an earlier leaf is there to share.
struct FourPointers
{
    TestOffsetPtr<Leaf> x;
    TestOffsetPtr<Holder> a;
    TestOffsetPtr<Leaf> y;
    TestOffsetPtr<Holder> b;
    template <class TF>
    void Transfer(TF& t)
    {
        t.TransferOffsetPtr(x);
        t.TransferOffsetPtr(a);
        t.TransferOffsetPtr(y);
        t.TransferOffsetPtr(b);
    }
};

// Copies the bytes out, so the position needn't be aligned for T. The caller must keep at +
// sizeof(T) within the blob, as nothing here checks it.
template <class T>
T ReadAt(const dynamic_array<uint8_t>& blob, size_t at)
{
    T v;
    std::memcpy(&v, blob.data() + at, sizeof(T));
    return v;
}
}

TEST(BlobBuildTransfer, OffsetPointerWidthAndByteOrderFollowTheTarget)
{
    struct Case
    {
        int32_t platform;
        TransferFlags flags;
        size_t width;
        // For the running platform this is 16, not the offset's width of 8, because the cached
        // pointer after it is passed over too. The other targets advance by the width alone.
        uint64_t advance;
        // With the field at 0 and the pointee at 16, the offset is 16: that byte comes first in
        // the unswapped rows and last in the swapped ones.
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {kRunningPlatform, 0, 8, 16, {16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {9, 0, 4, 4, {16, 0, 0, 0}},
        {19, 0, 8, 8, {16, 0, 0, 0, 0, 0, 0, 0}},
        {20, 0, 8, 8, {16, 0, 0, 0, 0, 0, 0, 0}},
        {25, 0, 8, 8, {16, 0, 0, 0, 0, 0, 0, 0}},
        {9, kSwapEndianess, 4, 4, {0, 0, 0, 16}},
        {19, kSwapEndianess, 8, 8, {0, 0, 0, 0, 0, 0, 0, 16}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        BlobBuildTransfer transfer(blob, c.flags, c.platform);
        EXPECT_EQ(c.platform == kRunningPlatform, transfer.IsForRunningPlatform());
        EXPECT_EQ(c.width == 8, transfer.Uses64BitOffsets()) << c.platform;
        EXPECT_TRUE(transfer.IsReservePending());
        transfer.ReserveBlock(16, nullptr, 16);
        EXPECT_FALSE(transfer.IsReservePending());
        BlobPointerResult result;
        transfer.WriteOffsetPtr(true, &result, 16);
        EXPECT_TRUE(transfer.IsReservePending()) << "the pointee gets its own block next";
        EXPECT_EQ(c.advance, transfer.CurrentBlock().bytesWritten) << c.platform;
        EXPECT_EQ(0u, result.fieldPosition);
        EXPECT_EQ(16u, result.pointeePosition);
        EXPECT_EQ(16u, result.sizeBeforePointee);
        // Writing the pointer only announces the pointee; the blob grows when the next block is
        // reserved.
        ASSERT_EQ(16u, blob.size());
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(blob.data(), blob.data() + c.bytes.size())) << c.platform;
    }
}

TEST(BlobBuildTransfer, NullPointerWritesZeroAndReservesNothing)
{
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobBuildTransfer transfer(blob, 0, kRunningPlatform);
    transfer.SetReduceCopy(true);
    transfer.ReserveBlock(24, nullptr, 8);
    // Fills the block with a nonzero pattern, so reading 0 back proves that the null pointer was
    // really written.
    std::memset(blob.data(), 0xAB, blob.size());
    BlobPointerResult result;
    // Overwrites the initial values, so the checks for kNone test what the call stores and not
    // what the constructor left.
    result.fieldPosition = result.pointeePosition = result.sizeBeforePointee = 1;
    transfer.WriteOffsetPtr(false, &result, 8);
    EXPECT_FALSE(transfer.IsReservePending());
    EXPECT_EQ(0, ReadAt<int64_t>(blob, 0));
    EXPECT_EQ(uint64_t(BlobPointerResult::kNone), result.fieldPosition);
    EXPECT_EQ(uint64_t(BlobPointerResult::kNone), result.pointeePosition);
    EXPECT_EQ(uint64_t(BlobPointerResult::kNone), result.sizeBeforePointee);
    // A null pointer has no pointee to compare or drop, so the blob must keep its 24 bytes.
    transfer.ReduceCopy(result, 8);
    EXPECT_EQ(24u, blob.size());
}

TEST(BlobBuildTransfer, StructureGraphBecomesOneRelocatableBlob)
{
    float values[3] = {1.5f, 2.5f, 3.5f};
    Leaf leaf;
    leaf.value = 9.25f;
    leaf.id = 77;
    Node root;
    root.count = 3;
    root.values.Set(values);
    root.leaf.Set(&leaf);
    root.flag = 1;

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BuildBlob(root, blob);
    // Node (48) at 0, the floats at 48 (12 bytes), the leaf at 60 (8 bytes).
    ASSERT_EQ(68u, blob.size());
    EXPECT_EQ(48 - 8, ReadAt<int64_t>(blob, 8)) << "the array's offset is relative to its field";
    EXPECT_EQ(60 - 24, ReadAt<int64_t>(blob, 24));
    EXPECT_EQ(0u, ReadAt<uint64_t>(blob, 16)) << "cached pointers stay zero";

    // A copy at another address resolves inside itself.
    alignas(16) uint8_t copy[80];
    std::memcpy(copy, blob.data(), blob.size());
    const Node* moved = reinterpret_cast<const Node*>(copy);
    EXPECT_EQ(3u, moved->count);
    EXPECT_EQ(1, moved->flag);
    const float* movedValues = moved->values.Get();
    ASSERT_NE(nullptr, movedValues);
    // Both bounds matter: a pointer that still led into the first blob could show the right values
    // and yet not be relocated.
    EXPECT_GE(reinterpret_cast<const uint8_t*>(movedValues), copy);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(movedValues), copy + blob.size());
    EXPECT_EQ(1.5f, movedValues[0]);
    EXPECT_EQ(3.5f, movedValues[2]);
    ASSERT_NE(nullptr, moved->leaf.Get());
    EXPECT_EQ(9.25f, moved->leaf.Get()->value);
    EXPECT_EQ(77u, moved->leaf.Get()->id);

    // An empty array and a null pointer take no blocks.
    Node empty;
    // Builds into the blob that still holds 68 bytes; ending at 48 shows that a build starts over
    // and doesn't append.
    BuildBlob(empty, blob);
    EXPECT_EQ(sizeof(Node), blob.size());
    EXPECT_EQ(0, ReadAt<int64_t>(blob, 8));
    EXPECT_EQ(0, ReadAt<int64_t>(blob, 24));
}

TEST(BlobBuildTransfer, ReduceCopiesSharesEqualArrays)
{
    int32_t a[4] = {1, 2, 3, 4};
    int32_t b[4] = {1, 2, 3, 4};
    TwoArrays root;
    root.count = 4;
    root.first.Set(a);
    root.second.Set(b);
    for (bool reduce : {false, true})
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        BuildBlob(root, blob, reduce);
        // Each array is 16 bytes, so the blob is 40 + 32 = 72 bytes with both and 40 + 16 = 56
        // when they share one.
        EXPECT_EQ(sizeof(TwoArrays) + (reduce ? 16u : 32u), blob.size()) << reduce;
        const TwoArrays* built = reinterpret_cast<const TwoArrays*>(blob.data());
        // Compares resolved addresses, since the stored offsets differ even when shared: 40 - 8 =
        // 32 for first and 40 - 24 = 16 for second.
        EXPECT_EQ(reduce, built->first.Get() == built->second.Get());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(i + 1, built->first.Get()[i]);
            EXPECT_EQ(i + 1, built->second.Get()[i]);
        }
    }
}

TEST(BlobBuildTransfer, PointeeWithRedirectedPointersIsNotSharedByItsBytes)
{
    // Two holders whose leaves were each shared with an earlier equal leaf
    // hold the same backward offset, but to different leaves: sharing the
    // holders by their bytes would make b's leaf read 5 instead of 7.
    Leaf five, fiveAgain, seven, sevenAgain;
    // The ids stay 0, so each pair is equal byte for byte and can be shared.
    five.value = fiveAgain.value = 5;
    seven.value = sevenAgain.value = 7;
    Holder ha, hb;
    ha.leaf.Set(&fiveAgain);
    hb.leaf.Set(&sevenAgain);
    FourPointers root;
    root.x.Set(&five);
    root.a.Set(&ha);
    root.y.Set(&seven);
    root.b.Set(&hb);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    // The root takes 64 bytes, which puts x's leaf at 64 and a's holder at 72; its leaf is shared,
    // so it stores 64 - 72 = -8. Then y's leaf lands at 88 and b's holder at 96, storing 88 - 96 =
    // -8 as well.
    BuildBlob(root, blob, true);
    const FourPointers* built = reinterpret_cast<const FourPointers*>(blob.data());
    ASSERT_NE(nullptr, built->a.Get());
    ASSERT_NE(nullptr, built->b.Get());
    EXPECT_EQ(built->x.Get(), built->a.Get()->leaf.Get()) << "equal leaves are shared";
    EXPECT_EQ(built->y.Get(), built->b.Get()->leaf.Get());
    EXPECT_EQ(5.0f, built->a.Get()->leaf.Get()->value);
    EXPECT_EQ(7.0f, built->b.Get()->leaf.Get()->value);
}
