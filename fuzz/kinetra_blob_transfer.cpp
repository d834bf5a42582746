// Kinetra constant blobs read from arbitrary bytes: the first byte picks the
// reader (native, swapped, type-checked against the current layout, the same
// with swapped bytes) and the blob's root (a sample of the shared records, an
// avatar or a clip constant), the rest is an asset's blob size and blob; or
// it picks the quantised rotation curve, decoded from the raw bytes. After any
// read the blob must be sound (every index inside its arrays), walking every
// element it claims must stay inside it, and its contiguous image must resolve
// the same at another address.
#include "Runtime/animation/kinetra/Avatar.h"
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/ClipSampling.h"
#include "Runtime/meshes/CompressedRotationCurve.h"
#include "Runtime/objects/serialize/TypeTreeBuildTransfer.h"
#include "fuzz/driver/OwnedReader.h"
#include "fuzz/driver/TransferRead.h"
#include "tests/animation/kinetra/KinetraBlobSample.h"

#include <cstdint>
#include <cmath>
#include <cstring>

namespace
{
using kinetra_test::BlobAsset;
using kinetra_test::BlobSample;
using transfer_read::Require;

template <class T>
const TypeTree& CurrentTree()
{
    static TypeTree tree;
    static bool built = false;
    if (!built)
    {
        built = true;
        BlobAsset<T> asset;
        TypeTreeBuildTransfer t(tree, 0);
        t.Transfer(asset, "Base");
    }
    return tree;
}

uint64_t Walk(const kinetra::Skeleton& s)
{
    uint64_t sum = 0;
    for (uint32_t i = 0; i < s.m_Count; ++i)
    {
        const kinetra::Node& n = s.m_Node[i];
        sum += s.m_ID[i];
        if (n.m_ParentId >= 0)
            sum += s.m_ID[n.m_ParentId];
        if (n.m_AxesId >= 0)
            sum += s.m_AxesArray[n.m_AxesId].m_Type;
    }
    return sum;
}

uint64_t Walk(const BlobSample& sample)
{
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    uint64_t sum = 0;
    if (const kinetra::Skeleton* s = sample.m_Skeleton.Get())
    {
        sum += Walk(*s);
        // The pose math walks parents the same way.
        kinetra::SkeletonPose* local = kinetra::CreateSkeletonPose(s, allocator);
        kinetra::SkeletonPose* global = kinetra::CreateSkeletonPose(s, allocator);
        kinetra::SkeletonPoseComputeGlobal(*s, *local, *global);
        kinetra::DestroySkeletonPose(global, allocator);
        kinetra::DestroySkeletonPose(local, allocator);
    }
    if (const kinetra::SkeletonPose* p = sample.m_Pose.Get())
        for (uint32_t i = 0; i < p->m_Count; ++i)
            sum += uint64_t(p->m_X[i].q.w != 0);
    if (const kinetra::ValueArrayConstant* c = sample.m_Binding.Get())
    {
        kinetra::ValueArray* values = kinetra::CreateValueArray(c, allocator);
        for (uint32_t i = 0; i < c->m_Count; ++i)
        {
            const kinetra::ValueConstant& v = c->m_ValueArray[i];
            switch (v.m_Type)
            {
            case kinetra::kFloatType: sum += uint64_t(values->m_FloatValues[v.m_Index] != 0); break;
            case kinetra::kIntType: sum += uint64_t(values->m_IntValues[v.m_Index]); break;
            case kinetra::kBoolType:
            case kinetra::kTriggerType: sum += values->m_BoolValues[v.m_Index]; break;
            case kinetra::kPositionType: sum += uint64_t(values->m_PositionValues[v.m_Index].w != 0); break;
            case kinetra::kQuaternionType: sum += uint64_t(values->m_QuaternionValues[v.m_Index].w != 0); break;
            case kinetra::kScaleType: sum += uint64_t(values->m_ScaleValues[v.m_Index].w != 0); break;
            default: break;
            }
        }
        kinetra::DestroyValueArray(values, allocator);
    }
    if (const kinetra::ValueArray* v = sample.m_Values.Get())
    {
        for (uint32_t i = 0; i < v->m_BoolCount; ++i)
            sum += v->m_BoolValues[i];
        for (uint32_t i = 0; i < v->m_ScaleCount; ++i)
            sum += uint64_t(v->m_ScaleValues[i].w != 0);
    }
    return sum;
}

uint64_t Walk(const kinetra::AvatarConstant& c)
{
    uint64_t sum = 0;
    const uint32_t avatarNodes = c.m_AvatarSkeleton.IsNull() ? 0 : c.m_AvatarSkeleton->m_Count;
    if (!c.m_AvatarSkeleton.IsNull())
        sum += Walk(*c.m_AvatarSkeleton);
    for (const kinetra::OffsetPtr<kinetra::SkeletonPose>* pose : {&c.m_AvatarSkeletonPose, &c.m_DefaultPose})
        if (!pose->IsNull() && (*pose)->m_Count)
            for (uint32_t i = 0; i < avatarNodes; ++i)
                sum += uint64_t((*pose)->m_X[i].s.w != 0);
    if (kinetra::IsHumanoid(c))
    {
        const kinetra::Human& h = *c.m_Human;
        sum += Walk(*h.m_Skeleton);
        for (int32_t bone : h.m_HumanBoneIndex)
            if (bone >= 0)
                sum += h.m_Skeleton->m_ID[bone] + uint64_t(h.m_SkeletonPose->m_X[bone].q.w != 0) +
                       uint64_t(c.m_HumanSkeletonIndexArray[bone]);
        for (int32_t collider : h.m_ColliderIndex)
            if (collider >= 0)
                sum += h.m_ColliderArray[collider].m_Type;
        for (const kinetra::OffsetPtr<kinetra::Hand>* hand : {&h.m_LeftHand, &h.m_RightHand})
            if (!hand->IsNull())
                for (int32_t bone : (*hand)->m_HandBoneIndex)
                    if (bone >= 0)
                        sum += h.m_Skeleton->m_ID[bone];
        for (uint32_t i = 0; i < avatarNodes; ++i)
            sum += uint64_t(c.m_HumanSkeletonReverseIndexArray[i] + 1);
    }
    else if (c.m_RootMotionBoneIndex >= 0)
    {
        sum += c.m_AvatarSkeleton->m_ID[c.m_RootMotionBoneIndex];
        if (!c.m_RootMotionSkeleton.IsNull())
            for (uint32_t i = 0; i < c.m_RootMotionSkeleton->m_Count; ++i)
                if (c.m_RootMotionSkeletonIndexArray[i] >= 0)
                    sum += c.m_AvatarSkeleton->m_ID[c.m_RootMotionSkeletonIndexArray[i]];
    }
    return sum;
}

// Sampling a read clip forward, backward and far outside its range, and
// reading poses through its index array, stays inside the blob.
uint64_t Walk(const kinetra::ClipMuscleConstant& c)
{
    uint64_t sum = 0;
    kinetra::memory::KinetraAllocator allocator(kMemAnimation);
    if (const kinetra::Clip* clip = c.m_Clip.Get())
    {
        kinetra::StreamedClipCache* cache =
            kinetra::CreateStreamedClipCache(*clip, kinetra::ClipCurveCount(*clip), allocator);
        kinetra::ClipValues* values = kinetra::CreateClipValues(*clip, allocator);
        if (cache && values)
        {
            for (float t : {c.m_StartTime, c.m_StopTime, 0.0f, -1e30f, 1e30f, 0.5f})
            {
                kinetra::SampleClip(*clip, t, *cache, *values);
                sum += uint64_t(kinetra::SampleClipCurve(*clip, t, *cache, values->m_Count / 2) != 0);
                kinetra::HumanPose pose;
                kinetra::ReadHumanPose(c, values->m_Values.Get(), values->m_Count, pose);
                sum += uint64_t(pose.m_DoFArray[0] != 0);
            }
        }
        kinetra::DestroyClipValues(values, allocator);
        kinetra::DestroyStreamedClipCache(cache, allocator);
    }
    kinetra::HumanPose start;
    kinetra::ReadHumanPoseStart(c, start);
    return sum + uint64_t(start.m_RootX.t.x != 0);
}

// A quantised rotation curve from raw bytes: item counts and bit sizes as
// stored, then the three bit streams. Decoding never reads past a stream and
// gives finite rotations.
void DecodeRotationCurve(const uint8_t* data, size_t size)
{
    if (size < 16)
        return;
    uint32_t counts[3];
    std::memcpy(counts, data, sizeof counts);
    CompressedAnimationCurve record;
    record.m_Times.m_NumItems = counts[0] % 4096;
    record.m_Times.m_BitSize = data[12];
    record.m_Values.m_NumItems = counts[1] % 4096;
    record.m_Slopes.m_NumItems = counts[2] % 16384;
    record.m_Slopes.m_BitSize = data[13];
    record.m_Slopes.m_Start = -1;
    record.m_Slopes.m_Range = 2;
    data += 16;
    size -= 16;
    const size_t third = size / 3;
    for (dynamic_array<uint8_t>* stream : {&record.m_Times.m_Data, &record.m_Values.m_Data, &record.m_Slopes.m_Data})
    {
        stream->resize_uninitialized(third);
        if (third)
            std::memcpy(stream->data(), data, third);
        data += third;
    }
    QuaternionCurve curve;
    (void)record.DecompressQuaternionCurve(curve);
    for (const QuaternionKey& k : curve.keys)
        Require(std::isfinite(k.value.x) && std::isfinite(k.value.y) && std::isfinite(k.value.z) &&
                std::isfinite(k.value.w));
}

// The contiguous image of what was read, copied elsewhere, builds the same
// image again: every pointer resolves inside the copy.
template <class T>
void CheckImage(T& root)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    kinetra::blob::BuildBlobImage(root, image);
    dynamic_array<uint8_t> moved(kMemTempAlloc);
    moved.resize_initialized(image.size() + 16);
    uint8_t* at = moved.data() + (16 - reinterpret_cast<uintptr_t>(moved.data()) % 16) % 16;
    std::memcpy(at, image.data(), image.size());
    dynamic_array<uint8_t> again(kMemTempAlloc);
    kinetra::blob::BuildBlobImage(*reinterpret_cast<T*>(at), again);
    Require(again.size() == image.size() && std::memcmp(again.data(), image.data(), image.size()) == 0);
}

template <class T>
void ReadAndCheck(int kind, const uint8_t* data, size_t size)
{
    OwnedReader reader(data, size);
    BlobAsset<T> asset;
    if (kind == 0)
    {
        BinaryReadTransfer t(0, kMemTempAlloc);
        t.GetReader().Init(&reader, 0, size);
        asset.Transfer(t);
        t.GetReader().End();
    }
    else if (kind == 1)
    {
        SwappedReadTransfer t(kSwapEndianess, kMemTempAlloc);
        t.GetReader().Init(&reader, 0, size);
        asset.Transfer(t);
        t.GetReader().End();
    }
    else
    {
        TypeCheckedReadTransfer t(kind == 3 ? TransferFlags(kSwapEndianess) : TransferFlags(0), kMemTempAlloc);
        t.SetupRead(&reader, 0, size, CurrentTree<T>());
        t.Transfer(asset, "Base");
        t.End();
    }
    Require(asset.root != nullptr);
    Require(CheckConstant(*asset.root));
    (void)Walk(*asset.root);
    CheckImage(*asset.root);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    if (size < 1)
        return 0;
    // Bits 0-1 pick the reader, bits 2-3 the root: the shared records, an
    // avatar, a clip constant; both bits the quantised rotation curve.
    const int kind = data[0] % 4;
    if ((data[0] & 12) == 12)
        DecodeRotationCurve(data + 1, size - 1);
    else if (data[0] & 8)
        ReadAndCheck<kinetra::ClipMuscleConstant>(kind, data + 1, size - 1);
    else if (data[0] & 4)
        ReadAndCheck<kinetra::AvatarConstant>(kind, data + 1, size - 1);
    else
        ReadAndCheck<BlobSample>(kind, data + 1, size - 1);
    return 0;
}
