/*
 * Allocates, copies, matches and validates transform hierarchies and their poses. Nodes of two
 * skeletons are paired by identifier into index arrays, which then drive the indexed pose copy.
 * The walk to global transforms is a single forward pass, so it depends on the parent-before-child
 * order that CheckConstant verifies.
 */
#include "Runtime/animation/kinetra/Skeleton.h"

#include <cstring>

namespace kinetra
{
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = memory::New<Skeleton>(allocator);
    if (skeleton == nullptr)
        return nullptr;
    // m_Count goes in by reference and then sizes the identifiers, so both arrays are asked for
    // with the same count.
    memory::AllocateArray(allocator, skeleton->m_Count, skeleton->m_Node, nodeCount);
    uint32_t idCount = 0;
    memory::AllocateArray(allocator, idCount, skeleton->m_ID, skeleton->m_Count);
    // Without matching identifiers the nodes are released and the count drops to 0, as one count
    // describes both arrays.
    if (idCount != skeleton->m_Count)
    {
        memory::DeallocateArray(allocator, skeleton->m_Node);
        skeleton->m_Count = 0;
    }
    memory::AllocateArray(allocator, skeleton->m_AxesCount, skeleton->m_AxesArray, axesCount);
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    // The arrays go before the record, because the pointers to them live inside it.
    if (skeleton == nullptr)
        return;
    memory::DeallocateArray(allocator, skeleton->m_Node);
    memory::DeallocateArray(allocator, skeleton->m_ID);
    memory::DeallocateArray(allocator, skeleton->m_AxesArray);
    memory::Delete(allocator, skeleton);
}

SkeletonPose* CreateSkeletonPose(const Skeleton* skeleton, memory::Allocator& allocator)
{
    SkeletonPose* pose = memory::New<SkeletonPose>(allocator);
    if (pose)
        memory::AllocateArray(allocator, pose->m_Count, pose->m_X, skeleton ? skeleton->m_Count : 0);
    return pose;
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    memory::DeallocateArray(allocator, pose->m_X);
    memory::Delete(allocator, pose);
}

void SkeletonCopy(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    for (uint32_t i = 0; i < source.m_Count; ++i)
    {
        destination.m_Node[i] = source.m_Node[i];
        destination.m_ID[i] = source.m_ID[i];
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t n = source.m_Count < destination.m_Count ? source.m_Count : destination.m_Count;
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

void SkeletonPoseCopyByIndex(const SkeletonPose& source, SkeletonPose& destination, uint32_t count,
                             const int32_t* index)
{
    // The index needs an entry for each of these n transforms. When two sources name the same
    // target, the later one wins.
    const uint32_t n = count < source.m_Count ? count : source.m_Count;
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t to = index[i];
        if (to >= 0 && static_cast<uint32_t>(to) < destination.m_Count)
            destination.m_X[to] = source.m_X[i];
    }
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t identifier)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == identifier)
            return static_cast<int32_t>(i);
    return -1;
}

// Searches the whole target skeleton for each node, so the cost grows with the product of both
// counts; the resulting array is worth keeping.
void SkeletonBuildIndexArray(int32_t* index, const Skeleton& from, const Skeleton& to)
{
    for (uint32_t i = 0; i < from.m_Count; ++i)
        index[i] = SkeletonFindNode(to, from.m_ID[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* reverse, const int32_t* index, const Skeleton& from,
                                    const Skeleton& to)
{
    for (uint32_t j = 0; j < to.m_Count; ++j)
        reverse[j] = -1;
    // If several nodes map to one target, the highest index stays: index {2, -1, 2} into three
    // nodes gives reverse {-1, -1, 2}.
    for (uint32_t i = 0; i < from.m_Count; ++i)
    {
        const int32_t j = index[i];
        if (j >= 0 && static_cast<uint32_t>(j) < to.m_Count)
            reverse[j] = static_cast<int32_t>(i);
    }
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    // The smallest of the three counts bounds the walk, so a shorter pose is not overrun.
    uint32_t n = skeleton.m_Count;
    n = n < local.m_Count ? n : local.m_Count;
    n = n < global.m_Count ? n : global.m_Count;
    if (n == 0)
        return;
    global.m_X[0] = local.m_X[0];
    // global.m_X[p] must be finished before its child reads it, which holds because p is below i.
    for (uint32_t i = 1; i < n; ++i)
    {
        const int32_t p = skeleton.m_Node[i].m_ParentId;
        // A second root (parent -1) keeps its local transform.
        global.m_X[i] = p >= 0 ? XformMul(global.m_X[p], local.m_X[i]) : local.m_X[i];
    }
}

bool CheckConstant(const Skeleton& skeleton)
{
    if (skeleton.m_Count > 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return false;
    if (skeleton.m_AxesCount > 0 && skeleton.m_AxesArray.IsNull())
        return false;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // For node 0 this leaves -1 as the one accepted parent. The same test rules out cycles,
        // since a parent index has to be smaller than its child's.
        if (node.m_ParentId < -1 || node.m_ParentId >= static_cast<int32_t>(i))
            return false;
        if (node.m_AxesId < -1 || node.m_AxesId >= static_cast<int32_t>(skeleton.m_AxesCount))
            return false;
    }
    return true;
}

bool CheckConstant(const SkeletonPose& pose)
{
    return pose.m_Count == 0 || !pose.m_X.IsNull();
}
} // namespace kinetra
