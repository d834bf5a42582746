#pragma once
// A Skeleton describes a transform hierarchy: nodes in parent-before-child
// order (node 0 the root), a 32-bit identifier per node (skeletons are matched
// by identifier) and optional joint frames. A SkeletonPose holds one xform
// per node of a skeleton, in node order; local or global is up to its user.
// Records follow Memory.h; their serialized forms follow BlobTransfer.h.
#include <cstdint>

#include "Runtime/animation/kinetra/BlobTransfer.h"
#include "Runtime/animation/kinetra/Math.h"
#include "Runtime/animation/kinetra/Memory.h"

namespace kinetra
{
struct Node
{
    int32_t m_ParentId = -1; // -1 for a root
    int32_t m_AxesId = -1;   // index into m_AxesArray, -1 for none

    static const char* GetTypeString() { return "Node"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_ParentId, "m_ParentId");
        t.Transfer(m_AxesId, "m_AxesId");
    }
};
static_assert(sizeof(Node) == 8);

struct Limit
{
    float4 m_Min{1, 1, 1, 1};
    float4 m_Max{-1, -1, -1, -1};

    static const char* GetTypeString() { return "Limit"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_Min, "m_Min");
        t.Transfer(m_Max, "m_Max");
    }
};

// A joint frame: how the human retargeting turns joint angles into rotations.
struct Axes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float4 m_Sgn{1, 1, 1, 1};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static const char* GetTypeString() { return "Axes"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(m_PreQ, "m_PreQ");
        t.Transfer(m_PostQ, "m_PostQ");
        t.Transfer(m_Sgn, "m_Sgn");
        t.Transfer(m_Limit, "m_Limit");
        t.Transfer(m_Length, "m_Length");
        t.Transfer(m_Type, "m_Type");
    }
};
static_assert(sizeof(Axes) == 96);

struct Skeleton
{
    uint32_t m_Count = 0; // shared by m_Node and m_ID
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_Count);
        blob::TransferArray(t, m_Count, m_Node, "m_Node");
        blob::TransferArray(t, m_Count, m_ID, "m_ID", true);
        blob::TransferCount(t, m_AxesCount);
        blob::TransferArray(t, m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};
static_assert(sizeof(Skeleton) == 64);

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template <class TF>
    void Transfer(TF& t)
    {
        blob::TransferCount(t, m_Count);
        blob::TransferArray(t, m_Count, m_X, "m_X");
    }
};

// Node arrays all -1, identifiers 0, default Axes; none for counts of 0.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// The skeleton's node count of identity transforms (null skeleton: none).
SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);

// Copies counts, nodes, identifiers and joint frames; the destination's
// arrays must already have the source's sizes.
void SkeletonCopy(const Skeleton& source, Skeleton& destination);
// min(source, destination) transforms.
void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i < count; indices outside the
// destination (as -1) are skipped.
void SkeletonPoseCopyByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index);
// The first node with the identifier, -1 for none.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t identifier);
// For each node of from: the first node of to with its identifier, else -1.
void SkeletonBuildIndexArray(int32_t* index, const Skeleton& from, const Skeleton& to);
// reverse (to's node count entries) = -1, then reverse[index[i]] = i.
void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* index, const Skeleton& from,
                                    const Skeleton& to);
// global[0] = local[0]; global[i] = global[parent] * local[i]. The poses have
// the skeleton's node count.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);

// Whether every parent comes before its child (node 0 the root) and every
// joint frame index is inside the axes array: what a read skeleton must hold
// before anything walks it.
bool CheckConstant(const Skeleton& skeleton);
bool CheckConstant(const SkeletonPose& pose);
} // namespace kinetra
