/*
 * Builds, upgrades and checks the constant data of an avatar. A record either comes from
 * CreateAvatarConstant, which derives the index arrays from the given skeletons, or is read from
 * storage, where UpgradeFromStoredVersion rebuilds what older layouts lack. Both leave an array
 * empty when its inputs are absent, and CheckConstant then decides whether the record is complete
 * enough for its kind: humanoid, generic with a root-motion bone, or neither. Throughout, -1 in an
 * index table means no entry.
 */
#include "Runtime/animation/kinetra/Avatar.h"

namespace kinetra
{
const float kDefaultHumanBoneMass[human::kBoneCount] = {12, 10, 10, 4,   4,   0.8f, 0.8f, 2.5f, 24,   1, 4, 0.5f,
                                                        0.5f, 2, 2,  1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0, 0, 0};

// The three tables have no member initializers, so they must be filled here. The -1 entries pass
// CheckConstant even without a skeleton or colliders.
Human::Human()
{
    // Summed from the table rather than written as a constant, so the masses still add up to 1
    // after an edit. The first bone gets 12 / 82.5, about 0.145; the last three stay 0.
    float sum = 0;
    for (float m : kDefaultHumanBoneMass)
        sum += m;
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        m_ColliderIndex[i] = -1;
        m_HumanBoneMass[i] = kDefaultHumanBoneMass[i] / sum;
    }
}

namespace
{
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

bool IndicesWithin(const int32_t* values, uint32_t count, uint32_t limit)
{
    // With a limit of 3, the values -1 to 2 pass while -2 and 3 fail; with a limit of 0 only -1
    // passes. The sign is tested before the cast, which would turn -1 into a huge unsigned number.
    // A count of 0 passes without reading values, so the pointer may then be null.
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] < -1 || (values[i] >= 0 && static_cast<uint32_t>(values[i]) >= limit))
            return false;
    return true;
}

// Takes the length from the array type, so a fixed table is always checked in full.
template <size_t N>
bool IndicesWithin(const int32_t (&values)[N], uint32_t limit)
{
    return IndicesWithin(values, static_cast<uint32_t>(N), limit);
}

bool SkeletonSound(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() || CheckConstant(*skeleton);
}

// A pose of a skeleton holds a transform per node; allowEmpty for the poses
// that may be left empty.
bool PoseFits(const OffsetPtr<SkeletonPose>& pose, uint32_t nodes, bool allowEmpty)
{
    // A missing pose passes whatever allowEmpty says; that flag concerns a pose that is present
    // but has no transforms.
    if (pose.IsNull())
        return true;
    if (!CheckConstant(*pose))
        return false;
    return pose->m_Count == nodes || (allowEmpty && pose->m_Count == 0);
}

// The array must have exactly the wanted length, or none where allowEmpty permits it; a partly
// filled array fails either way.
bool ArrayFits(uint32_t count, const OffsetPtr<int32_t>& data, uint32_t wanted, uint32_t limit, bool allowEmpty)
{
    // Must come first, since IndicesWithin reads the data as soon as the count is above 0.
    if (count > 0 && data.IsNull())
        return false;
    if (count != wanted && !(allowEmpty && count == 0))
        return false;
    return IndicesWithin(data.Get(), count, limit);
}
} // namespace

// Transfer calls this after all members are read. Version 1 data can go through both rebuilds,
// version 2 data only through the second. Without an allocator or a valid avatar skeleton the
// record stays as it was read, because both rebuilds work from that skeleton.
void AvatarConstant::UpgradeFromStoredVersion(bool versionOne, memory::Allocator* allocator)
{
    if (allocator == nullptr || m_AvatarSkeleton.IsNull() || !CheckConstant(*m_AvatarSkeleton))
        return;
    const Skeleton& avatar = *m_AvatarSkeleton;
    if (versionOne && m_RootMotionBoneIndex != -1)
    {
        Skeleton* skeleton = CreateSkeleton(avatar.m_Count, avatar.m_AxesCount, *allocator);
        // The copy is made only into a skeleton of the same size; otherwise the root-motion
        // members are left untouched.
        if (skeleton && skeleton->m_Count == avatar.m_Count && skeleton->m_AxesCount == avatar.m_AxesCount)
        {
            SkeletonCopy(avatar, *skeleton);
            m_RootMotionSkeleton.Set(skeleton);
            SkeletonPose* pose = CreateSkeletonPose(skeleton, *allocator);
            if (pose && !m_AvatarSkeletonPose.IsNull())
                SkeletonPoseCopy(*m_AvatarSkeletonPose, *pose);
            m_RootMotionSkeletonPose.Set(pose);
            memory::AllocateArray(*allocator, m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray,
                                  avatar.m_Count);
            // The root-motion skeleton is a full copy of the avatar skeleton, so node i maps to
            // node i.
            for (uint32_t i = 0; i < m_RootMotionSkeletonIndexCount; ++i)
                m_RootMotionSkeletonIndexArray[i] = static_cast<int32_t>(i);
        }
    }
    // The reverse index is built only from an index array that covers the
    // human skeleton; anything else is left for the soundness check.
    const uint32_t humanNodes = m_Human.IsNull() ? 0 : NodeCount(m_Human->m_Skeleton);
    if (humanNodes > 0 && m_HumanSkeletonIndexCount == humanNodes && !m_HumanSkeletonIndexArray.IsNull())
    {
        memory::AllocateArray(*allocator, m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray,
                              avatar.m_Count);
        // The count is compared after the allocation, so the reverse index is written only into an
        // array with one entry per avatar node.
        if (m_HumanSkeletonReverseIndexCount == avatar.m_Count)
            SkeletonBuildReverseIndexArray(m_HumanSkeletonReverseIndexArray.Get(), m_HumanSkeletonIndexArray.Get(),
                                           *m_Human->m_Skeleton, avatar);
    }
}

// Validates nothing; CheckConstant does that. The node names and the root-motion pose keep their
// empty defaults. Returns null only when the record itself cannot be allocated.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose,
                                     SkeletonPose* defaultPose, Human* human, Skeleton* rootMotionSkeleton,
                                     int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator)
{
    AvatarConstant* c = memory::New<AvatarConstant>(allocator, 16);
    if (c == nullptr)
        return nullptr;
    c->m_AvatarSkeleton.Set(avatarSkeleton);
    c->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    c->m_DefaultPose.Set(defaultPose);
    c->m_Human.Set(human);
    c->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    c->m_RootMotionBoneIndex = rootMotionBoneIndex;
    c->m_RootMotionBoneX = rootMotionBoneX;
    Skeleton* humanSkeleton = human ? human->m_Skeleton.Get() : nullptr;
    if (humanSkeleton && avatarSkeleton)
    {
        // The forward array is built first because the reverse one is derived from it. If human
        // node 3 is avatar node 7, entry 3 of the first holds 7 and entry 7 of the second holds 3.
        memory::AllocateArray(allocator, c->m_HumanSkeletonIndexCount, c->m_HumanSkeletonIndexArray,
                              humanSkeleton->m_Count);
        if (c->m_HumanSkeletonIndexCount)
            SkeletonBuildIndexArray(c->m_HumanSkeletonIndexArray.Get(), *humanSkeleton, *avatarSkeleton);
        memory::AllocateArray(allocator, c->m_HumanSkeletonReverseIndexCount, c->m_HumanSkeletonReverseIndexArray,
                              avatarSkeleton->m_Count);
        if (c->m_HumanSkeletonReverseIndexCount)
            SkeletonBuildReverseIndexArray(c->m_HumanSkeletonReverseIndexArray.Get(),
                                           c->m_HumanSkeletonIndexArray.Get(), *humanSkeleton, *avatarSkeleton);
    }
    else if (human == nullptr && rootMotionBoneIndex != -1 && rootMotionSkeleton && avatarSkeleton)
    {
        // Reached only with no human at all: a human that lacks a skeleton gets neither set of
        // arrays.
        memory::AllocateArray(allocator, c->m_RootMotionSkeletonIndexCount, c->m_RootMotionSkeletonIndexArray,
                              rootMotionSkeleton->m_Count);
        if (c->m_RootMotionSkeletonIndexCount)
            SkeletonBuildIndexArray(c->m_RootMotionSkeletonIndexArray.Get(), *rootMotionSkeleton, *avatarSkeleton);
    }
    return c;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The arrays go before the record, since the pointers to them are stored in it.
    memory::DeallocateArray(allocator, constant->m_HumanSkeletonIndexArray);
    memory::DeallocateArray(allocator, constant->m_HumanSkeletonReverseIndexArray);
    memory::DeallocateArray(allocator, constant->m_RootMotionSkeletonIndexArray);
    memory::Delete(allocator, constant);
}

bool IsHumanoid(const AvatarConstant& constant)
{
    return !constant.m_Human.IsNull() && NodeCount(constant.m_Human->m_Skeleton) > 0;
}

bool HasRootMotionBone(const AvatarConstant& constant)
{
    return constant.m_RootMotionBoneIndex != -1;
}

bool CheckConstant(const Human& human)
{
    // The skeleton comes first because its node count is the limit for the pose, the bone table
    // and the hands below.
    if (!SkeletonSound(human.m_Skeleton))
        return false;
    const uint32_t nodes = NodeCount(human.m_Skeleton);
    if (!PoseFits(human.m_SkeletonPose, nodes, false))
        return false;
    if (human.m_HandlesCount > 0 && human.m_Handles.IsNull())
        return false;
    if (human.m_ColliderCount > 0 && human.m_ColliderArray.IsNull())
        return false;
    for (uint32_t i = 0; i < human.m_HandlesCount; ++i)
    {
        const uint32_t parent = human.m_Handles[i].m_ParentHumanIndex;
        // The parent is one of the human bones, not a skeleton node, so its limit is the bone
        // count. The all-ones default means no parent and is accepted.
        if (parent != 0xFFFFFFFFu && parent >= uint32_t(human::kBoneCount))
            return false;
    }
    // The two tables have different limits: bones point into the skeleton, collider entries into
    // the collider array. With no colliders every collider entry must be -1.
    if (!IndicesWithin(human.m_HumanBoneIndex, nodes) || !IndicesWithin(human.m_ColliderIndex, human.m_ColliderCount))
        return false;
    // A missing hand passes; the flags that say whether a hand exists are not consulted.
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull() && !IndicesWithin((*hand)->m_HandBoneIndex, nodes))
            return false;
    return true;
}

bool CheckConstant(const AvatarConstant& c)
{
    if (!SkeletonSound(c.m_AvatarSkeleton) || !SkeletonSound(c.m_RootMotionSkeleton))
        return false;
    const uint32_t avatarNodes = NodeCount(c.m_AvatarSkeleton);
    const uint32_t rootMotionNodes = NodeCount(c.m_RootMotionSkeleton);
    // A pose not given is written as an empty one: evaluation treats an empty
    // pose as absent.
    if (!PoseFits(c.m_AvatarSkeletonPose, avatarNodes, true) || !PoseFits(c.m_DefaultPose, avatarNodes, true) ||
        !PoseFits(c.m_RootMotionSkeletonPose, rootMotionNodes, true))
        return false;
    // Node names: one per avatar node, or none.
    if (c.m_SkeletonNameIDCount > 0 && (c.m_SkeletonNameIDArray.IsNull() || c.m_SkeletonNameIDCount < avatarNodes))
        return false;
    // Checked before the human's node count is used as a limit below.
    if (!c.m_Human.IsNull() && !CheckConstant(*c.m_Human))
        return false;
    const uint32_t humanNodes = c.m_Human.IsNull() ? 0 : NodeCount(c.m_Human->m_Skeleton);
    // A humanoid is evaluated through both index arrays, a generic avatar
    // with a root-motion bone through the root-motion index: those must be
    // whole; the others may be empty.
    const bool humanoid = humanNodes > 0;
    // With 20 human and 60 avatar nodes, the first array needs 20 entries below 60 and the reverse
    // one 60 entries below 20. Without human nodes the first must be empty, and the reverse one is
    // either empty or holds 60 entries of -1.
    if (!ArrayFits(c.m_HumanSkeletonIndexCount, c.m_HumanSkeletonIndexArray, humanNodes, avatarNodes, !humanoid))
        return false;
    if (!ArrayFits(c.m_HumanSkeletonReverseIndexCount, c.m_HumanSkeletonReverseIndexArray, avatarNodes, humanNodes,
                   !humanoid))
        return false;
    // A humanoid does not need the root-motion index even when a root-motion bone is named, but an
    // array that is present must still be whole and in range.
    const bool rootMotion = !humanoid && c.m_RootMotionBoneIndex != -1 && rootMotionNodes > 0;
    if (!ArrayFits(c.m_RootMotionSkeletonIndexCount, c.m_RootMotionSkeletonIndexArray, rootMotionNodes, avatarNodes,
                   !rootMotion))
        return false;
    // With 60 avatar nodes, -1 to 59 pass. Without an avatar skeleton only -1 does.
    return c.m_RootMotionBoneIndex >= -1 &&
           (c.m_RootMotionBoneIndex < 0 || static_cast<uint32_t>(c.m_RootMotionBoneIndex) < avatarNodes);
}
} // namespace kinetra
