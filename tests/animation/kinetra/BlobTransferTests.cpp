// Blobs through the serialization transfers: round trips in every kind
// (swapped included), the stored layout, default pointees made on read and
// write, fixed-capacity arrays, and damaged data refused without reading or
// allocating outside what the data holds.
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/animation/kinetra/ValueArray.h"
#include "tests/animation/kinetra/KinetraTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace kinetra;
using kinetra::memory::KinetraAllocator;
using namespace kinetra_test;

namespace blob_test
{
// Both fields are four bytes wide. The swapped-stream test depends on that: it compares the
// streams in four-byte groups up to the trailing bools, so a field of another width would break
// the comparison.
struct Leaf
{
    float m_Value = 0;
    uint32_t m_Id = 0;
    static const char* GetTypeString() { return "Leaf"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Value, "m_Value");
        t.Transfer(m_Id, "m_Id");
    }
};

// A root with every member form a constant blob uses: pointers to records,
// counted arrays of records and of pointers, fixed arrays of numbers and of
// float4, a nested xform and trailing bools. N is the capacity of m_Index;
// kWithPose drops m_Pose (an older layout for type-checked reads).
template <size_t N, bool kWithPose = true>
struct Root
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_Pose;
    OffsetPtr<ValueArrayConstant> m_Binding;
    uint32_t m_LeafCount = 0;
    OffsetPtr<OffsetPtr<Leaf>> m_Leaves;
    // Has no initialiser of its own; the constructor sets each slot to -1. Fill writes 10 and up,
    // so a -1 after a read marks a slot the stream did not reach.
    int32_t m_Index[N];
    xform m_X;
    float4 m_Extra[3];
    float m_Scale = 1;
    bool m_A = false, m_B = true, m_C = false;

    Root()
    {
        for (auto& i : m_Index)
            i = -1;
    }
    static const char* GetTypeString() { return "Root"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // The order of these calls is the order of the stream, and a plain binary read has no
        // names to go by. m_Skeleton has to stay first: the test of huge counts patches the
        // skeleton's node count right behind the size field.
        blob::TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        // With kWithPose false the member still exists in the struct but is neither written nor
        // described, so a reader that knows m_Pose finds nothing stored for it.
        if constexpr (kWithPose)
            blob::TransferOffsetPtr(t, m_Pose, "m_Pose");
        blob::TransferOffsetPtr(t, m_Binding, "m_Binding");
        // The pointer array knows no length, so the same count goes to both calls. They must stay
        // next to each other and in this order.
        blob::TransferCount(t, m_LeafCount);
        blob::TransferArray(t, m_LeafCount, m_Leaves, "m_Leaves");
        blob::TransferStaticArray(t, m_Index, "m_Index");
        t.Transfer(m_X, "m_X");
        blob::TransferStaticArray(t, m_Extra, "m_Extra");
        t.Transfer(m_Scale, "m_Scale");
        t.Transfer(m_A, "m_A");
        t.Transfer(m_B, "m_B");
        t.Transfer(m_C, "m_C");
        // Three one-byte bools leave the stream one byte short of a multiple of four, and this
        // pads it. It also shows in the type tree, as the align flag on m_C.
        blob::TransferAlign(t);
    }
};

template <size_t N, bool P>
bool CheckConstant(const Root<N, P>& root)
{
    // A count without an array is refused because Walk indexes m_Leaves for every counted leaf.
    // Single null leaves are accepted here, and Walk skips them.
    if (root.m_LeafCount > 0 && root.m_Leaves.IsNull())
        return false;
    // An absent pointee counts as sound, so a default root with null members passes. A present one
    // is handed to the check for its own type.
    return (root.m_Skeleton.IsNull() || kinetra::CheckConstant(*root.m_Skeleton)) &&
           (root.m_Pose.IsNull() || kinetra::CheckConstant(*root.m_Pose)) &&
           (root.m_Binding.IsNull() || kinetra::CheckConstant(*root.m_Binding));
}

// Five slots lie between the capacities 3 and 7 of the fixed-array test, so this one type serves
// as reader for both a shorter and a longer stored array.
typedef Root<5> TestRoot;
typedef BlobAsset<TestRoot> TestAsset;

// A root filled with recognisable values, in the asset's arena.
template <size_t N, bool P = true>
void Fill(BlobAsset<Root<N, P>>& asset)
{
    memory::Allocator& a = asset.arena;
    auto* root = memory::New<Root<N, P>>(a, 16);
    // Parents come before their children (-1, 0, 1), the order the skeleton check demands. Only A
    // names a joint frame, index 0. B's scale of 2 is what ExpectFilled looks for in the third
    // pose entry.
    const std::vector<databuild::BoneDescription> bones = {
        {"Root", -1, databuild::MakeXform(1, 2, 3)}, {"A", 0, databuild::MakeXform(0, 1, 0, 0, 0, 1, 0.5f), 0},
        {"B", 1, databuild::MakeXform(0, 0, 1, 1, 0, 0, -0.25f, 2)}};
    // Makes two joint frames though the bones use only frame 0. Frame 1 carries the recognisable
    // values set below, and index 2 is the first one out of range, which the damage cases use.
    Skeleton* skeleton = databuild::BuildSkeleton(bones, a, 2);
    skeleton->m_AxesArray[1].m_Length = 0.75f;
    skeleton->m_AxesArray[1].m_Limit.m_Max = float4(1, 2, 3, 4);
    root->m_Skeleton.Set(skeleton);
    if constexpr (P)
        root->m_Pose.Set(databuild::BuildLocalPose(bones, *skeleton, a));
    // One value of each type gives each of the three a single slot at index 0, so index 1 for the
    // position is already outside its row.
    root->m_Binding.Set(databuild::BuildValueArrayConstant(
        {{"f", kFloatType}, {"t", kTriggerType}, {"p", kPositionType}}, a));
    memory::AllocateArray(a, root->m_LeafCount, root->m_Leaves, 2);
    for (uint32_t i = 0; i < 2; ++i)
    {
        Leaf* leaf = memory::New<Leaf>(a);
        // The leaves get 0.5 and 1.5, with identifiers ending in D0 and D1. The four bytes of an
        // identifier all differ, so a wrong byte order cannot go unnoticed.
        leaf->m_Value = 0.5f + float(i);
        leaf->m_Id = 0xA0B0C0D0u + i;
        root->m_Leaves[i].Set(leaf);
    }
    for (size_t i = 0; i < N; ++i)
        root->m_Index[i] = int32_t(10 + i);
    root->m_X = databuild::MakeXform(4, 5, 6, 0, 1, 0, 1.0f, 3);
    root->m_Extra[2] = float4(-1, -2, -3, -4);
    root->m_Scale = 2.5f;
    // m_B keeps its default of true, so a filled root has three trues, while a default one reads
    // false, true, false.
    root->m_A = true;
    root->m_C = true;
    asset.root = root;
    // Computed last, once every pointee hangs from the root. Later tests compare it with the size
    // read back and with the length of the blob image.
    asset.size = blob::ComputeBlobSize(*root);
}

// Touches every element the root's counts and indices claim; a sanitizer
// sees any that lies outside the blob.
template <size_t N, bool P>
uint64_t Walk(const Root<N, P>& root)
{
    // The sum is only somewhere to put the values read; the callers discard it. Unsigned
    // arithmetic makes wrap-around harmless, for example when a parent of -1 becomes 4294967295.
    uint64_t sum = 0;
    if (const Skeleton* s = root.m_Skeleton.Get())
    {
        // m_Node and m_ID are both indexed by m_Count, so an identifier array shorter than the
        // nodes would be overrun here.
        for (uint32_t i = 0; i < s->m_Count; ++i)
        {
            sum += s->m_ID[i] + uint32_t(s->m_Node[i].m_ParentId);
            // A negative index means that the node has no joint frame or no parent, so only
            // indices from 0 up are followed.
            if (s->m_Node[i].m_AxesId >= 0)
                sum += s->m_AxesArray[s->m_Node[i].m_AxesId].m_Type;
            if (s->m_Node[i].m_ParentId >= 0)
                sum += s->m_ID[s->m_Node[i].m_ParentId];
        }
        // Floats are compared with 0 rather than added: changed bytes can hold a NaN or a huge
        // number, and converting that to an integer is undefined.
        for (uint32_t i = 0; i < s->m_AxesCount; ++i)
            sum += uint64_t(s->m_AxesArray[i].m_Length != 0);
    }
    if (const SkeletonPose* p = root.m_Pose.Get())
        for (uint32_t i = 0; i < p->m_Count; ++i)
            sum += uint64_t(p->m_X[i].t.x != 0);
    if (const ValueArrayConstant* c = root.m_Binding.Get())
    {
        KinetraAllocator allocator(kMemAnimation);
        // A value's m_Index points into the row of its type, so a real ValueArray is made to try
        // it against. The same allocator has to destroy it below.
        ValueArray* values = CreateValueArray(c, allocator);
        for (uint32_t i = 0; i < c->m_Count; ++i)
        {
            const ValueConstant& v = c->m_ValueArray[i];
            if (v.m_Type == kFloatType)
                sum += uint64_t(values->m_FloatValues[v.m_Index] != 0);
            if (v.m_Type == kPositionType)
                sum += uint64_t(values->m_PositionValues[v.m_Index].x != 0);
            // Triggers are looked up in the bool row. A type not named in these three tests is
            // passed over without a read.
            if (v.m_Type == kBoolType || v.m_Type == kTriggerType)
                sum += values->m_BoolValues[v.m_Index];
        }
        DestroyValueArray(values, allocator);
    }
    // Relies on the rule kept by CheckConstant that a count above 0 comes with an array; only the
    // single leaf pointers are tested for null.
    for (uint32_t i = 0; i < root.m_LeafCount; ++i)
        if (const Leaf* leaf = root.m_Leaves[i].Get())
            sum += leaf->m_Id;
    return sum;
}

// The numbers mirror those set in Fill, so the two must change together. A failed ASSERT leaves
// only this function, and the calling test runs on.
void ExpectFilled(const TestRoot& r)
{
    ASSERT_FALSE(r.m_Skeleton.IsNull());
    const Skeleton& s = *r.m_Skeleton;
    ASSERT_EQ(s.m_Count, 3u);
    EXPECT_EQ(s.m_Node[2].m_ParentId, 1);
    EXPECT_EQ(s.m_Node[1].m_AxesId, 0);
    EXPECT_EQ(s.m_ID[1], databuild::AnimationNameID("A"));
    ASSERT_EQ(s.m_AxesCount, 2u);
    EXPECT_EQ(s.m_AxesArray[1].m_Length, 0.75f);
    // Tolerance 0: a transfer carries the stored bits over and has no reason to round.
    EXPECT_TRUE(Near4(s.m_AxesArray[1].m_Limit.m_Max, float4(1, 2, 3, 4), 0));
    // Fill never sets this type, so the 3 shows that a value nobody touched after building
    // survives as well.
    EXPECT_EQ(s.m_AxesArray[0].m_Type, 3u);
    ASSERT_FALSE(r.m_Pose.IsNull());
    ASSERT_EQ(r.m_Pose->m_Count, 3u);
    EXPECT_TRUE(Near4(r.m_Pose->m_X[0].t, float4(1, 2, 3, 0), 0));
    EXPECT_TRUE(Near4(r.m_Pose->m_X[2].s, float4(2, 2, 2, 1), 0));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r.m_Pose->m_X.Get()) % 16, 0u) << "xform arrays are 16-aligned";
    ASSERT_EQ(r.m_Binding->m_Count, 3u);
    EXPECT_EQ(r.m_Binding->m_ValueArray[1].m_Type, uint32_t(kTriggerType));
    EXPECT_EQ(r.m_Binding->m_ValueArray[2].m_ID, databuild::AnimationNameID("p"));
    ASSERT_EQ(r.m_LeafCount, 2u);
    EXPECT_EQ(r.m_Leaves[1]->m_Id, 0xA0B0C0D1u);
    EXPECT_EQ(r.m_Leaves[0]->m_Value, 0.5f);
    EXPECT_EQ(r.m_Index[4], 14);
    EXPECT_TRUE(Near4(r.m_X.t, float4(4, 5, 6, 0), 0));
    EXPECT_TRUE(Near4(r.m_X.s, float4(3, 3, 3, 1), 0));
    EXPECT_TRUE(Near4(r.m_Extra[2], float4(-1, -2, -3, -4), 0));
    EXPECT_EQ(r.m_Scale, 2.5f);
    EXPECT_TRUE(r.m_A);
    EXPECT_TRUE(r.m_B);
    EXPECT_TRUE(r.m_C);
}
// A skeleton as the engine's plain arrays store it, counts of its own.
struct SkeletonIDs
{
    // Each vector stores a count of its own, so nodes and identifiers can disagree here, which a
    // Skeleton with its single m_Count cannot express.
    std::vector<Node> nodes;
    std::vector<uint32_t> ids;
    std::vector<Axes> axes;
    // Gives the name of the real record, so that a type tree built from this stand-alone form
    // describes a Skeleton to the type-checked read.
    static const char* GetTypeString() { return "Skeleton"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // Names and order have to match the Skeleton's own transfer: the type-checked read goes by
        // the names, the binary read by the order alone.
        t.Transfer(nodes, "m_Node");
        t.Transfer(ids, "m_ID");
        t.Transfer(axes, "m_AxesArray");
    }
};
struct Stored
{
    // The test leaves this at 0, so the reader also has to cope with a stored size that is smaller
    // than the blob it goes on to read.
    uint32_t size = 0;
    SkeletonIDs blob;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(size, "m_BlobSize");
        t.Transfer(blob, "m_Blob");
    }
};
} // namespace blob_test

namespace kinetra_test
{
using blob_test::CheckConstant;
}

using namespace blob_test;

TEST(KinetraBlobTransfer, EveryReadKindReproducesWhatWasWritten)
{
    TestAsset in;
    Fill(in);
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        // A new asset for each kind, so nothing from an earlier read can hide a field that this
        // one missed.
        TestAsset out;
        RoundTrip(in, out, kind);
        EXPECT_TRUE(out.sound);
        EXPECT_EQ(out.size, in.size);
        ASSERT_NE(out.root, nullptr);
        ExpectFilled(*out.root);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(out.root) % 16, 0u);
        // The stored size reserved one block, and the whole blob fit in it.
        EXPECT_EQ(out.arena.GetBlockCount(), 1u);
        // Written again, the bytes are the same.
        const dynamic_array<uint8_t> a = Write(in);
        // Both streams are written in native order whatever kind was read, so after a swapped read
        // they match only if the bytes were turned back correctly.
        const dynamic_array<uint8_t> b = Write(out);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0);
    }
}

TEST(KinetraBlobTransfer, TheSwappedStreamHoldsEveryMultiByteValueReversed)
{
    TestAsset in;
    Fill(in);
    const dynamic_array<uint8_t> native = Write(in);
    const dynamic_array<uint8_t> swapped = Write(in, true);
    // Byte b of a group is compared with byte 3 - b: D0 C0 B0 A0 in one stream must be A0 B0 C0 D0
    // in the other. The loop stops four bytes before the end, since single-byte bools and padding
    // are not reversed.
    ASSERT_EQ(native.size(), swapped.size());
    // The stream is the size field, then 4-byte values and counts, then the
    // three bools and their padding.
    for (size_t i = 0; i + 4 <= native.size() - 4; i += 4)
        for (size_t b = 0; b < 4; ++b)
            ASSERT_EQ(native[i + b], swapped[i + 3 - b]) << "at " << i;
}

TEST(KinetraBlobTransfer, TheTypeTreeDescribesPointersArraysAndFixedArrays)
{
    TestAsset asset;
    const TypeTree tree = BuildTree(asset);
    EXPECT_EQ(asset.root, nullptr) << "describing allocates nothing";
    const TypeTreeIterator root = tree.Root();
    TypeTreeIterator first = root.Children();
    ASSERT_TRUE(first);
    EXPECT_STREQ(first.Name(), "m_BlobSize");
    EXPECT_STREQ(first.Type(), "unsigned int");
    TypeTreeIterator blobNode = first.Next();
    EXPECT_STREQ(blobNode.Name(), "m_Blob");
    EXPECT_STREQ(blobNode.Type(), "Root");

    const TypeTreeIterator skeleton = FindTypeTreeNodeByPath(root, "m_Blob.m_Skeleton");
    ASSERT_TRUE(skeleton);
    EXPECT_STREQ(skeleton.Type(), "OffsetPtr");
    // The iterator is tested before it is used, as a path or child that does not exist yields one
    // that converts to false.
    ASSERT_TRUE(skeleton.Children());
    EXPECT_STREQ(skeleton.Children().Name(), "data");
    EXPECT_STREQ(skeleton.Children().Type(), "Skeleton");
    EXPECT_FALSE(skeleton.Children().Next()) << "one child only";

    // The path steps through "data" because a pointer's node holds its pointee under that name. An
    // array nests as vector, then Array, which holds the size followed by one element that stands
    // for all of them.
    const TypeTreeIterator nodes = FindTypeTreeNodeByPath(root, "m_Blob.m_Skeleton.data.m_Node");
    ASSERT_TRUE(nodes);
    EXPECT_STREQ(nodes.Type(), "vector");
    EXPECT_STREQ(nodes.Children().Name(), "Array");
    EXPECT_STREQ(nodes.Children().Children().Name(), "size");
    EXPECT_STREQ(nodes.Children().Children().Next().Type(), "Node");
    EXPECT_FALSE(FindTypeTreeNodeByPath(root, "m_Blob.m_Skeleton.data.m_Count")) << "counts have no field";

    const TypeTreeIterator leaves = FindTypeTreeNodeByPath(root, "m_Blob.m_Leaves.Array.data");
    ASSERT_TRUE(leaves);
    EXPECT_STREQ(leaves.Type(), "OffsetPtr");
    EXPECT_STREQ(leaves.Children().Type(), "Leaf");

    const TypeTreeIterator index = FindTypeTreeNodeByPath(root, "m_Blob.m_Index");
    EXPECT_STREQ(index.Type(), "staticvector");
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Blob.m_X.q").Type(), "float4");
    EXPECT_TRUE(FindTypeTreeNodeByPath(root, "m_Blob.m_C")->m_MetaFlag & kAlignBytesFlag)
        << "the last bool aligns the stream";
}

TEST(KinetraBlobTransfer, AMissingBlobIsWrittenAsADefaultOneAndKept)
{
    TestAsset asset;
    // Writing changes the asset: its null root becomes a default blob, and the loop below writes
    // that blob again for each kind.
    const dynamic_array<uint8_t> data = Write(asset);
    ASSERT_NE(asset.root, nullptr) << "writing made the default blob";
    EXPECT_FALSE(asset.root->m_Skeleton.IsNull()) << "and every pointee below it";
    EXPECT_EQ(asset.root->m_Skeleton->m_Count, 0u);
    EXPECT_TRUE(asset.root->m_Skeleton->m_Node.IsNull());
    EXPECT_EQ(asset.root->m_Binding->m_Count, 0u);

    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        TestAsset out;
        RoundTrip(asset, out, kind);
        ASSERT_NE(out.root, nullptr);
        EXPECT_EQ(out.root->m_Index[0], -1);
        EXPECT_TRUE(out.root->m_B);
        EXPECT_FALSE(out.root->m_A);
        EXPECT_EQ(out.root->m_Skeleton->m_Count, 0u);
        EXPECT_TRUE(out.root->m_Skeleton->m_ID.IsNull()) << "count 0: a null pointer";
        // IsNull alone would not show how null is stored; the offset itself has to be 0.
        EXPECT_EQ(out.root->m_Skeleton->m_ID.GetOffset(), 0);
        EXPECT_EQ(out.root->m_LeafCount, 0u);
        EXPECT_TRUE(out.root->m_Leaves.IsNull());
    }
}

TEST(KinetraBlobTransfer, AFixedArrayStoredShorterFillsItsStartAndLongerIsCutWithTheRestStillInStep)
{
    BlobAsset<Root<3>> narrow;
    Fill(narrow);
    BlobAsset<Root<7>> wide;
    Fill(wide);
    // The same three slots as the narrow root, but its stream has no m_Pose between the skeleton
    // and the binding.
    BlobAsset<Root<3, false>> older;
    Fill(older);
    for (ReadKind kind : kAllReadKinds)
    {
        SCOPED_TRACE(ReadKindName(kind));
        TestAsset fromNarrow;
        // Only the type-checked kinds can read the older layout, since they find members through
        // the writer's type tree. A plain read would take the bytes of the binding for the pose.
        const bool checked = kind == ReadKind::kTypeChecked || kind == ReadKind::kTypeCheckedSwapped;
        const dynamic_array<uint8_t> n = Write(narrow, IsSwappedKind(kind));
        const dynamic_array<uint8_t> w = Write(wide, IsSwappedKind(kind));
        if (kind == ReadKind::kBinary)
            ReadBinary(fromNarrow, n);
        else if (kind == ReadKind::kSwapped)
            ReadSwapped(fromNarrow, n);
        else
            ReadTypeChecked(fromNarrow, n, BuildTree(narrow), IsSwappedKind(kind));
        // Slot 2 is the last one stored, 10 + 2 = 12. The next check looks at the first slot
        // beyond it.
        EXPECT_EQ(fromNarrow.root->m_Index[2], 12);
        EXPECT_EQ(fromNarrow.root->m_Index[3], -1) << "beyond the stored count: as it was";
        EXPECT_EQ(fromNarrow.root->m_Scale, 2.5f);

        TestAsset fromWide;
        if (kind == ReadKind::kBinary)
            ReadBinary(fromWide, w);
        else if (kind == ReadKind::kSwapped)
            ReadSwapped(fromWide, w);
        else
            ReadTypeChecked(fromWide, w, BuildTree(wide), IsSwappedKind(kind));
        // Slot 4 is the last that fits, 10 + 4 = 14; the stored 15 and 16 have no place in the
        // reader.
        EXPECT_EQ(fromWide.root->m_Index[4], 14);
        // The stored excess is read past: what follows is intact.
        EXPECT_TRUE(Near4(fromWide.root->m_X.t, float4(4, 5, 6, 0), 0));
        EXPECT_TRUE(Near4(fromWide.root->m_Extra[2], float4(-1, -2, -3, -4), 0));
        EXPECT_TRUE(fromWide.root->m_C);

        if (checked)
        {
            // An older layout without m_Pose leaves the member null.
            TestAsset fromOlder;
            // The tree comes from the asset that was written, not from the reader's type, because
            // it has to describe the bytes in the stream.
            ReadTypeChecked(fromOlder, Write(older, IsSwappedKind(kind)), BuildTree(older), IsSwappedKind(kind));
            EXPECT_TRUE(fromOlder.root->m_Pose.IsNull());
            // The skeleton is stored before the gap and the leaves after it, so together they show
            // that the missing member shifted nothing.
            EXPECT_EQ(fromOlder.root->m_Skeleton->m_Count, 3u);
            EXPECT_EQ(fromOlder.root->m_LeafCount, 2u);
        }
    }
}

TEST(KinetraBlobTransfer, ABlobReadFromAFileCopiesAsOneBlockAndResolvesInTheCopy)
{
    TestAsset in;
    Fill(in);
    TestAsset out;
    // Starts from a swapped stream, so the image is built from a root whose values were converted
    // one by one and not copied whole.
    ReadSwapped(out, Write(in, true));
    dynamic_array<uint8_t> image(kMemTempAlloc);
    blob::BuildBlobImage(*out.root, image);
    EXPECT_EQ(image.size(), in.size);
    // The image is the record's own memory layout: usable where it lies.
    dynamic_array<uint8_t> moved(kMemTempAlloc);
    // The 16 spare bytes make room for moving the start up to the next 16-byte boundary, which
    // takes at most 15.
    moved.resize_initialized(image.size() + 16);
    // For an address with remainder 5 this skips 16 - 5 = 11 bytes. For remainder 0 the inner
    // result is 16, and the outer modulo turns it into 0.
    uint8_t* at = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(at, image.data(), image.size());
    // No transfer runs here: the copied bytes are used directly as a root, which works because its
    // pointers hold offsets instead of addresses. The memory belongs to the moved array, which has
    // to outlive this reference.
    TestRoot& copy = *reinterpret_cast<TestRoot*>(at);
    ExpectFilled(copy);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    // Building an image from the copy must give the same bytes again, so the layout does not
    // depend on where the records lie.
    blob::BuildBlobImage(copy, again);
    ASSERT_EQ(again.size(), image.size());
    EXPECT_EQ(std::memcmp(again.data(), image.data(), image.size()), 0);
}

// A count the bytes left cannot hold is refused before anything is
// allocated for it, and so is a stored blob size the data could not fill.
TEST(KinetraBlobTransfer, HugeCountsAndSizesFromAFileAllocateNothingBig)
{
    TestAsset in;
    Fill(in);
    dynamic_array<uint8_t> data = Write(in);
    // The size field first, then the skeleton's node count.
    const uint32_t hugeSize = 0xFFFFFFF0u;
    // The largest positive 32-bit count, so a test for negative numbers would let it through; only
    // a comparison with the bytes left can refuse it.
    const int32_t hugeCount = 0x7FFFFFFF;
    std::memcpy(data.data(), &hugeSize, 4);
    std::memcpy(data.data() + 4, &hugeCount, 4);
    // Has to exist before the read, because the count of messages below covers only what is logged
    // during its lifetime.
    velto::test::ScopedLogCapture log;
    TestAsset out;
    ReadBinary(out, data);
    ASSERT_NE(out.root, nullptr);
    EXPECT_LT(out.arena.GetCapacity(), uint64_t(64) * 1024) << "neither the size nor the count was trusted";
    // Either outcome is accepted: the rest of the stream may still form a sound blob, or the blob
    // is replaced and that is reported exactly once.
    EXPECT_TRUE(out.sound || log.Count("damaged") == 1);
    (void)Walk(*out.root);
}

TEST(KinetraBlobTransfer, IndicesOutsideTheirArraysReplaceTheBlobByAnEmptyOne)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*damage)(TestRoot&);
    };
    // With three nodes, parent 2 for node 1 is inside the array and breaks only the order, while
    // 1000 leaves the array. Frame 2 and slot 1 are each the first index past their end, which
    // catches a check that is off by one.
    const Case cases[] = {
        {"parent after its child", [](TestRoot& r) { r.m_Skeleton->m_Node[1].m_ParentId = 2; }},
        {"parent beyond the nodes", [](TestRoot& r) { r.m_Skeleton->m_Node[2].m_ParentId = 1000; }},
        {"joint frame beyond the axes", [](TestRoot& r) { r.m_Skeleton->m_Node[2].m_AxesId = 2; }},
        {"value slot beyond its row", [](TestRoot& r) { r.m_Binding->m_ValueArray[2].m_Index = 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (ReadKind kind : kAllReadKinds)
        {
            SCOPED_TRACE(ReadKindName(kind));
            TestAsset in;
            Fill(in);
            // The damage is done after Fill and before the write, so the bad index travels through
            // the stream and is found on reading.
            c.damage(*in.root);
            // A capture for each read keeps the expected count at 1; one shared by the loop would
            // add up the messages of all kinds.
            velto::test::ScopedLogCapture log;
            TestAsset out;
            RoundTrip(in, out, kind);
            EXPECT_FALSE(out.sound);
            EXPECT_EQ(log.Count("The animation data 'm_Blob' is damaged"), 1u);
            ASSERT_NE(out.root, nullptr);
            // This differs from the blob made on writing, which has all its pointees: here the
            // replacement root holds a null skeleton.
            EXPECT_TRUE(out.root->m_Skeleton.IsNull()) << "a fresh default root";
            // The size must describe the replacement root, not the larger blob that the stream
            // announced.
            EXPECT_EQ(out.size, blob::ComputeBlobSize(*out.root));
            EXPECT_EQ(out.root->m_Index[0], -1);
        }
    }
}

// The skeleton's identifiers share the node count: a stored identifier
// array of another length must not leave fewer identifiers than nodes.
TEST(KinetraBlobTransfer, IdentifiersStoredWithAnotherCountStillCoverEveryNode)
{
    // One count below and one above the three nodes, so both filling up and cutting off are
    // covered.
    for (size_t idCount : {size_t(1), size_t(6)})
    {
        SCOPED_TRACE(idCount);
        Stored stored;
        // A chain of three nodes whose last one uses joint frame 0, so the single frame added
        // below is needed for the skeleton to be sound.
        stored.blob.nodes = {Node{-1, -1}, Node{0, -1}, Node{1, 0}};
        for (size_t i = 0; i < idCount; ++i)
            stored.blob.ids.push_back(uint32_t(100 + i));
        stored.blob.axes.resize(1);
        stored.blob.axes[0].m_Length = 9;
        const dynamic_array<uint8_t> data = Write(stored);
        TypeTree tree;
        {
            TypeTreeBuildTransfer t(tree, 0);
            t.Transfer(stored, "Base");
        }
        for (ReadKind kind : {ReadKind::kBinary, ReadKind::kTypeChecked})
        {
            SCOPED_TRACE(ReadKindName(kind));
            BlobAsset<Skeleton> out;
            if (kind == ReadKind::kBinary)
                ReadBinary(out, data);
            else
                ReadTypeChecked(out, data, tree);
            ASSERT_EQ(out.root->m_Count, 3u);
            EXPECT_EQ(out.root->m_ID[0], 100u);
            // With 1 identifier stored, the third node gets 0. With 6 stored, it gets 100 + 2 =
            // 102, and 103 to 105 are read past.
            EXPECT_EQ(out.root->m_ID[2], idCount > 2 ? 102u : 0u);
            ASSERT_EQ(out.root->m_AxesCount, 1u) << "the fields after the identifiers are in step";
            EXPECT_EQ(out.root->m_AxesArray[0].m_Length, 9.0f);
        }
    }
}

// Every cut and many byte changes of a valid stream read without reading
// outside the stream or the blob, and what is read holds together.
TEST(KinetraBlobTransfer, CutAndChangedStreamsStayInsideTheirData)
{
    TestAsset in;
    Fill(in);
    // Covers all rounds, since many of the damaged streams are expected to log. The messages are
    // not counted, as their number depends on the bytes hit.
    velto::test::ScopedLogCapture log;
    for (bool swap : {false, true})
    {
        const dynamic_array<uint8_t> data = Write(in, swap);
        const TypeTree tree = BuildTree(in);
        // Fixed seeds, one for each byte order, make the same bytes change on every run, so a
        // failing round can be repeated.
        std::mt19937 random(swap ? 7 : 3);
        // The first data.size() rounds cut the stream to 0, 1, 2 and more bytes, up to one short
        // of the whole. The 200 after them keep the full length and change bytes.
        for (size_t round = 0; round < data.size() + 200; ++round)
        {
            dynamic_array<uint8_t> damaged(kMemTempAlloc);
            if (round < data.size())
                damaged.assign(data.begin(), data.begin() + round);
            else
            {
                damaged.assign(data.begin(), data.end());
                // The three draws may hit one position twice or write the byte that was already
                // there, so a round can change fewer than three bytes, or none.
                for (int k = 0; k < 3; ++k)
                    damaged[random() % damaged.size()] = uint8_t(random());
            }
            TestAsset a, b;
            if (swap)
                ReadSwapped(a, damaged);
            else
                ReadBinary(a, damaged);
            // The tree stays intact and only the data is damaged, so this read follows a correct
            // description into wrong bytes.
            ReadTypeChecked(b, damaged, tree, swap);
            for (TestAsset* out : {&a, &b})
            {
                ASSERT_NE(out->root, nullptr);
                // Holds for a replaced blob as well as for one read as it was. The check comes
                // before Walk because Walk follows counts and indices without testing their upper
                // bounds.
                EXPECT_TRUE(CheckConstant(*out->root));
                (void)Walk(*out->root);
            }
        }
    }
}
