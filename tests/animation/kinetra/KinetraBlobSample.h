#pragma once
// What the blob fuzz target reads and the seed writer writes: an asset
// stand-in that owns one blob root in its own arena, and a root that holds
// one of each shared Kinetra record. Header-only, without the test framework.
#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Skeleton.h"
#include "Runtime/animation/kinetra/ValueArray.h"

namespace kinetra_test
{
// What an asset does with its blob: the root and its size member, read into
// and written from its own chained allocator.
template <class T>
struct BlobAsset
{
    kinetra::memory::ChainedAllocator arena{4096};
    T* root = nullptr;
    uint32_t size = 0;
    bool sound = true;

    static const char* GetTypeString() { return "BlobAsset"; }
    template <class TF>
    void Transfer(TF& t)
    {
        sound = kinetra::blob::TransferOwnedBlob(t, arena, root, "m_Blob", size, "m_BlobSize");
    }
};

struct BlobSample
{
    kinetra::OffsetPtr<kinetra::Skeleton> m_Skeleton;
    kinetra::OffsetPtr<kinetra::SkeletonPose> m_Pose;
    kinetra::OffsetPtr<kinetra::ValueArrayConstant> m_Binding;
    kinetra::OffsetPtr<kinetra::ValueArray> m_Values;
    kinetra::xform m_X;

    static const char* GetTypeString() { return "BlobSample"; }
    template <class TF>
    void Transfer(TF& t)
    {
        kinetra::blob::TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        kinetra::blob::TransferOffsetPtr(t, m_Pose, "m_Pose");
        kinetra::blob::TransferOffsetPtr(t, m_Binding, "m_Binding");
        kinetra::blob::TransferOffsetPtr(t, m_Values, "m_Values");
        t.Transfer(m_X, "m_X");
    }
};

inline bool CheckConstant(const BlobSample& s)
{
    using kinetra::CheckConstant;
    return (s.m_Skeleton.IsNull() || CheckConstant(*s.m_Skeleton)) && (s.m_Pose.IsNull() || CheckConstant(*s.m_Pose)) &&
           (s.m_Binding.IsNull() || CheckConstant(*s.m_Binding)) && (s.m_Values.IsNull() || CheckConstant(*s.m_Values));
}
} // namespace kinetra_test
